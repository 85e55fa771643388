/*
 * Normalises vectors, moves points and vectors to and from archives, supplies shared constant
 * directions and maps projected points back through a transform. Reading stores three raw doubles,
 * so lengths are kept as read. The shared constants are built on first use and returned by
 * reference.
 */
#include "foundation/geometry/vector.h"

#include "foundation/geometry/xform.h"
#include "framework/archive.h"

namespace qmdl {

int mgVector_c::normalise() {
    // A vector that passes has a squared length of at least about 1e-16, above the 1e-17 limit of
    // mg_Normalise, so the result cannot collapse to zero.
    if (isNull()) return 0;
    *this = mg_Normalise(*this);
    return 1;
}

void mgVector_c::restore(CArchive& ar) {
    double v[3];
    ar >> v[0] >> v[1] >> v[2];
    set(v);
}

const mgVector_c& mgVector_c::nullVector() {
    static const mgPoint_c origin;
    return origin;
}

mgUnitVector_c::mgUnitVector_c(const mgVector_c& v, int flag) {
    // The flag stores the raw components first; normalising replaces them.
    if (flag != 0) set(v.x(), v.y(), v.z());
    assignNormalised(v.x(), v.y(), v.z());
}

const mgUnitVector_c& mgUnitVector_c::xAxis() {
    static const mgUnitVector_c axis(1.0, 0.0, 0.0);
    return axis;
}
const mgUnitVector_c& mgUnitVector_c::yAxis() {
    static const mgUnitVector_c axis(0.0, 1.0, 0.0);
    return axis;
}
const mgUnitVector_c& mgUnitVector_c::zAxis() {
    static const mgUnitVector_c axis(0.0, 0.0, 1.0);
    return axis;
}

void mgPoint_c::save(CArchive& ar) const { ar << m_v[0] << m_v[1] << m_v[2]; }

void mgPoint_c::restore(CArchive& ar) { mgVector_c::restore(ar); }

CArchive& operator<<(CArchive& ar, const mgPoint_c& p) {
    p.save(ar);
    return ar;
}

CArchive& operator>>(CArchive& ar, mgPoint_c& p) {
    p.restore(ar);
    return ar;
}

mgPoint_c mgPoint_c::xformByPerspInverse(const mgXform_c& X) {
    mgXform_c C(X);
    if (const mgPerspInfo_c* P = X.perspective()) {
        const double nearDistance = P->getNearClipPlaneDistance();
        // The point is first placed on the near plane. For a perspective camera x and y are then
        // rescaled: near distance 10 and camera plane 5 double them.
        m_v[2] = P->eye().z() + nearDistance;
        if (P->isPerspCamera()) {
            const double k = nearDistance / P->getCameraFOVPlaneDistance();
            m_v[0] *= k;
            m_v[1] *= k;
        }
        C.deletePerspectiveInfo();
    }
    *this *= C.inverse();
    return *this;
}

}  // namespace qmdl
