// A plane through a point with a unit normal, as the analytic face records
// and the box clash tests use it.
#pragma once

#include "foundation/geometry/vector.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;

class QMDL_EXPORT mgPlane_c {
public:
    mgPlane_c() = default;
    // The normal is taken as given, not normalised again.
    mgPlane_c(const mgPoint_c& origin, const mgUnitVector_c& normal) : m_origin(origin), m_normal(normal) {}

    const mgPoint_c& origin() const { return m_origin; }
    const mgUnitVector_c& normal() const { return m_normal; }
    void setOrigin(const mgPoint_c& origin) { m_origin = origin; }
    void setNormal(const mgUnitVector_c& normal) { m_normal = normal; }

    // Origin x, y, z, normal x, y, z; nothing normalised or checked.
    void restore(CArchive& ar);

private:
    mgPoint_c m_origin;
    mgUnitVector_c m_normal;
};

}  // namespace qmdl
