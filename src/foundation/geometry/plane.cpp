/*
 * Reads a plane from an archive, origin before normal, through temporaries assigned at the end.
 */
#include "foundation/geometry/plane.h"

#include "framework/archive.h"

namespace qmdl {

void mgPlane_c::restore(CArchive& ar) {
    mgPoint_c origin;
    mgUnitVector_c normal;
    origin.restore(ar);
    normal.restore(ar);
    m_origin = origin;
    m_normal = normal;
}

}  // namespace qmdl
