// Constructions and tests built on points and vectors: normals, direction
// predicates, plane coordinates, collinearity, mirror images, distances,
// angles and symbol strokes.
#include <cmath>

#include "foundation/geometry/vector.h"

namespace qmdl {

// Fixes two components of w at 1 and solves w . v = 0 for the third. For v = (0, 0, 2), k is 2 and
// w is (1, 1, 0), normalised to about (0.707, 0.707, 0).
mgUnitVector_c mgVector_c::anyUnitNormal(int axisFirst) const {
    const double ax = std::fabs(m_v[0]), ay = std::fabs(m_v[1]), az = std::fabs(m_v[2]);
    // A component this small means its axis is already perpendicular within the band; the first
    // such axis wins, so (0, 0, 5) gives x.
    if (axisFirst != 0) {
        if (ax < 1e-10) return mgUnitVector_c::xAxis();
        if (ay < 1e-10) return mgUnitVector_c::yAxis();
        if (az < 1e-10) return mgUnitVector_c::zAxis();
    }
    int k;
    // Dividing by the largest component keeps the quotient within 2 in magnitude. Ties go to the
    // later component.
    if (ax > ay)
        k = ax > az ? 0 : 2;
    else
        k = ay > az ? 1 : 2;
    double w[3] = {1.0, 1.0, 1.0};
    // w . v = 0 with the other two components of w at 1. A zero z (only
    // possible for the zero vector here) keeps (1, 1, 1).
    if (k != 2 || m_v[2] != 0.0) w[k] = -(m_v[(k + 1) % 3] + m_v[(k + 2) % 3]) / m_v[k];
    return mgUnitVector_c(w[0], w[1], w[2]);
}

int mgVector_c::isOrthogonal() const {
    // Exactly two small components mean the vector lies along an axis; the null vector has three
    // and answers 0.
    const int small = (std::fabs(m_v[0]) < mgPointTol) + (std::fabs(m_v[1]) < mgPointTol) +
                      (std::fabs(m_v[2]) < mgPointTol);
    return small == 2 ? 1 : 0;
}

namespace {
// The cosine of the angle between two non-null vectors.
double unitDot(const mgVector_c& a, const mgVector_c& b) { return mg_Normalise(a) % mg_Normalise(b); }
}  // namespace

int mgVector_c::isParallelTo(const mgVector_c& v) const {
    if (isNull() || v.isNull()) return 0;
    // The 1e-8 applies to the cosine, not the angle, so directions up to about 1.4e-4 radians
    // apart count as parallel. The inner absolute value also accepts opposite directions.
    return std::fabs(std::fabs(unitDot(*this, v)) - 1.0) < mgPointTol ? 1 : 0;
}

int mgVector_c::isParallelTo(const mgVector_c& v, double degrees) const {
    if (degrees < mgPointTol) return isParallelTo(v);
    if (isNull() || v.isNull()) return 0;
    return std::fabs(unitDot(*this, v)) > std::cos(degrees * mgPi / 180.0) ? 1 : 0;
}

int mgVector_c::isParallelToTol(const mgVector_c& v, double degrees) const {
    if (degrees < 1e-15) return isParallelTo(v);
    if (isNull() || v.isNull()) return 0;
    const double r = degrees * 0.017453292519943334;
    // Comparing squared cross product and squared sine needs no normalising and keeps precision
    // where a cosine near 1 would lose it. For (1, 0, 0), (10, 0.1, 0) and 1 degree, 0.0305 >=
    // 0.01 answers 1.
    const double q = r <= 1e-7 ? r : std::sin(r);
    return sqlen() * v.sqlen() * (q * q) >= (*this * v).sqlen() ? 1 : 0;
}

int mgVector_c::isPerpendicularTo(const mgVector_c& v) const {
    if (isNull() || v.isNull()) return 0;
    // Near a right angle the cosine changes as fast as the angle, so this allows only about 1e-8
    // radians.
    return std::fabs(unitDot(*this, v)) < mgPointTol ? 1 : 0;
}

int mgVector_c::isSameDirection(const mgVector_c& v) const {
    if (isNull() || v.isNull()) return 0;
    return unitDot(*this, v) > 0.99999999 ? 1 : 0;
}

int mgVector_c::isOppositeDirection(const mgVector_c& v) const {
    if (isNull() || v.isNull()) return 0;
    return unitDot(*this, v) < -0.99999999 ? 1 : 0;
}

// Solves the least-squares equations for s * a + t * b, dropping any part outside the plane. With
// a = (1, 0, 0), b = (1, 1, 0) and this = (3, 2, 0), det is 1 and the result is (1, 2, 0).
mgVector_c mgVector_c::pullBack(const mgVector_c& a, const mgVector_c& b) const {
    const double d1 = *this % a, d2 = *this % b;
    const double aa = a % a, ab = a % b, bb = b % b;
    const bool shortA = a.len() < mgPointTol, shortB = b.len() < mgPointTol;
    if (shortA && shortB) return {};
    if (shortA) return {0.0, d2 / bb, 0.0};
    if (shortB) return {d1 / aa, 0.0, 0.0};
    const double det = aa * bb - ab * ab;
    // The determinant is the squared length of a x b, so nearly parallel vectors give zero
    // coordinates instead of a huge quotient.
    if (std::fabs(det) < 1e-16) return {};
    return {(d1 * bb - d2 * ab) / det, (d2 * aa - d1 * ab) / det, 0.0};
}

int mgPoint_c::isSame(const mgPoint_c& q, double tol) const {
    // A tol of 0 is kept, and the strict comparisons below then match nothing, not even an
    // identical point.
    if (tol < 0.0) tol = mgPointTol;
    return std::fabs(m_v[0] - q.x()) < tol && std::fabs(m_v[1] - q.y()) < tol && std::fabs(m_v[2] - q.z()) < tol
               ? 1
               : 0;
}

int mgPoint_c::isSame2(const mgPoint_c& q, double tol) const {
    if (tol < 0.0) tol = mgPointTol;
    const mgVector_c d = *this - q;
    // Differences below 1e-8 in every component match whatever tol is; otherwise the straight-line
    // distance decides, with tol itself included.
    if (d.isNull()) return 1;
    return d.len() <= tol ? 1 : 0;
}

// Orders by x, then y, then z, moving on only when a coordinate ties within tol. Ties do not
// chain: with tol 1, x values 0, 0.6 and 1.2 tie pairwise as neighbours, yet 0 is less than 1.2.
int mgPoint_c::isLessThan(const mgPoint_c& q, double tol) const {
    if (tol < 0.0) tol = mgPointTol;
    for (int k = 0; k < 3; ++k) {
        const double d = m_v[k] - q.component(k);
        if (d < -tol) return 1;
        if (d > tol) return 0;
    }
    return 0;
}

// Answers 1 for collinear points, with normal a unit vector perpendicular to their line, or zero
// when all three coincide. Otherwise answers 0 with the raw cross product, whose length is twice
// the triangle's area.
int mgPoint_c::checkCollinear(const mgPoint_c pts[3], mgPoint_c& origin, mgVector_c& normal) {
    origin = pts[0];
    const bool same01 = pts[0] == pts[1], same02 = pts[0] == pts[2], same12 = pts[1] == pts[2];
    if (same01 && same02) {
        normal = mgVector_c();
        return 1;
    }
    // The second point gives no direction here, so the line is taken through the third.
    if (same01) {
        normal = (pts[2] - pts[0]).anyUnitNormal(0);
        return 1;
    }
    // The second and the third point coinciding leave one line, through the
    // first point and the pair.
    if (same02 || same12) {
        normal = (pts[1] - pts[0]).anyUnitNormal(0);
        return 1;
    }
    const mgVector_c n = (pts[2] - pts[0]) * (pts[1] - pts[0]);
    if (n.isNull()) {
        normal = (pts[1] - pts[0]).anyUnitNormal(0);
        return 1;
    }
    normal = n;
    return 0;
}

double mgPoint_c::getParamOnLine(const mgPoint_c& a, const mgPoint_c& b) const {
    const mgVector_c d = b - a;
    // Coinciding points span no line: the parameter of a.
    if (d.isNull()) return 0.0;
    // The largest component of d is the safest divisor and cannot be zero after the null test.
    // From (0, 0, 0) to (1, 4, 0), a point with y = 2 gets 0.5; its x is not consulted.
    int k = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(d.component(i)) > std::fabs(d.component(k))) k = i;
    }
    return (m_v[k] - a.component(k)) / d.component(k);
}

