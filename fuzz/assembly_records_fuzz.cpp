// libFuzzer entry point: the records of assemblies, buckets and
// configurations restored from arbitrary bytes. The first byte picks the
// record, the next two the version the archive is read under, the rest is
// the archive. The arrays and the bucket are read in place, as their owners
// read them; the others as objects, twice, so that the second may refer
// back into the first.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "display/assembly_shd_data.h"
#include "display/assembly_wfr_data.h"
#include "display/bucket.h"
#include "display/view_bucket.h"
#include "display/viewer_component_data.h"
#include "document/component_property.h"
#include "document/config_mgr_header.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/file.h"

namespace {

using namespace qmdl;

void ReadTwice(CArchive& ar, const CRuntimeClass* record) {
    std::unique_ptr<CObject> first(ar.ReadObject(record));
    std::unique_ptr<CObject> second(ar.ReadObject(record));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // Versions 0 to 8191: every gate of the records lies below.
    const int version = (data[1] | data[2] << 8) & 0x1FFF;
    CMemFile file(data + 3, size - 3);
    CArchive ar(&file, CArchive::load, 4096);
    moArchiveHelperObject_c helper(&ar);
    helper.setVersion(version);
    try {
        switch (data[0] % 7) {
        case 0: {
            uoTempAssemblySHDDataArray_c records;
            records.Serialize(ar);
            break;
        }
        case 1: {
            uoTempAssemblyWFRDataArray_c records;
            records.Serialize(ar);
            break;
        }
        case 2: {
            gcBucket_c bucket;
            bucket.restore(ar);
            break;
        }
        case 3: ReadTwice(ar, RUNTIME_CLASS(uiViewBucket_c)); break;
        case 4: ReadTwice(ar, RUNTIME_CLASS(moViewerComponentData_c)); break;
        case 5: ReadTwice(ar, RUNTIME_CLASS(dmConfigMgrHeader_c)); break;
        case 6: ReadTwice(ar, RUNTIME_CLASS(moComponentPropertyHolder)); break;
        }
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
