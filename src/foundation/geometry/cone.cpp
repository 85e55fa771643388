/*
 * Reads a cone from an archive into locals and assigns the members only after the last value is
 * read.
 */
#include "foundation/geometry/cone.h"

#include "framework/archive.h"

namespace qmdl {

void mgCone_c::restore(CArchive& ar) {
    mgPoint_c origin;
    mgUnitVector_c axis;
    double radius = 0.0, halfAngle = 0.0;
    origin.restore(ar);
    axis.restore(ar);
    ar >> radius >> halfAngle;
    m_origin = origin;
    m_axis = axis;
    m_radius = radius;
    m_halfAngle = halfAngle;
}

}  // namespace qmdl
