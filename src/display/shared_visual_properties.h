// Visual properties are shared between a part's holders (the part's display
// states, the bodies' display records, the faces) and between parts through
// back-references, so no single holder owns them: the archive hands them out
// as shared, and the outermost holder collects each distinct object once and
// deletes it once.
//
// While a part is read, its holders read their visual properties through
// uoReadSharedVisProps, which records each one in one collection: the
// collection of the archive's parts (uoArchiveVisPropsCollection), which
// every part read from one archive outside an enclosing collection shares,
// or the collection that an enclosing holder offers for the parts it reads.
// A collection is deleted once: the archive's when the last of its read
// context and the parts that share it goes, an offered one by the holder
// that offered it. So a body or face that fails half-way and is
// destroyed by the archive loses nothing, and objects shared between parts
// are deleted once whichever part goes first.
//
// Holders that the archive reads and drops (the "none" take, or inside a
// holder read so), and holders read where no part holds them, leave their
// visual properties to the archive: it frees them unless a kept holder takes
// them too, and those holders never delete them.
#pragma once

#include <memory>

#include "display/collected_objects.h"
#include "foundation/read_context.h"
#include "framework/archive.h"

namespace qmdl {

class moVisualProperties_c;

// The reading of one holder, kept in the archive's read context while it
// lasts: scopes nest with the holders' Serialize calls, and each puts back
// what the holder around it offered.
class uoVisPropsReadScope {
public:
    // offered: the holder's own collection, or null. An enclosing holder's
    // collection takes precedence. The holder is dropped when the archive
    // reads it with the "none" take or an enclosing holder is dropped.
    uoVisPropsReadScope(const CArchive& ar, suCollectedObjects* offered);
    ~uoVisPropsReadScope();
    uoVisPropsReadScope(const uoVisPropsReadScope&) = delete;
    uoVisPropsReadScope& operator=(const uoVisPropsReadScope&) = delete;

    bool dropped() const { return m_context.holderDropped; }
    // Where visual properties read now are recorded; null when dropped or
    // when no holder collects.
    suCollectedObjects* collection() const { return collecting(m_context); }

    // Where visual properties read now from ar are recorded, or null.
    static suCollectedObjects* collection(const CArchive& ar);
    // Whether the holder whose read starts now on ar is dropped: read with
    // the "none" take, or inside a holder that is.
    static bool holderDropped(const CArchive& ar);

private:
    static suCollectedObjects* collecting(const moReadContext& context) {
        return context.holderDropped ? nullptr : context.offeredVisProps;
    }

    moReadContext& m_context;
    suCollectedObjects* m_outerCollection;
    bool m_outerDropped;
};

// The collection that the parts read from this archive (outside any
// enclosing collection) share: made on the first call for the archive, it
// deletes what it still holds when the last of the archive's read context
// and the parts that keep it lets go.
std::shared_ptr<suCollectedObjects> uoArchiveVisPropsCollection(const CArchive& ar);

// The visual properties of a holder that may also stand where no part or
// container collects (a component header, a view bucket): the holder keeps
// the archive's shared collection while it needs it, and what that holds is
// deleted when the last of the archive's read context and its holders goes.
class uoHolderVisProps {
public:
    uoHolderVisProps() = default;
    ~uoHolderVisProps() = default;
    uoHolderVisProps(const uoHolderVisProps&) = delete;
    uoHolderVisProps& operator=(const uoHolderVisProps&) = delete;

    // Reads one reference requiring moVisualProperties_c: into the
    // collection of an enclosing holder when one collects; left to the
    // archive when the holder is read and dropped; otherwise into the
    // archive's shared collection, which this then keeps.
    moVisualProperties_c* read(CArchive& ar);
    // For a holder of several holders: the collection to offer to the scope
    // in which it reads them (the archive's shared one, which this then
    // keeps, when the holder stands on its own), or null.
    suCollectedObjects* offer(const CArchive& ar);
    // Moves what the kept collection holds into collected.
    void moveInto(suCollectedObjects& collected);
    // Lets go of the kept collection (which deletes what it holds when this
    // was its last holder).
    void release() noexcept { m_collection.reset(); }

private:
    std::shared_ptr<suCollectedObjects> m_collection;
};

// Reads one object reference requiring moVisualProperties_c: taken as shared
// and recorded in the current scope's collection, or, where no collection
// is, left to the archive.
moVisualProperties_c* uoReadSharedVisProps(CArchive& ar);

}  // namespace qmdl
