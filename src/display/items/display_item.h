// The display-item header: a kind number and the kind's record. Drawing
// annotations, texts, symbols, tables, fonts and pens are display items.
//
// Two forms exist:
//  - a loose item, whose data points to a record on the heap and whose
//    record owns its parts (texts, point arrays, transforms, tables) as
//    further heap blocks; used while reading, freed by kind in the
//    destructor;
//  - a flat item inside a list (suDynList): the header, directly followed by
//    a copy of the record and behind its fixed fields the variable parts, so
//    that data and the record's pointers point into the same node. A flat
//    item is never destroyed; it vanishes with its memory block, after the
//    list has freed the few parts that flat copies keep on the heap.
//
// Sizes are this build's: the header is sizeof(uoDisplayItem_c), and a flat
// record's size is its sizeof rounded up to the flat alignment (that of any
// type, 16 here: a transform's point form asks for it) plus its variable
// part.
#pragma once

#include <cstddef>

#include "platform/export.h"

namespace qmdl {

class CArchive;

class QMDL_EXPORT uoDisplayItem_c {
public:
    uoDisplayItem_c() = default;
    // Frees a loose record by kind.
    ~uoDisplayItem_c();
    uoDisplayItem_c(const uoDisplayItem_c&) = delete;
    uoDisplayItem_c& operator=(const uoDisplayItem_c&) = delete;

    // Releases the parts of the record that stay on the heap in flat copies
    // as well (character values, transforms, symbol texts, table cells,
    // group entries); the record stays usable without them. Safe to run on
    // loose and flat items, and twice.
    void destroyData();
    // The header plus the kind's flat record; the header alone when there is
    // no record, the kind is outside 1 to 108 or has no record.
    std::size_t getSize() const;
    // Copies the source record into this item's flat record space (getSize()
    // of the source, zero-filled), then id1 and id2.
    void copyData(const uoDisplayItem_c& source);
    // Reads one item of the archive form into a loose record, replacing the
    // record held (the item must be loose).
    void restore(CArchive& ar);

    // The record as the kind's record type; the caller knows the kind.
    template <class R>
    const R* record() const {
        return static_cast<const R*>(data);
    }
    template <class R>
    R* record() {
        return static_cast<R*>(data);
    }

    // Frees a loose record by the kind it was made for and leaves the item
    // without one.
    void freeData();

    // 1 to 108; 0 for an empty item (other kinds are a header only). Aligned
    // for any record, since a flat record follows the header directly.
    alignas(std::max_align_t) int type = 0;
    int id1 = -1;   // not carried by the archive
    int id2 = -1;
    void* data = nullptr;
};
// Flat records follow the header directly, so it keeps their alignment.
static_assert(sizeof(uoDisplayItem_c) % 8 == 0);

// The item's getSize().
QMDL_EXPORT std::size_t GetSizeOfElement(const uoDisplayItem_c* item);
// Builds the flat copy of source at destination: getSize(source) bytes set to
// zero, the type copied, data pointed just behind the header (left null when
// the source has no record), then copyData.
QMDL_EXPORT void ConstructElement(uoDisplayItem_c* destination, uoDisplayItem_c& source);
// The same into raw space of size bytes (source.getSize()) that holds no item yet.
void uoConstructElement(void* place, std::size_t size, const uoDisplayItem_c& source);
// Reads the item when the archive is loading; does nothing when storing.
QMDL_EXPORT void SerializeElement(CArchive& ar, uoDisplayItem_c* item);

}  // namespace qmdl
