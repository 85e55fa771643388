// Transforms checked against Eigen as an independent oracle. Eigen works
// with column vectors, so a row-vector matrix M of ours is E^T there, and
// our composition A * B (A first) is Eigen's B * A.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>

#include "foundation/geometry/matrix.h"
#include "foundation/geometry/persp_info.h"
#include "foundation/geometry/plane.h"
#include "foundation/geometry/xform.h"
#include "foundation/geometry/xform_factories.h"

namespace qmdl {
namespace {

using Eigen::Affine3d;
using Eigen::AngleAxisd;
using Eigen::Matrix3d;
using Eigen::Vector3d;

constexpr double kPi = 3.14159265358979323846;
// Bounds for rotation elements, which never exceed about 1 in size. The point tolerance is wider
// because positions run to hundreds or thousands here, as in a point 50 from the origin under a
// scale near 10.
constexpr double kMatTol = 1e-12;
constexpr double kPointTol = 1e-8;

// Points and unit vectors also go through this conversion: the tests hand results of both kinds to
// expectPointNear, which takes an mgVector_c.
Vector3d E(const mgVector_c& v) { return {v.x(), v.y(), v.z()}; }
mgPoint_c P(const Vector3d& v) { return {v.x(), v.y(), v.z()}; }

// Our matrix from the column-vector rotation E.
mgMatrix_c fromEigen(const Matrix3d& e) {
    // Row i of ours is column i of e, hence the swapped indices. For a quarter turn about z, e(1,
    // 0) is 1 and lands in m[1], so row 0 becomes (0, 1, 0), the image of the x axis.
    double m[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[3 * i + j] = e(j, i);
    return mgMatrix_c(m);
}
// Undoes the transposition of fromEigen, so a matrix taken through both comes back in the same
// layout.
Matrix3d toEigen(const mgMatrix_c& M) {
    Matrix3d e;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e(j, i) = M.element(i, j);
    return e;
}

// One placement in both worlds, built from the same parameters.
struct Placement {
    // Kept free of scale, so its determinant is 1 or -1. The scale and the mirror flag reach the
    // transform separately.
    Matrix3d rotation;  // column-vector form, possibly with a mirror
    double scale;
    Vector3d translation;
    bool mirrored;

    Affine3d affine() const {
        Affine3d a = Affine3d::Identity();
        // The map is p -> scale * rotation * p + translation. The translation is added last and is
        // not scaled.
        a.linear() = scale * rotation;
        a.translation() = translation;
        return a;
    }
    mgXform_c xform() const {
        mgXform_c x = mg_RestoreXform(fromEigen(rotation), P(translation), scale);
        // The mirror is already in the matrix elements. The flag is set to agree with them, since
        // the composition and inverse tests read it back through isReflection.
        x.setReflection(mirrored ? 1 : 0);
        return x;
    }
};

// Compares in the column-vector layout and bounds the largest single element error, so one bad
// element cannot be averaged away.
void expectMatrixNear(const mgMatrix_c& M, const Matrix3d& e, double tol, const char* what) {
    const Matrix3d ours = toEigen(M);
    EXPECT_LE((ours - e).cwiseAbs().maxCoeff(), tol) << what << "\nours\n" << ours << "\noracle\n" << e;
}

void expectPointNear(const mgVector_c& p, const Vector3d& e, double tol, const char* what) {
    EXPECT_LE((E(p) - e).cwiseAbs().maxCoeff(), tol) << what << ": (" << p.x() << ", " << p.y() << ", " << p.z()
                                                     << ") vs (" << e.transpose() << ")";
}

// Compares the transform's parts with the oracle's affine map.
void expectXformMatches(const mgXform_c& X, const Affine3d& a, const char* what) {
    // The determinant of scale * rotation is the cube of the scale, up to sign: a scale of 2.5
    // gives 15.625, whose cube root is 2.5. Taking the absolute value leaves a mirror's sign in
    // a.linear() / s, where the matrix comparison checks it.
    const double s = std::cbrt(std::fabs(a.linear().determinant()));
    EXPECT_NEAR(X.scaling(), s, 1e-12 * s) << what;
    expectMatrixNear(X.affine(), a.linear() / s, kMatTol, what);
    expectPointNear(X.translation(), a.translation(), kPointTol, what);
}

// Source of the random cases, with one engine behind every draw. Adding or removing a draw shifts
// all the values that follow it in the same test. A seed repeats a run within one build, but the
// standard does not fix the output of its distributions, so another library may give other cases.
class RandomPlacements {
public:
    explicit RandomPlacements(std::uint64_t seed) : m_rng(seed) {}

    Placement next() {
        std::normal_distribution<double> n(0.0, 1.0);
        std::uniform_real_distribution<double> u(-100.0, 100.0);
        // Four independent normal values, normalised, give a quaternion spread evenly over all
        // rotations.
        Eigen::Quaterniond q(n(m_rng), n(m_rng), n(m_rng), n(m_rng));
        q.normalize();
        Placement p;
        p.rotation = q.toRotationMatrix();
        p.mirrored = (m_rng() % 5) == 0;
        // Negating one column reverses that input coordinate before the rotation acts, which turns
        // the determinant from 1 to -1.
        if (p.mirrored) p.rotation.col(m_rng() % 3) *= -1.0;
        // About a third of the cases have a scale of exactly 1. The rest are uniform in the
        // logarithm, from about 0.1 to 10, so shrinking and growing are equally likely.
        p.scale = (m_rng() % 3) == 0 ? 1.0 : std::exp(std::uniform_real_distribution<double>(-2.3, 2.3)(m_rng));
        // About one case in four has an exactly zero translation, so transforms without a move are
        // covered as well.
        p.translation = (m_rng() % 4) == 0 ? Vector3d::Zero() : Vector3d(u(m_rng), u(m_rng), u(m_rng));
        return p;
    }
    Vector3d point() {
        std::uniform_real_distribution<double> u(-50.0, 50.0);
        return {u(m_rng), u(m_rng), u(m_rng)};
    }
    // Normalising three normal values favours no direction, unlike normalising a point drawn from
    // a cube.
    Vector3d unit() {
        std::normal_distribution<double> n(0.0, 1.0);
        return Vector3d(n(m_rng), n(m_rng), n(m_rng)).normalized();
    }
    double angle() { return std::uniform_real_distribution<double>(-kPi, kPi)(m_rng); }
    // Hands out the engine itself, not a copy, so extra draws made by a test advance the same
    // sequence.
    std::mt19937_64& rng() { return m_rng; }

private:
    std::mt19937_64 m_rng;
};

constexpr int kRandomCases = 3000;

TEST(GeometryOracle, RandomPlacementsMapPointsAndDirections) {
    RandomPlacements gen(0x5eed0001);
    for (int i = 0; i < kRandomCases; ++i) {
        const Placement pl = gen.next();
        const mgXform_c X = pl.xform();
        const Affine3d a = pl.affine();
        const Vector3d p = gen.point(), v = gen.point();
        expectPointNear(P(p) * X, a * p, kPointTol, "point");
        // A direction takes the scale and the rotation but not the translation, so it is compared
        // with the linear part alone.
        expectPointNear(mgVector_c(v.x(), v.y(), v.z()) * X, a.linear() * v, kPointTol, "direction");
        // A unit direction takes the rotation only.
        const Vector3d u = gen.unit();
        const mgUnitVector_c ud(u.x(), u.y(), u.z());
        expectPointNear(ud * X, (pl.rotation * u).normalized(), kMatTol, "unit direction");
        double gl[16];
        X.getGLData(gl);
        // A row-vector matrix stored row by row and its column-vector transpose stored column by
        // column are the same 16 numbers. Eigen stores by column, so the arrays compare index by
        // index, with the translation in elements 12 to 14.
        const Eigen::Matrix4d m = a.matrix();
        // The bound is absolute for small elements and relative for large ones: an element of 100
        // may differ by about 1e-10.
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(gl[k], m.data()[k], 1e-12 * (1.0 + std::fabs(gl[k]))) << k;
        // Stops at the first bad case, so that one fault does not repeat its messages for
        // thousands of iterations.
        if (HasFailure()) return;
    }
}

TEST(GeometryOracle, RandomCompositionsApplyTheLeftOperandFirst) {
    RandomPlacements gen(0x5eed0002);
    for (int i = 0; i < kRandomCases; ++i) {
        const Placement pa = gen.next(), pb = gen.next();
        const mgXform_c A = pa.xform(), B = pb.xform();
        const Affine3d ab = pb.affine() * pa.affine();
        const mgXform_c C = A * B;
        expectXformMatches(C, ab, "A * B");
        // Two mirrors cancel: the product reflects exactly when one operand does and the other
        // does not.
        EXPECT_EQ(C.isReflection(), (pa.mirrored != pb.mirrored) ? 1 : 0);
        // The in-place product works on a copy because A is still needed below for the stepwise
        // check.
        mgXform_c D(A);
        D *= B;
        expectXformMatches(D, ab, "A *= B");
        const Vector3d p = gen.point();
        expectPointNear(P(p) * C, ab * p, kPointTol, "composed point");
        expectPointNear((P(p) * A) * B, ab * p, kPointTol, "point through A then B");
        if (HasFailure()) return;
    }
}

TEST(GeometryOracle, RandomInversesUndoThePlacement) {
    RandomPlacements gen(0x5eed0003);
    for (int i = 0; i < kRandomCases; ++i) {
        const Placement pl = gen.next();
        const mgXform_c X = pl.xform();
        const mgXform_c Xi = X.inverse();
        // The inverse has scale 1 / s and translation -(R^T t) / s. With a scale near 0.1 and
        // coordinates near 100, that translation reaches the order of 1000.
        expectXformMatches(Xi, pl.affine().inverse(), "inverse");
        EXPECT_EQ(Xi.isReflection(), X.isReflection()) << "the inverse of a mirror mirrors";
        const Vector3d p = gen.point();
        expectPointNear((P(p) * X) * Xi, p, kPointTol, "round trip");
        // The product carries rounding residue, so this expects isIdentity to allow a tolerance
        // and not to compare exactly.
        EXPECT_EQ((X * Xi).isIdentity(), 1);
        if (HasFailure()) return;
    }
}

TEST(GeometryOracle, RotationMatrixFollowsTheRightHandRule) {
    RandomPlacements gen(0x5eed0004);
    for (int i = 0; i < kRandomCases; ++i) {
        // The axis keeps its random length. Eigen needs a unit axis and gets a normalised one, so
        // agreement shows that the length has no effect on our rotation.
        const Vector3d axis = gen.point();
        const double angle = gen.angle();
        const Matrix3d e = AngleAxisd(angle, axis.normalized()).toRotationMatrix();
        expectMatrixNear(mg_RotationMatrix(angle, mgVector_c(axis.x(), axis.y(), axis.z())), e, kMatTol,
                         "mg_RotationMatrix");
        expectMatrixNear(mg_RotateXform(angle, mgVector_c(axis.x(), axis.y(), axis.z())).affine(), e, kMatTol,
                         "mg_RotateXform");
        const Vector3d c = gen.point();
        // Read from right to left: c moves to the origin, the turn is made there, and the origin
        // moves back to c. The point c itself stays fixed.
        const Affine3d around = Eigen::Translation3d(c) * AngleAxisd(angle, axis.normalized()) *
                                Eigen::Translation3d(-c);
        const mgXform_c R = mg_RotateAtPoint(P(c), angle, mgVector_c(axis.x(), axis.y(), axis.z()));
        expectXformMatches(R, around, "mg_RotateAtPoint");
        if (HasFailure()) return;
    }
}

struct RotationCase {
    const char* name;
    Vector3d axis;
    double angle;
};

TEST(GeometryOracle, RotationTable) {
    // The quarter turn about z takes the probe (1, 2, 3) to (-2, 1, 3). The cosine of kPi / 2 is
    // about 6e-17 and not 0, so even these rows need a tolerance.
    const RotationCase cases[] = {
        {"quarter turn about z", {0, 0, 1}, kPi / 2},
        {"quarter turn about x", {1, 0, 0}, kPi / 2},
        {"quarter turn about y", {0, 1, 0}, kPi / 2},
        {"negative quarter turn about z", {0, 0, 1}, -kPi / 2},
        {"half turn about a diagonal", {1, 1, 1}, kPi},
        {"tiny angle", {0, 0, 1}, 1e-6},
        {"skew axis", {-0.3, 2, 5}, 2.5},
        {"axis not normalised", {0, 0, 7}, 1.0},
        {"full turn", {0, 1, 0}, 2 * kPi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix3d e = AngleAxisd(c.angle, c.axis.normalized()).toRotationMatrix();
        const mgMatrix_c M = mg_RotationMatrix(c.angle, mgVector_c(c.axis.x(), c.axis.y(), c.axis.z()));
        expectMatrixNear(M, e, kMatTol, c.name);
        expectPointNear(mgPoint_c(1, 2, 3) * M, e * Vector3d(1, 2, 3), kPointTol, c.name);
    }
    // Row vectors: x times a positive turn about z goes towards y.
    const mgMatrix_c Rz = mg_RotationMatrix(0.3, mgVector_c(0, 0, 1));
    expectPointNear(mgPoint_c(1, 0, 0) * Rz, Vector3d(std::cos(0.3), std::sin(0.3), 0), 1e-15, "x axis");
}

// One row of the placement table. The angle is in radians, the axis may have any length but zero,
// and mirrorColumn picks the rotation column to negate.
struct PlacementCase {
    const char* name;
    Vector3d axis;
    double angle;
    double scale;
    Vector3d translation;
    int mirrorColumn;  // -1: none
};

TEST(GeometryOracle, PlacementTable) {
    const PlacementCase cases[] = {
        {"identity", {0, 0, 1}, 0, 1, {0, 0, 0}, -1},
        {"translation", {0, 0, 1}, 0, 1, {1, 2, 3}, -1},
        {"scale", {0, 0, 1}, 0, 2.5, {0, 0, 0}, -1},
        {"rotation", {0, 0, 1}, kPi / 2, 1, {0, 0, 0}, -1},
        {"rotation, scale, translation", {1, -2, 0.5}, 1.1, 0.25, {-7, 0.5, 12}, -1},
        {"mirror in x", {0, 0, 1}, 0, 1, {0, 0, 0}, 0},
        {"rotated mirror", {0, 1, 1}, -2.0, 3, {4, 4, 4}, 2},
        {"half turn", {1, 0, 0}, kPi, 1, {0, -1, 0}, -1},
    };
    // The origin shows the translation alone, the three unit points show one matrix row each, and
    // the last point mixes all the elements.
    const Vector3d probes[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-3, 5, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Placement pl;
        pl.rotation = AngleAxisd(c.angle, c.axis.normalized()).toRotationMatrix();
        pl.mirrored = c.mirrorColumn >= 0;
        // For "mirror in x" the rotation is the identity, so negating column 0 sends (1, 0, 0) to
        // (-1, 0, 0).
        if (pl.mirrored) pl.rotation.col(c.mirrorColumn) *= -1.0;
        pl.scale = c.scale;
        pl.translation = c.translation;
        const mgXform_c X = pl.xform();
        const Affine3d a = pl.affine();
        for (const auto& p : probes) {
            expectPointNear(P(p) * X, a * p, kPointTol, "point");
            expectPointNear(mgVector_c(p.x(), p.y(), p.z()) * X, a.linear() * p, kPointTol, "direction");
        }
        expectXformMatches(X.inverse(), a.inverse(), "inverse");
        // Passes the same object as both operands. The scale 2.5 becomes 6.25, the translation (1,
        // 2, 3) becomes (2, 4, 6), and a mirror squared is no longer a mirror.
        expectXformMatches(X * X, a * a, "square");
    }
}

TEST(GeometryOracle, PerspectiveProjectsTowardsTheEye) {
    RandomPlacements gen(0x5eed0005);
    for (int i = 0; i < 500; ++i) {
        const Vector3d eye = gen.point();
        const double cameraPlane = 1.0 + (gen.rng()() % 100);
        mgPerspInfo_c info(eye.x(), eye.y(), eye.z(), 0.5);
        info.setCameraFOVPlaneDistance(cameraPlane);
        mgXform_c X;
        X.addPerspectiveInfo(info);
        const Vector3d p = gen.point();
        // A line from the eye to a point at the eye's own depth runs parallel to the picture plane
        // and has no image, so points too close to that depth are left out.
        if (std::fabs(p.z() - eye.z()) < 1e-3) continue;
        // The picture plane lies cameraPlane beyond the eye along z; the
        // image is where the line from the eye through p meets it.
        const Eigen::Hyperplane<double, 3> picture(Vector3d::UnitZ(), eye + cameraPlane * Vector3d::UnitZ());
        const auto ray = Eigen::ParametrizedLine<double, 3>::Through(eye, p);
        // The image is eye + (p - eye) * cameraPlane / (p.z - eye.z). With the eye at the origin
        // and a distance of 2, the point (3, 4, 4) is hit at (1.5, 2, 2). A point behind the eye
        // gives a negative factor, and its image is turned over: (3, 4, -4) gives (-1.5, -2, 2).
        const Vector3d hit = ray.intersectionPoint(picture);
        const mgPoint_c got = P(p) * X;
        // The bound grows with the image, since a point only 1e-3 from the eye's depth can be
        // magnified up to 100000 times.
        EXPECT_NEAR(got.x(), hit.x(), 1e-8 * (1.0 + std::fabs(hit.x())));
        EXPECT_NEAR(got.y(), hit.y(), 1e-8 * (1.0 + std::fabs(hit.y())));
        EXPECT_EQ(got.z(), p.z()) << "the depth is kept";
        if (HasFailure()) return;
    }
}

TEST(GeometryOracle, PointVectorXformMovesPointAndTurnsDirection) {
    RandomPlacements gen(0x5eed0006);
    for (int i = 0; i < kRandomCases; ++i) {
        const Vector3d p1 = gen.point(), p2 = gen.point();
        const Vector3d u1 = gen.unit(), u2 = gen.unit();
        const mgUnitVector_c m1(u1.x(), u1.y(), u1.z()), m2(u2.x(), u2.y(), u2.z());
        const mgXform_c X = mg_PointVectorXform(P(p1), P(p2), m1, m2, 0);
        const double s = std::exp(std::uniform_real_distribution<double>(-1, 1)(gen.rng()));
        // The first direction is given at three times unit length. The result must still scale by
        // s alone, so the lengths of the vectors may not enter the scale.
        const mgXform_c Y = mg_PointVecScaleXform(P(p1), P(p2), mgVector_c(u1.x(), u1.y(), u1.z()) * 3.0,
                                                  mgVector_c(u2.x(), u2.y(), u2.z()), s);
        // Whatever the angle: p1 lands on p2, u1 turns onto u2, and the
        // rotation keeps u1 x u2 (it is the least one).
        expectPointNear(P(p1) * X, p2, kPointTol, "p1 to p2");
        expectPointNear(P(p1) * Y, p2, kPointTol, "p1 to p2, scaled");
        expectPointNear(m1 * X, u2, 1e-12, "u1 onto u2");
        expectPointNear(m1 * Y, u2, 1e-12, "u1 onto u2, scaled");
        const Vector3d n = u1.cross(u2).normalized();
        expectPointNear(mgUnitVector_c(n.x(), n.y(), n.z()) * X, n, 1e-12, "axis kept");
        EXPECT_NEAR(Y.scaling(), s, 1e-15 * s);
        // Eigen's quaternion between two vectors loses digits as they near
        // opposite directions; compare whole transforms away from there.
        if (u1.dot(u2) > -0.9) {
            const Matrix3d e = Eigen::Quaterniond::FromTwoVectors(u1, u2).toRotationMatrix();
            // The map is p -> e * (p - p1) + p2, which puts p1 exactly where p2 is.
            expectXformMatches(X, Eigen::Translation3d(p2) * e * Eigen::Translation3d(-p1), "mg_PointVectorXform");
            // A uniform scale commutes with a rotation, so it makes no difference which of the two
            // is applied first. Both must come after p1 has been moved to the origin.
            expectXformMatches(Y, Eigen::Translation3d(p2) * e * Eigen::Scaling(s) * Eigen::Translation3d(-p1),
                               "mg_PointVecScaleXform");
        }
        if (HasFailure()) return;
    }
}

TEST(GeometryOracle, OppositeDirectionsMakeAHalfTurn) {
    // For opposite directions the cross product is zero and gives no axis, and every axis
    // perpendicular to u1 makes a valid half turn. The loop therefore checks the image and the
    // trace, and leaves the choice of axis open.
    const Vector3d dirs[] = {{0.6, -0.8, 0}, {0, 0, 1}, {1, 0, 0}, {0.2, 0.3, -0.9}};
    for (const auto& d : dirs) {
        const Vector3d u = d.normalized();
        const mgUnitVector_c u1(u.x(), u.y(), u.z());
        const mgXform_c X = mg_PointVectorXform(mgPoint_c(), mgPoint_c(), u1, -u1, 0);
        expectPointNear(u1 * X, -u, 1e-12, "u1 turned onto -u1");
        // The trace of a rotation is 1 + 2 cos(angle), which is -1 for a half turn about any axis.
        EXPECT_NEAR(std::fabs(toEigen(X.affine()).trace() + 1.0), 0.0, 1e-12) << "a half turn has trace -1";
    }
    // The documented axis for (0.6, -0.8, 0): unit(-0.8, -0.6, 0).
    const mgUnitVector_c u1(0.6, -0.8, 0);
    const mgXform_c X = mg_PointVectorXform(mgPoint_c(), mgPoint_c(), u1, -u1, 0);
    // The axis is perpendicular to u1: 0.6 * -0.8 + -0.8 * -0.6 = 0. The shortened half turn
    // differs from pi by about 7e-15, far inside kMatTol.
    const Matrix3d e = AngleAxisd(3.1415926535898, Vector3d(-0.8, -0.6, 0)).toRotationMatrix();
    expectMatrixNear(X.affine(), e, kMatTol, "half-turn axis");
}

TEST(GeometryOracle, ReflectionsMirrorInTheirPlane) {
    RandomPlacements gen(0x5eed0007);
    for (int i = 0; i < 1000; ++i) {
        const Vector3d n = gen.unit(), o = gen.point();
        const mgUnitVector_c un(n.x(), n.y(), n.z());
        // Subtracts twice the part along n, so n maps to -n and the plane stays put. For n = (0,
        // 0, 1) it is diag(1, 1, -1). The matrix is symmetric, so the row and column forms are the
        // same.
        const Matrix3d householder = Matrix3d::Identity() - 2.0 * n * n.transpose();
        const mgXform_c R = mg_ReflectionXform(un);
        EXPECT_EQ(R.isReflection(), 1);
        expectMatrixNear(R.affine(), householder, kMatTol, "mg_ReflectionXform");
        const mgXform_c Q = mg_PlaneReflectionXform(mgPlane_c(P(o), un));
        // Mirrors in the plane through o: with n along z and o at height 5, a point at height 7
        // goes to height 3.
        const Affine3d a = Eigen::Translation3d(o) * householder * Eigen::Translation3d(-o);
        expectXformMatches(Q, a, "mg_PlaneReflectionXform");
        if (HasFailure()) return;
    }
}

// Rz(a1) first, then Ry(a2), then Rx(a3), in our row-vector form.
Matrix3d zyx(double a1, double a2, double a3) {
    // The rightmost factor acts first. Element (0, 2) of the product is sin(a2), while the other
    // elements of row 0 and of column 2 carry the factor cos(a2) and vanish at a quarter turn.
    return AngleAxisd(a3, Vector3d::UnitX()).toRotationMatrix() * AngleAxisd(a2, Vector3d::UnitY()).toRotationMatrix() *
           AngleAxisd(a1, Vector3d::UnitZ()).toRotationMatrix();
}

TEST(GeometryOracle, ThreeAnglesRebuildTheRotation) {
    RandomPlacements gen(0x5eed0008);
    // Counts how often getThreeAngles answers, because its angles are checked only when it does.
    // Without the count, a version that always declined would pass.
    int answeredOld = 0;
    for (int i = 0; i < kRandomCases; ++i) {
        const double a1 = gen.angle(), a3 = gen.angle();
        // Stays short of pi / 2, about 1.571, so cos(a2) is at least 0.07 and the elements that
        // fix a1 and a3 are well above rounding. The gimbal-lock test covers the ends.
        const double a2 = std::uniform_real_distribution<double>(-1.5, 1.5)(gen.rng());
        const Matrix3d e = zyx(a1, a2, a3);
        const mgXform_c X = mg_RestoreXform(fromEigen(e), mgVector_c(), 1.0);
        double b1 = 9, b2 = 9, b3 = 9;
        // An assertion and not an expectation, because the rebuild below means nothing without an
        // answer.
        ASSERT_EQ(X.getThreeAnglesNew(b1, b2, b3), 1) << a1 << " " << a2 << " " << a3;
        // Compares the rebuilt matrices and not the angles, because (a1 + pi, pi - a2, a3 + pi) is
        // the same rotation as (a1, a2, a3).
        EXPECT_LE((zyx(b1, b2, b3) - e).cwiseAbs().maxCoeff(), 1e-9) << a1 << " " << a2 << " " << a3;
        EXPECT_GE(b1, -1e-11);
        EXPECT_GE(b3, -1e-11);
        // The value 9 lies outside the range of the drawn angles, so an untouched output can be
        // told from an answer.
        double c1 = 9, c2 = 9, c3 = 9;
        if (X.getThreeAngles(c1, c2, c3) == 1) {
            ++answeredOld;
            // The stored half turn is 3.1415926535898, so the alternative set
            // agrees to about 1e-13.
            EXPECT_LE((zyx(c1, c2, c3) - e).cwiseAbs().maxCoeff(), 1e-9) << a1 << " " << a2 << " " << a3;
        } else {
            EXPECT_EQ(c1, 9.0) << "no angles written on failure";
        }
        if (HasFailure()) return;
    }
    // The two-decimal agreement test misses near its truncation steps only.
    EXPECT_GT(answeredOld, kRandomCases * 9 / 10);
}

TEST(GeometryOracle, ThreeAnglesOfTheIdentity) {
    const mgXform_c I;
    // Starting from 1 makes the zeros expected after the first call proof that the angles were
    // written.
    double a1 = 1, a2 = 1, a3 = 1;
    EXPECT_EQ(I.getThreeAnglesNew(a1, a2, a3), 1);
    EXPECT_EQ(a1, 0.0);
    EXPECT_EQ(a2, 0.0);
    EXPECT_EQ(a3, 0.0);
    EXPECT_EQ(I.getThreeAngles(a1, a2, a3), 1);
    EXPECT_EQ(a2, 0.0);
}

TEST(GeometryOracle, ThreeAnglesAtGimbalLockEnd) {
    // At beta = +-pi/2 the four elements that fix the angles elsewhere are
    // all 0; an answer of 1 must still rebuild the matrix.
    for (double beta : {kPi / 2, -kPi / 2, kPi / 2 - 1e-9}) {
        // At beta = pi / 2 only a1 + a3 is fixed, so (0.4, 0.3) and (0.7, 0) give the same matrix.
        // At -pi / 2 only a1 - a3 is fixed. The check must therefore rebuild the matrix and cannot
        // ask for the original angles.
        for (double gamma : {0.0, 0.3}) {
            SCOPED_TRACE(testing::Message() << beta << " " << gamma);
            const Matrix3d e = zyx(0.4, beta, gamma);
            const mgXform_c X = mg_RestoreXform(fromEigen(e), mgVector_c(), 1.0);
            double a1 = 0, a2 = 0, a3 = 0;
            EXPECT_EQ(X.getThreeAnglesNew(a1, a2, a3), 1);
            // The bound is looser than in the random test: for the beta 1e-9 short of the quarter
            // turn, the elements that normally fix a1 and a3 are themselves only about 1e-9.
            EXPECT_LE((zyx(a1, a2, a3) - e).cwiseAbs().maxCoeff(), 1e-6);
            double b1 = 0, b2 = 0, b3 = 0;
            if (X.getThreeAngles(b1, b2, b3) == 1) {
                EXPECT_LE((zyx(b1, b2, b3) - e).cwiseAbs().maxCoeff(), 1e-6);
            }
        }
    }
}

TEST(GeometryOracle, CoordinateFramesAreRightHandedAndFollowTheirDirections) {
    RandomPlacements gen(0x5eed0009);
    using Frame = mgXform_c (*)(const mgPoint_c&, const mgUnitVector_c&, const mgUnitVector_c&, int);
    // One way of calling a frame function, with what its result must satisfy. Rows 0, 1 and 2 are
    // the x, y and z axes.
    struct Form {
        Frame f;
        int flag;
        int aRow, bRow;  // rows that follow a and b
        bool aDirect;    // which one is used as given
    };
    // The flag does not mean the same in all three functions: 0 keeps a as given for XY and YZ,
    // but for XZ it is 1 that does.
    const Form forms[] = {
        {mg_CoordinateXformXY, 0, 0, 1, true},  {mg_CoordinateXformXY, 1, 0, 1, false},
        {mg_CoordinateXformXZ, 1, 0, 2, true},  {mg_CoordinateXformXZ, 0, 0, 2, false},
        {mg_CoordinateXformYZ, 0, 1, 2, true},  {mg_CoordinateXformYZ, 1, 1, 2, false},
    };
    for (int i = 0; i < 500; ++i) {
        const Vector3d a = gen.unit(), b = gen.unit(), p = gen.point();
        const mgUnitVector_c ua(a.x(), a.y(), a.z()), ub(b.x(), b.y(), b.z());
        for (const auto& form : forms) {
            const mgXform_c X = form.f(P(p), ua, ub, form.flag);
            // toEigen yields the column-vector form, so transposing it brings our own rows back,
            // each of them a frame axis.
            const Matrix3d rows = toEigen(X.affine()).transpose();
            // A determinant of 1 rules out a left-handed frame, which the orthonormality check
            // below would accept.
            EXPECT_NEAR(rows.determinant(), 1.0, 1e-12);
            EXPECT_LE((rows * rows.transpose() - Matrix3d::Identity()).cwiseAbs().maxCoeff(), 1e-12);
            const Vector3d ra = rows.row(form.aRow), rb = rows.row(form.bRow);
            // Random a and b are not perpendicular, so only one can be kept and the other is bent
            // within their plane. With a = (1, 0, 0) and b = (0.6, 0.8, 0), keeping a puts the
            // second axis along the y direction, while keeping b puts the first along (0.8, -0.6,
            // 0), up to sign.
            if (form.aDirect) {
                EXPECT_LE((ra - a).cwiseAbs().maxCoeff(), 1e-12);
            } else {
                EXPECT_LE((rb - b).cwiseAbs().maxCoeff(), 1e-12);
            }
            // Both named axes span the plane of a and b.
            const Vector3d n = a.cross(b).normalized();
            EXPECT_NEAR(ra.dot(n), 0.0, 1e-12);
            EXPECT_NEAR(rb.dot(n), 0.0, 1e-12);
            // The zero tolerance asks for the origin to come through without any rounding.
            expectPointNear(X.translation(), p, 0.0, "origin");
        }
        // The general function must agree with the XY form that keeps the first direction.
        const mgXform_c C = mg_CoordinateXform(P(p), ua, ub);
        EXPECT_TRUE(C.equals(mg_CoordinateXformXY(P(p), ua, ub, 0)));
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace qmdl
