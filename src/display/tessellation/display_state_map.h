// Maps keyed by display state. A map that holds exactly one entry answers
// every key with its entry under -1, the key of the only display state.
//
// Most holders have one display state, and a part holds one map per face:
// the map keeps its entries in one block, in the order their keys first
// came, the first of them inside the map itself, so that a single entry
// costs no allocation. A few entries are searched one by one; a larger block
// carries an index by key behind its entries, so that a file of very many
// display states, in whatever order, is read in linear time.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "foundation/salted_hash.h"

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
    // The value under key, appended value-initialised when absent.
    V& operator[](int key) {
        if (const Entry* e = find(key)) return const_cast<Entry*>(e)->second;
        grow();
        m_data[m_size] = Entry{key, V{}};
        if (indexed()) indexEntry(m_size);
        return m_data[m_size++].second;
    }
    void SetAt(int key, V value) { (*this)[key] = value; }
    void RemoveAll() {
        release();
        m_data = &m_inline;
        m_capacity = 1;
        m_size = 0;
    }

    // In the order the keys first came.
    Entry* begin() { return m_data; }
    Entry* end() { return m_data + m_size; }
    const Entry* begin() const { return m_data; }
    const Entry* end() const { return m_data + m_size; }

private:
    // Blocks up to this many entries are searched one by one.
    static constexpr int kUnindexedCapacity = 16;

    bool indexed() const { return m_capacity > kUnindexedCapacity; }
    // The index behind the entries of an indexed block: twice as many slots
    // as entries, each 0 (free) or an entry's position plus one.
    std::uint32_t* index() const { return reinterpret_cast<std::uint32_t*>(m_data + m_capacity); }
    std::size_t slots() const { return 2 * static_cast<std::size_t>(m_capacity); }
    // Keys come from the file: salted, so that none can be chosen to run
    // into one long probe sequence.
    std::size_t slotOf(int key) const {
        return static_cast<std::size_t>(suSaltedHash(static_cast<std::uint32_t>(key))) & (slots() - 1);
    }
    void indexEntry(int position) {
        std::uint32_t* slot = index();
        std::size_t i = slotOf(m_data[position].first);
        while (slot[i]) i = (i + 1) & (slots() - 1);
        slot[i] = static_cast<std::uint32_t>(position) + 1;
    }

    const Entry* find(int key) const {
        if (!indexed()) {
            for (const Entry* e = begin(); e != end(); ++e)
                if (e->first == key) return e;
            return nullptr;
        }
        const std::uint32_t* slot = index();
        for (std::size_t i = slotOf(key); slot[i]; i = (i + 1) & (slots() - 1))
            if (m_data[slot[i] - 1].first == key) return &m_data[slot[i] - 1];
        return nullptr;
    }
    // Room for one more entry.
    void grow() {
        if (m_size < m_capacity) return;
        if (m_capacity > INT_MAX / 2) throw std::bad_alloc();
        const int capacity = m_capacity * 2;
        std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(Entry);
        if (capacity > kUnindexedCapacity) bytes += 2 * static_cast<std::size_t>(capacity) * sizeof(std::uint32_t);
        auto* data = static_cast<Entry*>(std::malloc(bytes));
        if (!data) throw std::bad_alloc();
        std::memcpy(static_cast<void*>(data), m_data, static_cast<std::size_t>(m_size) * sizeof(Entry));
        release();
        m_data = data;
        m_capacity = capacity;
        if (!indexed()) return;
        std::memset(index(), 0, slots() * sizeof(std::uint32_t));
        for (int position = 0; position < m_size; ++position) indexEntry(position);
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
