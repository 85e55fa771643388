// One edge of a body as a polyline: the vertex offsets of a chain of sides
// that carry the same edge code, with the face the edge was first met on
// and the last other face that shares it.
#pragma once

#include <vector>

#include "platform/export.h"

namespace qmdl {

class QMXDLBodyTessellation;
class QMXDLFaceTessellation;
class QMXIDLBodyTessellation;
class QMXIDLFaceTessellation;

class QMDL_EXPORT QMXIDLEdgeTessellation {
public:
    virtual ~QMXIDLEdgeTessellation() = default;
    virtual QMXIDLBodyTessellation* GetBody() = 0;
    virtual QMXIDLFaceTessellation* GetFace1() = 0;
    // Null for an edge that only one face carries.
    virtual QMXIDLFaceTessellation* GetFace2() = 0;
    // The polyline's vertex count.
    virtual int GetIndexCount() = 0;
    // x, y, z per index, copied from the first face's vertices on the first
    // call; null when there are none.
    virtual float* GetPoints() = 0;
    // Offsets into the first face's vertices (vertex index x 3); null when
    // there are none.
    virtual int* GetIndices() = 0;
};

class QMDL_EXPORT QMXDLEdgeTessellation final : public QMXIDLEdgeTessellation {
public:
    // Nothing is owned; face2 may be null.
    QMXDLEdgeTessellation(QMXDLBodyTessellation* body, QMXDLFaceTessellation* face1, QMXDLFaceTessellation* face2,
                          std::vector<int> indices);

    QMXIDLBodyTessellation* GetBody() override;
    QMXIDLFaceTessellation* GetFace1() override;
    QMXIDLFaceTessellation* GetFace2() override;
    int GetIndexCount() override;
    float* GetPoints() override;
    int* GetIndices() override;

private:
    QMXDLBodyTessellation* m_body;
    QMXDLFaceTessellation* m_face1;
    QMXDLFaceTessellation* m_face2;
    std::vector<float> m_points;
    std::vector<int> m_indices;
};

}  // namespace qmdl
