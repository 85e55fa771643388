/*
 * Copies, stores and reads one wall's rendering record. The copy constructor goes through the
 * assignment operator, so a field missing there keeps its default in every copy, and storing and
 * reading must name the fields in the same order.
 */
#include "scene/wall_info.h"

#include "foundation/version_registry.h"

namespace qmdl {

namespace {
constexpr int kMappingFitToSizeFrom = 3601;
}  // namespace

IMPLEMENT_SERIAL_RECORD(rqWallInfo_c, CObject, VERSIONABLE_SCHEMA | 1)

rqWallInfo_c::rqWallInfo_c(const rqWallInfo_c& other) : CObject() { *this = other; }

rqWallInfo_c& rqWallInfo_c::operator=(const rqWallInfo_c& other) {
    text1 = other.text1;
    text2 = other.text2;
    value1 = other.value1;
    value2 = other.value2;
    value3 = other.value3;
    mappingFitToSize = other.mappingFitToSize;
    return *this;
}

void rqWallInfo_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << text1 << text2 << value1 << value2 << value3 << mappingFitToSize;
        return;
    }
    const int v = getArchiveVersion(ar);
    ar >> text1 >> text2 >> value1 >> value2 >> value3;
    // An archive below 3601 holds no such field; reading one there would consume bytes that belong
    // to whatever follows the record.
    if (v < kMappingFitToSizeFrom) {
        mappingFitToSize = 0;
    } else {
        ar >> mappingFitToSize;
    }
}

int rqWallInfo_c::getMaterialReflectivity(double&) const { return 0; }
int rqWallInfo_c::getGlimraMaterialFileName(CString&) const { return 0; }
void rqWallInfo_c::getResolvedQ4TPath(CString&) const {}

}  // namespace qmdl
