#include "foundation/object_array.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(suObArray, CObArray, 1)

int suObArray::AddUnique(CObject* p) {
    const auto found = std::find(m_data.begin(), m_data.end(), p);
    if (found != m_data.end()) return static_cast<int>(found - m_data.begin());
    return Add(p);
}

void suObArray::AppendUnique(const suObArray& other) {
    const std::vector<CObject*> items = other.m_data;  // other may be this array
    for (CObject* p : items) AddUnique(p);
}

namespace {

std::size_t HashOf(const CObject* p) {
    // Fibonacci hashing of the address; objects are at least 8-byte aligned.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p) >> 3);
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32);
}

// The elements already deleted. A holder's array may have 100,000 faces and
// is deleted while the heap is busy freeing them: no node per element, and
// for up to kMaxFiltered elements no block at all. Those are filtered by a
// bitmap on the stack and looked up among the earlier elements only when
// their bit is set; more elements get an open-addressed table of one block,
// or, when the heap has none, the look-back too.
class DeletedSet {
public:
    explicit DeletedSet(const std::vector<CObject*>& items) noexcept : m_items(items) {
        if (items.size() <= kMaxFiltered) return;
        std::size_t slots = 2 * kMaxFiltered;
        while (slots < items.size() * 2) slots *= 2;
        try {
            m_table.assign(slots, nullptr);
        } catch (const std::bad_alloc&) {
            m_table.clear();
        }
    }
    // False when p was inserted before; `at` is p's position in the items.
    bool insert(CObject* p, std::size_t at) noexcept {
        if (m_table.empty()) {
            const std::size_t bit = HashOf(p) % kFilterBits;
            std::uint64_t& word = m_filter[bit / 64];
            const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
            if (!(word & mask)) {
                word |= mask;
                return true;
            }
            return std::find(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(at), p) ==
                   m_items.begin() + static_cast<std::ptrdiff_t>(at);
        }
        const std::size_t mask = m_table.size() - 1;
        for (std::size_t i = HashOf(p) & mask;; i = (i + 1) & mask) {
            if (m_table[i] == p) return false;
            if (!m_table[i]) {
                m_table[i] = p;
                return true;
            }
        }
    }

private:
    static constexpr std::size_t kMaxFiltered = 2048;
    static constexpr std::size_t kFilterBits = 16 * kMaxFiltered;

    const std::vector<CObject*>& m_items;
    std::uint64_t m_filter[kFilterBits / 64] = {};
    std::vector<CObject*> m_table;
};

constexpr std::size_t kDeleteAhead = 4;

}  // namespace

void suObArray::DeleteAll(void (*prefetch)(const CObject*)) {
    std::vector<CObject*> items;
    items.swap(m_data);
    DeletedSet deleted(items);
    // Each element is found to be the first of its kind a few elements
    // before it goes, so that only elements still alive are looked at
    // ahead: the elements are long cold, and the processor is asked for them
    // (and for what they point to) while earlier ones go.
    bool first[kDeleteAhead] = {};
    const auto admit = [&](std::size_t at) {
        CObject* p = items[at];
        first[at % kDeleteAhead] = p && p != this && deleted.insert(p, at);
        if (first[at % kDeleteAhead] && prefetch) prefetch(p);
    };
    for (std::size_t k = 0; k < std::min(kDeleteAhead, items.size()); ++k) admit(k);
    for (std::size_t k = 0; k < items.size(); ++k) {
        const bool mine = first[k % kDeleteAhead];
        if (k + 2 * kDeleteAhead < items.size()) __builtin_prefetch(items[k + 2 * kDeleteAhead]);
        if (k + kDeleteAhead < items.size()) admit(k + kDeleteAhead);
        if (mine) delete items[k];
    }
}

bool suObArray::isArrayEmpty() const {
    return std::all_of(m_data.begin(), m_data.end(), [](const CObject* p) { return p == nullptr; });
}

void suObArray::su_loadObArray(CArchive& ar, suObArray*& out) {
    if (!ar.IsLoading()) return;
    DWORD present;
    ar >> present;
    if (!present) {
        out = nullptr;
        return;
    }
    // Elements that the array took are freed with it should the read fail;
    // any others stay the archive's.
    auto array = std::make_unique<suObArray>();
    array->Serialize(ar);
    out = array.release();
}

}  // namespace qmdl
