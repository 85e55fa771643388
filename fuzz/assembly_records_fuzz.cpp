// libFuzzer entry point: the records of assemblies, buckets and
// configurations restored from arbitrary bytes. The first byte picks the
// record, the next two the version the archive is read under, the rest is
// the archive. The arrays and the bucket are read in place, as their owners
// read them; the others as objects, twice, so that the second may refer
// back into the first. The arrays outlive their archive, as a document's
// lists do: after the archive has gone, the parts and buckets their records
// show are looked at and the collection pass runs, as the reader API and a
// document's owner meet them.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "display/assembly/assembly_shd_data.h"
#include "display/assembly/assembly_wfr_data.h"
#include "display/buckets/bucket.h"
#include "display/collected_objects.h"
#include "display/tessellation/part_tess_data.h"
#include "display/assembly/view_bucket.h"
#include "display/assembly/viewer_component_data.h"
#include "document/component_property.h"
#include "document/config_mgr_header.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/file.h"

namespace {

using namespace qmdl;

struct Kept {
    std::unique_ptr<uoTempAssemblySHDDataArray_c> shaded;
    std::unique_ptr<uoTempAssemblyWFRDataArray_c> wireframes;
};

void ReadTwice(CArchive& ar, const CRuntimeClass* record) {
    std::unique_ptr<CObject> first(ar.ReadObject(record));
    std::unique_ptr<CObject> second(ar.ReadObject(record));
}

void Read(CArchive& ar, std::uint8_t which, Kept& kept) {
    switch (which % 7) {
    case 0:
        kept.shaded = std::make_unique<uoTempAssemblySHDDataArray_c>();
        kept.shaded->Serialize(ar);
        break;
    case 1:
        kept.wireframes = std::make_unique<uoTempAssemblyWFRDataArray_c>();
        kept.wireframes->Serialize(ar);
        break;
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
}

void WalkKept(Kept& kept) {
    suCollectedObjects collected;
    if (kept.shaded) {
        for (const CObject* element : *kept.shaded) {
            if (!element || !element->IsKindOf(RUNTIME_CLASS(uoTempAssemblySHDData_c))) continue;
            const auto* record = static_cast<const uoTempAssemblySHDData_c*>(element);
            if (record->getPartTessData()) (void)record->getPartTessData()->getNumBodies();
        }
        kept.shaded->getVisPropsForDelete(collected);
    }
    if (kept.wireframes) {
        for (const CObject* element : *kept.wireframes) {
            if (!element || !element->IsKindOf(RUNTIME_CLASS(uoTempAssemblyWFRData_c))) continue;
            const auto* record = static_cast<const uoTempAssemblyWFRData_c*>(element);
            if (record->getViewBucket()) (void)record->getViewBucket()->getBucket()->getList(1).Count();
        }
        kept.wireframes->getVisPropsForDelete(collected);
    }
    collected.deleteAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // Versions 0 to 8191: every gate of the records lies below.
    const int version = (data[1] | data[2] << 8) & 0x1FFF;
    Kept kept;
    {
        CMemFile file(data + 3, size - 3);
        CArchive ar(&file, CArchive::load, 4096);
        moArchiveHelperObject_c helper(&ar);
        helper.setVersion(version);
        try {
            Read(ar, data[0], kept);
        } catch (const CException&) {
        } catch (const std::bad_alloc&) {
        }
    }
    WalkKept(kept);
    return 0;
}
