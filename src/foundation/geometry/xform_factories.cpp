/*
 * Builds scales, rotations about a point, mirrors, coordinate frames and point-to-point
 * placements, and recovers three rotation angles from a matrix. Composite placements are products
 * read left to right: move the source point to the origin, scale or turn there, then move to the
 * target. Mirrors carry an explicit reflection flag, which has to be set after the transform is
 * built. The angle routines read only the matrix and check each candidate set against it before
 * reporting success.
 */
#include "foundation/geometry/xform_factories.h"

#include <cmath>

#include "foundation/geometry/plane.h"

namespace qmdl {

using geometry_detail::settled;

mgXform_c mg_ScaleXform(double s) { return mg_RestoreXform(mgMatrix_c(), mgVector_c(), s); }

mgXform_c mg_ScaleXform(mgXform_c X, double s) {
    // Replaces the scale instead of multiplying it: a transform of scale 3 given s = 2 ends at 2,
    // with its translation unchanged. X is a copy, so the caller's transform is not touched.
    X.m_scale = mgXform_c::validScale(s);
    X.refreshPointForm();
    return settled(X);
}

// Carries p to the origin, turns there and carries it back, so p itself stays fixed.
mgXform_c mg_RotateAtPoint(const mgPoint_c& p, double angle, const mgVector_c& axis) {
    const mgXform_c T = mg_TranslateXform(p);
    return T.inverse() * mg_RotateXform(angle, axis) * T;
}

namespace {

mgXform_c reflection(const mgMatrix_c& M, const mgVector_c& t) {
    mgXform_c X = mg_RestoreXform(M, t, 1.0);
    // mg_RestoreXform leaves the flag at 0 and does not derive it from the matrix, so it is set
    // here.
    X.setReflection(1);
    return X;
}

mgXform_c axisReflection(int axis) {
    double m[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    // Index 4 * axis is the diagonal element of that row: 0, 4 or 8.
    m[4 * axis] = -1.0;
    return reflection(mgMatrix_c(m), mgVector_c());
}

mgUnitVector_c unit(const mgVector_c& v) { return mg_Normalise(v); }

mgXform_c frame(const mgPoint_c& p, const mgUnitVector_c& x, const mgUnitVector_c& y, const mgUnitVector_c& z) {
    return mg_RestoreXform(mgMatrix_c(x, y, z), p, 1.0);
}

// An axis perpendicular to u for a half turn.
mgUnitVector_c halfTurnAxis(const mgUnitVector_c& u) {
    // Zeroes the smallest component of u and swaps the other two with one sign changed, so the
    // result is perpendicular to u and far from zero length. For u = (0,0,1) the second case
    // applies and gives (1,0,0).
    const double ax = std::fabs(u.x()), ay = std::fabs(u.y()), az = std::fabs(u.z());
    if (ay > ax && az > ax) return unit(mgVector_c(0.0, u.z(), -u.y()));
    if (az > ay) return unit(mgVector_c(u.z(), 0.0, -u.x()));
    return unit(mgVector_c(u.y(), -u.x(), 0.0));
}

}  // namespace

mgXform_c mg_XReflectionXform() { return axisReflection(0); }
mgXform_c mg_YReflectionXform() { return axisReflection(1); }
mgXform_c mg_ZReflectionXform() { return axisReflection(2); }

mgXform_c mg_ReflectionXform(const mgUnitVector_c& n) {
    const mgUnitVector_c* axes[3] = {&mgUnitVector_c::xAxis(), &mgUnitVector_c::yAxis(), &mgUnitVector_c::zAxis()};
    mgUnitVector_c rows[3];
    // Row i is the image of axis i, e - 2(e.n)n. For n = (0,0,1) the x and y rows stay and the z
    // row becomes (0,0,-1).
    for (int i = 0; i < 3; ++i) rows[i] = unit(*axes[i] - (2.0 * n.component(i)) * n);
    return reflection(mgMatrix_c(rows[0], rows[1], rows[2]), mgVector_c());
}

mgXform_c mg_PlaneReflectionXform(const mgPlane_c& plane) {
    const mgUnitVector_c& n = plane.normal();
    const mgXform_c R = mg_ReflectionXform(n);
    // The mirror through the origin is shifted by twice the plane's distance along n. For the
    // plane z = 3 the shift is (0,0,6), so z = 1 goes to -1 + 6 = 5.
    return reflection(R.affine(), (2.0 * (plane.origin() % n)) * n);
}

// Keeps a as the x axis and uses b only to fix the plane; y is the part of b perpendicular to a. a
// and b must not be parallel, since the other axes come from their cross product.
mgXform_c mg_CoordinateXform(const mgPoint_c& p, const mgUnitVector_c& a, const mgUnitVector_c& b) {
    const mgVector_c n = a * b;
    return frame(p, a, unit(n * a), unit(n));
}

// When a and b are not perpendicular one of them has to give way: flag 1 keeps b as y and
// recomputes x, any other value keeps a as x.
mgXform_c mg_CoordinateXformXY(const mgPoint_c& p, const mgUnitVector_c& a, const mgUnitVector_c& b, int flag) {
    const mgVector_c n = a * b;
    if (flag == 1) return frame(p, unit(b * n), b, unit(n));
    return frame(p, a, unit(n * a), unit(n));
}

// The flag works the other way round from the XY form: 1 keeps a, here the x axis, and any other
// value keeps b as z. The product b * a makes y = z * x, so the frame stays right-handed.
mgXform_c mg_CoordinateXformXZ(const mgPoint_c& p, const mgUnitVector_c& a, const mgUnitVector_c& b, int flag) {
    const mgVector_c n = b * a;
    if (flag == 1) return frame(p, a, unit(n), unit(a * n));
    return frame(p, unit(n * b), unit(n), b);
}

// As in the XY form, flag 1 keeps b, here the z axis, and any other value keeps a as y.
mgXform_c mg_CoordinateXformYZ(const mgPoint_c& p, const mgUnitVector_c& a, const mgUnitVector_c& b, int flag) {
    const mgVector_c n = a * b;
    if (flag == 1) return frame(p, unit(n), unit(b * n), b);
    return frame(p, unit(n), a, unit(n * a));
}

mgXform_c mg_PointAngleXform(const mgPoint_c& p1, const mgPoint_c& p2, double angle, const mgVector_c& axis) {
    return mg_TranslateXform(-p1) * mg_RotateXform(angle, axis) * mg_TranslateXform(p2);
}

mgXform_c mg_PointVectorXform(const mgPoint_c& p1, const mgPoint_c& p2, const mgUnitVector_c& u1,
                              const mgUnitVector_c& u2, int flag) {
    const mgXform_c T1 = mg_TranslateXform(-p1), T2 = mg_TranslateXform(p2);
    const double d = u1 % u2;
    const mgVector_c c = u1 * u2;
    const double q = c.len();
    // For unit vectors q is the sine and d the cosine of the angle between them. A tiny q means
    // parallel or opposite, and only the sign of d tells which.
    if (q < mgPointTol && d > 0.0) return T1 * T2;
    mgXform_c R;
    if (q < mgPointTol)
        R = mg_RotateXform(mgPi, flag != 0 ? mgUnitVector_c::zAxis() : halfTurnAxis(u1));
    else
        R = mg_RotateXform(std::atan2(q, d), unit(c));
    return T1 * R * T2;
}

mgXform_c mg_PointVecScaleXform(const mgPoint_c& p1, const mgPoint_c& p2, const mgVector_c& dir1,
                                const mgVector_c& dir2, double s) {
    const mgUnitVector_c u1 = unit(dir1), u2 = unit(dir2);
    const mgXform_c T1 = mg_TranslateXform(-p1), T2 = mg_TranslateXform(p2);
    // The scale is applied while p1 sits at the origin, so p1 still lands exactly on p2.
    const mgXform_c S = mg_ScaleXform(s);
    const double d = u1 % u2;
    mgVector_c c = u1 * u2;
    const double q = c.len();
    // This limit is finer than the null test on vectors, so a cross product of length 1e-9 still
    // gets its own rotation: the axis is stretched to 1e-5 while the angle stays atan2(1e-9, d).
    if (q < 1e-11 && d > 0.0) return T1 * S * T2;
    mgXform_c R;
    if (q < 1e-11) {
        R = mg_RotateXform(mgPi, halfTurnAxis(u1));
    } else {
        // Scaled up so that the rotation accepts the axis; the angle keeps
        // the unscaled length.
        if (c.isNull()) c *= 10000.0;
        R = mg_RotateXform(std::atan2(q, d), c);
    }
    return T1 * S * R * T2;
}

namespace {

// +-1 at or beyond the ends of [-1, 1] and within 1e-10 of them.
double clampUnit(double v) {
    // Rounding can push a quotient slightly past 1, where asin and acos return NaN.
    if (std::fabs(1.0 - std::fabs(v)) < 1e-10 || std::fabs(v) >= 1.0) return v >= 0.0 ? 1.0 : -1.0;
    return v;
}

// Agreement to two decimal places by truncation.
bool close(double x, double y) { return std::fabs(std::floor(100.0 * x) - std::floor(100.0 * y)) < mgPointTol; }

bool sameElements(const mgMatrix_c& a, const mgMatrix_c& b, double tol) {
    for (int i = 0; i < 9; ++i) {
        // Written as a negated <= so that a NaN element counts as a mismatch.
        if (!(std::fabs(a.elements()[i] - b.elements()[i]) <= tol)) return false;
    }
    return true;
}

double wrapAngle(double a) {
    while (a < -1e-11) a += mgTwoPi;
    return a;
}

}  // namespace

// Takes beta from m20, gamma from m21 and alpha from m00, then tests them against m10 and m22,
// which were not used to derive them. The three outputs are written only on success.
int mgXform_c::getThreeAngles(double& a1, double& a2, double& a3) const {
    const double* m = m_matrix.elements();
    const double m00 = m[0], m10 = m[3], m20 = m[6], m21 = m[7], m22 = m[8];
    const double beta0 = std::asin(m20);
    // The other angle with the same sine: for m20 = 0.5, beta0 is pi/6 and this is 5pi/6. Its
    // cosine has the opposite sign, which changes alpha and gamma on the next pass.
    const double betaAlt = (beta0 >= 0.0 ? mgPi : -mgPi) - beta0;
    double beta = beta0, alpha = 0.0, gamma = 0.0;
    bool alphaOpen = true, gammaOpen = true, onAlt = false;
    // Each pass closes one choice (the other beta, gamma's supplement, alpha's
    // sign), so there are at most four.
    for (;;) {
        const double cb = std::cos(beta);
        if (gammaOpen) gamma = std::asin(clampUnit(-m21 / cb));
        if (alphaOpen) alpha = std::acos(clampUnit(m00 / cb));
        const double d = -std::sin(alpha) * std::cos(beta);
        const double e = std::cos(beta) * std::cos(gamma);
        if (close(m10, d) && close(m22, e)) {
            a1 = alpha;
            a2 = beta;
            a3 = gamma;
            return 1;
        }
        if (!onAlt) {
            beta = betaAlt;
            onAlt = true;
            continue;
        }
        if (close(m10, d) && gammaOpen) {
            // A positive gamma is at most pi/2, so its supplement stays positive and the next line
            // does not alter it again: 0.3 becomes about 2.84.
            if (gamma > 0.0) gamma = mgPi - gamma;
            if (gamma < 0.0) gamma = -mgPi - gamma;
            gammaOpen = false;
            continue;
        }
        if (close(m22, e) && alphaOpen) {
            alpha = -alpha;
            alphaOpen = false;
            continue;
        }
        return 0;
    }
}

// Tries four sign choices for the two arctangents and lets the rebuilt rotation decide which one
// fits. Unlike getThreeAngles, it writes the outputs on every try, so after a return of 0 they
// hold the last rejected set. a1 and a3 are wrapped upwards from negative values, while a2 stays
// within +-pi/2.
int mgXform_c::getThreeAnglesNew(double& a1, double& a2, double& a3) const {
    static constexpr int kSigns[4][4] = {{1, 1, 1, 1}, {1, -1, 1, -1}, {-1, 1, -1, 1}, {-1, -1, -1, -1}};
    const double* m = m_matrix.elements();
    const double beta = std::asin(m[6]);
    const mgPoint_c origin;
    for (const auto& s : kSigns) {
        a1 = wrapAngle(std::atan2(s[1] * m[3], s[0] * m[0]));
        a2 = beta;
        a3 = wrapAngle(std::atan2(s[3] * m[7], s[2] * m[8]));
        const mgXform_c R = mg_RotateAtPoint(origin, a1, mgUnitVector_c::zAxis()) *
                            mg_RotateAtPoint(origin, a2, mgUnitVector_c::yAxis()) *
                            mg_RotateAtPoint(origin, a3, mgUnitVector_c::xAxis());
        // All nine elements: the four that fix the angles away from
        // beta = +-pi/2 are all 0 there and would accept any set.
        if (sameElements(R.affine(), m_matrix, 1e-6)) return 1;
    }
    return 0;
}

}  // namespace qmdl
