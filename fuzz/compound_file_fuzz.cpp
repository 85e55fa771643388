// Opens the input as a compound file held in memory and walks every element,
// reading every stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/cfb/memory_stream.h"
#include "platform/cfb/storage_entry_points.h"

namespace {

using namespace qmdl;

// Goes depth first: a substorage is walked to its end before the next sibling is fetched, and an
// element that cannot be opened is passed over.
void Walk(IStorage* storage) {
    IEnumSTATSTG* e = nullptr;
    if (FAILED(storage->EnumElements(0, nullptr, 0, &e))) return;
    STATSTG st{};
    std::vector<BYTE> buffer(4096);
    while (e->Next(1, &st, nullptr) == S_OK) {
        constexpr DWORD kMode = STGM_READ | STGM_SHARE_EXCLUSIVE;
        if (st.type == STGTY_STREAM) {
            IStream* s = nullptr;
            if (SUCCEEDED(storage->OpenStream(st.pwcsName, nullptr, kMode, 0, &s))) {
                // Starts at 1 so that the first read happens; a 10000-byte stream then gives 4096,
                // 4096, 1808 and 0, which ends the loop, as a failed read does.
                ULONG got = 1;
                while (got > 0 && SUCCEEDED(s->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &got))) {
                }
                s->Release();
            }
        } else {
            IStorage* sub = nullptr;
            if (SUCCEEDED(storage->OpenStorage(st.pwcsName, nullptr, kMode, nullptr, 0, &sub))) {
                Walk(sub);
                sub->Release();
            }
        }
        // The enumerator allocates the name for its caller, so it is freed on each pass, after the
        // opens that use it.
        CoTaskMemFree(st.pwcsName);
    }
    e->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ILockBytes* bytes = nullptr;
    if (FAILED(CreateMemoryLockBytes(data, size, &bytes))) return 0;
    IStorage* root = nullptr;
    if (SUCCEEDED(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root))) {
        Walk(root);
        root->Release();
    }
    // Released even when the open is refused, and after the root that reads through it.
    bytes->Release();
    return 0;
}
