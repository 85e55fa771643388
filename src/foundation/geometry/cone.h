// A cone or, with half-angle 0, a cylinder: a point on the axis, the axis
// direction, the radius at that point and the half-angle.
#pragma once

#include "foundation/geometry/vector.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;

class QMDL_EXPORT mgCone_c {
public:
    mgCone_c() = default;
    mgCone_c(const mgPoint_c& origin, const mgUnitVector_c& axis, double radius, double halfAngle)
        : m_origin(origin), m_axis(axis), m_radius(radius), m_halfAngle(halfAngle) {}
    // A cylinder.
    mgCone_c(const mgPoint_c& origin, const mgUnitVector_c& axis, double radius)
        : mgCone_c(origin, axis, radius, 0.0) {}

    const mgPoint_c& origin() const { return m_origin; }
    const mgUnitVector_c& axis() const { return m_axis; }
    double radius() const { return m_radius; }
    double halfAngle() const { return m_halfAngle; }

    // Origin, axis, radius, half-angle as doubles; nothing normalised or
    // checked.
    void restore(CArchive& ar);

private:
    mgPoint_c m_origin;
    mgUnitVector_c m_axis;
    double m_radius = 0.0;
    double m_halfAngle = 0.0;
};

}  // namespace qmdl
