// The framework's typed list: elements kept in insertion order, copied in
// and out by value. It owns nothing the elements point at.
#pragma once

#include <list>

namespace qmdl {

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_items.empty(); }

    TYPE& GetHead() { return m_items.front(); }
    const TYPE& GetHead() const { return m_items.front(); }
    TYPE& GetTail() { return m_items.back(); }
    const TYPE& GetTail() const { return m_items.back(); }
    void AddHead(ARG_TYPE item) { m_items.push_front(item); }
    void AddTail(ARG_TYPE item) { m_items.push_back(item); }
    TYPE RemoveHead() {
        TYPE item = m_items.front();
        m_items.pop_front();
        return item;
    }
    TYPE RemoveTail() {
        TYPE item = m_items.back();
        m_items.pop_back();
        return item;
    }
    void RemoveAll() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }

private:
    std::list<TYPE> m_items;
};

}  // namespace qmdl
