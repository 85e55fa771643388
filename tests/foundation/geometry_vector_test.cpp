/*
 * Pins the exact arithmetic of the vector, unit vector and point types: where small values turn
 * into zero, what each operator computes, and how the types respond to a transform. Most
 * expectations compare doubles with plain equality, so a change in evaluation order or in a
 * tolerance constant can fail a test even when the result is still geometrically right. Values sit
 * just below, at or just above a threshold to show which side the boundary belongs to. The tests
 * share nothing but a constant and one comparison helper, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/geometry/persp_info.h"
#include "foundation/geometry/vector.h"
#include "foundation/geometry/xform.h"

namespace qmdl {
namespace {

// Correctly rounded half pi. The angle tests subtract it from the library's shorter full-turn
// constant, so the two must not be derived from each other.
constexpr double kHalfPi = 1.5707963267948966;

// Compares components one by one because the vectors' own == accepts small differences and would
// hide them. Plain equality treats 0.0 and -0.0 as equal, so tests about the sign of a zero use
// std::signbit instead.
void expectExact(const mgVector_c& v, double x, double y, double z) {
    EXPECT_EQ(v.x(), x);
    EXPECT_EQ(v.y(), y);
    EXPECT_EQ(v.z(), z);
}

TEST(GeometryVector, NormalisingHasAFixedThreshold) {
    expectExact(mgUnitVector_c(1e-9, 0, 0), 0, 0, 0);  // squared length 1e-18 < 1e-17
    expectExact(mgUnitVector_c(1e-8, 0, 0), 1, 0, 0);
    expectExact(mgUnitVector_c(0, -3, 0), 0, -1, 0);
    // The length is exactly 13, since 9 + 16 + 144 = 169. The division still rounds, hence the
    // near comparisons here.
    const mgUnitVector_c u(3, 4, 12);
    EXPECT_NEAR(u.len(), 1.0, 1e-15);
    EXPECT_NEAR(u.y(), 4.0 / 13.0, 1e-16);
    // The default and the copy do not normalise; every other constructor does.
    expectExact(mgUnitVector_c(), 0, 0, 0);
    const double raw[3] = {0, 0, 2};
    expectExact(mgUnitVector_c(raw), 0, 0, 1);
    // The second argument, 1 or 0, makes no difference to the normalised result.
    expectExact(mgUnitVector_c(mgVector_c(0, 5, 0), 1), 0, 1, 0);
    expectExact(mgUnitVector_c(mgVector_c(0, 5, 0), 0), 0, 1, 0);
    expectExact(mg_Normalise(mgVector_c(-2, 0, 0)), -1, 0, 0);
    // In-place normalising treats a too-short vector differently from the constructor: it returns
    // 0 and leaves the components as they were, where the constructor produces zeros. Callers must
    // check the result before relying on unit length.
    mgVector_c v(0, 0, 1e-9);
    EXPECT_EQ(v.normalise(), 0);
    expectExact(v, 0, 0, 1e-9);
    v.set(0, 0, 4);
    EXPECT_EQ(v.normalise(), 1);
    expectExact(v, 0, 0, 1);
}

// null() is true only for exact zeros, while isNull() and isNotNull() apply a tolerance of 1e-8. A
// vector of 1e-20 is therefore not null by the first test and null by the second.
TEST(GeometryVector, NullTestsDiffer) {
    const mgVector_c tiny(1e-20, 0, 0);
    EXPECT_FALSE(tiny.null());
    EXPECT_TRUE(tiny.isNull());
    EXPECT_FALSE(tiny.isNotNull());
    EXPECT_TRUE(mgVector_c().null());
    const mgVector_c edge(0, 1e-8, 0);
    EXPECT_FALSE(edge.isNull()) << "1e-8 itself is not below 1e-8";
    EXPECT_TRUE(edge.isNotNull());
}

TEST(GeometryVector, EqualityAndInequalityLeaveAGapAtTheTolerance) {
    // The difference is exactly the tolerance. == needs it strictly below 1e-8 and != strictly
    // above, so both are false here and neither can be replaced by negating the other.
    const mgPoint_c a(0, 0, 0), b(1e-8, 0, 0);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a != b);
    const mgPoint_c c(0, 0, 9e-9), d(0, 0, 1.1e-8);
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(a != c);
    EXPECT_FALSE(a == d);
    EXPECT_TRUE(a != d);
    // Unit vectors are compared far more tightly than points: a deviation of 1e-13 passes and
    // 2e-12 already fails, though both are well under 1e-8.
    EXPECT_TRUE(mgUnitVector_c(1, 0, 0).isEqual(mgUnitVector_c(1, 1e-13, 0)));
    EXPECT_FALSE(mgUnitVector_c(1, 0, 0).isEqual(mgUnitVector_c(1, 2e-12, 0)));
}

TEST(GeometryVector, ArithmeticAndConversions) {
    const mgVector_c a(1, 2, 3), b(-4, 5, 0.5);
    expectExact(a + b, -3, 7, 3.5);
    expectExact(a - b, 5, -3, 2.5);
    expectExact(-a, -1, -2, -3);
    expectExact(2.0 * a, 2, 4, 6);
    expectExact(a * 0.5, 0.5, 1, 1.5);
    expectExact(a / 2.0, 0.5, 1, 1.5);
    // A divisor this close to zero yields the zero vector instead of components around 1e9.
    expectExact(a / 5e-9, 0, 0, 0);
    // % is the dot product and * between two vectors is the cross product, here (-14, -12.5, 13).
    // vol() is the triple product, so taking the z axis as third vector picks out the 13.
    EXPECT_EQ(a % b, -4 + 10 + 1.5);
    expectExact(a * b, 2 * 0.5 - 3 * 5, 3 * -4 - 1 * 0.5, 1 * 5 - 2 * -4);
    EXPECT_EQ(vol(a, b, mgVector_c(0, 0, 1)), (a * b).z());
    const mgPoint_c p(1, 1, 1), q(2, 3, 4);
    const mgPoint_c moved = p + a;  // a point moved by a vector stays a point
    expectExact(moved, 2, 3, 4);
    const mgVector_c diff = q - p;
    expectExact(diff, 1, 2, 3);
    expectExact(interpolate(0.5, p, q), 1.5, 2, 2.5);
    EXPECT_EQ(sqDist(p, q), 14.0);
    EXPECT_EQ(dist(p, q), std::sqrt(14.0));
    mgVector_c f(0.0, -1.0, 2.0);
    f.flip();
    EXPECT_TRUE(std::signbit(f.x())) << "0.0 flips to -0.0";
    EXPECT_EQ(f.y(), 1.0);
    // The conversion gives a bare pointer to three doubles. Converting again yields the same
    // address, and the values read through it are those left by flip().
    const double* raw = f;
    EXPECT_EQ(raw, &static_cast<const double*>(f)[0]);
    EXPECT_EQ(raw[2], -2.0);
    EXPECT_EQ(f.component(2), -2.0);
    // The unit vector's negation is normalised again.
    expectExact(-mgUnitVector_c(0, 0, 1), 0, 0, -1);
}

TEST(GeometryVector, SinglePrecisionStepsNarrowAndWidenEachComponent) {
    // The last component is beyond the range of float and arrives as infinity; it is not clamped
    // to the largest finite value.
    const mgVector_c v(0.1, 1.0 / 3.0, -1e300);
    float f[3];
    v.get(f);
    EXPECT_EQ(f[0], static_cast<float>(0.1));
    EXPECT_EQ(f[1], static_cast<float>(1.0 / 3.0));
    EXPECT_TRUE(std::isinf(f[2]));
    // Widening keeps the float's rounding error, so the first component must equal 0.1f as a
    // double, which is not 0.1. -2.5 is representable in both types and needs no cast.
    const float in[3] = {0.1f, -2.5f, 3e38f};
    mgPoint_c p;
    p.set(in);
    expectExact(p, static_cast<double>(0.1f), -2.5, static_cast<double>(3e38f));
}

TEST(GeometryVector, AxesAndNullVector) {
    expectExact(mgUnitVector_c::xAxis(), 1, 0, 0);
    expectExact(mgUnitVector_c::yAxis(), 0, 1, 0);
    expectExact(mgUnitVector_c::zAxis(), 0, 0, 1);
    expectExact(mgVector_c::nullVector(), 0, 0, 0);
    EXPECT_EQ(&mgUnitVector_c::xAxis(), &mgUnitVector_c::xAxis()) << "one constant, returned by reference";
}

TEST(GeometryVector, TranslationMovesPointsButNotDirections) {
    // The static type of the left operand decides what a transform does: points take the
    // translation, the two direction types do not. Storing a position in an mgVector_c would
    // silently lose its offset.
    const mgXform_c T = mg_TranslateXform(mgVector_c(1, 2, 3));
    expectExact(mgVector_c(4, 5, 6) * T, 4, 5, 6);
    expectExact(mgPoint_c(4, 5, 6) * T, 5, 7, 9);
    expectExact(mgUnitVector_c(0, 1, 0) * T, 0, 1, 0);
    // A scale reaches directions, not unit directions.
    const mgXform_c S = mg_RestoreXform(mgMatrix_c(), mgVector_c(), 2.0);
    expectExact(mgVector_c(1, 0, 0) * S, 2, 0, 0);
    expectExact(mgUnitVector_c(1, 0, 0) * S, 1, 0, 0);
    // A zero direction stays exactly zero under a rotation.
    mgVector_c zero(-0.0, 0.0, 0.0);
    // The negative zero shows that the components were left alone. Multiplying out the rotation
    // would add zeros of both signs and end with +0.0, which expectExact could not tell apart.
    zero *= mg_RotateXform(1.0, mgVector_c(0, 0, 1));
    EXPECT_TRUE(std::signbit(zero.x()));
}

TEST(GeometryVector, PerspectiveMappingOfPoints) {
    mgPerspInfo_c info(1, 2, -10, 3);
    // Once set, the camera plane distance takes precedence over the near distance of 3: the factor
    // is 5 / 10 = 0.5, not 3 / 10.
    info.setCameraFOVPlaneDistance(5);
    mgXform_c X;
    X.addPerspectiveInfo(info);
    // dz = 10: x <- (3 - 1) * 0.5 + 1, y <- (6 - 2) * 0.5 + 2, z kept.
    expectExact(mgPoint_c(3, 6, 0) * X, 2, 4, 0);
    // At the eye's depth the point passes unchanged.
    expectExact(mgPoint_c(3, 6, -10 + 5e-9) * X, 3, 6, -10 + 5e-9);
    // No camera: the near distance projects.
    mgPerspInfo_c noCamera(0, 0, 0, 2);
    // Adding a record replaces the earlier one. With the eye at the origin and the point at depth
    // 4, the factor is 2 / 4 = 0.5.
    X.addPerspectiveInfo(noCamera);
    expectExact(mgPoint_c(4, 8, 4) * X, 2, 4, 4);
    // An orthographic camera leaves the point alone.
    noCamera.setCameraFOVPlaneDistance(0.0);
    X.addPerspectiveInfo(noCamera);
    expectExact(mgPoint_c(4, 8, 4) * X, 4, 8, 4);
}

TEST(GeometryVector, PerspectiveInverseMapsThePictureBack) {
    mgPerspInfo_c info(0, 0, -10, 2);
    info.setCameraFOVPlaneDistance(4);
    mgXform_c X = mg_TranslateXform(mgVector_c(1, 2, 3));
    X.addPerspectiveInfo(info);
    // The z of 99 has no influence on the result, which takes its depth from the record. The point
    // is changed in place and also returned, so both are checked.
    mgPoint_c p(4, 8, 99);
    const mgPoint_c r = p.xformByPerspInverse(X);
    // z at eye + near = -8, x and y times near / camera plane = 0.5, then
    // the translation undone.
    expectExact(p, 1, 2, -11);
    expectExact(r, 1, 2, -11);
    EXPECT_EQ(X.hasPerspective(), 1) << "the argument keeps its record";
}

// Expected answers of the four predicates for one pair. A parallel pair is either same or
// opposite; a pair with a null or nearly null member, such as 1e-9, gets 0 from all four,
// perpendicular included.
struct DirectionCase {
    mgVector_c a, b;
    int parallel, perpendicular, same, opposite;
};

TEST(GeometryVector, DirectionPredicates) {
    const DirectionCase cases[] = {
        {{1, 0, 0}, {-2, 0, 0}, 1, 0, 0, 1},
        {{1, 0, 0}, {3, 0, 0}, 1, 0, 1, 0},
        {{1, 0, 0}, {0, 0, 7}, 0, 1, 0, 0},
        {{1, 1, 0}, {1, 0, 0}, 0, 0, 0, 0},
        {{0, 0, 0}, {1, 0, 0}, 0, 0, 0, 0},
        {{1, 0, 0}, {1e-9, 0, 0}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x() << "," << c.a.y() << "," << c.a.z() << " / " << c.b.x() << ","
                                        << c.b.y() << "," << c.b.z());
        EXPECT_EQ(c.a.isParallelTo(c.b), c.parallel);
        EXPECT_EQ(c.a || c.b, c.parallel != 0);
        EXPECT_EQ(c.a.isPerpendicularTo(c.b), c.perpendicular);
        EXPECT_EQ(c.a.isSameDirection(c.b), c.same);
        EXPECT_EQ(c.a.isOppositeDirection(c.b), c.opposite);
    }
    // Angular tolerances: the degree form converts with 3.1415926535898.
    const mgVector_c x(1, 0, 0), tilted(std::cos(0.01), std::sin(0.01), 0);
    EXPECT_EQ(x.isParallelTo(tilted, 1.0), 1);
    EXPECT_EQ(x.isParallelTo(tilted, 0.5), 0);
    EXPECT_EQ(x.isParallelTo(tilted, 0.0), 0) << "below 1e-8 degrees falls back to the plain test";
    EXPECT_EQ(x.isParallelToTol(tilted, 1.0), 1);
    // Scaling by 5 must not matter, since the tolerance applies to the angle and not to the
    // length. Opposite directions count as parallel even at 1e-16, and a zero vector is parallel
    // to nothing.
    EXPECT_EQ(x.isParallelToTol(tilted * 5.0, 0.5), 0);
    EXPECT_EQ(x.isParallelToTol(mgVector_c(-3, 0, 0), 1e-16), 1);
    EXPECT_EQ(mgVector_c().isParallelToTol(x, 1.0), 0);
}

TEST(GeometryVector, OrthogonalMeansAlongAnAxis) {
    EXPECT_EQ(mgVector_c(0, 0, 0).isOrthogonal(), 0);
    EXPECT_EQ(mgVector_c(0, 0, 3).isOrthogonal(), 1);
    // A component of 1e-9 counts as zero, so the vector still lies along y.
    EXPECT_EQ(mgVector_c(-1e-9, 2, 0).isOrthogonal(), 1);
    EXPECT_EQ(mgVector_c(1, 1, 0).isOrthogonal(), 0);
}

TEST(GeometryVector, AnyUnitNormal) {
    const mgUnitVector_c ones(1, 1, 1);
    EXPECT_TRUE(mgVector_c().anyUnitNormal(0).isEqual(ones)) << "a zero vector gives (1, 1, 1) normalised";
    expectExact(mgVector_c(0, 5, 5).anyUnitNormal(1), 1, 0, 0);
    expectExact(mgVector_c(5, 0, 5).anyUnitNormal(1), 0, 1, 0);
    // The fixed seed repeats the same sequence on each run with a given standard library. The loop
    // alternates the int argument between 0 and 1 to cover both values.
    std::mt19937_64 rng(7);
    std::normal_distribution<double> n(0.0, 10.0);
    for (int i = 0; i < 1000; ++i) {
        const mgVector_c v(n(rng), n(rng), n(rng));
        const mgUnitVector_c w = v.anyUnitNormal(static_cast<int>(i % 2));
        EXPECT_NEAR(w.len(), 1.0, 1e-15);
        // The rounding error of the dot product grows with the length of v, so the bound is scaled
        // by it.
        EXPECT_NEAR(w % v, 0.0, 1e-12 * v.len());
    }
}

TEST(GeometryVector, AnglesUseTheStoredFullTurn) {
    // A clockwise angle is the stored full turn minus the unsigned angle. That constant is rounded
    // in its last digits, so the result differs from 3 * kHalfPi, and replacing it with a more
    // precise one would break this equality.
    EXPECT_EQ(mg_AngleBetween2d(mgVector_c(1, 0, 0), mgVector_c(0, -1, 0)), 6.2831853071796 - kHalfPi);
    EXPECT_NE(mg_AngleBetween2d(mgVector_c(1, 0, 0), mgVector_c(0, -1, 0)), 3 * kHalfPi);
    EXPECT_EQ(mg_AngleBetween2d(mgVector_c(1, 0, 0), mgVector_c(0, 1, 0)), kHalfPi);
    EXPECT_EQ(mg_AngleBetween(mgVector_c(2, 0, 0), mgVector_c(0, 0, 3)), kHalfPi);
    EXPECT_NEAR(mg_AngleBetween(mgVector_c(1, 0, 0), mgVector_c(-1, 1e-300, 0)), 3.141592653589793, 1e-15);
    const mgVector_c x(1, 0, 0), y(0, 1, 0);
    // The third vector fixes the viewing side: from x to y is a quarter turn about +z, and the
    // remainder of the full turn about -z.
    EXPECT_EQ(mg_AngleBetween(x, y, mgVector_c(0, 0, 1)), kHalfPi);
    EXPECT_EQ(mg_AngleBetween(x, y, mgVector_c(0, 0, -1)), 6.2831853071796 - kHalfPi);
}

// expected holds in x and y the coordinates of v in the basis a, b. For example (3, 1, 0) = 2 *
// (1, 1, 0) + 1 * (1, -1, 0) gives (2, 1, 0). A nearly null basis vector gets coordinate 0 while
// the other is still solved.
struct PullBackCase {
    mgVector_c v, a, b, expected;
};

TEST(GeometryVector, PullBack) {
    const PullBackCase cases[] = {
        {{1, 2, 0}, {1, 0, 0}, {0, 1, 0}, {1, 2, 0}},
        {{1, 2, 0}, {1, 0, 0}, {0, 1e-9, 0}, {1, 0, 0}},
        {{1, 2, 0}, {0, 0, 1e-9}, {0, 2, 0}, {0, 1, 0}},
        {{1, 2, 0}, {1e-9, 0, 0}, {0, 1e-9, 0}, {0, 0, 0}},
        {{3, 1, 0}, {1, 1, 0}, {1, -1, 0}, {2, 1, 0}},
        {{1, 2, 3}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}},  // a parallel basis has no coordinates
    };
    for (const auto& c : cases) {
        const mgVector_c r = c.v.pullBack(c.a, c.b);
        EXPECT_TRUE(r == c.expected) << r.x() << " " << r.y() << " " << r.z();
    }
}

TEST(GeometryVector, PointComparisons) {
    const mgPoint_c p(1, 2, 3);
    // A negative tolerance selects the default one: 0.05 then differs, and 5e-9 is still the same.
    EXPECT_EQ(p.isSame(mgPoint_c(1.05, 2, 3), 0.1), 1);
    EXPECT_EQ(p.isSame(mgPoint_c(1.05, 2, 3), -1), 0);
    EXPECT_EQ(p.isSame(mgPoint_c(1 + 5e-9, 2, 3), -1), 1);
    // The differences 0.375 and 0.5 give a squared length of 0.390625, exactly 0.625 squared. All
    // these values are exact in binary, so the boundary is hit without rounding.
    EXPECT_EQ(p.isSame2(mgPoint_c(1.375, 2.5, 3), 0.625), 1) << "a distance equal to tol is the same";
    EXPECT_EQ(p.isSame2(mgPoint_c(1.375, 2.5, 3.001), 0.625), 0);
    EXPECT_EQ(p.isSame2(mgPoint_c(1 + 5e-9, 2, 3), 0.0), 1) << "a null difference is always the same";
    // The order is lexicographic, and a component within the tolerance passes the decision to the
    // next. Here x and y tie and 3 < 4 decides; when all three tie, the answer is 0.
    EXPECT_EQ(p.isLessThan(mgPoint_c(1, 2, 4), -1), 1);
    EXPECT_EQ(p.isLessThan(mgPoint_c(1, 1, 4), -1), 0);
    EXPECT_EQ(p.isLessThan(mgPoint_c(1 + 5e-9, 2 + 5e-9, 3), -1), 0);
    EXPECT_EQ(p.isLessThan(mgPoint_c(1.5, 0, 0), 1.0), 0) << "x within tol, y decides";
}

TEST(GeometryVector, CheckCollinear) {
    mgPoint_c origin;
    mgVector_c normal;
    // For collinear points the normal is some unit vector across the line, so only its length and
    // perpendicularity are tested, not its components.
    const mgPoint_c line[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    EXPECT_EQ(mgPoint_c::checkCollinear(line, origin, normal), 1);
    EXPECT_NEAR(normal.len(), 1.0, 1e-15);
    EXPECT_NEAR(normal % mgVector_c(1, 1, 1), 0.0, 1e-15);
    const mgPoint_c triangle[3] = {{1, 0, 0}, {2, 0, 0}, {1, 3, 0}};
    EXPECT_EQ(mgPoint_c::checkCollinear(triangle, origin, normal), 0);
    expectExact(origin, 1, 0, 0);
    expectExact(normal, 0, 0, -3);  // (p2 - p0) x (p1 - p0), not normalised
    const mgPoint_c same[3] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5 + 1e-9}};
    EXPECT_EQ(mgPoint_c::checkCollinear(same, origin, normal), 1);
    expectExact(normal, 0, 0, 0);
    // The last two coinciding: one line through the first point and them.
    const mgPoint_c pair[3] = {{0, 0, 0}, {0, 0, 4}, {0, 0, 4}};
    // Overwrites the zero normal left by the previous call, so a call that failed to set it would
    // be caught by both checks below.
    normal.set(9, 9, 9);
    EXPECT_EQ(mgPoint_c::checkCollinear(pair, origin, normal), 1);
    EXPECT_NEAR(normal % mgVector_c(0, 0, 1), 0.0, 1e-15);
    EXPECT_NEAR(normal.len(), 1.0, 1e-15);
}

TEST(GeometryVector, LineParameterMirrorAndRayDistance) {
    const mgPoint_c a(1, 1, 1), b(1, 5, 2);
    // Only the axis with the largest extent is used: (3 - 1) / (5 - 1) = 0.5. The point's x of 7
    // and z of 0 play no part.
    EXPECT_EQ(mgPoint_c(7, 3, 0).getParamOnLine(a, b), 0.5) << "y has the largest extent";
    EXPECT_EQ(mgPoint_c(7, 3, 0).getParamOnLine(a, a), 0.0) << "coinciding points give no division by zero";
    EXPECT_EQ(mgPoint_c(7, 3, 0).getParamOnLine(a, a + mgVector_c(5e-9, 0, 0)), 0.0);
    expectExact(mgPoint_c(1, 2, 3).mirror(mgPoint_c(0, 0, 1), mgUnitVector_c(0, 0, 1)), 1, 2, -1);
    double t = 0;
    // The foot of the perpendicular is at (3, 0, 0), so t is 3 and the distance 4. The output
    // pointer may be null when the parameter is not wanted.
    EXPECT_EQ(mgPoint_c(3, 4, 0).distToRay(mgPoint_c(), mgUnitVector_c(1, 0, 0), &t), 4.0);
    EXPECT_EQ(t, 3.0);
    EXPECT_EQ(mgPoint_c(3, 4, 0).distToRay(mgPoint_c(), mgUnitVector_c(1, 0, 0), nullptr), 4.0);
}

TEST(GeometryVector, SymbolStrokesPointAwayFromTheOrigin) {
    mgPoint_c p1, p2, p3, p4;
    // Each stroke reaches 3 sizes towards the origin and 4 away from it: with size 0.5, x runs
    // from -10 + 1.5 to -10 - 2. The input z of 7 is replaced by 0.
    mgPoint_c(-10, 20, 7).getPLUSrep(p1, p2, p3, p4, 0.5);
    expectExact(p1, -8.5, 20, 0);
    expectExact(p2, -12, 20, 0);
    expectExact(p3, -10, 18.5, 0);
    expectExact(p4, -10, 22, 0);
    // The first diagonal follows the same 3 and 4 rule on both axes. The second crosses it, going
    // 3 out in x and 3 in for y at p3, then 4 the other way at p4.
    mgPoint_c(10, -20, 7).getXrep(p1, p2, p3, p4, 1);
    expectExact(p1, 7, -17, 0);
    expectExact(p2, 14, -24, 0);
    expectExact(p3, 13, -17, 0);
    expectExact(p4, 6, -24, 0);
}

}  // namespace
}  // namespace qmdl
