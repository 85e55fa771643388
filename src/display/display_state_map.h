// Maps keyed by display state. A map that holds exactly one entry answers
// every key with its entry under -1, the key of the only display state.
//
// Most holders have one display state, and a part holds one map per face:
// the map keeps its entries sorted in one block, the first of them inside
// the map itself, so that a single entry costs no allocation.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace qmdl {

inline constexpr int kOnlyDisplayState = -1;

template <class V>
class uoDisplayStateMap {
    static_assert(std::is_trivially_copyable_v<V>, "entries are moved as bytes");

public:
    struct Entry {
        int first;
        V second;
    };

    uoDisplayStateMap() = default;
    ~uoDisplayStateMap() { release(); }
    uoDisplayStateMap(const uoDisplayStateMap&) = delete;
    uoDisplayStateMap& operator=(const uoDisplayStateMap&) = delete;

    int GetCount() const { return m_size; }
    int GetSize() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }

    const V* PLookup(int key) const {
        const Entry* e = find(key);
        return e ? &e->second : nullptr;
    }
    bool Lookup(int key, V& value) const {
        const V* found = PLookup(key);
        if (found) value = *found;
        return found != nullptr;
    }
    // The value under key, inserted value-initialised when absent.
    V& operator[](int key) {
        Entry* pos = lowerBound(key);
        if (pos != end() && pos->first == key) return pos->second;
        const auto at = static_cast<std::size_t>(pos - m_data);
        grow();
        std::memmove(static_cast<void*>(m_data + at + 1), m_data + at, (m_size - at) * sizeof(Entry));
        m_data[at] = Entry{key, V{}};
        ++m_size;
        return m_data[at].second;
    }
    void SetAt(int key, V value) { (*this)[key] = value; }
    void RemoveAll() {
        release();
        m_data = &m_inline;
        m_capacity = 1;
        m_size = 0;
    }

    // In ascending key order.
    Entry* begin() { return m_data; }
    Entry* end() { return m_data + m_size; }
    const Entry* begin() const { return m_data; }
    const Entry* end() const { return m_data + m_size; }

private:
    Entry* lowerBound(int key) {
        return std::lower_bound(begin(), end(), key, [](const Entry& e, int k) { return e.first < k; });
    }
    const Entry* find(int key) const {
        const Entry* pos =
            std::lower_bound(begin(), end(), key, [](const Entry& e, int k) { return e.first < k; });
        return pos != end() && pos->first == key ? pos : nullptr;
    }
    // Room for one more entry.
    void grow() {
        if (m_size < m_capacity) return;
        const int capacity = m_capacity * 2;
        auto* data = static_cast<Entry*>(std::malloc(static_cast<std::size_t>(capacity) * sizeof(Entry)));
        if (!data) throw std::bad_alloc();
        std::memcpy(static_cast<void*>(data), m_data, static_cast<std::size_t>(m_size) * sizeof(Entry));
        release();
        m_data = data;
        m_capacity = capacity;
    }
    void release() noexcept {
        if (m_data != &m_inline) std::free(m_data);
    }

    Entry m_inline{};
    Entry* m_data = &m_inline;
    int m_size = 0;
    int m_capacity = 1;
};

// The value under key by the single-state rule, or V{} when absent.
template <class V>
V uoLookupDisplayState(const uoDisplayStateMap<V>& map, int key) {
    const V* found = map.PLookup(map.GetCount() == 1 ? kOnlyDisplayState : key);
    return found ? *found : V{};
}

}  // namespace qmdl
