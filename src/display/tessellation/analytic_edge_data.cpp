/*
 * Loads the analytic records of edges from an archive. Each derived Serialize first has
 * gcFCEdgeData_c read the common fields, then reads its own, so the order of the reads is the file
 * format. When storing, each of them returns before touching the archive.
 */
#include "display/tessellation/analytic_edge_data.h"

#include "framework/archive.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(gcFCEdgeData_c, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(gcFCLine_c, gcFCEdgeData_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(gcFCCircle_c, gcFCEdgeData_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(gcFCEllipse_c, gcFCEdgeData_c, VERSIONABLE_SCHEMA | 1)

void gcFCEdgeData_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    m_start.restore(ar);
    m_end.restore(ar);
    ar >> m_value1;
    m_box.restore(ar);
    ar >> m_value2;
}

// Directions are kept as stored, not normalised.
void gcFCLine_c::Serialize(CArchive& ar) {
    // The base fields come first in the archive; reading the line's own fields before them would
    // misread every value that follows.
    gcFCEdgeData_c::Serialize(ar);
    if (!ar.IsLoading()) return;
    m_point.restore(ar);
    m_direction.restore(ar);
}

void gcFCCircle_c::Serialize(CArchive& ar) {
    gcFCEdgeData_c::Serialize(ar);
    if (!ar.IsLoading()) return;
    m_centre.restore(ar);
    ar >> m_radius;
    m_axis.restore(ar);
}

void gcFCEllipse_c::Serialize(CArchive& ar) {
    gcFCEdgeData_c::Serialize(ar);
    if (!ar.IsLoading()) return;
    m_centre.restore(ar);
    ar >> m_radius1 >> m_radius2;
    m_axis1.restore(ar);
    m_axis2.restore(ar);
}

}  // namespace qmdl
