// How a display item handles the record of its kind: one small table of
// operations per kind (sizing, flat copy, freeing, reading), chosen by the
// item's type, so that every record family reads, copies and frees the same
// way.
//
// A record type R gives, as it needs them:
//   void restore(CArchive&, int version)      reads the archive form into
//                                             a record holding its defaults
//   std::size_t partsSize() const              bytes of the variable part
//                                             of a flat copy (uoFlatSize)
//   void copyFlat(R& to, uoFlatTail&) const    re-points the variable parts
//                                             of `to`, a whole copy of the
//                                             record: into the tail, or to
//                                             heap copies of its own (each
//                                             cleared before any is made, so
//                                             a failure frees only its own)
//   void destroyData()                         frees the parts that stay on
//                                             the heap in flat copies too
//   void freeLooseParts()                      frees the parts that a flat
//                                             copy holds in its block
// The flat copy starts as a whole copy of the record, so that no field is
// left behind; a record without a variable part needs nothing more.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "display/items/item_parts.h"

namespace qmdl {

class CArchive;

// Kinds that may carry a record.
inline constexpr int kFirstItemKind = 1;
inline constexpr int kLastItemKind = 108;

struct uoItemKindOps {
    // The flat record's size: the fixed fields and the variable part.
    std::size_t (*flatSize)(const void* record);
    // Builds the flat copy of record in the zero-filled space at flat.
    void (*copyFlat)(void* flat, std::size_t size, const void* record);
    // Frees what a flat copy keeps on the heap (safe to run twice).
    void (*destroyData)(void* record);
    // Frees a loose record with all its parts.
    void (*freeLoose)(void* record);
    // Creates a loose record with the kind's defaults, hands it to the
    // item's record slot and reads it; null for kinds that the archive
    // carries as a header only.
    void (*restore)(void*& record, CArchive& ar, int version);
    // Whether a flat copy may keep parts on the heap.
    bool flatHeapParts;
};

// The operations of a kind, or null for kinds without a record.
const uoItemKindOps* uoItemKindOpsFor(int kind);

template <class R>
struct uoRecordOps {
    static constexpr bool hasParts = requires(const R& r) { r.partsSize(); };
    static constexpr bool hasHeapParts = requires(R& r) { r.destroyData(); };
    static constexpr bool hasLooseParts = requires(R& r) { r.freeLooseParts(); };

    static std::size_t flatSize(const void* record) {
        std::size_t size = uoAlignUp(sizeof(R), kFlatAlignment);
        if constexpr (hasParts) size += static_cast<const R*>(record)->partsSize();
        return size;
    }
    static void copyFlat(void* flat, std::size_t size, const void* record) {
        static_assert(alignof(R) <= kFlatAlignment, "a flat record lies at the flat alignment");
        const R& source = *static_cast<const R*>(record);
        // A record that owns its parts and so cannot be copied copies its
        // fields itself (copyFlat).
        R* copy;
        if constexpr (std::is_copy_constructible_v<R>)
            copy = ::new (flat) R(source);
        else
            copy = ::new (flat) R;
        if constexpr (requires(const R& r, R& to, uoFlatTail& t) { r.copyFlat(to, t); }) {
            std::byte* begin = static_cast<std::byte*>(flat);
            uoFlatTail tail(begin + uoAlignUp(sizeof(R), kFlatAlignment), begin + size);
            try {
                source.copyFlat(*copy, tail);
            } catch (...) {
                destroyData(copy);
                throw;
            }
        }
    }
    static void destroyData(void* record) {
        if constexpr (hasHeapParts) static_cast<R*>(record)->destroyData();
    }
    static void freeLoose(void* record) {
        R* r = static_cast<R*>(record);
        if constexpr (hasHeapParts) r->destroyData();
        if constexpr (hasLooseParts) r->freeLooseParts();
        delete r;
    }
    template <class Q = R>
    static void restore(void*& record, CArchive& ar, int version) {
        Q* r = new Q;
        // The item owns the record before any field is read, so a failure
        // part-way frees what was read so far.
        record = r;
        r->restore(ar, version);
    }

    // Kinds whose record has no restore are made by code only: the archive
    // carries them as a header.
    static constexpr uoItemKindOps table() {
        if constexpr (requires(R& r, CArchive& ar) { r.restore(ar, 0); })
            return {&flatSize, &copyFlat, &destroyData, &freeLoose, &restore<R>, hasHeapParts};
        else
            return {&flatSize, &copyFlat, &destroyData, &freeLoose, nullptr, hasHeapParts};
    }
};

}  // namespace qmdl
