// The framework's maps. Iteration is in key order, so that everything built
// from a map comes out the same on every run.
#pragma once

#include <map>
#include <utility>

#include "framework/cstring.h"

namespace qmdl {

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_items.empty(); }

    bool Lookup(ARG_KEY key, VALUE& value) const {
        const auto found = m_items.find(key);
        if (found == m_items.end()) return false;
        value = found->second;
        return true;
    }
    const VALUE* PLookup(ARG_KEY key) const {
        const auto found = m_items.find(key);
        return found == m_items.end() ? nullptr : &found->second;
    }
    VALUE& operator[](ARG_KEY key) { return m_items[key]; }
    void SetAt(ARG_KEY key, ARG_VALUE value) { m_items[key] = value; }
    bool RemoveKey(ARG_KEY key) { return m_items.erase(key) > 0; }
    void RemoveAll() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }

private:
    std::map<KEY, VALUE> m_items;
};

using CMapStringToString = CMap<CString, const CString&, CString, const CString&>;
using CMapStringToPtr = CMap<CString, const CString&, void*, void*>;
using CMapPtrToPtr = CMap<void*, void*, void*, void*>;
using CMapWordToPtr = CMap<WORD, WORD, void*, void*>;

}  // namespace qmdl
