/*
 * Keeps distinct pointers in a vector, for order, and in a linearly probed table, for membership.
 * Adding makes room first, then one probe finds either the duplicate or the free slot to fill. The
 * table keeps at least two slots per object, so a probe meets a null and ends.
 */
#include "display/collected_objects.h"

#include <algorithm>
#include <cstdint>

namespace qmdl {

namespace {

constexpr std::size_t kFirstSlots = 16;
constexpr std::size_t kDeleteAhead = 4;

}  // namespace

// Fibonacci hashing of the address; objects are at least 8-byte aligned.
std::size_t suCollectedObjects::slotOf(const CObject* p) const {
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p) >> 3);
    // The mask needs a power-of-two table that is not empty: with no slots, size() - 1 would wrap.
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (m_table.size() - 1);
}

void suCollectedObjects::rehash(std::size_t slots) {
    // Built aside, so that a failed allocation leaves the table as it was.
    std::vector<const CObject*> table(slots, nullptr);
    // Swapped before the loop because slotOf masks with the size of m_table. The items are
    // distinct, so probing looks only for a free slot.
    table.swap(m_table);
    for (const CObject* p : m_items) {
        std::size_t i = slotOf(p);
        while (m_table[i]) i = (i + 1) & (slots - 1);
        m_table[i] = p;
    }
}

bool suCollectedObjects::contains(const CObject* p) const {
    if (!p || m_table.empty()) return false;
    for (std::size_t i = slotOf(p); m_table[i]; i = (i + 1) & (m_table.size() - 1))
        if (m_table[i] == p) return true;
    return false;
}

void suCollectedObjects::reserve(std::size_t n) {
    // Nine objects need 18 slots, so 16 doubles to 32.
    std::size_t slots = m_table.empty() ? kFirstSlots : m_table.size();
    while (slots < n * 2) slots *= 2;
    if (slots != m_table.size()) rehash(slots);
    if (m_items.capacity() < n) m_items.reserve(std::max(n, m_items.capacity() * 2));
}

bool suCollectedObjects::add(CObject* p) {
    if (!p) return false;
    reserveOne();
    std::size_t i = slotOf(p);
    for (; m_table[i]; i = (i + 1) & (m_table.size() - 1))
        if (m_table[i] == p) return false;
    // Both containers have room by now, so neither write can fail and leave them disagreeing.
    m_items.push_back(p);
    m_table[i] = p;
    return true;
}

void suCollectedObjects::addAll(const suCollectedObjects& other) {
    if (&other == this) return;
    reserve(m_items.size() + other.m_items.size());
    for (CObject* p : other.m_items) add(p);
}

void suCollectedObjects::clear() noexcept {
    m_items.clear();
    m_table.clear();
}

void suCollectedObjects::deleteAll() noexcept {
    std::vector<CObject*> items;
    // Emptied before the first delete, so a destructor that reaches this collection finds nothing
    // in it.
    items.swap(m_items);
    m_table.clear();
    // The objects are long cold: the next ones are asked for while this one
    // goes.
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k + kDeleteAhead < items.size()) __builtin_prefetch(items[k + kDeleteAhead]);
        delete items[k];
    }
}

}  // namespace qmdl
