/*
 * Builds, merges, transforms and tests an axis-aligned box paired with a sphere that has its own
 * centre and radius. The sphere may be tighter than the box corners need, but validNow rejects one
 * that reaches past the farthest corner. Shrinking and the unions therefore pass through
 * refitSphere, which falls back to the circumsphere when the sphere has become too large. isSet
 * looks at the radius sign and corner order alone; validNow also checks that box and sphere agree,
 * and the unions and the comparison depend on it.
 */
#include "foundation/geometry/bbox.h"

#include <algorithm>

#include "foundation/geometry/number_text.h"
#include "foundation/geometry/xform.h"
#include "framework/archive.h"

namespace qmdl {

namespace {
mgPoint_c middle(const mgPoint_c& a, const mgPoint_c& b) {
    return {(a.x() + b.x()) / 2.0, (a.y() + b.y()) / 2.0, (a.z() + b.z()) / 2.0};
}
mgPoint_c minimum(const mgPoint_c& a, const mgPoint_c& b) {
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::min(a.z(), b.z())};
}
mgPoint_c maximum(const mgPoint_c& a, const mgPoint_c& b) {
    return {std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.z(), b.z())};
}
}  // namespace

// Helpers of the operations below, kept in line.
inline void mgBBox_c::setCircumsphere() {
    m_sphCenter = middle(m_low, m_high);
    m_sphRadius = (m_high - m_low).len() / 2.0;
}

// The sphere centre keeps its old value. The negative radius and the reversed corners each suffice
// to make isSet false.
inline void mgBBox_c::setUnset() {
    m_high = mgPoint_c(-1.0, -1.0, -1.0);
    m_low = mgPoint_c(1.0, 1.0, 1.0);
    m_sphRadius = -2.0;
}

// Taking the larger offset per axis leads to the corner farthest from the sphere centre, so its
// length is the smallest radius about that centre that encloses the whole box.
inline mgVector_c mgBBox_c::farthestOffset() const {
    double w[3];
    for (int k = 0; k < 3; ++k) {
        const double l = m_low.component(k) - m_sphCenter.component(k);
        const double h = m_high.component(k) - m_sphCenter.component(k);
        w[k] = std::fabs(l) > std::fabs(h) ? l : h;
    }
    return mgVector_c(w);
}

inline bool mgBBox_c::validNow() const {
    if (!isSet()) return false;
    const double r = m_sphRadius;
    // Unbounded radii make no sphere; the digit count below needs a finite one.
    if (!std::isfinite(r)) return false;
    // 1e-8 below 1e6 and ten times more per further decimal digit of
    // r / 1e6. Counted in floating point: the integer part of a stored radius
    // need not fit any integer type.
    double k = std::floor(r / 1000000.0);
    // For r = 25,000,000, k runs 25, 2, 0 and n reaches 100, so tol becomes 1e-6.
    double n = 1.0;
    while (k > 0.0) {
        n *= 10.0;
        k = std::floor(k / 10.0);
    }
    const double tol = n * 1e-8;
    const double rtol = r + tol;
    const mgPoint_c& c = m_sphCenter;
    for (int k3 = 0; k3 < 3; ++k3) {
        const double ck = c.component(k3);
        // With tol at 1e-8 an axis is left out once its centre coordinate reaches 1e5. The negated
        // test leaves out a NaN as well.
        if (!(std::fabs(ck / tol) < 1e13)) continue;
        if (std::fabs(m_low.component(k3) - ck) > rtol || std::fabs(m_high.component(k3) - ck) > rtol) return false;
    }
    // The nearest offset from the centre to the box. A set box has low <= high,
    // so per axis it is low - c above the centre, high - c below it, else 0.
    double q[3];
    for (int k3 = 0; k3 < 3; ++k3) {
        const double ck = c.component(k3);
        q[k3] = std::max(m_low.component(k3) - ck, 0.0) + std::min(m_high.component(k3) - ck, 0.0);
    }
    // The sphere must reach the box, and its radius must not exceed the distance to the farthest
    // corner. A smaller sphere passes: the cube around a sphere of radius 1 has its corners at
    // 1.732.
    if (mgVector_c(q).sqlen() > r * r * 1.00000001 + 1e-8) return false;
    return r * r * 0.99999999 - 1e-8 <= farthestOffset().sqlen();
}

inline void mgBBox_c::refitSphere() {
    const double q = farthestOffset().sqlen();
    const double r2 = m_sphRadius * m_sphRadius;
    // The slack is half of what validNow grants, so a sphere kept here still passes its last test.
    // Below radius 1 the relative comparison is the stricter of the two.
    if (q + 5e-9 < r2 || (m_sphRadius > 1e-10 && q * 1.000000005 < r2)) setCircumsphere();
}

