#include "api/face_tessellation.h"

#include <algorithm>

#include "api/body_tessellation.h"
#include "api/document.h"
#include "api/face_tessellation_uv.h"
#include "api/part.h"
#include "api/part_tessellation.h"
#include "api/visual_properties.h"
#include "display/tessellation/face_tess_data.h"

namespace qmdl {

QMXDLFaceTessellation::QMXDLFaceTessellation(QMXDLBodyTessellation* body, uoTempFaceTessData_c* data)
    : m_body(body), m_data(data) {}

QMXDLFaceTessellation::~QMXDLFaceTessellation() = default;

QMXIDLBodyTessellation* QMXDLFaceTessellation::GetBody() { return m_body; }

uoFaceTessRecord_c& QMXDLFaceTessellation::getRecord() const { return m_data->getRecord(); }

QMXDLDocument* QMXDLFaceTessellation::getDocument() const {
    return m_body->getPartTessellation()->getPart()->getDocument();
}

// The document keeps which records it scaled: a record that another face
// object (of another part object over the same data, or of another
// component sharing the part) already scaled stays as it is.
void QMXDLFaceTessellation::ScaleToMillimetres() {
    if (m_scaled) return;
    m_scaled = true;
    uoFaceTessRecord_c& record = getRecord();
    if (QMXDLDocument* document = getDocument(); document && !document->markScaled(&record)) return;
    float* v = record.getVertices();
    if (!v) return;
    // The vertices of the strips, and never more floats than the array holds.
    const long long n = std::min(3LL * record.getVertexCount(), static_cast<long long>(record.getVertexFloatCount()));
    for (long long i = 0; i < n; ++i) v[i] *= 1000.0f;
}

// The record checked the strips against its arrays when it was read.
int QMXDLFaceTessellation::GetVertexCount() { return getRecord().getVertexCount(); }

float* QMXDLFaceTessellation::GetVertices() { return getRecord().getVertices(); }

// The interface hands the host the document's array; the host reads it.
float* QMXDLFaceTessellation::GetNormals() { return const_cast<float*>(getRecord().getNormals()); }

float* QMXDLFaceTessellation::GetTextureCoordinates(QMXIDLVisualProperties* properties, bool transform) {
    if (!m_uv) m_uv = std::make_unique<QMXDLFaceTessellationUV>(getRecord());
    return m_uv->get(QMXDLVisualProperties::unwrap(properties), transform);
}

int QMXDLFaceTessellation::GetStripCount() { return getRecord().getStripCount(); }

// The two index arrays are built each on its first use: a host that walks
// the strips never pays for the offsets.
int* QMXDLFaceTessellation::GetStripLengths() {
    if (!m_stripLengthsBuilt) {
        m_stripLengthsBuilt = true;
        const uoFaceTessRecord_c& record = getRecord();
        if (const int* lengths = record.getStripLengths())
            m_stripLengths.assign(lengths, lengths + record.getStripCount());
    }
    return m_stripLengths.data();
}

int* QMXDLFaceTessellation::GetVertexOffsets() {
    if (!m_vertexOffsetsBuilt) {
        m_vertexOffsetsBuilt = true;
        const int v = getRecord().getVertexCount();
        m_vertexOffsets.resize(static_cast<std::size_t>(v));
        for (int k = 0; k < v; ++k) m_vertexOffsets[static_cast<std::size_t>(k)] = 3 * k;
    }
    return m_vertexOffsets.data();
}

bool QMXDLFaceTessellation::HasFaceFlag() { return getRecord().getFaceFlag() != 0; }

QMXIDLVisualProperties* QMXDLFaceTessellation::GetVisualProperties(int key) {
    return QMXDLVisualProperties::wrapOnce(m_visualProperties, m_data->getFaceVizProp(key));
}

}  // namespace qmdl
