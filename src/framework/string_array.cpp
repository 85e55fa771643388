#include "framework/string_array.h"

#include <algorithm>
#include <stdexcept>

namespace qmdl {

void CStringArray::InsertAt(int i, const CString& s) {
    if (i < 0 || i > GetSize()) throw std::out_of_range("CStringArray::InsertAt");
    m_items.insert(m_items.begin() + i, s);
}

void CStringArray::RemoveAt(int i, int count) {
    if (i < 0 || count < 0 || i + static_cast<long long>(count) > GetSize())
        throw std::out_of_range("CStringArray::RemoveAt");
    m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
}

void CStringArray::SetSize(int size) { m_items.resize(static_cast<std::size_t>(std::max(size, 0))); }

}  // namespace qmdl