inline void mgBBox_c::clipCorners() {
    for (int k = 0; k < 3; ++k) {
        const double c = m_sphCenter.component(k);
        if (c - m_sphRadius > m_low.component(k)) m_low[k] = c - m_sphRadius;
        if (m_high.component(k) > c + m_sphRadius) m_high[k] = c + m_sphRadius;
    }
}

void mgBBox_c::set(const mgPoint_c& c, double r) {
    m_sphCenter = c;
    m_sphRadius = r;
    const mgVector_c d(r, r, r);
    m_low = c - d;
    m_high = c + d;
}

void mgBBox_c::set(const double* v) {
    m_low = mgPoint_c(v);
    m_high = mgPoint_c(v + 3);
    setCircumsphere();
}

// Equal points give a box of size zero with radius 0, which still counts as set.
void mgBBox_c::set2Points(const mgPoint_c* a, const mgPoint_c* b) {
    m_low = minimum(*a, *b);
    m_high = maximum(*a, *b);
    setCircumsphere();
}

mgPoint_c mgBBox_c::center() const { return isSet() ? middle(m_low, m_high) : mgPoint_c(); }

double mgBBox_c::diagonalLength() const { return isSet() ? (m_high - m_low).len() : 0.0; }

double mgBBox_c::maxDimension() const { return std::max({width(), height(), depth()}); }

int mgBBox_c::isValid() const { return validNow() ? 1 : 0; }

int mgBBox_c::containsPoint(const mgPoint_c& p, double tol) const { return containsPoint(p, tol, -1); }

// The sphere is not consulted. A skipAxis of -1 matches no axis, so all three are tested.
int mgBBox_c::containsPoint(const mgPoint_c& p, double tol, int skipAxis) const {
    if (!isSet()) return 0;
    for (int k = 0; k < 3; ++k) {
        if (k == skipAxis) continue;
        if (m_low.component(k) - p.component(k) > tol || p.component(k) - m_high.component(k) > tol) return 0;
    }
    return 1;
}

mgPoint_c mgBBox_c::pointPerp(const mgPoint_c& p) const {
    if (!isSet()) return mgPoint_c();
    mgPoint_c r(p);
    for (int k = 0; k < 3; ++k) {
        if (r[k] < m_low.component(k))
            r[k] = m_low.component(k);
        else if (r[k] > m_high.component(k))
            r[k] = m_high.component(k);
    }
    return r;
}

// Two boxes that both fail validNow compare equal, whatever numbers they hold.
bool mgBBox_c::operator==(const mgBBox_c& b) const {
    const bool va = validNow(), vb = b.validNow();
    if (va && vb)
        return m_sphCenter == b.m_sphCenter && m_high == b.m_high && m_low == b.m_low &&
               std::fabs(m_sphRadius - b.m_sphRadius) < mgPointTol;
    return va == vb;
}

// Only the corners are written, so a tighter sphere is not kept: restoreStringRep builds the
// circumsphere instead.
void mgBBox_c::saveStringRep(CString& out) const {
    const mgPoint_c l = low(), h = high();
    const double v[6] = {l.x(), l.y(), l.z(), h.x(), h.y(), h.z()};
    out = geometry_detail::formatNumbers(v, 6);
}

int mgBBox_c::restoreStringRep(const CString& in) {
    double v[6];
    if (geometry_detail::scanNumbers(in, v, 6) != 6) return 0;
    const mgPoint_c a(v), b(v + 3);
    set2Points(&a, &b);
    return 1;
}

void mgBBox_c::dump() const {
    // The text is formed and dropped; there is nowhere to write it.
    CString text;
    saveStringRep(text);
}

void mgBBox_c::translate(const mgVector_c& v) {
    m_sphCenter += v;
    m_high += v;
    m_low += v;
}

mgBBox_c& mgBBox_c::operator+=(double d) {
    m_sphRadius += d;
    if (m_sphRadius < 0.0) {
        setUnset();
        return *this;
    }
    for (int k = 0; k < 3; ++k) {
        m_low[k] -= d;
        m_high[k] += d;
    }
    if (d < 0.0) {
        for (int k = 0; k < 3; ++k) {
            // An axis thinner than twice the shrink turns inside out and collapses to its middle:
            // 0..1 with d = -1 becomes 1..0, then 0.5..0.5.
            if (m_low[k] > m_high[k]) {
                const double mid = (m_low[k] + m_high[k]) * 0.5;
                m_low[k] = mid;
                m_high[k] = mid;
            }
        }
        // Corners move in faster than the radius drops. A cube of half-width 1 with radius 1.732
        // and d = -0.5 has radius 1.232 but corners at 0.866, so the sphere is rebuilt.
        refitSphere();
    }
    return *this;
}

mgBBox_c& mgBBox_c::operator*=(double s) {
    // Taken before the corners change, because center() is computed from them.
    const mgPoint_c c = center();
    m_high = c + s * (m_high - c);
    m_low = c + s * (m_low - c);
    m_sphCenter = c + s * (m_sphCenter - c);
    m_sphRadius *= s;
    return *this;
}

