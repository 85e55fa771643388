// Interference and picking tests of boxes: against a plane, another box
// (also with each box in its own placement), a segment and rays.
#include <algorithm>

#include "foundation/geometry/bbox.h"
#include "foundation/geometry/plane.h"
#include "foundation/geometry/xform.h"

namespace qmdl {

namespace {

// Bits 0, 1 and 2 select the high x, y and z: 5 gives high x, low y, high z.
mgPoint_c corner(const mgPoint_c& low, const mgPoint_c& high, int bits) {
    return {(bits & 1) ? high.x() : low.x(), (bits & 2) ? high.y() : low.y(), (bits & 4) ? high.z() : low.z()};
}

// The offset from c to the nearest point of the region [lo, hi].
mgVector_c nearestOffset(const mgPoint_c& lo, const mgPoint_c& hi, const mgPoint_c& c) {
    double q[3];
    for (int k = 0; k < 3; ++k) {
        const double l = lo.component(k), h = hi.component(k), ck = c.component(k);
        // clash admits a gap of up to tol between the boxes, so lo can exceed hi. The middle of
        // the gap then stands for the region.
        if (l > h)
            q[k] = (l + h) / 2.0 - ck;
        else if (l > ck)
            q[k] = l - ck;
        else if (ck > h)
            q[k] = h - ck;
        else
            q[k] = 0.0;
    }
    return mgVector_c(q);
}

// Whether m is a corner of box b: folding m into the upper octant about the
// centre gives the high corner.
bool isCorner(const mgBBox_c& b, const mgPoint_c& m) {
    const mgPoint_c c = b.center();
    const mgPoint_c folded(c.x() + std::fabs(m.x() - c.x()), c.y() + std::fabs(m.y() - c.y()),
                           c.z() + std::fabs(m.z() - c.z()));
    return folded == b.high();
}

}  // namespace

// An unset box answers 1 here, unlike the box tests, which answer 0. Otherwise the signed
// distances of the corners are compared with that of corner 0: a change of sign, or a corner
// closer than tol, means a hit.
int mgBBox_c::clash(const mgPlane_c& plane, double tol) const {
    if (!isSet()) return 1;
    if (tol < mgPointTol) tol = mgPointTol;
    double first = 0.0;
    for (int bits = 0; bits < 8; ++bits) {
        const double d = (corner(m_low, m_high, bits) - plane.origin()) % plane.normal();
        if (std::fabs(d) < tol) return 1;
        if (bits == 0)
            first = d;
        else if ((d < 0.0) != (first < 0.0))
            return 1;
    }
    return 0;
}

int mgBBox_c::clash(const mgBBox_c* other, double tol) const {
    const mgBBox_c& A = *this;
    const mgBBox_c& B = *other;
    if (!A.isSet() || !B.isSet()) return 0;
    if ((B.m_sphCenter - A.m_sphCenter).len() - tol > A.m_sphRadius + B.m_sphRadius) return 0;
    const mgPoint_c lo(std::max(A.m_low.x(), B.m_low.x()), std::max(A.m_low.y(), B.m_low.y()),
                       std::max(A.m_low.z(), B.m_low.z()));
    const mgPoint_c hi(std::min(A.m_high.x(), B.m_high.x()), std::min(A.m_high.y(), B.m_high.y()),
                       std::min(A.m_high.z(), B.m_high.z()));
    for (int k = 0; k < 3; ++k) {
        if (lo.component(k) > hi.component(k) + tol) return 0;
    }
    // Boxes that meet in a single shared corner do not clash: cubes 0..1 and 1..2 on every axis
    // give 0. A shared edge or face has lo != hi and goes on.
    if (lo == hi) {
        const mgPoint_c m((lo.x() + hi.x()) / 2.0, (lo.y() + hi.y()) / 2.0, (lo.z() + hi.z()) / 2.0);
        if (isCorner(A, m) && isCorner(B, m)) return 0;
    }
    for (const mgBBox_c* box : {&A, &B}) {
        const double r = box->m_sphRadius;
        // Each sphere must also reach the common region, which rules out boxes that overlap only
        // where a sphere has no part. The tolerance is relative to the squared radius.
        if (nearestOffset(lo, hi, box->m_sphCenter).sqlen() > r * r * (1.0 + tol)) return 0;
    }
    return 1;
}

// X takes b's coordinates into a's. Re-boxing a turned box can only enlarge it, so the test runs
// in both frames and either one may rule the clash out.
int mgBBox_c::clash(const mgBBox_c& a, const mgXform_c& xa, const mgBBox_c& b, const mgXform_c& xb) {
    if (!a.isSet() || !b.isSet()) return 0;
    mgXform_c X = xb * xa.inverse();
    // Both boxes are moved without perspective below; the sphere test must
    // use the same mapping.
    X.deletePerspectiveInfo();
    // b's sphere grows with the placement's scale.
    const double rb = b.m_sphRadius * X.scaling();
    if ((b.m_sphCenter * X - a.m_sphCenter).len() + mgPointTol > a.m_sphRadius + rb) return 0;
    mgBBox_c bp(b);
    bp *= X;
    if (a.clash(&bp, mgPointTol) == 0) return 0;
    mgBBox_c ap(a);
    ap *= X.inverse();
    return b.clash(&ap, mgPointTol);
}

// The box of the segment limits the extent, since the sphere test treats the direction as an
// endless line. The faces are not tested, so 1 means that box and sphere both admit a hit, not
// that the segment enters the box.
int mgBBox_c::clashLine(const mgPoint_c* p1, const mgPoint_c* p2) const {
    mgBBox_c segment;
    segment.set2Points(p1, p2);
    if (clash(&segment, mgPointTol) == 0) return 0;
    return sphereHitByRay(*p1, mg_Normalise(*p2 - *p1));
}

int mgBBox_c::clashLine(const mgPoint_c* p1, const mgPoint_c* p2, double tol) const {
    mgBBox_c segment;
    segment.set2Points(p1, p2);
    if (clash(&segment, tol) == 0) return 0;
    return sphereHitByRay2(*p1, mg_Normalise(*p2 - *p1), tol);
}

int mgBBox_c::sphereHitByRay(const mgPoint_c& o, const mgUnitVector_c& u) const {
    return sphereHitByRay2(o, u, 0.0);
}

int mgBBox_c::sphereHitByRay2(const mgPoint_c& o, const mgUnitVector_c& u, double tol) const {
    const double r = sphRadius();
    // The cross product with a unit direction has the length of the centre's distance from the
    // line, so a sphere behind o counts too. tol is added to the squared radius: r = 1 and tol =
    // 0.5 reach to about 1.22.
    const mgVector_c w = (sphCenter() - o) * u;
    return w.sqlen() <= r * r + tol + 2e-8 ? 1 : 0;
}

int mgBBox_c::isRayHit(const mgPoint_c& o, const mgUnitVector_c& u) const {
    if (!isSet() || !sphereHitByRay(o, u)) return 0;
    // Face pairs normal to y, z, x, each with its two other axes.
    static constexpr int kFaces[3][3] = {{1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
    for (const auto& f : kFaces) {
        const int k = f[0], a = f[1], b = f[2];
        const double uk = u.component(k);
        // A ray nearly parallel to this face pair is skipped, which also keeps the division below
        // away from zero.
        if (uk > -mgPointTol && uk < mgPointTol) continue;
        for (const double plane : {m_low.component(k), m_high.component(k)}) {
            const double t = (plane - o.component(k)) / uk;
            const mgPoint_c p = o + t * u;
            // The comparisons are strict, so a point on a face's edge is no hit for that face. The
            // sign of t is not looked at.
            if (m_low.component(a) < p.component(a) && p.component(a) < m_high.component(a) &&
                m_low.component(b) < p.component(b) && p.component(b) < m_high.component(b))
                return 1;
        }
    }
    return 0;
}

// Projects the corners onto u and keeps the extremes, with corner 0 as the seed. Nothing here
// tests for a hit or an unset box, and both results can be negative.
void mgBBox_c::limitRay(const mgPoint_c& o, const mgUnitVector_c& u, double* tMin, double* tMax) const {
    double lo = 0.0, hi = 0.0;
    for (int bits = 0; bits < 8; ++bits) {
        const double t = u % (corner(m_low, m_high, bits) - o);
        if (bits == 0 || t < lo) lo = t;
        if (bits == 0 || t > hi) hi = t;
    }
    *tMin = lo;
    *tMax = hi;
}

int mgBBox_c::getFirstRayHit(const mgPoint_c&, const mgUnitVector_c&, mgPoint_c*) const { return 0; }

}  // namespace qmdl
