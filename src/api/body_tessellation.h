// One body of a part's shaded model: its faces, the edges gathered from the
// faces' edge codes, its flag and its visual properties.
#pragma once

#include <memory>
#include <vector>

#include "platform/export.h"

namespace qmdl {

class QMXDLEdgeTessellation;
class QMXDLFaceTessellation;
class QMXDLPartTessellation;
class QMXDLVisualProperties;
class QMXIDLEdgeTessellation;
class QMXIDLFaceTessellation;
class QMXIDLPartTessellation;
class QMXIDLVisualProperties;
class uoTempBodyTessData_c;

class QMDL_EXPORT QMXIDLBodyTessellation {
public:
    virtual ~QMXIDLBodyTessellation() = default;
    virtual QMXIDLPartTessellation* GetPartTessellation() = 0;
    virtual int GetFaceCount() = 0;
    // Null when index is out of range.
    virtual QMXIDLFaceTessellation* GetFace(int index) = 0;
    virtual int GetEdgeCount() = 0;
    // Null when index is out of range.
    virtual QMXIDLEdgeTessellation* GetEdge(int index) = 0;
    virtual bool HasBodyFlag() = 0;
    // The properties of the display state key; once an object is handed
    // out, the same one is answered for every key.
    virtual QMXIDLVisualProperties* GetVisualProperties(int key) = 0;
};

class QMDL_EXPORT QMXDLBodyTessellation final : public QMXIDLBodyTessellation {
public:
    // Neither is owned; data belongs to the document.
    QMXDLBodyTessellation(QMXDLPartTessellation* part, uoTempBodyTessData_c* data);
    QMXDLBodyTessellation(const QMXDLBodyTessellation&) = delete;
    QMXDLBodyTessellation& operator=(const QMXDLBodyTessellation&) = delete;
    ~QMXDLBodyTessellation() override;

    QMXIDLPartTessellation* GetPartTessellation() override;
    int GetFaceCount() override;
    QMXIDLFaceTessellation* GetFace(int index) override;
    int GetEdgeCount() override;
    QMXIDLEdgeTessellation* GetEdge(int index) override;
    bool HasBodyFlag() override;
    QMXIDLVisualProperties* GetVisualProperties(int key) override;

    QMXDLPartTessellation* getPartTessellation() const { return m_part; }
    uoTempBodyTessData_c* getBodyData() const { return m_data; }

private:
    void buildFaces();
    void buildEdges();

    QMXDLPartTessellation* m_part;
    uoTempBodyTessData_c* m_data;
    bool m_facesBuilt = false;
    bool m_edgesBuilt = false;
    std::vector<std::unique_ptr<QMXDLFaceTessellation>> m_faces;
    std::vector<std::unique_ptr<QMXDLEdgeTessellation>> m_edges;
    std::unique_ptr<QMXDLVisualProperties> m_visualProperties;
};

}  // namespace qmdl
