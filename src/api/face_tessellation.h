// One face of a body: triangle strips over a flat array of vertices
// (x, y, z floats per vertex) with their normals, read in place from the
// face's tessellation record. Only the strip lengths and the vertex offsets
// are copied, for the host.
#pragma once

#include <memory>
#include <vector>

#include "platform/export.h"

namespace qmdl {

class QMXDLBodyTessellation;
class QMXDLDocument;
class QMXDLFaceTessellationUV;
class QMXDLVisualProperties;
class QMXIDLBodyTessellation;
class QMXIDLVisualProperties;
class uoFaceTessRecord_c;
class uoTempFaceTessData_c;

class QMDL_EXPORT QMXIDLFaceTessellation {
public:
    virtual ~QMXIDLFaceTessellation() = default;
    virtual QMXIDLBodyTessellation* GetBody() = 0;
    // Turns the vertices from metres into millimetres, in place and once per
    // document: the record is the document's, and records shared between
    // components are scaled once.
    virtual void ScaleToMillimetres() = 0;
    // The sum of the strip lengths.
    virtual int GetVertexCount() = 0;
    // x, y, z per vertex; GetVertexCount() vertices. Null when the face has
    // none. The arrays belong to the document.
    virtual float* GetVertices() = 0;
    virtual float* GetNormals() = 0;
    // u, v per vertex, projected by the texture mapping of the properties'
    // material (or the coordinates stored with the face), turned by the
    // material's texture transform when transform is true. Null when there
    // are none. Valid until the next call on this face.
    virtual float* GetTextureCoordinates(QMXIDLVisualProperties* properties, bool transform) = 0;
    virtual int GetStripCount() = 0;
    // GetStripCount() lengths.
    virtual int* GetStripLengths() = 0;
    // GetVertexCount() offsets: entry k is 3 x k, where vertex k's x lies.
    virtual int* GetVertexOffsets() = 0;
    virtual bool HasFaceFlag() = 0;
    // The properties of the display state key; once an object is handed
    // out, the same one is answered for every key.
    virtual QMXIDLVisualProperties* GetVisualProperties(int key) = 0;
};

class QMDL_EXPORT QMXDLFaceTessellation final : public QMXIDLFaceTessellation {
public:
    // Neither is owned; data belongs to the document.
    QMXDLFaceTessellation(QMXDLBodyTessellation* body, uoTempFaceTessData_c* data);
    QMXDLFaceTessellation(const QMXDLFaceTessellation&) = delete;
    QMXDLFaceTessellation& operator=(const QMXDLFaceTessellation&) = delete;
    ~QMXDLFaceTessellation() override;

    QMXIDLBodyTessellation* GetBody() override;
    void ScaleToMillimetres() override;
    int GetVertexCount() override;
    float* GetVertices() override;
    float* GetNormals() override;
    float* GetTextureCoordinates(QMXIDLVisualProperties* properties, bool transform) override;
    int GetStripCount() override;
    int* GetStripLengths() override;
    int* GetVertexOffsets() override;
    bool HasFaceFlag() override;
    QMXIDLVisualProperties* GetVisualProperties(int key) override;

    QMXDLBodyTessellation* getBody() const { return m_body; }
    uoTempFaceTessData_c* getFaceData() const { return m_data; }
    uoFaceTessRecord_c& getRecord() const;
    // The document the face was handed out from; null for a tree made
    // without one.
    QMXDLDocument* getDocument() const;

private:
    QMXDLBodyTessellation* m_body;
    uoTempFaceTessData_c* m_data;
    bool m_stripLengthsBuilt = false;
    bool m_vertexOffsetsBuilt = false;
    bool m_scaled = false;
    std::vector<int> m_stripLengths;
    std::vector<int> m_vertexOffsets;
    std::unique_ptr<QMXDLFaceTessellationUV> m_uv;
    std::unique_ptr<QMXDLVisualProperties> m_visualProperties;
};

}  // namespace qmdl
