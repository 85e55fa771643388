// Visual properties are shared between a part's holders (the part's display
// states, the bodies' display records, the faces) and between parts through
// back-references, so no single holder owns them: the archive hands them out
// as shared, and the outermost holder collects each distinct object once and
// deletes it once.
//
// While a part is read, its holders read their visual properties through
// uoReadSharedVisProps, which records each one in one collection: that of the
// outermost holder being read that offers one (the part, or a holder of
// several parts that reads them inside a scope of its own collection). The
// holder that offered the collection owns it and deletes it once; inner parts
// then delete no visual properties of their own. So a body or face that fails
// half-way and is destroyed by the archive loses nothing, and objects shared
// between parts are deleted once.
//
// Holders that the archive reads and drops (the "none" take, or inside a
// holder read so) take their visual properties the same way: the archive
// frees them unless a kept holder takes them too, and the dropped holders
// never delete them.
#pragma once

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
    // Whether the offered collection is the one in use: its holder then owns
    // the visual properties read in the scope.
    bool ownsCollection() const { return !m_dropped && m_collection && m_collection == m_offered; }
    // Where visual properties read now are recorded; null when dropped or
    // when no holder collects.
    suCollectedObjects* collection() const { return m_dropped ? nullptr : m_collection; }

    // The innermost scope of this thread, or null.
    static uoVisPropsReadScope* current();

private:
    uoVisPropsReadScope* m_outer;
    suCollectedObjects* m_offered;
    suCollectedObjects* m_collection;
    bool m_dropped;
};

// Reads one object reference requiring moVisualProperties_c, taken as shared
// (or, in a dropped scope, left to the archive) and recorded in the current
// scope's collection.
moVisualProperties_c* uoReadSharedVisProps(CArchive& ar);

}  // namespace qmdl
