#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/geometry/matrix.h"
#include "foundation/geometry/xform.h"

namespace qmdl {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Rows (1, d, 0), (-d, 1, 0), (0, 0, 1): orthonormal to within rounding, so
// the constructor keeps the elements as given.
mgMatrix_c nearIdentity(double d) {
    const double m[9] = {1, d, 0, -d, 1, 0, 0, 0, 1};
    return mgMatrix_c(m);
}

TEST(GeometryMatrix, RotationThresholdsAndFlag) {
    const mgMatrix_c tiny = mg_RotationMatrix(1e-13, mgVector_c(1, 2, 3));
    EXPECT_EQ(tiny.isIdentity(), 1);
    EXPECT_TRUE(tiny.hasIdentityElements());
    const mgMatrix_c full = mg_RotationMatrix(kTwoPi, mgUnitVector_c::zAxis());
    EXPECT_EQ(full.isIdentity(), 1) << "rows within 1e-12 of the axes";
    EXPECT_FALSE(full.hasIdentityElements()) << "but not exactly the identity";
    EXPECT_EQ(mg_RotationMatrix(0.5, mgUnitVector_c::zAxis()).isIdentity(), 0);
}

TEST(GeometryMatrix, ConstructorsKeepNearlyOrthonormalRowsBitForBit) {
    const double m[9] = {0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1};  // lengths off by about 1e-16
    const mgMatrix_c M(m);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(M.elements()[i], m[i]) << i;
    EXPECT_EQ(M.isIdentity(), 0);
}

TEST(GeometryMatrix, NormalizeRepairsDriftAndKeepsHandedness) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> noise(-1e-6, 1e-6);
    for (int mirror = 0; mirror < 2; ++mirror) {
        for (int i = 0; i < 200; ++i) {
            const mgMatrix_c R = mg_RotationMatrix(0.1 * i + 0.05, mgVector_c(1, -2, 0.5 + i));
            double m[9];
            for (int k = 0; k < 9; ++k) m[k] = R.elements()[k] * ((mirror && k < 3) ? -1.0 : 1.0) + noise(rng);
            const mgMatrix_c N(m);
            const double* n = N.elements();
            mgVector_c r0(n), r1(n + 3), r2(n + 6);
            // First order: errors of 1e-6 fall to about 1e-12.
            EXPECT_NEAR(r0.len(), 1.0, 1e-11);
            EXPECT_NEAR(r1.len(), 1.0, 1e-11);
            EXPECT_NEAR(r2.len(), 1.0, 1e-11);
            EXPECT_NEAR(r0 % r1, 0.0, 1e-11);
            EXPECT_NEAR(r0 % r2, 0.0, 1e-11);
            EXPECT_NEAR(r1 % r2, 0.0, 1e-11);
            const double det = vol(r0, r1, r2);
            EXPECT_NEAR(det, mirror ? -1.0 : 1.0, 1e-10) << "a mirrored matrix stays mirrored";
            for (int k = 0; k < 9; ++k) EXPECT_NEAR(n[k], m[k], 1e-5);
        }
    }
}

TEST(GeometryMatrix, EqualityLooksAtTheFlagFirst) {
    const mgMatrix_c flagged = nearIdentity(0.6e-12), unflagged = nearIdentity(1.2e-12);
    EXPECT_EQ(flagged.isIdentity(), 1);
    EXPECT_EQ(unflagged.isIdentity(), 0);
    // Elements within 1e-12 of each other, flags different: unequal.
    EXPECT_FALSE(flagged == unflagged);
    EXPECT_TRUE(flagged == mgMatrix_c()) << "both flagged: equal whatever the elements";
    EXPECT_TRUE(unflagged == nearIdentity(1.9e-12));
    EXPECT_FALSE(unflagged == nearIdentity(2.3e-12));
}

// The flag (rotate, the unit-vector transform), the exact elements (point
// and direction transforms) and the 1e-12 rule behind the flag are three
// different tests.
TEST(GeometryMatrix, TheThreeIdentityTestsDiffer) {
    const mgMatrix_c M = nearIdentity(0.6e-12);
    EXPECT_EQ(M.isIdentity(), 1);
    EXPECT_FALSE(M.hasIdentityElements());
    const mgPoint_c p = mgPoint_c(1, 0, 0) * M;  // always computed
    EXPECT_EQ(p.y(), 0.6e-12);
    const mgVector_c v = mgVector_c(1, 0, 0) * M;  // skipped only for exact elements
    EXPECT_EQ(v.y(), 0.6e-12);
    // A composition that nearly cancels: flagged, but not exact.
    mgXform_c C = mg_RotateXform(0.3, mgUnitVector_c::zAxis());
    C *= mg_RotateXform(-0.3 + 5e-13, mgUnitVector_c::zAxis());
    EXPECT_EQ(C.rotate(), 0);
    EXPECT_FALSE(C.affine().hasIdentityElements());
    const mgUnitVector_c u = mgUnitVector_c::xAxis() * C;
    EXPECT_EQ(u.y(), 0.0) << "the flag skips the unit-vector rotation";
    EXPECT_NE((mgVector_c(1, 0, 0) * C).y(), 0.0) << "the element test does not";
    EXPECT_NE((mgPoint_c(1, 0, 0) * C).y(), 0.0);
    // A copy of a flagged matrix is the exact identity.
    const mgXform_c copy(C);
    EXPECT_TRUE(copy.affine().hasIdentityElements());
    EXPECT_EQ((mgPoint_c(1, 0, 0) * copy).y(), 0.0);
}

TEST(GeometryMatrix, ProductsAndAxes) {
    EXPECT_TRUE((mgMatrix_c() * mgMatrix_c()).hasIdentityElements());
    const mgMatrix_c A = mg_RotationMatrix(0.4, mgVector_c(0, 0, 1));
    const mgMatrix_c B = mg_RotationMatrix(-1.1, mgVector_c(1, 0, 0));
    const mgPoint_c p(1, 2, 3);
    const mgPoint_c viaProduct = p * (A * B), stepwise = (p * A) * B;
    EXPECT_TRUE(viaProduct == stepwise) << "A * B applies A first";
    // The matrix times a column vector is the transposed action.
    const mgPoint_c column = A * p;
    mgUnitVector_c c0, r0;
    A.getXAxis(&c0);
    A.getIXAxis(&r0);
    EXPECT_NEAR(column.x(), r0 % p, 1e-15);
    EXPECT_EQ(r0.x(), A.element(0, 0));
    EXPECT_EQ(r0.y(), A.element(0, 1));
    EXPECT_EQ(c0.y(), A.element(1, 0));
    mgUnitVector_c c1, r1, c2, r2;
    A.getYAxis(&c1);
    A.getIYAxis(&r1);
    A.getZAxis(&c2);
    A.getIZAxis(&r2);
    EXPECT_EQ(c1.z(), A.element(2, 1));
    EXPECT_EQ(r1.z(), A.element(1, 2));
    EXPECT_EQ(c2.x(), A.element(0, 2));
    EXPECT_EQ(r2.x(), A.element(2, 0));
    // M p is p times the transpose, for a rotation the inverse.
    EXPECT_TRUE(column * A == p);
}

TEST(GeometryMatrix, ZeroAxisDegeneratesAsDocumented) {
    // Rows (c, 0, 0), (0, c, 0), (0, 0, c) normalised: the identity for
    // cos > 0.
    const mgMatrix_c M = mg_RotationMatrix(0.5, mgVector_c());
    EXPECT_TRUE(M.hasIdentityElements());
}

}  // namespace
}  // namespace qmdl
