/*
 * Backs the task allocator with malloc and free, and makes the name copies that Stat hands out,
 * which callers release through CoTaskMemFree.
 */
#include "platform/cfb/storage_interfaces.h"

#include <cstdlib>
#include <cstring>

namespace qmdl {

// A size of 0 becomes 1, so null means only that memory ran out.
void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(void* block) { std::free(block); }

HRESULT CopyStatName(STATSTG* statstg, std::u16string_view name, DWORD statFlag) {
    // Cleared first, so a failed allocation leaves no stale pointer.
    statstg->pwcsName = nullptr;
    if (statFlag & STATFLAG_NONAME) return S_OK;
    auto* copy = static_cast<OLECHAR*>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
    if (!copy) return STG_E_INSUFFICIENTMEMORY;
    if (!name.empty()) std::memcpy(copy, name.data(), name.size() * sizeof(OLECHAR));
    copy[name.size()] = 0;
    statstg->pwcsName = copy;
    return S_OK;
}

}  // namespace qmdl
