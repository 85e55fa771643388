/*
 * Hands out wrappers for one part's tessellation and visual properties, each made on first request
 * and then kept by the part.
 */
#include "api/part.h"

#include "api/part_tessellation.h"
#include "api/visual_properties.h"
#include "display/tessellation/part_tess_data.h"

namespace qmdl {

QMXDLPart::QMXDLPart(QMXDLDocument* document, uoTempPartTessData_c* data, const EString& name)
    : m_document(document), m_data(data), m_name(name) {}

// The tessellation and the visual properties go before the name.
QMXDLPart::~QMXDLPart() {
    // Members would otherwise die in reverse order of declaration, visual properties first.
    m_tessellation.reset();
    m_visualProperties.reset();
}

QMXDLAPIString QMXDLPart::GetName() { return QMXDLAPIString(m_name); }

QMXIDLPartTessellation* QMXDLPart::GetTessellation() {
    if (!m_tessellationBuilt) {
        // Set before the data test, so a part without data settles on null at the first call.
        m_tessellationBuilt = true;
        if (m_data) m_tessellation = std::make_unique<QMXDLPartTessellation>(this, m_data);
    }
    return m_tessellation.get();
}

QMXIDLVisualProperties* QMXDLPart::GetVisualProperties(int key) {
    return QMXDLVisualProperties::wrapOnce(m_visualProperties, m_data ? m_data->getModelVizProp(key) : nullptr);
}

int QMXDLPart::GetTessDataValue() { return m_data ? m_data->getDisplayStateKey() : -1; }

}  // namespace qmdl
