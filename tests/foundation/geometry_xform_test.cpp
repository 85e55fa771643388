/*
 * Checks how transforms are built, copied, composed, inverted, compared and exported, together
 * with the optional perspective record they carry. Much of it turns on one asymmetry: copying
 * cleans up a transform, resetting an unusable scale to 1 and dropping a negligible translation,
 * whereas composing in place leaves such values standing. Tests that need a raw value therefore
 * build it with *= and look at it before anything copies it. Points are transformed as row
 * vectors, so in A * B the transform A acts first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/geometry/persp_info.h"
#include "foundation/geometry/plane.h"
#include "foundation/geometry/xform.h"
#include "foundation/geometry/xform_factories.h"

namespace qmdl {
namespace {

constexpr double kPi = 3.141592653589793;

// The note is attached to failures through SCOPED_TRACE, which helps where several calls in one
// test would otherwise report the same helper lines.
void expectExact(const mgVector_c& v, double x, double y, double z, const char* note = "") {
    SCOPED_TRACE(note);
    EXPECT_EQ(v.x(), x);
    EXPECT_EQ(v.y(), y);
    EXPECT_EQ(v.z(), z);
}

// The constructor alone leaves the record without a camera, with the near distance in force. The
// camera plane has to be set afterwards for the record to count as one.
mgPerspInfo_c camera(double ex, double ey, double ez, double nearDistance, double cameraPlane) {
    mgPerspInfo_c p(ex, ey, ez, nearDistance);
    p.setCameraFOVPlaneDistance(cameraPlane);
    return p;
}

// A transform with a raw scale, bypassing validation: compositions do not
// validate.
mgXform_c withRawScale(double factor, int times) {
    mgXform_c X;
    const mgXform_c S = mg_ScaleXform(factor);
    // The factor itself must be in the valid range, because the factory validates it; only the
    // accumulated product may leave it. Keep X one local that is returned directly: a copy on the
    // way out would reset an out-of-range product to 1.
    for (int i = 0; i < times; ++i) X *= S;
    return X;
}

// A scale as passed in, and the scale found in the transform afterwards.
struct ScaleCase {
    double given;
    double kept;
};

TEST(GeometryXform, CopiesValidateTheScale) {
    // NaN has to end up as 1 like the other unusable scales. It fails every ordered comparison, so
    // a check that only looked for values outside the bounds would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ScaleCase cases[] = {
        {2.0, 2.0},      {0.0, 1.0},   {-2.0, 1.0},     {1e13, 1.0},
        {6e12, 1.0},     {5.9e12, 5.9e12}, {1.0000000000000002e-13, 1.0}, {1.0000000000000003e-13, 1.0000000000000003e-13},
        {nan, 1.0},
    };
    for (const auto& c : cases) {
        // Both factories must apply the same limits. The table brackets them: 6e12 is refused and
        // 5.9e12 kept, and near 1e-13 two almost equal values fall on different sides. Zero and
        // negative scales become 1 too.
        EXPECT_EQ(mg_ScaleXform(c.given).scaling(), c.kept) << c.given;
        EXPECT_EQ(mg_RestoreXform(mgMatrix_c(), mgVector_c(), c.given).scaling(), c.kept) << c.given;
    }
    EXPECT_EQ(mg_ScaleXform(1e-14).scaling(), 1.0);
    // A composed scale is not validated until it is copied.
    const mgXform_c big = withRawScale(1e7, 2);
    EXPECT_EQ(big.scaling(), 1e14);
    EXPECT_EQ(mgXform_c(big).scaling(), 1.0);
    // Each factor is valid by itself; only the product, 1e14, is not.
    EXPECT_EQ((mg_ScaleXform(1e7) * mg_ScaleXform(1e7)).scaling(), 1.0) << "operator* returns through a copy";
}

TEST(GeometryXform, CopiesDropTinyTranslationsAndSnapTheIdentity) {
    const mgXform_c tiny = mg_RestoreXform(mgMatrix_c(), mgVector_c(5e-9, 0, 0), 1.0);
    expectExact(tiny.translation(), 0, 0, 0);
    EXPECT_EQ(tiny.isIdentity(), 1);
    // The translation is judged as a whole: the -1 makes it count, so the 5e-9 beside it survives,
    // although it was dropped when it stood alone.
    const mgXform_c T = mg_TranslateXform(mgVector_c(5e-9, -1, 0));
    expectExact(T.translation(), 5e-9, -1, 0, "kept whole when one component counts");
}

TEST(GeometryXform, AssignmentDropsAPerspectiveTheSourceLacks) {
    mgXform_c X;
    X.addPerspectiveInfo(camera(0, 0, -10, 1, 4));
    X = mg_TranslateXform(mgVector_c(1, 0, 0));
    EXPECT_EQ(X.hasPerspective(), 0);
    expectExact(mgPoint_c(0, 0, 5) * X, 1, 0, 5, "no projection left behind");
    // The static default transform is assigned the same way.
    mgXform_c& current = mgXform_c::defaultXform();
    mgXform_c projected;
    projected.addPerspectiveInfo(camera(0, 0, -10, 1, 4));
    current = projected;
    EXPECT_EQ(current.hasPerspective(), 1);
    current = mgXform_c();
    EXPECT_EQ(current.hasPerspective(), 0);
    EXPECT_EQ(current.isIdentity(), 1);
    EXPECT_EQ(&current, &mgXform_c::defaultXform());
}

TEST(GeometryXform, PerspectiveRecordsCopyAsPlainRecords) {
    mgModelPerspInfo_c model(1, 2, 3, 5);
    // The view direction belongs to the derived record only. If the copy kept it, the focus would
    // be (1 + 5, 2, 3); the plain record yields (1, 2, 3 + 5) instead.
    model.setModelViewDir(mgUnitVector_c(1, 0, 0));
    model.setMinFarClipPlaneDistance(50);
    model.setCameraFOVPlaneDistance(7);
    mgXform_c X;
    X.addPerspectiveInfo(model);
    const mgXform_c copy(X);
    ASSERT_EQ(copy.hasPerspective(), 1);
    mgPoint_c focus;
    copy.perspective()->getFocusPoint(&focus);
    expectExact(focus, 1, 2, 8, "a plain record looks along z");
    mgModelPerspInfo_c out;
    // A direction different from the default and from the source's shows that the call leaves this
    // field of the target untouched.
    out.setModelViewDir(mgUnitVector_c(0, 1, 0));
    ASSERT_EQ(copy.getPerspectiveInfo(&out), 1);
    EXPECT_EQ(out.getMinFarClipPlaneDistance(), 50.0);
    EXPECT_EQ(out.getCameraFOVPlaneDistance(), 7.0);
    expectExact(out.getModelViewDir(), 0, 1, 0, "only the base fields are copied out");
    mgPerspInfo_c none;
    EXPECT_EQ(mgXform_c().getPerspectiveInfo(&none), 0);
    X.deletePerspectiveInfo();
    EXPECT_EQ(X.hasPerspective(), 0);
}

TEST(GeometryXform, PerspectiveRecordKinds) {
    const mgPerspInfo_c fresh;
    EXPECT_FALSE(fresh.isCamera());
    // The camera plane distance also encodes the kind of record: -1 means no camera, zero an
    // orthographic one and a positive value a perspective one.
    EXPECT_EQ(fresh.getCameraFOVPlaneDistance(), -1.0);
    mgPerspInfo_c p(0, 0, 0, 3);
    EXPECT_EQ(p.getIsoPlaneDistance(), 3.0);
    EXPECT_EQ(p.getPlaneDistance(), 3.0);
    // Negative zero must count as zero, not as a negative distance that would mean no camera.
    p.setCameraFOVPlaneDistance(-0.0);
    EXPECT_TRUE(p.isOrthoCamera());
    EXPECT_TRUE(p.isCamera());
    EXPECT_FALSE(p.isPerspCamera());
    p.setCameraFOVPlaneDistance(8);
    EXPECT_TRUE(p.isPerspCamera());
    // The iso plane is the camera plane once one is set; before that it was the near distance, 3.
    EXPECT_EQ(p.getIsoPlaneDistance(), 8.0);
    mgModelPerspInfo_c m(0, 0, 0, 5);
    expectExact(m.getModelViewDir(), 0, 0, 1);
    m.setModelViewDir(mgUnitVector_c(1, 0, 0));
    mgPoint_c focus;
    m.getFocusPoint(&focus);
    expectExact(focus, 5, 0, 0);
    // Calling through the base reference shows that getFocusPoint is dispatched at run time, so
    // the view direction is honoured: eye + 5 * (1, 0, 0).
    const mgPerspInfo_c& asBase = m;
    asBase.getFocusPoint(&focus);
    expectExact(focus, 5, 0, 0, "the derived record's own focus");
    mgPerspInfo_c(0, 0, 0, 5).getFocusPoint(&focus);
    expectExact(focus, 0, 0, 5);
    mgPoint_c eye(4, 5, 6);
    p.setEyePoint(&eye);
    mgPoint_c got;
    p.getEyePoint(&got);
    expectExact(got, 4, 5, 6);
}

TEST(GeometryXform, EqualityComparesOnlyEyeAndCameraPlaneOfRecords) {
    mgPerspInfo_c a = camera(1, 2, 3, 4, 5), b = a;
    // The records' own == notices the far clip distance, but equals() on the transforms does not,
    // nor the near distance changed further down. Two transforms that are equal may thus clip
    // differently.
    b.setMinFarClipPlaneDistance(99);
    EXPECT_FALSE(a == b);
    mgXform_c X, Y;
    X.addPerspectiveInfo(a);
    Y.addPerspectiveInfo(b);
    EXPECT_EQ(X.equals(Y), 1);
    b.setNearClipPlaneDistance(0.5);
    Y.addPerspectiveInfo(b);
    EXPECT_EQ(X.equals(Y), 1);
    // Changing the camera plane from 5 to 6 is what finally makes the transforms differ.
    b.setCameraFOVPlaneDistance(6);
    Y.addPerspectiveInfo(b);
    EXPECT_EQ(X.equals(Y), 0);
    EXPECT_EQ(X.equals(mgXform_c()), 0) << "only one has a record";
    // Reflection is not compared; scale, elements and translation are.
    mgXform_c R;
    R.setReflection(1);
    EXPECT_EQ(R.equals(mgXform_c()), 1);
    // Scale, translation and matrix elements are each compared with a tolerance near 1e-8: 5e-9
    // passes and 2e-8 fails. A small rotation changes the elements by about its angle, so 1e-9
    // passes and 1e-7 does not.
    EXPECT_EQ(mg_ScaleXform(1 + 5e-9).equals(mgXform_c()), 1);
    EXPECT_EQ(mg_ScaleXform(1 + 2e-8).equals(mgXform_c()), 0);
    EXPECT_EQ(mg_TranslateXform(mgVector_c(0, 0, 2e-8)).equals(mgXform_c()), 0);
    EXPECT_EQ(mg_RotateXform(1e-9, mgUnitVector_c::zAxis()).equals(mgXform_c()), 1);
    EXPECT_EQ(mg_RotateXform(1e-7, mgUnitVector_c::zAxis()).equals(mgXform_c()), 0);
}

TEST(GeometryXform, IdentityIgnoresReflectionAndPerspective) {
    mgXform_c X;
    // A transform reported as the identity may still mirror or project. Code that skips work on
    // isIdentity() has to check those two separately.
    X.setReflection(1);
    X.addPerspectiveInfo(camera(0, 0, 0, 1, 1));
    EXPECT_EQ(X.isIdentity(), 1);
    EXPECT_EQ(mg_ScaleXform(1.5).isIdentity(), 0);
    EXPECT_EQ(mg_TranslateXform(mgVector_c(0, 1, 0)).isIdentity(), 0);
}

TEST(GeometryXform, CompositionRules) {
    mgXform_c A;
    A *= mgXform_c();
    EXPECT_TRUE(A.affine().hasIdentityElements());
    EXPECT_EQ(A.affine().isIdentity(), 1);
    const mgXform_c M = mg_XReflectionXform();
    // The reflection flags combine as an exclusive or: two mirrors cancel, and one on either side
    // remains.
    EXPECT_EQ((M * M).isReflection(), 0);
    EXPECT_EQ((M * mgXform_c()).isReflection(), 1);
    EXPECT_EQ((mgXform_c() * M).isReflection(), 1);
    // B's record replaces A's; without one A keeps its own.
    mgXform_c P, Q;
    // The eyes differ in x, 1 against 2, so that single coordinate tells which record survived the
    // composition.
    P.addPerspectiveInfo(camera(1, 1, 1, 1, 1));
    Q.addPerspectiveInfo(camera(2, 2, 2, 2, 2));
    mgXform_c PQ = P;
    PQ *= Q;
    EXPECT_EQ(PQ.perspective()->eye().x(), 2.0);
    mgXform_c PI = P;
    PI *= mgXform_c();
    EXPECT_EQ(PI.perspective()->eye().x(), 1.0);
    // Composing a transform with itself reads it before changing it.
    const mgXform_c X = mg_RestoreXform(mg_RotationMatrix(0.7, mgVector_c(1, 2, 3)), mgVector_c(4, -5, 6), 1.5);
    mgXform_c Y = X;
    // Both operands are the same object here. Writing elements before all of them were read would
    // spoil the result, which is checked against the product of two separate operands; the scale
    // becomes 1.5 * 1.5 = 2.25.
    Y *= Y;
    const mgXform_c Z = X * X;
    EXPECT_EQ(Y.equals(Z), 1);
    EXPECT_EQ(Y.scaling(), 2.25);
}

TEST(GeometryXform, Inverse) {
    const mgXform_c T = mg_TranslateXform(mgVector_c(1, 2, 3)).inverse();
    expectExact(T.translation(), -1, -2, -3);
    EXPECT_EQ(T.affine().isIdentity(), 1);
    EXPECT_EQ(mgXform_c().inverse().isIdentity(), 1);
    // A mirror's inverse is a mirror.
    EXPECT_EQ(mg_XReflectionXform().inverse().isReflection(), 1);
    // A mirror is its own inverse, so the product must be the identity, while the inverse still
    // carries the flag.
    const mgXform_c R = mg_ReflectionXform(mgUnitVector_c(1, 1, 0));
    EXPECT_EQ(R.inverse().isReflection(), 1);
    EXPECT_EQ((R * R.inverse()).isIdentity(), 1);
    // No record survives inversion.
    mgXform_c P = mg_TranslateXform(mgVector_c(1, 0, 0));
    P.addPerspectiveInfo(camera(0, 0, 0, 1, 1));
    EXPECT_EQ(P.inverse().hasPerspective(), 0);
}

TEST(GeometryXform, InverseNeverProducesInfinities) {
    // A scale that underflowed to 0 through compositions.
    mgXform_c X = withRawScale(1e-12, 30);
    ASSERT_EQ(X.scaling(), 0.0);
    X *= mg_TranslateXform(mgVector_c(3, 4, 5));
    const mgXform_c Xi = X.inverse();
    EXPECT_EQ(Xi.scaling(), 1.0);
    expectExact(Xi.translation(), -3, -4, -5);
    // Just above the lower bound the exact inverse lies beyond the upper one.
    mgXform_c S = mg_ScaleXform(1.5e-13);
    S *= mg_TranslateXform(mgVector_c(1, 0, 0));
    const mgXform_c Si = S.inverse();
    EXPECT_EQ(Si.scaling(), 1.0);
    EXPECT_TRUE(std::isfinite(Si.translation().x()));
    expectExact(Si.translation(), -1, 0, 0);
}

TEST(GeometryXform, NearestAxisAndParallelPlacements) {
    const mgXform_c R = mg_RotateXform(kPi / 2, mgUnitVector_c::zAxis());  // rows y, -x, z
    // Starts at a value the function does not return, so a missing write would show.
    int negative = -1;
    // Rows are numbered from 1 and the largest absolute dot product wins. Against (1, 0.1, 0) the
    // rows give about 0.1, -1 and 0, so row 2 is chosen and flagged as negative.
    EXPECT_EQ(R.getNearestAxis(mgUnitVector_c(1, 0.1, 0), negative), 2);
    EXPECT_EQ(negative, 1);
    EXPECT_EQ(R.getNearestAxis(mgUnitVector_c(0.1, 0.2, -1), negative), 3);
    EXPECT_EQ(negative, 1);
    EXPECT_EQ(mgXform_c().getNearestAxis(mgUnitVector_c(1, 1, 0), negative), 1) << "a tie keeps the earlier row";
    EXPECT_EQ(negative, 0);
    // Half a turn about x reverses y and z. Its rows still lie along the coordinate axes like
    // those of R, and opposite directions count as parallel; the tilt of 0.1 moves two rows off
    // the axes.
    const mgXform_c flip = mg_RotateXform(kPi, mgUnitVector_c::xAxis());
    EXPECT_EQ(R.sameOrParallel(&flip), 1);
    const mgXform_c tilt = mg_RotateXform(0.1, mgUnitVector_c::xAxis());
    EXPECT_EQ(R.sameOrParallel(&tilt), 0);
}

TEST(GeometryXform, RepairRules) {
    // A repair returns 1 when it changed something. x and y beyond 1e8 in either direction are set
    // to 0, so a second call finds nothing to do. A value of exactly 1e8 is still accepted.
    mgXform_c X = mg_RestoreXform(mgMatrix_c(), mgVector_c(2e8, -2e8, 5e8), 1.0);
    EXPECT_EQ(X.iValidateRepairXForm(), 1);
    expectExact(X.translation(), 0, 0, 5e8, "z is not repaired");
    EXPECT_EQ(X.iValidateRepairXForm(), 0);
    mgXform_c Y = mg_TranslateXform(mgVector_c(1e8, 0, 0));
    EXPECT_EQ(Y.iValidateRepairXForm(), 0) << "strict bounds";
    mgXform_c big = withRawScale(1e7, 2);
    EXPECT_EQ(big.iValidateRepairXForm(), 1);
    EXPECT_EQ(big.scaling(), 1.0);
    EXPECT_EQ(mgXform_c().iValidateRepairRotationMatrix(), 0);
}

TEST(GeometryXform, BasicFactories) {
    EXPECT_EQ(mg_RotateXform(1e-12, mgUnitVector_c::zAxis()).isIdentity(), 1);
    // An axis of length 1e-9 has no usable direction, so the full radian is ignored and the
    // identity comes back.
    EXPECT_EQ(mg_RotateXform(1, mgVector_c(0, 0, 1e-9)).isIdentity(), 1);
    const mgXform_c R = mg_RotateAtPoint(mgPoint_c(1, 0, 0), kPi / 2, mgVector_c(0, 0, 1));
    EXPECT_TRUE(mgPoint_c(2, 0, 0) * R == mgPoint_c(1, 1, 0));
    EXPECT_TRUE(mgPoint_c(1, 0, 0) * R == mgPoint_c(1, 0, 0));
    // The second direction is not perpendicular to the first. It only selects the side for y,
    // which is squared up against x, so the frame comes out as the identity.
    const mgXform_c F = mg_CoordinateXform(mgPoint_c(), mgUnitVector_c::xAxis(), mgUnitVector_c(1, 1, 0));
    EXPECT_EQ(F.isIdentity(), 1);
    // The translation is scaled by 3 when the product is formed, giving (3, 6, 9). Replacing the
    // scale afterwards does not rescale it to match.
    const mgXform_c S = mg_ScaleXform(mg_TranslateXform(mgVector_c(1, 2, 3)) * mg_ScaleXform(3.0), 2.0);
    EXPECT_EQ(S.scaling(), 2.0) << "replaced, not multiplied";
    expectExact(S.translation(), 3, 6, 9);
    EXPECT_EQ(mg_ScaleXform(S, -1).scaling(), 1.0);
    // Carries the first point onto the second and turns about it: (2, 0, 0) is one unit along x
    // from the first point, so it lands one unit along y from (5, 5, 5).
    const mgXform_c A = mg_PointAngleXform(mgPoint_c(1, 0, 0), mgPoint_c(5, 5, 5), kPi / 2, mgVector_c(0, 0, 1));
    EXPECT_TRUE(mgPoint_c(1, 0, 0) * A == mgPoint_c(5, 5, 5));
    EXPECT_TRUE(mgPoint_c(2, 0, 0) * A == mgPoint_c(5, 6, 5));
}

TEST(GeometryXform, ReflectionFactories) {
    // Each image is where (1, 2, 3) goes. For the plane z = 5 the point lies 2 below it and comes
    // out 2 above, at 7.
    const struct {
        mgXform_c X;
        mgPoint_c image;
    } cases[] = {
        {mg_XReflectionXform(), {-1, 2, 3}},
        {mg_YReflectionXform(), {1, -2, 3}},
        {mg_ZReflectionXform(), {1, 2, -3}},
        {mg_ReflectionXform(mgUnitVector_c(0, 0, 1)), {1, 2, -3}},
        {mg_PlaneReflectionXform(mgPlane_c(mgPoint_c(0, 0, 5), mgUnitVector_c(0, 0, 1))), {1, 2, 7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.X.isReflection(), 1);
        EXPECT_TRUE(mgPoint_c(1, 2, 3) * c.X == c.image);
    }
}

TEST(GeometryXform, GraphicsLibraryMatrix) {
    const mgXform_c X = mg_RestoreXform(mg_RotationMatrix(0.3, mgVector_c(1, 1, 0)), mgVector_c(7, 8, 9), 0.1);
    double d[16];
    float f[16];
    X.getGLData(d);
    X.getGLData(f);
    for (int i = 0; i < 3; ++i) {
        // The scale is multiplied into the nine rotation elements only; the translation in entries
        // 12 to 14 is stored as it is. Exact equality holds because the test forms the same
        // product in double.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(d[4 * i + j], X.affine().element(i, j) * 0.1);
        EXPECT_EQ(d[4 * i + 3], 0.0);
    }
    EXPECT_EQ(d[12], 7.0);
    EXPECT_EQ(d[15], 1.0);
    // Formed in double, then narrowed.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(f[i], static_cast<float>(d[i])) << i;
    // The second row has length 2. Reading normalises it and does not turn it into a scale, so a
    // matrix exported with a scale does not regain it here.
    const double gl[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    const mgXform_c G = mgXform_c::createFromGLData(gl);
    EXPECT_EQ(G.affine().isIdentity(), 1);
    EXPECT_EQ(G.scaling(), 1.0) << "the row length is dropped";
    expectExact(G.translation(), 5, 6, 7);
}

TEST(GeometryXform, FrameConstructorAndAccessors) {
    // The first argument becomes the third row and the second argument the first row. The middle
    // one is their cross product, z x y = (-1, 0, 0).
    const mgXform_c X(mgUnitVector_c::zAxis(), mgUnitVector_c::yAxis(), mgVector_c(1, 2, 3));
    mgUnitVector_c r0, r1, r2;
    X.getIXAxis(&r0);
    X.getIYAxis(&r1);
    X.getIZAxis(&r2);
    expectExact(r0, 0, 1, 0);
    expectExact(r1, -1, 0, 0);
    expectExact(r2, 0, 0, 1);
    mgUnitVector_c c0;
    X.getXAxis(&c0);
    expectExact(c0, 0, -1, 0);
    expectExact(X.translation(), 1, 2, 3);
    EXPECT_EQ(X.rotate(), 1);
}

}  // namespace
}  // namespace qmdl
