/*
 * Builds rotations from rows, from an axis and an angle, or from an archive. Row input ends in
 * settle(), which re-orthonormalises the elements and then recomputes both identity markers from
 * them. Comparison and repair trust those markers before looking at elements, so code that writes
 * m_m directly must refresh them, as the repair does.
 */
#include "foundation/geometry/matrix.h"

#include <algorithm>

#include "framework/archive.h"

namespace qmdl {

mgMatrix_c::mgMatrix_c(const mgUnitVector_c& x, const mgUnitVector_c& y, const mgUnitVector_c& z)
    : mgMatrix_c(x, y, z, 0) {}

mgMatrix_c::mgMatrix_c(const mgUnitVector_c& x, const mgUnitVector_c& y, const mgUnitVector_c& z, int) {
    x.get(m_m);
    y.get(m_m + 3);
    z.get(m_m + 6);
    settle();
}

bool mgMatrix_c::operator==(const mgMatrix_c& other) const {
    if (m_isIdentity != other.m_isIdentity) return false;
    if (m_isIdentity) return true;
    for (int i = 0; i < 9; ++i) {
        // The negated less-than makes a NaN element compare unequal.
        if (!(std::fabs(m_m[i] - other.m_m[i]) < mgUnitTol)) return false;
    }
    return true;
}

mgMatrix_c mg_RotationMatrix(double angle, const mgVector_c& axis) {
    if (std::fabs(angle) < mgUnitTol) return mgMatrix_c();
    const mgUnitVector_c u = mg_Normalise(axis);
    const double x = u.x(), y = u.y(), z = u.z();
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    // A quarter turn about z has c near 0, s = 1 and t near 1, giving rows (0, 1, 0), (-1, 0, 0),
    // (0, 0, 1), so x turns to y.
    const mgUnitVector_c r0(t * x * x + c, t * x * y + z * s, t * x * z - y * s);
    const mgUnitVector_c r1(t * x * y - z * s, t * y * y + c, t * y * z + x * s);
    const mgUnitVector_c r2(t * x * z + y * s, t * y * z - x * s, t * z * z + c);
    return mgMatrix_c(r0, r1, r2);
}

int mgMatrix_c::iValidateRepairOrthonormality() {
    if (m_isIdentity) return 0;
    double saved[9];
    std::copy(m_m, m_m + 9, saved);
    // A unit row passing this limit can still fail: an element of 0.999999995 leaves room for
    // another of 1e-4, far outside the 1e-8 band.
    constexpr double snap = 0.99999999;
    bool failed = false;
    // Zeroes the near-zero elements of a line through a snapped element; the
    // first element outside the band fails the repair.
    auto clearLine = [&](int first, int step, int skip) {
        for (int n = 0; n < 3; ++n) {
            const int at = first + n * step;
            if (at == skip) continue;
            if (m_m[at] > -mgPointTol && m_m[at] < mgPointTol) {
                m_m[at] = 0.0;
            } else {
                failed = true;
                return;
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double& v = m_m[3 * i + j];
            if (v > snap)
                v = 1.0;
            else if (v < -snap)
                v = -1.0;
            else
                continue;
            clearLine(3 * i, 1, 3 * i + j);
            clearLine(j, 3, 3 * i + j);
            break;
        }
    }
    // A later row can fail after earlier ones were snapped, so the saved copy makes the repair all
    // or nothing. The markers have not been touched yet and still fit.
    if (failed) {
        std::copy(saved, saved + 9, m_m);
        return 0;
    }
    m_exactIdentity = elementsAreIdentity();
    // The flag follows the repaired elements, so that a repair to the exact
    // identity also compares equal to the identity.
    m_isIdentity = rowsMatchAxes() ? 1 : 0;
    return std::equal(m_m, m_m + 9, saved) ? 0 : 1;
}

void mgMatrix_c::restore(CArchive& ar) {
    mgUnitVector_c x, y, z;
    x.restore(ar);
    y.restore(ar);
    z.restore(ar);
    *this = mgMatrix_c(x, y, z, 0);
}

}  // namespace qmdl