mgPoint_c mgPoint_c::mirror(const mgPoint_c& p0, const mgUnitVector_c& n) const {
    // The signed distance to the plane, provided n has unit length; moving back by twice that
    // takes (0, 0, 3) to (0, 0, -3) across z = 0.
    const double t = (*this - p0) % n;
    return *this + (-2.0 * t) * n;
}

double mgPoint_c::distToRay(const mgPoint_c& o, const mgUnitVector_c& u, double* t) const {
    const mgVector_c v = *this - o;
    // The parameter is not clamped, so a point behind o gets a negative value and its distance to
    // the extended line.
    const double tt = v % u;
    if (t != nullptr) *t = tt;
    return (v - tt * u).len();
}

void mgPoint_c::getPLUSrep(mgPoint_c& p1, mgPoint_c& p2, mgPoint_c& p3, mgPoint_c& p4, double size) const {
    const double x = m_v[0], y = m_v[1];
    // The signs point the longer arm away from the coordinate axes. At (2, -1) with size 1, the
    // strokes run from x = -1 to 6 and from y = 2 to -5.
    const double sx = x < 0.0 ? -1.0 : 1.0, sy = y < 0.0 ? -1.0 : 1.0;
    const double a = 3.0 * size, b = 4.0 * size;
    p1 = mgPoint_c(x - a * sx, y, 0.0);
    p2 = mgPoint_c(x + b * sx, y, 0.0);
    p3 = mgPoint_c(x, y - a * sy, 0.0);
    p4 = mgPoint_c(x, y + b * sy, 0.0);
}

