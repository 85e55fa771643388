/*
 * Checks the bounding box, which keeps two corners and a sphere side by side, and the tests that
 * use both. The first group builds, grows, joins, intersects and transforms boxes and asks whether
 * corners and sphere still agree; the second lets boxes meet planes, other boxes, segments and
 * rays. Much of it turns on two points: the sphere is carried along by its own rules instead of
 * being refitted after each step, and an unset box has a defined answer in each operation tried.
 * Expected values are small enough to work out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/geometry/bbox.h"
#include "foundation/geometry/plane.h"
#include "foundation/geometry/xform.h"
#include "foundation/geometry/xform_factories.h"

namespace qmdl {
namespace {

constexpr double kPi = 3.141592653589793;
const double kRoot2 = std::sqrt(2.0);

// With a tolerance of 0 this demands equal values, which is how the exact cases below use it; the
// default leaves room for rounding in rotations.
void expectNear(const mgVector_c& v, double x, double y, double z, double tol = 1e-12) {
    EXPECT_NEAR(v.x(), x, tol);
    EXPECT_NEAR(v.y(), y, tol);
    EXPECT_NEAR(v.z(), z, tol);
}

mgBBox_c box(double lx, double ly, double lz, double hx, double hy, double hz) {
    return mgBBox_c(mgPoint_c(lx, ly, lz), mgPoint_c(hx, hy, hz));
}

TEST(GeometryBBox, DefaultBoxIsUnsetAndAnswersNeutrally) {
    const mgBBox_c b;
    EXPECT_EQ(b.isSet(), 0);
    EXPECT_EQ(b.isValid(), 0);
    EXPECT_EQ(b.width(), 0.0);
    EXPECT_EQ(b.maxDimension(), 0.0);
    EXPECT_EQ(b.diagonalLength(), 0.0);
    EXPECT_EQ(b.sphRadius(), 0.0);
    expectNear(b.center(), 0, 0, 0, 0);
    expectNear(b.high(), 0, 0, 0, 0);
    // Although its corners read as the origin, an unset box does not contain the origin, even with
    // a tolerance of 1.
    EXPECT_EQ(b.containsPoint(mgPoint_c(), 1.0), 0);
}

TEST(GeometryBBox, TwoPointBoxAndSphere) {
    // The constructor sorts each axis by itself, so the low corner takes x from the second point
    // and y from the first. The sides 2, 3 and 3 give the diagonal the root of 22.
    const mgBBox_c b(mgPoint_c(1, 2, 3), mgPoint_c(-1, 5, 0));
    expectNear(b.low(), -1, 2, 0, 0);
    expectNear(b.high(), 1, 5, 3, 0);
    expectNear(b.sphCenter(), 0, 3.5, 1.5, 0);
    EXPECT_EQ(b.sphRadius(), std::sqrt(22.0) / 2);
    EXPECT_EQ(b.isValid(), 1);
    EXPECT_EQ(b.width(), 2.0);
    EXPECT_EQ(b.depth(), 3.0);
    EXPECT_EQ(b.height(), 3.0);
    EXPECT_EQ(b.maxDimension(), 3.0);
    EXPECT_EQ(b.diagonalLength(), std::sqrt(22.0));
    // The cube reaches 2 each way from its centre, so its corners are about 3.46 away, farther out
    // than the radius of 2.
    const mgBBox_c s(mgPoint_c(1, 1, 1), 2.0);
    expectNear(s.low(), -1, -1, -1, 0);
    EXPECT_EQ(s.isValid(), 1) << "a sphere smaller than the corners need is consistent";
    // set takes the low corner first and does not sort, unlike the two-point constructor. Low 2
    // above high 1 therefore leaves the box unset.
    const double v[6] = {2, 2, 2, 1, 1, 1};
    mgBBox_c unordered;
    unordered.set(v);
    EXPECT_EQ(unordered.isSet(), 0);
    const mgBBox_c big = mgBBox_c::maxBox();
    EXPECT_EQ(big.high().x(), 288.6002886002886);
    EXPECT_EQ(big.low().z(), -288.6002886002886);
    const mgBBox_c corrected = mgBBox_c::correctedMaxBox();
    EXPECT_EQ(corrected.sphRadius(), 500.0);
    EXPECT_EQ(corrected.high().y(), 500.0);
}

TEST(GeometryBBox, ValidityToleranceGrowsWithTheRadius) {
    for (double scale : {1.0, 1e7, 1e20, 1e150}) {
        mgBBox_c b = box(-scale, -scale, -scale, scale, scale, scale);
        EXPECT_EQ(b.isValid(), 1) << scale;
        // The root of 3 times scale is the distance from centre to corner, so this sphere is 1%
        // too large at each size. Even at 1e150 the squares, around 1e300, still fit in a double.
        b.setSphereOnly(b.sphCenter(), std::sqrt(3.0) * scale * 1.01);
        EXPECT_EQ(b.isValid(), 0) << "the sphere is larger than the corners need, " << scale;
    }
    // A corner 5e-8 beyond the sphere: within tolerance only from a radius of
    // a million on, where the tolerance is 1e-7.
    for (const auto& [radius, valid] : {std::pair{0.5e6, 0}, std::pair{2e6, 1}, std::pair{9.9e6, 1}}) {
        mgBBox_c b;
        // Corners and sphere are set separately so that they can disagree by a chosen amount. Near
        // 9.9e6 neighbouring doubles are about 1.9e-9 apart, so the 5e-8 is not lost in rounding.
        b.setCornersOnly(mgPoint_c(-radius - 5e-8, -1, -1), mgPoint_c(1, 1, 1));
        b.setSphereOnly(mgPoint_c(), radius);
        EXPECT_EQ(b.isValid(), valid) << radius;
    }
    mgBBox_c b = box(0, 0, 0, 1, 1, 1);
    b.setSphereOnly(mgPoint_c(0.5, 0.5, 0.5), std::numeric_limits<double>::infinity());
    EXPECT_EQ(b.isValid(), 0) << "no hang, no sphere";
}

TEST(GeometryBBox, GrowAndShrink) {
    mgBBox_c b(mgPoint_c(0, 0, 0), 1.0);
    // Shrinking by 2 a cube that reaches only 1 from its centre turns it inside out on every axis,
    // and the box becomes unset.
    b += -2.0;
    EXPECT_EQ(b.isSet(), 0);
    mgBBox_c thin = box(0, 0, 0, 4, 0.5, 4);
    // Only y is too thin: 0 to 0.5 would turn into 0.5 to 0. That axis collapses to its middle,
    // 0.25, while x and z shrink normally to 0.5 and 3.5.
    thin += -0.5;
    expectNear(thin.low(), 0.5, 0.25, 0.5, 0);
    expectNear(thin.high(), 3.5, 0.25, 3.5, 0);
    EXPECT_EQ(thin.isValid(), 1) << "the sphere is refitted";
    mgBBox_c grown = box(0, 0, 0, 1, 1, 1);
    const double r = grown.sphRadius();
    grown += 1.0;
    expectNear(grown.low(), -1, -1, -1, 0);
    // On growing, the radius just gains the same amount, 0.87 + 1 = 1.87. A sphere refitted to the
    // new corners would have 2.6.
    EXPECT_EQ(grown.sphRadius(), r + 1.0);
    mgBBox_c scaled = box(0, 0, 0, 2, 2, 2);
    // Scaling works about the box's centre: the half side goes from 1 to 3 around 1, which gives
    // -2 to 4.
    scaled *= 3.0;
    expectNear(scaled.low(), -2, -2, -2, 0);
    expectNear(scaled.high(), 4, 4, 4, 0);
    scaled.translate(mgVector_c(1, 0, 0));
    expectNear(scaled.low(), -1, -2, -2, 0);
    scaled += mgVector_c(0, 1, 0);
    expectNear(scaled.sphCenter(), 2, 2, 1, 0);
}

TEST(GeometryBBox, UnionWithPoints) {
    mgBBox_c b;
    // The first point turns an unset box into one of zero size at that point, without drawing in
    // the origin.
    b |= mgPoint_c(1, 2, 3);
    expectNear(b.low(), 1, 2, 3, 0);
    expectNear(b.high(), 1, 2, 3, 0);
    EXPECT_EQ(b.sphRadius(), 0.0);
    b |= mgPoint_c(5, 2, 3);
    EXPECT_EQ(b.sphRadius(), 2.0);
    expectNear(b.sphCenter(), 3, 2, 3, 0);
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-10, 10);
    mgBBox_c cloud;
    for (int i = 0; i < 2000; ++i) {
        const mgPoint_c p(u(rng), u(rng), u(rng));
        cloud |= p;
        // Validity is checked after each point, since an error in the sphere could be hidden again
        // by a later one.
        ASSERT_EQ(cloud.isValid(), 1) << i;
        EXPECT_EQ(cloud.containsPoint(p, 0.0), 1);
        // The small relative slack covers rounding in the distance; the corner test above needs
        // none.
        EXPECT_LE((p - cloud.sphCenter()).len(), cloud.sphRadius() * (1 + 1e-12)) << "the sphere holds every point";
    }
}

TEST(GeometryBBox, UnionAndIntersectionOfBoxes) {
    const mgBBox_c a = box(0, 0, 0, 1, 1, 1);
    mgBBox_c u = a;
    u |= mgBBox_c();
    EXPECT_TRUE(u == a) << "an unset box adds nothing";
    mgBBox_c fromUnset;
    fromUnset |= a;
    EXPECT_TRUE(fromUnset == a);
    u |= box(2, 0, 0, 3, 1, 1);
    expectNear(u.low(), 0, 0, 0, 0);
    expectNear(u.high(), 3, 1, 1, 0);
    EXPECT_EQ(u.isValid(), 1);
    mgBBox_c inner = box(0, 0, 0, 10, 10, 10);
    inner |= box(1, 1, 1, 2, 2, 2);
    EXPECT_TRUE(inner == box(0, 0, 0, 10, 10, 10)) << "a contained sphere changes nothing";
    mgBBox_c small = box(1, 1, 1, 2, 2, 2);
    small |= box(0, 0, 0, 10, 10, 10);
    EXPECT_TRUE(small == box(0, 0, 0, 10, 10, 10)) << "the containing sphere is taken";
    mgBBox_c touch = a;
    touch &= box(1 + 5e-9, 0, 0, 2, 1, 1);
    EXPECT_EQ(touch.isSet(), 1);
    // The intersection has low x at 1 + 5e-9 and high x at 1. The gap is under 1e-8, so the two
    // are swapped instead of leaving the box unset. The expected width is written as a sum and a
    // difference so that it rounds the same way.
    EXPECT_EQ(touch.width(), 5e-9 + 1.0 - 1.0) << "zero thickness, swapped within 1e-8";
    mgBBox_c apart = a;
    apart &= box(1.1, 0, 0, 2, 1, 1);
    EXPECT_EQ(apart.isSet(), 0);
    mgBBox_c overlap = box(0, 0, 0, 2, 2, 2);
    overlap &= box(1, 1, 1, 3, 3, 3);
    EXPECT_TRUE(overlap == box(1, 1, 1, 2, 2, 2));
    EXPECT_TRUE(mgBBox_c() == mgBBox_c());
    EXPECT_FALSE(mgBBox_c() == a);
}

TEST(GeometryBBox, TransformedBox) {
    mgBBox_c b = box(0, 0, 0, 1, 1, 1);
    // A unit square turned by 45 degrees has corners at x = -0.71 and 0.71 and its far corner at y
    // = 1.41, so the new box is wider than the old one.
    b *= mg_RotateXform(kPi / 4, mgVector_c(0, 0, 1));
    expectNear(b.low(), -kRoot2 / 2, 0, 0);
    expectNear(b.high(), kRoot2 / 2, kRoot2, 1);
    expectNear(b.sphCenter(), 0, kRoot2 / 2, 0.5);
    // The sphere is moved, not refitted: its radius stays 0.87, while the enlarged corners would
    // call for 1.12.
    EXPECT_NEAR(b.sphRadius(), std::sqrt(3.0) / 2, 1e-15);
    mgBBox_c s = box(0, 0, 0, 1, 1, 1);
    mgXform_c placed = mg_ScaleXform(2.0) * mg_TranslateXform(mgVector_c(10, 0, 0));
    // The perspective must have no effect on the box. The corners expected below are those of
    // scaling by 2 and moving by 10 alone.
    placed.addPerspectiveInfo(mgPerspInfo_c(0, 0, -5, 1));
    s *= placed;
    expectNear(s.low(), 10, 0, 0);
    expectNear(s.high(), 12, 2, 2);
    EXPECT_NEAR(s.sphRadius(), std::sqrt(3.0), 1e-15);
    mgBBox_c unset;
    unset *= placed;
    EXPECT_EQ(unset.isSet(), 0);
}

TEST(GeometryBBox, PointQueries) {
    const mgBBox_c b = box(0, 0, 0, 1, 2, 3);
    EXPECT_EQ(b.containsPoint(mgPoint_c(1.05, 1, 1), 0.1), 1);
    EXPECT_EQ(b.containsPoint(mgPoint_c(1.2, 1, 1), 0.1), 0);
    // With a last argument of 0 the same point is accepted. It lies beyond the box's face, but
    // only 0.86 from the centre of a sphere with radius 1.87.
    EXPECT_EQ(b.containsPoint(mgPoint_c(1.2, 1, 1), 0.1, 0), 1);
    // Each coordinate is clamped by itself: -5 to 0, 9 to 3, and 1 stays.
    expectNear(b.pointPerp(mgPoint_c(-5, 1, 9)), 0, 1, 3, 0);
    double t0 = 0, t1 = 0;
    box(0, 0, 0, 1, 1, 1).limitRay(mgPoint_c(-1, 0, 0), mgUnitVector_c(1, 0, 0), &t0, &t1);
    EXPECT_EQ(t0, 1.0);
    EXPECT_EQ(t1, 2.0);
    mgPoint_c hit(7, 7, 7);
    EXPECT_EQ(b.getFirstRayHit(mgPoint_c(), mgUnitVector_c(1, 0, 0), &hit), 0);
    // When no hit is reported, the output point keeps its old value.
    expectNear(hit, 7, 7, 7, 0);
}

TEST(GeometryClash, BoxAgainstPlane) {
    const mgBBox_c b = box(0, 0, 0, 1, 1, 1);
    EXPECT_EQ(b.clash(mgPlane_c(mgPoint_c(1, 1, 1), mgUnitVector_c(1, 1, 1)), 0.0), 1) << "a corner touches";
    EXPECT_EQ(b.clash(mgPlane_c(mgPoint_c(0, 0, 0.5), mgUnitVector_c(0, 0, 1)), 0.0), 1) << "corners on both sides";
    EXPECT_EQ(b.clash(mgPlane_c(mgPoint_c(0, 0, 1 + 1e-6), mgUnitVector_c(0, 0, 1)), 0.0), 0);
    EXPECT_EQ(b.clash(mgPlane_c(mgPoint_c(0, 0, 1 + 1e-6), mgUnitVector_c(0, 0, 1)), 1e-5), 1);
    // Against a plane an unset box answers 1, however far away the plane is; against another box
    // it answers 0.
    EXPECT_EQ(mgBBox_c().clash(mgPlane_c(mgPoint_c(0, 0, 100), mgUnitVector_c(0, 0, 1)), 0.0), 1);
    // With a zero normal the signed distance of each corner is 0, so they all count as touching.
    EXPECT_EQ(b.clash(mgPlane_c(mgPoint_c(0, 0, 100), mgUnitVector_c()), 0.0), 1) << "a zero normal";
}

TEST(GeometryClash, BoxAgainstBox) {
    const mgBBox_c a = box(0, 0, 0, 1, 1, 1);
    // The cast makes the temporary box an lvalue so that its address can be taken. It lives until
    // the end of the full expression, long enough for the call.
    EXPECT_EQ(a.clash(&(const mgBBox_c&)box(1, 0, 0, 2, 1, 1), 1e-8), 1) << "a shared face";
    const mgBBox_c corner = box(1, 1, 1, 2, 2, 2);
    // Here the spheres only just touch: the centres are 1.73 apart, the same as the two radii
    // together. For the shared edge below the distance is only 1.41.
    EXPECT_EQ(a.clash(&corner, 1e-8), 0) << "only a shared corner";
    const mgBBox_c edge = box(1, 1, 0, 2, 2, 1);
    EXPECT_EQ(a.clash(&edge, 1e-8), 1) << "a shared edge";
    const mgBBox_c apart = box(1.5, 0, 0, 2, 1, 1);
    EXPECT_EQ(a.clash(&apart, 1e-8), 0);
    // The gap of 0.5 along x is covered by a tolerance of 0.6.
    EXPECT_EQ(a.clash(&apart, 0.6), 1);
    const mgBBox_c unset;
    EXPECT_EQ(a.clash(&unset, 1.0), 0);
    // Overlapping boxes whose spheres are far from the overlap.
    const mgBBox_c inside = box(0.2, 0.2, 0.2, 0.4, 0.4, 0.4);
    EXPECT_EQ(a.clash(&inside, 1e-8), 1);
}

TEST(GeometryClash, PlacedBoxesUseTheScaledRadius) {
    const mgBBox_c a = box(0, 0, 0, 1, 1, 1);
    const mgBBox_c b = box(0, 0, 0, 1, 1, 1);
    // b scaled by 10 about the origin and put at x = -9: it reaches a.
    const mgXform_c xb = mg_ScaleXform(10.0) * mg_TranslateXform(mgVector_c(-9.5, 0, 0));
    // The placed sphere has radius 8.66 and its centre is 8.09 from that of a. With the unscaled
    // radius of 0.87 the spheres would seem far apart and the overlap between x = 0 and 0.5 would
    // be missed.
    EXPECT_EQ(mgBBox_c::clash(a, mgXform_c(), b, xb), 1);
    EXPECT_EQ(mgBBox_c::clash(b, xb, a, mgXform_c()), 1);
    // Both placed by the same transform: they meet as they are.
    const mgXform_c both = mg_RotateXform(0.7, mgVector_c(1, 2, 3)) * mg_TranslateXform(mgVector_c(5, 5, 5));
    EXPECT_EQ(mgBBox_c::clash(a, both, box(0.5, 0.5, 0.5, 3, 3, 3), both), 1);
    EXPECT_EQ(mgBBox_c::clash(a, both, box(1.5, 1.5, 1.5, 3, 3, 3), both), 0);
    // Apart after placement.
    EXPECT_EQ(mgBBox_c::clash(a, mg_TranslateXform(mgVector_c(0, 3, 0)), b, mgXform_c()), 0);
    EXPECT_EQ(mgBBox_c::clash(a, mgXform_c(), mgBBox_c(), mgXform_c()), 0);
    // A perspective on a placement does not disturb the sphere test.
    mgXform_c projected = mg_TranslateXform(mgVector_c(0.5, 0, 0));
    projected.addPerspectiveInfo(mgPerspInfo_c(0, 0, -2, 50));
    // Placed without the perspective, b spans x from 0.5 to 1.5 and overlaps a, and that is the
    // answer expected.
    EXPECT_EQ(mgBBox_c::clash(a, mgXform_c(), b, projected), 1);
}

TEST(GeometryClash, SegmentsAndRays) {
    const mgBBox_c b = box(0, 0, 0, 1, 1, 1);
    const mgPoint_c p1(-1, 0.5, 0.5), p2(2, 0.5, 0.5), q1(-1, 3, 0.5), q2(2, 3, 0.5);
    EXPECT_EQ(b.clashLine(&p1, &p2), 1);
    EXPECT_EQ(b.clashLine(&q1, &q2), 0);
    // The line passes 2.5 from the centre of a sphere of radius 0.87. It still misses with a
    // tolerance of 2.5, so the tolerance does not widen the sphere by its full amount.
    EXPECT_EQ(b.clashLine(&q1, &q2, 2.5), 0) << "the boxes meet, the line misses the sphere";
    EXPECT_EQ(b.clashLine(&q1, &q2, 6.0), 1);
    const mgPoint_c z(0.5, 0.5, 0.5);
    // Both ends are the same, so there is no direction to normalise; the answer has to come from
    // the point itself.
    EXPECT_EQ(b.clashLine(&z, &z), 1) << "a zero-length segment inside";
    // This line passes about 4.5 from the centre, well outside the radius of 0.87. The next passes
    // 0.8 from it and hits, although z = 1.3 is above the box.
    EXPECT_EQ(b.sphereHitByRay(mgPoint_c(0, 0, 5), mgUnitVector_c(1, 0, 0)), 0);
    EXPECT_EQ(b.sphereHitByRay(mgPoint_c(0.5, 0.5, 1.3), mgUnitVector_c(1, 0, 0)), 1);
    EXPECT_EQ(b.sphereHitByRay2(mgPoint_c(0, 0, 5), mgUnitVector_c(1, 0, 0), 30.0), 1);
    EXPECT_EQ(b.isRayHit(mgPoint_c(-5, 0.5, 0.5), mgUnitVector_c(1, 0, 0)), 1);
    EXPECT_EQ(b.isRayHit(mgPoint_c(5, 0.5, 0.5), mgUnitVector_c(1, 0, 0)), 1) << "the whole line counts";
    EXPECT_EQ(b.isRayHit(mgPoint_c(-5, 0, 0), mgUnitVector_c(1, 0, 0)), 0) << "on an edge: strict face tests";
    EXPECT_EQ(b.isRayHit(mgPoint_c(0.5, -5, 0.5), mgUnitVector_c(0, 1, 0)), 1);
    // A slanted line: x is 0.75 where it enters at z = 0 and 0.8 where it leaves at z = 1, so it
    // crosses both faces well inside.
    EXPECT_EQ(b.isRayHit(mgPoint_c(0.5, 0.5, -5), mgUnitVector_c(0.05, 0, 1)), 1);
    EXPECT_EQ(b.isRayHit(mgPoint_c(1.2, 1.2, -5), mgUnitVector_c(0, 0, 1)), 0) << "in the sphere, outside the box";
    EXPECT_EQ(mgBBox_c().isRayHit(mgPoint_c(), mgUnitVector_c(1, 0, 0)), 0);
}

}  // namespace
}  // namespace qmdl
