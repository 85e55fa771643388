#include "display/buckets/word_to_string_map.h"

#include "framework/archive.h"

namespace qmdl {

bool CMapWordToString::Lookup(WORD key, CString& value) const {
    const auto found = m_items.find(key);
    if (found == m_items.end()) return false;
    value = found->second;
    return true;
}

void CMapWordToString::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    // Each entry takes at least three bytes: a count beyond the data ends at
    // the data's end, the map grown one entry at a time.
    for (DWORD n = ar.ReadCount(); n > 0; --n) {
        WORD key;
        CString value;
        ar >> key >> value;
        m_items[key] = std::move(value);
    }
}

}  // namespace qmdl
