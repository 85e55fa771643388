/*
 * Reads a group's type and, from version 7242 on, its entries, and manages the heap list that
 * holds them. A flat copy puts nothing in its tail; it gets a list of its own, which destroyData
 * releases.
 */
#include "display/items/group_item.h"

#include <cstring>

#include "display/items/item_parts.h"
#include "display/items/item_reading.h"
#include "framework/archive.h"

namespace qmdl {

// Version gates, in the order the record reads them.
constexpr int kGroupIgnoredIntsFrom = 7190;
constexpr int kGroupIgnoredIntsBelow = 7242;
constexpr int kGroupEntriesFrom = 7242;
constexpr int kGroupEntryStringsFrom = 7244;

namespace {

void readEntry(CArchive& ar, int version, uoDisplayGroupEntry_c& entry) {
    ar >> entry.entryValue;
    std::size_t n = uoReadCount(ar);
    std::vector<DWORD> ints;
    ar.ReadArray(ints, n);
    entry.values.resize(n);
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (n) std::memcpy(entry.values.data(), ints.data(), n * sizeof(DWORD));
    n = uoReadCount(ar);
    std::vector<double> coordinates;
    ar.ReadArray(coordinates, static_cast<ULONGLONG>(n) * 3);
    entry.points.resize(n);
    // Three doubles make a point: point 2 takes coordinates 6 to 8.
    for (std::size_t i = 0; i < n; ++i) entry.points[i].set(&coordinates[3 * i]);
    if (version >= kGroupEntryStringsFrom) {
        // Each string is read before it is stored, so the list grows only
        // as the data comes.
        for (n = uoReadCount(ar); n > 0; --n) {
            CString s;
            ar >> s;
            entry.strings.push_back(std::move(s));
        }
    }
}

}  // namespace

void uoDisplayGroup_c::restore(CArchive& ar, int version) {
    ar >> groupType >> value1;
    // Versions 7190 to 7241 store a counted int list here; it is stepped over so that the archive
    // stands at the data behind it.
    if (version >= kGroupIgnoredIntsFrom && version < kGroupIgnoredIntsBelow) uoSkipInts(ar, uoReadCount(ar));
    if (version >= kGroupEntriesFrom) {
        if (!entries) entries = new uoDisplayGroupEntryList_c;
        for (std::size_t m = uoReadCount(ar); m > 0; --m) {
            uoDisplayGroupEntry_c entry;
            readEntry(ar, version, entry);
            entries->push_back(std::move(entry));
        }
    }
}

void uoDisplayGroup_c::copyFlat(uoDisplayGroup_c& to, uoFlatTail&) const {
    // Nulled first, so a failed allocation cannot leave the copy sharing the source's list.
    to.entries = nullptr;
    if (entries) to.entries = new uoDisplayGroupEntryList_c(*entries);
}

void uoDisplayGroup_c::destroyData() {
    delete entries;
    entries = nullptr;
}

}  // namespace qmdl
