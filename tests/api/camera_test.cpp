// The document camera against the view worked out with Eigen: the eye on
// the composed view's z axis 2.5 diagonals from the box centre, y up, and
// the box's shadow across the view.
#include "api/document_camera.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include "foundation/geometry/bbox.h"
#include "foundation/geometry/xform.h"

namespace qmdl {
namespace {

using Eigen::Vector3d;

struct View {
    double angle1;
    Vector3d axis1;
    Vector3d shift1;
    double angle2;
    Vector3d axis2;
};

mgXform_c Rotation(double angle, const Vector3d& axis, const Vector3d& shift = Vector3d::Zero()) {
    return mg_RotateXform(angle, mgVector_c(axis.x(), axis.y(), axis.z())) *
           mg_TranslateXform(mgVector_c(shift.x(), shift.y(), shift.z()));
}

// A rotation for row vectors (v' = v R): the transpose of Eigen's.
Eigen::Matrix3d RowRotation(double angle, const Vector3d& axis) {
    return Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix().transpose();
}

void ExpectPoint(const QMXDLAPIPoint3& p, const Vector3d& q, double tol) {
    EXPECT_NEAR(p.x, q.x(), tol);
    EXPECT_NEAR(p.y, q.y(), tol);
    EXPECT_NEAR(p.z, q.z(), tol);
    // Narrowed to a float before it was stored.
    EXPECT_EQ(p.x, double(float(p.x)));
    EXPECT_EQ(p.y, double(float(p.y)));
    EXPECT_EQ(p.z, double(float(p.z)));
}

TEST(Camera, ModelViewAgainstTheOracle) {
    const View views[] = {
        {0, {0, 0, 1}, {0, 0, 0}, 0, {0, 0, 1}},
        {M_PI / 2, {1, 0, 0}, {5, -3, 2}, 0, {0, 0, 1}},
        {0.3, {0, 1, 0}, {0, 0, 0}, -1.1, {1, 0, 0}},
        {2.0, {1, 2, 3}, {1, 1, 1}, 0.7, {-1, 0.5, 2}},
    };
    const Vector3d boxes[][2] = {{{0, 0, 0}, {2, 2, 1}}, {{-1, 2, 3}, {4, 2.5, 3.25}}, {{0, 0, 0}, {0.01, 3, 0.2}}};
    for (const View& v : views)
        for (const auto& b : boxes) {
            SCOPED_TRACE(testing::Message() << "angles " << v.angle1 << ", " << v.angle2 << " box to "
                                            << b[1].transpose());
            const mgBBox_c box(mgPoint_c(b[0].x(), b[0].y(), b[0].z()), mgPoint_c(b[1].x(), b[1].y(), b[1].z()));
            const QMXDLAPICamera camera =
                MakeModelCamera(Rotation(v.angle1, v.axis1, v.shift1), Rotation(v.angle2, v.axis2), box);

            const Eigen::Matrix3d T = RowRotation(v.angle1, v.axis1) * RowRotation(v.angle2, v.axis2);
            const Vector3d centre = (b[0] + b[1]) / 2;
            const double diagonal = (b[1] - b[0]).norm();
            ExpectPoint(camera.Position, centre + T.col(2) * 2.5 * diagonal, 1e-5 * (1 + diagonal));
            ExpectPoint(camera.Target, centre, 1e-6);
            ExpectPoint(camera.UpVec, T.col(1), 1e-6);
            // The shadow of the box's corners on the view's x and y axes.
            double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
            for (int k = 0; k < 8; ++k) {
                const Vector3d corner(b[k & 1].x(), b[(k >> 1) & 1].y(), b[(k >> 2) & 1].z());
                for (int a = 0; a < 2; ++a) {
                    lo[a] = std::min(lo[a], corner.dot(T.col(a)));
                    hi[a] = std::max(hi[a], corner.dot(T.col(a)));
                }
            }
            EXPECT_NEAR(camera.Width, 1.5 * (hi[0] - lo[0]), 1e-5 * (1 + diagonal));
            EXPECT_NEAR(camera.Height, 1.5 * (hi[1] - lo[1]), 1e-5 * (1 + diagonal));
        }
}

TEST(Camera, FrontViewOfTheDocumentedBox) {
    const mgBBox_c box(mgPoint_c(0, 0, 0), mgPoint_c(2, 2, 1));
    const QMXDLAPICamera camera = MakeModelCamera(mgXform_c(), mgXform_c(), box);
    EXPECT_EQ(camera.Position.x, 1.0);
    EXPECT_EQ(camera.Position.y, 1.0);
    EXPECT_EQ(camera.Position.z, 8.0);
    EXPECT_EQ(camera.Target.z, 0.5);
    EXPECT_EQ(camera.UpVec.x, 0.0);
    EXPECT_EQ(camera.UpVec.y, 1.0);
    EXPECT_EQ(camera.UpVec.z, 0.0);
    // The extents across the view: x and y, not the depth along z.
    EXPECT_EQ(camera.Width, 3.0f);
    EXPECT_EQ(camera.Height, 3.0f);
}

// The diagonal is narrowed to a float and multiplied by 2.5 in single
// precision before it is added to the centre (eyes worked out in Python).
TEST(Camera, EyeDistanceInSinglePrecision) {
    const struct {
        Vector3d high;
        double eyeZ;
    } cases[] = {{{1, 1, 1}, 4.830126762390137}, {{1, 2, 3}, 10.854144096374512}, {{2, 3, 5}, 17.911033630371094}};
    for (const auto& c : cases) {
        const mgBBox_c box(mgPoint_c(0, 0, 0), mgPoint_c(c.high.x(), c.high.y(), c.high.z()));
        EXPECT_EQ(MakeModelCamera(mgXform_c(), mgXform_c(), box).Position.z, c.eyeZ) << c.high.transpose();
    }
}

TEST(Camera, Drawing) {
    const QMXDLAPICamera camera = MakeDrawingCamera();
    EXPECT_EQ(camera.Position.x, 0.4000000059604645);
    EXPECT_EQ(camera.Position.y, 0.20000000298023224);
    EXPECT_EQ(camera.Position.z, 1.0);
    EXPECT_EQ(camera.Target.x, 0.4000000059604645);
    EXPECT_EQ(camera.Target.y, 0.20000000298023224);
    EXPECT_EQ(camera.Target.z, 0.0);
    EXPECT_EQ(camera.UpVec.y, 1.0);
    EXPECT_EQ(camera.Width, 0.5f);
    EXPECT_EQ(camera.Height, 0.5f);
}

}  // namespace
}  // namespace qmdl