void mgPoint_c::getXrep(mgPoint_c& p1, mgPoint_c& p2, mgPoint_c& p3, mgPoint_c& p4, double size) const {
    const double x = m_v[0], y = m_v[1];
    const double sx = x < 0.0 ? -1.0 : 1.0, sy = y < 0.0 ? -1.0 : 1.0;
    const double a = 3.0 * size, b = 4.0 * size;
    p1 = mgPoint_c(x - a * sx, y - a * sy, 0.0);
    p2 = mgPoint_c(x + b * sx, y + b * sy, 0.0);
    p3 = mgPoint_c(x + a * sx, y - a * sy, 0.0);
    p4 = mgPoint_c(x - b * sx, y + b * sy, 0.0);
}

// Both arguments carry the same factor |a||b|, so nothing needs normalising, and a zero vector
// gives 0 rather than a division by zero.
double mg_AngleBetween(const mgVector_c& a, const mgVector_c& b) { return std::atan2((a * b).len(), a % b); }

double mg_AngleBetween(const mgVector_c& a, const mgVector_c& b, const mgVector_c& ref) {
    const mgVector_c c = a * b;
    const double theta = std::atan2(c.len(), a % b);
    // For a = x, b = y and ref = -z, the quarter turn becomes three quarters. A zero dot product
    // keeps the plain angle.
    return c % ref < 0.0 ? mgTwoPi - theta : theta;
}

double mg_AngleBetween2d(const mgVector_c& a, const mgVector_c& b) {
    // The sign of the cross product's z tells the turning sense, so clockwise angles come out
    // above pi.
    const double theta = std::atan2((a * b).z(), a % b);
    return theta < 0.0 ? theta + mgTwoPi : theta;
}

// The signed volume of the box spanned by a, b and c: 1 for the x, y, z axes in that order, -1
// with two swapped.
double vol(const mgVector_c& a, const mgVector_c& b, const mgVector_c& c) { return (a * b) % c; }

}  // namespace qmdl
