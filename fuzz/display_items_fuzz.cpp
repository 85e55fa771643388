// libFuzzer entry point: a display-item list restored from arbitrary bytes.
// The first two bytes choose the version registered for the archive (so
// that every gate is reached); the list read is copied into a second list,
// walked, and freed.
#include <cstddef>
#include <cstdint>

#include "display/items/dyn_list.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qmdl;
    if (size < 2) return 0;
    const int version = (data[0] | data[1] << 8) % (kLatestSupportedVersion + 1);
    CMemFile file(data + 2, size - 2);
    CArchive ar(&file, CArchive::load, 4096);
    moArchiveHelperObject_c helper(&ar);
    helper.setVersion(version);
    suDynList list(suDynList::kSmallBlockSize);
    try {
        list.Serialize(ar);
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    suDynList copies;
    std::size_t bytes = 0;
    for (const uoDisplayItem_c& item : list) {
        bytes += item.getSize();
        copies.AddTail(item);
    }
    volatile std::size_t sink = bytes;
    (void)sink;
    return 0;
}
