/*
 * Reads one body of a part: its faces, some numbers, its display records by display state and its
 * decals, with all but the faces depending on the archive version. Older archives hold bare visual
 * properties instead of display records; these are wrapped, so that putPropInfo fills one map
 * whatever the version. The body deletes its display records but not the visual properties they
 * point to, which collectVisProps hands to the part's collection.
 */
#include "display/tessellation/body_tess_data.h"

#include "appearance/decal_properties.h"
#include "appearance/visual_properties.h"
#include "display/collected_objects.h"
#include "display/tessellation/face_tess_data.h"
#include "display/shared_visual_properties.h"
#include "display/tessellation/tess_data_reads.h"
#include "framework/archive.h"
#include "foundation/version_registry.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kBodyFlagFrom = 1287;
constexpr int kValue1From = 2091;
constexpr int kValue2From = 2131;
constexpr int kOneVizPropFrom = 2891;
constexpr int kVizPropMapFrom = 4271;
constexpr int kPropInfoMapFrom = 4342;
// Lower than the gates above it because the decals are read last: an archive of version 4100 holds
// one visual-properties object without a key, and decals after it.
constexpr int kDecalsFrom = 4056;

// The display record that wraps a visual-properties object of older files.
std::unique_ptr<uoBodyPropInfo_c> Wrap(moVisualProperties_c* props) {
    // The numbers equal the member defaults of uoBodyPropInfo_c, so a wrapped object differs from
    // a default record only in its visual properties.
    return std::make_unique<uoBodyPropInfo_c>(props, 1, static_cast<displayModeType>(3), 1,
                                              static_cast<hlrDisplayQualityType>(1));
}

}  // namespace

IMPLEMENT_SERIAL_RECORD(uoTempBodyTessData_c, suObArray, VERSIONABLE_SCHEMA | 1)

uoTempBodyTessData_c::uoTempBodyTessData_c() = default;

uoTempBodyTessData_c::~uoTempBodyTessData_c() {
    DeleteAll([](const CObject* face) {
        if (face->IsKindOf(RUNTIME_CLASS(uoTempFaceTessData_c)))
            static_cast<const uoTempFaceTessData_c*>(face)->prefetchForDelete();
    });
    // The map holds plain pointers and frees only its own block, so the records are deleted here.
    // A record that was replaced has left the map and is not met again.
    for (auto& [key, info] : m_propInfos) delete info;
    m_propInfos.RemoveAll();
}

uoTempFaceTessData_c* uoTempBodyTessData_c::getFace(int i) const {
    // The unchecked cast relies on the class check that ends Serialize.
    return static_cast<uoTempFaceTessData_c*>(GetAt(i));
}

// With exactly one record the lookup goes to key -1 whatever key is asked: a lone record under -1
// also answers key 7.
moVisualProperties_c* uoTempBodyTessData_c::getBodyVizProp(int key) const {
    const uoBodyPropInfo_c* info = getBodyPropInfo(key);
    return info ? info->getVisualProperties() : nullptr;
}

void uoTempBodyTessData_c::collectVisProps(suCollectedObjects& collected) {
    for (auto& [key, info] : m_propInfos) {
        if (!info) continue;
        collected.add(info->getVisualProperties());
        info->setVisualProperties(nullptr);
    }
    // A read that failed before the elements were checked may have left one
    // of another class.
    for (CObject* face : *this)
        if (face && face->IsKindOf(RUNTIME_CLASS(uoTempFaceTessData_c)))
            static_cast<uoTempFaceTessData_c*>(face)->collectVisProps(collected);
}

void uoTempBodyTessData_c::putPropInfo(int key, std::unique_ptr<uoBodyPropInfo_c> info) {
    // For a new key operator[] appends a null pointer, so a slot that is not null holds an earlier
    // record of the same key.
    uoBodyPropInfo_c*& slot = m_propInfos[key];
    // A later equal key replaces the earlier record.
    if (slot) m_released.emplace_back(slot);
    // The record is let go last, after the steps that may throw, so that until then info still
    // deletes it.
    slot = info.release();
}

void uoTempBodyTessData_c::Serialize(CArchive& ar) {
    const uoVisPropsReadScope scope(ar, nullptr);
    // The body owns its faces, however the body itself is held.
    if (ar.IsStoring()) {
        suObArray::Serialize(ar);
        return;
    }
    DeleteAll();
    const uoForeignElementsGuard guard(*this, RUNTIME_CLASS(uoTempFaceTessData_c), m_released);
    Load(ar, CArchive::Take::owned);

    const int version = getArchiveVersion(ar);
    // Set before the gate, so that an archive older than 1287 gives 0 and not the value of an
    // earlier load.
    m_bodyFlag = 0;
    if (version >= kBodyFlagFrom) ar >> m_bodyFlag;
    m_value1 = -1;
    if (version >= kValue1From) ar >> m_value1;
    if (version >= kValue2From) ar >> m_value2;

    // Versions 2891 to 4270 hold one object without a key, 4271 to 4341 a count and pairs of key
    // and visual properties, and 4342 on a count and pairs of key and display record. Below 2891
    // nothing is read here.
    if (version >= kOneVizPropFrom && version < kVizPropMapFrom) {
        putPropInfo(kOnlyDisplayState, Wrap(uoReadSharedVisProps(ar)));
    } else if (version >= kVizPropMapFrom && version < kPropInfoMapFrom) {
        for (int n = uoReadPairCount(ar); n > 0; --n) {
            int key;
            ar >> key;
            putPropInfo(key, Wrap(uoReadSharedVisProps(ar)));
        }
    } else if (version >= kPropInfoMapFrom) {
        for (int n = uoReadPairCount(ar); n > 0; --n) {
            int key;
            ar >> key;
            std::unique_ptr<uoBodyPropInfo_c> info(
                static_cast<uoBodyPropInfo_c*>(ar.ReadObject(RUNTIME_CLASS(uoBodyPropInfo_c))));
            // A null record is kept as a null entry under its key, hence the null tests in
            // getBodyVizProp and collectVisProps.
            putPropInfo(key, std::move(info));
        }
    }

    if (version >= kDecalsFrom) uoReadDecals(ar, m_decals);

    uoCheckElementsOf(ar, *this, RUNTIME_CLASS(uoTempFaceTessData_c), m_released);
}

}  // namespace qmdl
