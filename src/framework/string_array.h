// The framework's string array.
#pragma once

#include <initializer_list>
#include <vector>

#include "framework/cstring.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT CStringArray {
public:
    CStringArray() = default;
    CStringArray(std::initializer_list<CString> items) : m_items(items) {}

    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }
    const CString& GetAt(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    CString& ElementAt(int i) { return m_items.at(static_cast<std::size_t>(i)); }
    const CString& operator[](int i) const { return GetAt(i); }
    CString& operator[](int i) { return ElementAt(i); }
    void SetAt(int i, const CString& s) { ElementAt(i) = s; }
    int Add(const CString& s) {
        m_items.push_back(s);
        return GetSize() - 1;
    }
    void InsertAt(int i, const CString& s);
    void RemoveAt(int i, int count = 1);
    void RemoveAll() { m_items.clear(); }
    void SetSize(int size);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<CString> m_items;
};

}  // namespace qmdl
