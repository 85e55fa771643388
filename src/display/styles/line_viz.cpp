/*
 * Maps line style names to numbers through one fixed table, and loads a line visual from an
 * archive. Both directions of the mapping use the table's order, so moving an entry changes the
 * numbers. Loading reads name, width and style number, then settles visibility by the archive
 * version.
 */
#include "display/styles/line_viz.h"

#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kVisibleByNameFrom = 2551;
constexpr int kVisibleFrom = 2688;

constexpr int kStyleCount = 9;

// Built on first use.
const CString* StyleNames() {
    static const CString names[kStyleCount] = {u"UNKNOWN", u"CONTINUOUS", u"HIDDEN",      u"PHANTOM", u"CHAIN",
                                               u"CENTER",  u"STITCH",     u"CHAIN_THICK", u""};
    return names;
}

}  // namespace

int moLineViz_c::GetLineStyleEnum(const CString& name) {
    const CString* names = StyleNames();
    for (int i = 0; i < kStyleCount; ++i)
        if (names[i] == name) return i;
    return -1;
}

void moLineViz_c::setStyle(int number) {
    if (number >= 0 && number < kStyleCount) m_name = StyleNames()[number];
}

void moLineViz_c::restore(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const int version = getArchiveVersion(ar);
    ar >> m_name;
    // For files before the two-field width, RestoreInt makes this read an int weight; another form
    // would take a different number of bytes and shift the reads after it.
    m_width.Serialize(ar, utLineWidth_c::RestoreInt);
    ar >> m_style;
    if (version >= kVisibleFrom) {
        ar >> m_visible;
    } else if (version >= kVisibleByNameFrom) {
        // Versions 2551 to 2687 have no visibility field and mark a hidden line by its name: at
        // 2600, "BLANK" gives 0 and "HIDDEN" gives 1. Before 2551 m_visible keeps its value.
        m_visible = m_name == u"BLANK" ? 0 : 1;
    }
}

}  // namespace qmdl
