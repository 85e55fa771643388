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
// A collection is deleted once: by the last part that shares it, or by the
// holder that offered it. So a body or face that fails half-way and is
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
#include "framework/archive.h"

namespace qmdl {

class moVisualProperties_c;

// The reading context of one holder on this thread, innermost first. Scopes
// nest with the holders' Serialize calls.
class uoVisPropsReadScope {
public:
    // offered: the holder's own collection, or null. An enclosing scope's
    // collection takes precedence. The scope is dropped when the archive
    // reads the holder with the "none" take or an enclosing scope is dropped.
    uoVisPropsReadScope(const CArchive& ar, suCollectedObjects* offered);
    ~uoVisPropsReadScope();
    uoVisPropsReadScope(const uoVisPropsReadScope&) = delete;
    uoVisPropsReadScope& operator=(const uoVisPropsReadScope&) = delete;

    bool dropped() const { return m_dropped; }
    // Where visual properties read now are recorded; null when dropped or
    // when no holder collects.
    suCollectedObjects* collection() const { return m_dropped ? nullptr : m_collection; }

    // The innermost scope of this thread, or null.
    static uoVisPropsReadScope* current();

private:
    uoVisPropsReadScope* m_outer;
    suCollectedObjects* m_collection;
    bool m_dropped;
};

// The collection that the parts read from this archive (outside any
// enclosing collection) share: created on the first call for the archive,
// alive while a part holds it.
std::shared_ptr<suCollectedObjects> uoArchiveVisPropsCollection(const CArchive& ar);

// The visual properties of a holder that may also stand where no part or
// container collects (a component header, a view bucket): the holder keeps
// the archive's shared collection while it needs it, and the last holder of
// that collection deletes what it holds.
class uoHolderVisProps {
public:
    uoHolderVisProps() = default;
    ~uoHolderVisProps();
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

private:
    std::shared_ptr<suCollectedObjects> m_collection;
};

// Reads one object reference requiring moVisualProperties_c: taken as shared
// and recorded in the current scope's collection, or, where no collection
// is, left to the archive.
moVisualProperties_c* uoReadSharedVisProps(CArchive& ar);

}  // namespace qmdl
