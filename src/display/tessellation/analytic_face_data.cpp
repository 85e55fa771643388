/*
 * Loads the analytic records of faces and manages the edge records they own. Each derived
 * Serialize calls its base first, so the edge list is read before the surface's own geometry, and
 * a torus passes through the sphere's read on the way. Edges enter a record either from the
 * archive or as copies made by copyEdges; both ways, like the destructor, free the old ones
 * through deleteEdges. Storing writes nothing.
 */
#include "display/tessellation/analytic_face_data.h"

#include <memory>

#include "framework/archive.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(gcFCAnalyticData_c, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(gcFCPlane_c, gcFCAnalyticData_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(gcFCCylinder_c, gcFCAnalyticData_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(gcFCCone_c, gcFCAnalyticData_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(gcFCSphere_c, gcFCAnalyticData_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(gcFCTorus_c, gcFCSphere_c, VERSIONABLE_SCHEMA | 1)

namespace {

// Chooses the class by getType and copy-constructs it, so that the fields of the derived class are
// copied too. A plain edge (code 3) reaches the default case and gives null.
std::unique_ptr<gcFCEdgeData_c> CopyEdge(const CObject* edge) {
    if (!edge || !edge->IsKindOf(RUNTIME_CLASS(gcFCEdgeData_c))) return nullptr;
    const auto* e = static_cast<const gcFCEdgeData_c*>(edge);
    switch (e->getType()) {
    case gcFCEdgeData_c::kLine: return std::make_unique<gcFCLine_c>(*static_cast<const gcFCLine_c*>(e));
    case gcFCEdgeData_c::kCircle: return std::make_unique<gcFCCircle_c>(*static_cast<const gcFCCircle_c*>(e));
    case gcFCEdgeData_c::kEllipse: return std::make_unique<gcFCEllipse_c>(*static_cast<const gcFCEllipse_c*>(e));
    default: return nullptr;
    }
}

}  // namespace

gcFCAnalyticData_c::~gcFCAnalyticData_c() { deleteEdges(); }

// The list holds plain pointers and is refilled after this call by Serialize and copyEdges, so it
// is emptied as well, leaving no pointer to a deleted edge.
void gcFCAnalyticData_c::deleteEdges() noexcept {
    for (CObject* edge : m_edges) delete edge;
    m_edges.RemoveAll();
}

void gcFCAnalyticData_c::copyEdges(const gcFCAnalyticData_c& source) {
    // Built aside first, so that the source may be this record.
    CObList copies;
    try {
        for (const CObject* edge : source.m_edges) {
            std::unique_ptr<gcFCEdgeData_c> copy = CopyEdge(edge);
            // AddTail may throw: the unique_ptr keeps the copy until the list holds it, so the
            // handler below deletes the earlier copies and the unique_ptr this one, each once.
            copies.AddTail(copy.get());
            (void)copy.release();
        }
    } catch (...) {
        for (CObject* edge : copies) delete edge;
        throw;
    }
    deleteEdges();
    for (CObject* edge : copies) m_edges.AddTail(edge);
}

void gcFCAnalyticData_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    deleteEdges();
    // The record owns its edges whoever holds the record.
    m_edges.Load(ar, CArchive::Take::owned);
    // The check follows the whole read. When it throws, the edges stay in the list and go with the
    // record's destructor or its next load.
    for (const CObject* edge : m_edges)
        if (edge && !edge->IsKindOf(RUNTIME_CLASS(gcFCEdgeData_c)))
            AfxThrowFileException(CFileException::genericException, -1, ar.m_strFileName);
}

void gcFCPlane_c::Serialize(CArchive& ar) {
    gcFCAnalyticData_c::Serialize(ar);
    if (ar.IsLoading()) m_plane.restore(ar);
}

void gcFCCylinder_c::Serialize(CArchive& ar) {
    gcFCAnalyticData_c::Serialize(ar);
    if (ar.IsLoading()) m_cone.restore(ar);
}

void gcFCCone_c::Serialize(CArchive& ar) {
    gcFCAnalyticData_c::Serialize(ar);
    if (ar.IsLoading()) m_cone.restore(ar);
}

void gcFCSphere_c::Serialize(CArchive& ar) {
    gcFCAnalyticData_c::Serialize(ar);
    if (!ar.IsLoading()) return;
    m_centre.restore(ar);
    ar >> m_radius;
}

void gcFCTorus_c::Serialize(CArchive& ar) {
    gcFCSphere_c::Serialize(ar);
    if (!ar.IsLoading()) return;
    m_axis.restore(ar);
    ar >> m_minorRadius;
}

}  // namespace qmdl