mgBBox_c& mgBBox_c::operator*=(const mgXform_c& X) {
    mgXform_c Xp(X);
    Xp.deletePerspectiveInfo();
    const mgPoint_c c = center();
    const mgVector_c h = m_high - c;
    const mgVector_c i1 = h * Xp;
    const mgVector_c i2 = mgVector_c(-h.x(), h.y(), h.z()) * Xp;
    const mgVector_c i3 = mgVector_c(h.x(), -h.y(), h.z()) * Xp;
    // Linearity gives the fourth offset, (-x, -y, z), without another transform. The other four
    // corners are negatives of these, so the absolute values cover all eight; this is why the
    // perspective part is dropped first.
    const mgVector_c i4 = i2 + i3 - i1;
    double e[3];
    for (int k = 0; k < 3; ++k) {
        e[k] = std::max({std::fabs(i1.component(k)), std::fabs(i2.component(k)), std::fabs(i3.component(k)),
                         std::fabs(i4.component(k))});
    }
    const mgPoint_c cp = c * Xp;
    m_high = cp + mgVector_c(e);
    m_low = cp - mgVector_c(e);
    m_sphCenter *= Xp;
    m_sphRadius *= Xp.scaling();
    // A turned box grows, yet the content also lies within the sphere. A cube of half-width 1
    // around a unit sphere, turned 45 degrees about z, reaches 1.414 in x and y and is cut back to
    // 1.
    clipCorners();
    return *this;
}

mgBBox_c& mgBBox_c::operator&=(const mgBBox_c& b) {
    if (!isSet() || !b.isSet()) {
        *this = mgBBox_c();
        return *this;
    }
    mgPoint_c lo = maximum(m_low, b.m_low), hi = minimum(m_high, b.m_high);
    for (int k = 0; k < 3; ++k) {
        if (lo[k] <= hi[k]) continue;
        // A gap below mgPointTol counts as touching: the two bounds are swapped into a thin valid
        // range instead of emptying the result.
        if (lo[k] - hi[k] >= mgPointTol) {
            *this = mgBBox_c();
            return *this;
        }
        std::swap(lo[k], hi[k]);
    }
    set2Points(&lo, &hi);
    return *this;
}

mgBBox_c& mgBBox_c::operator|=(const mgPoint_c& p) {
    if (!validNow()) {
        set2Points(&p, &p);
        return *this;
    }
    m_low = minimum(m_low, p);
    m_high = maximum(m_high, p);
    const mgVector_c d = p - m_sphCenter;
    const double L = d.len();
    // This is the smallest sphere around the old one and p. With radius 1 and L = 3, R is 2 and
    // the centre moves 1 towards p. R > m_sphRadius implies L > 0, so the division holds.
    const double R = (m_sphRadius + L) / 2.0;
    if (R > m_sphRadius) {
        m_sphCenter += ((R - m_sphRadius) / L) * d;
        m_sphRadius = R;
        refitSphere();
    }
    return *this;
}

mgBBox_c& mgBBox_c::operator|=(const mgBBox_c& b) {
    if (!b.validNow()) return *this;
    if (!isSet()) {
        *this = b;
        return *this;
    }
    m_low = minimum(m_low, b.m_low);
    m_high = maximum(m_high, b.m_high);
    const mgVector_c d = b.m_sphCenter - m_sphCenter;
    const double L = d.len();
    const double R = (b.m_sphRadius + m_sphRadius + L) / 2.0;
    // Here b's sphere lies inside this one, which stays. In the last branch the reverse holds and
    // b's sphere is taken over. Otherwise a sphere around both is formed: radii 1 and 2 with L = 4
    // give R = 3.5.
    if (R <= m_sphRadius) return *this;
    if (R > b.m_sphRadius) {
        m_sphCenter += ((R - m_sphRadius) / L) * d;
        m_sphRadius = R;
        refitSphere();
    } else {
        m_sphCenter = b.m_sphCenter;
        m_sphRadius = b.m_sphRadius;
    }
    return *this;
}

mgBBox_c mgBBox_c::maxBox() {
    // The circumsphere of this cube has a radius of about 499.87, just under the 500 used by
    // correctedMaxBox, whose cube spans -500 to 500.
    constexpr double e = 288.6002886002886;
    return mgBBox_c(mgPoint_c(-e, -e, -e), mgPoint_c(e, e, e));
}

mgBBox_c mgBBox_c::correctedMaxBox() { return mgBBox_c(mgPoint_c(), 500.0); }

void mgBBox_c::restore(CArchive& ar) {
    // Reading into locals first means that a read that throws leaves the box as it was. The order
    // of the reads is the stored layout.
    mgPoint_c c, h, l;
    double r = 0.0;
    c.restore(ar);
    h.restore(ar);
    l.restore(ar);
    ar >> r;
    m_sphCenter = c;
    m_high = h;
    m_low = l;
    m_sphRadius = r;
}

}  // namespace qmdl
