/*
 * Loads a splitter layout: two counts, six plain values, then one record per pane. The product of
 * the counts sets how many pane records follow, and the archive version sets which fields each of
 * them has. The reads must keep this order, as every field is taken from wherever the previous one
 * ended.
 */
#include "display/splitter_info.h"

#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates of a pane, in read order.
constexpr int kPaneValueBFrom = 1117;
constexpr int kPaneNumberFrom = 438;
constexpr int kPaneTextFrom = 3035;

// A stored value B of 65535 stands for 0.
constexpr WORD kValueBNone = 0xFFFF;

std::unique_ptr<mgXform_c> RestoreXform(CArchive& ar) {
    auto xform = std::make_unique<mgXform_c>();
    xform->restore(ar);
    return xform;
}

}  // namespace

IMPLEMENT_SERIAL_RECORD(uiSplitterInfo_c, CObject, VERSIONABLE_SCHEMA | 1)

void uiSplitterInfo_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const int version = getArchiveVersion(ar);
    WORD w;
    ar >> w;
    m_rows = w;
    ar >> w;
    m_columns = w;
    for (int& value : m_values) {
        ar >> w;
        value = w;
    }
    // The record has four pane slots.
    const ULONGLONG panes = static_cast<ULONGLONG>(m_rows) * static_cast<ULONGLONG>(m_columns);
    // The product is taken in 64 bits because two WORD counts can reach 65535 x 65535 =
    // 4294836225, too large for a 32-bit int. This test must precede the loop, which indexes
    // m_panes without a check of its own. A zero count passes and reads no panes.
    if (panes > kMaxPanes) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    for (ULONGLONG k = 0; k < panes; ++k) {
        Pane& pane = m_panes[k];
        pane.transformA = RestoreXform(ar);
        pane.transformB = RestoreXform(ar);
        ar >> w;
        pane.valueA = w;
        // The gates do not rise in read order, so each is tested by itself: version 1000 has the
        // number but neither value B nor the text, and those keep what the pane already held.
        if (version >= kPaneValueBFrom) {
            ar >> w;
            pane.valueB = w == kValueBNone ? 0 : w;
        }
        if (version >= kPaneNumberFrom) ar >> pane.number;
        if (version >= kPaneTextFrom) ar >> pane.text;
    }
}

}  // namespace qmdl
