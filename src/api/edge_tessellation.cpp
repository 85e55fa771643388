#include "api/edge_tessellation.h"

#include "api/body_tessellation.h"
#include "api/face_tessellation.h"
#include "display/tessellation/face_tess_record.h"

namespace qmdl {

QMXDLEdgeTessellation::QMXDLEdgeTessellation(QMXDLBodyTessellation* body, QMXDLFaceTessellation* face1,
                                             QMXDLFaceTessellation* face2, std::vector<int> indices)
    : m_body(body), m_face1(face1), m_face2(face2), m_indices(std::move(indices)) {}

QMXIDLBodyTessellation* QMXDLEdgeTessellation::GetBody() { return m_body; }
QMXIDLFaceTessellation* QMXDLEdgeTessellation::GetFace1() { return m_face1; }
QMXIDLFaceTessellation* QMXDLEdgeTessellation::GetFace2() { return m_face2; }
int QMXDLEdgeTessellation::GetIndexCount() { return static_cast<int>(m_indices.size()); }

// Copied once: a later scaling of the face is not seen, an earlier one is.
// The extraction bounded every index by the face's vertices.
float* QMXDLEdgeTessellation::GetPoints() {
    if (m_points.empty() && m_face1) {
        if (const float* v = m_face1->getRecord().getVertices()) {
            m_points.reserve(m_indices.size() * 3);
            for (int i : m_indices) m_points.insert(m_points.end(), v + i, v + i + 3);
        }
    }
    return m_points.empty() ? nullptr : m_points.data();
}

int* QMXDLEdgeTessellation::GetIndices() { return m_indices.empty() ? nullptr : m_indices.data(); }

}  // namespace qmdl
