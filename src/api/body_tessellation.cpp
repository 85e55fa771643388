/*
 * Builds a body's faces and edges on first request and serves them from lists it owns. Every face
 * or edge query first runs its build step, which returns at once when already done. Edges depend
 * on faces, so asking for an edge also builds the faces. The objects handed out are raw pointers
 * that live as long as the body.
 */
#include "api/body_tessellation.h"

#include "api/edge_extraction.h"
#include "api/edge_tessellation.h"
#include "api/element_cast.h"
#include "api/face_tessellation.h"
#include "api/part_tessellation.h"
#include "api/visual_properties.h"
#include "display/tessellation/body_tess_data.h"
#include "display/tessellation/face_tess_data.h"

namespace qmdl {

QMXDLBodyTessellation::QMXDLBodyTessellation(QMXDLPartTessellation* part, uoTempBodyTessData_c* data)
    : m_part(part), m_data(data) {}

// The faces first, then the edges (which point at the faces), then the
// visual properties.
QMXDLBodyTessellation::~QMXDLBodyTessellation() {
    // Left to themselves, the members would be destroyed in reverse order of declaration:
    // properties, edges, faces. These calls set the order explicitly.
    m_faces.clear();
    m_edges.clear();
    m_visualProperties.reset();
}

QMXIDLPartTessellation* QMXDLBodyTessellation::GetPartTessellation() { return m_part; }

// Null elements and elements of another class are skipped, so face indices
// count only the faces present.
void QMXDLBodyTessellation::buildFaces() {
    if (m_facesBuilt) return;
    // A flag rather than a test for an empty list, so a body without faces isn't scanned again at
    // each call.
    m_facesBuilt = true;
    const int n = m_data->GetSize();
    for (int i = 0; i < n; ++i)
        if (auto* face = uoElementAs<uoTempFaceTessData_c>(*m_data, i))
            m_faces.push_back(std::make_unique<QMXDLFaceTessellation>(this, face));
}

void QMXDLBodyTessellation::buildEdges() {
    if (m_edgesBuilt) return;
    m_edgesBuilt = true;
    // The faces must be complete first, because the edges keep pointers to them.
    buildFaces();
    std::vector<const uoFaceTessRecord_c*> records;
    records.reserve(m_faces.size());
    // Records go in the order of m_faces, so a face number in an extracted edge is also an index
    // into m_faces. With data elements face, null, face, number 1 means the third element.
    for (const auto& face : m_faces) records.push_back(&face->getRecord());
    for (uoExtractedEdge& edge : uoExtractEdges(records)) {
        // A negative secondFace marks an edge with one face, passed on as null. The firstFace is
        // used as an index without a test, so it has to be a valid one.
        QMXDLFaceTessellation* second =
            edge.secondFace >= 0 ? m_faces[static_cast<std::size_t>(edge.secondFace)].get() : nullptr;
        m_edges.push_back(std::make_unique<QMXDLEdgeTessellation>(
            this, m_faces[static_cast<std::size_t>(edge.firstFace)].get(), second, std::move(edge.indices)));
    }
}

int QMXDLBodyTessellation::GetFaceCount() {
    buildFaces();
    return static_cast<int>(m_faces.size());
}

QMXIDLFaceTessellation* QMXDLBodyTessellation::GetFace(int index) {
    buildFaces();
    if (index < 0 || index >= static_cast<int>(m_faces.size())) return nullptr;
    return m_faces[static_cast<std::size_t>(index)].get();
}

int QMXDLBodyTessellation::GetEdgeCount() {
    buildEdges();
    return static_cast<int>(m_edges.size());
}

QMXIDLEdgeTessellation* QMXDLBodyTessellation::GetEdge(int index) {
    buildEdges();
    if (index < 0 || index >= static_cast<int>(m_edges.size())) return nullptr;
    return m_edges[static_cast<std::size_t>(index)].get();
}

bool QMXDLBodyTessellation::HasBodyFlag() { return m_data->getBodyFlag() != 0; }

QMXIDLVisualProperties* QMXDLBodyTessellation::GetVisualProperties(int key) {
    // The key is looked up at each call, though an object already held in m_visualProperties is
    // the one answered.
    return QMXDLVisualProperties::wrapOnce(m_visualProperties, m_data->getBodyVizProp(key));
}

}  // namespace qmdl
