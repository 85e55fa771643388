// Objects shared between several holders through back-references (visual
// properties, part tessellations, view buckets) are freed by collecting each
// distinct pointer once and deleting the collection. This is the collection:
// an ordered list whose add skips a pointer it holds already, found in an
// open-addressed table in constant time, so that a pass over 100,000 faces
// stays linear.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/object.h"

namespace qmdl {

class suCollectedObjects {
public:
    suCollectedObjects() = default;
    // Deletes nothing: whoever collected decides (deleteAll).
    ~suCollectedObjects() = default;
    suCollectedObjects(const suCollectedObjects&) = delete;
    suCollectedObjects& operator=(const suCollectedObjects&) = delete;
    suCollectedObjects(suCollectedObjects&&) noexcept = default;
    suCollectedObjects& operator=(suCollectedObjects&&) noexcept = default;

    // Appends p unless it is null or held already; true when appended.
    bool add(CObject* p);
    // Makes room for one more object, so that the next add allocates
    // nothing and cannot fail: for a caller that takes an object from the
    // archive first and records it here after.
    void reserveOne() { reserve(m_items.size() + 1); }
    // Makes room for n objects in all.
    void reserve(std::size_t n);
    // Adds every object of other, in its order; when room for them cannot
    // be made, adds none.
    void addAll(const suCollectedObjects& other);
    bool contains(const CObject* p) const;
    int count() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    // In the order they were first added.
    CObject* at(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Forgets every object without deleting it.
    void clear() noexcept;
    // Deletes every object once, in the order they were added, and empties
    // the collection.
    void deleteAll() noexcept;

private:
    std::size_t slotOf(const CObject* p) const;
    void rehash(std::size_t slots);

    std::vector<CObject*> m_items;
    // A power of two of slots, at most half full; null marks a free slot.
    std::vector<const CObject*> m_table;
};

}  // namespace qmdl
