// libFuzzer entry point: the display-list records of the tessellation and
// display layer restored from arbitrary bytes. The first byte picks the
// record, the next two the version the archive is read under, the rest is
// the archive.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "display/tessellation/analytic_face_data.h"
#include "display/styles/line_font_mgr.h"
#include "display/tessellation/part_tess_data.h"
#include "display/sketch_bitmap.h"
#include "display/user_model_env.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qmdl;
    if (size < 3) return 0;
    const CRuntimeClass* const records[] = {
        RUNTIME_CLASS(uoTempPartTessData_c), RUNTIME_CLASS(uiLineFontMgr_c), RUNTIME_CLASS(uiUserModelEnv_c),
        RUNTIME_CLASS(moSketchBitmap_c),     RUNTIME_CLASS(gcFCAnalyticData_c),
    };
    const CRuntimeClass* record = records[data[0] % (sizeof records / sizeof records[0])];
    // Versions 0 to 8191: every gate of the records lies below.
    const int version = (data[1] | data[2] << 8) & 0x1FFF;
    CMemFile file(data + 3, size - 3);
    CArchive ar(&file, CArchive::load, 4096);
    moArchiveHelperObject_c helper(&ar);
    helper.setVersion(version);
    try {
        // Read twice: the second object may refer back into the first.
        std::unique_ptr<CObject> first(ar.ReadObject(record));
        std::unique_ptr<CObject> second(ar.ReadObject(record));
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
