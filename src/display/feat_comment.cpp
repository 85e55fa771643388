/*
 * Stores a comment as its bare text and loads it back across archive versions.
 */
#include "display/feat_comment.h"

#include "framework/archive.h"
#include "foundation/version_registry.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kOldTrailerBelow = 2726;

}  // namespace

IMPLEMENT_SERIAL_RECORD(moFeatComment_c, CObject, VERSIONABLE_SCHEMA | 1)

void moFeatComment_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_text;
        return;
    }
    ar >> m_text;
    // Version 2725 still carries the two values; they must be consumed or the next read would
    // start inside them.
    if (getArchiveVersion(ar) < kOldTrailerBelow) {
        LONGLONG dropped;
        CString droppedText;
        ar >> dropped >> droppedText;
    }
}

}  // namespace qmdl
