/*
 * Restores sets and maps by counting down a stored DWORD and inserting one element per step into
 * whatever the container already holds.
 */
#include "foundation/archive_containers.h"

namespace qmdl {

void su_restoreOptionalStringSet(CArchive& ar, std::unique_ptr<std::set<CString>>& set) {
    DWORD isNull;
    ar >> isNull;
    if (isNull != 0) return;
    if (!set) set = std::make_unique<std::set<CString>>();
    DWORD count;
    ar >> count;
    for (; count > 0; --count) {
        CString text;
        ar >> text;
        set->insert(std::move(text));
    }
}

void su_restoreIntIntMap(CArchive& ar, std::map<int, int>& out) {
    DWORD count;
    ar >> count;
    for (; count > 0; --count) {
        DWORD key;
        DWORD value;
        ar >> key >> value;
        // Pairs (5, 1) then (5, 2) leave 5 mapped to 1; key 0xFFFFFFFF becomes -1.
        out.emplace(static_cast<int>(key), static_cast<int>(value));
    }
}

}  // namespace qmdl
