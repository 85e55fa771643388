#include "api/part_tessellation.h"

#include "api/body_tessellation.h"
#include "api/element_cast.h"
#include "api/part.h"
#include "display/tessellation/body_tess_data.h"
#include "display/tessellation/part_tess_data.h"

namespace qmdl {

QMXDLPartTessellation::QMXDLPartTessellation(QMXDLPart* part, uoTempPartTessData_c* data)
    : m_part(part), m_data(data) {}

QMXDLPartTessellation::~QMXDLPartTessellation() = default;

QMXIDLPart* QMXDLPartTessellation::GetPart() { return m_part; }

// A null element of the body array (or one of another class) is skipped,
// as a null face is, so that no body object stands without data.
void QMXDLPartTessellation::buildBodies() {
    if (m_bodiesBuilt) return;
    m_bodiesBuilt = true;
    const int n = m_data->getNumBodies();
    for (int i = 0; i < n; ++i)
        if (auto* body = uoElementAs<uoTempBodyTessData_c>(*m_data, i))
            m_bodies.push_back(std::make_unique<QMXDLBodyTessellation>(this, body));
}

int QMXDLPartTessellation::GetBodyCount() {
    buildBodies();
    return static_cast<int>(m_bodies.size());
}

QMXIDLBodyTessellation* QMXDLPartTessellation::GetBody(int index) {
    buildBodies();
    if (index < 0 || index >= static_cast<int>(m_bodies.size())) return nullptr;
    return m_bodies[static_cast<std::size_t>(index)].get();
}

}  // namespace qmdl
