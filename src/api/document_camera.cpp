#include "api/document_camera.h"

#include <cmath>

#include "foundation/geometry/bbox.h"
#include "foundation/geometry/xform.h"

namespace qmdl {
namespace {

constexpr float kDistanceFactor = 2.5f;
constexpr float kExtentFactor = 1.5f;

double Single(double v) { return static_cast<double>(static_cast<float>(v)); }

QMXDLAPIPoint3 SinglePoint(double x, double y, double z) { return {Single(x), Single(y), Single(z)}; }

// The length of the box's shadow on the unit direction a.
double ExtentAlong(const mgBBox_c& box, const mgVector_c& a) {
    return std::fabs(a.x()) * box.width() + std::fabs(a.y()) * box.depth() + std::fabs(a.z()) * box.height();
}

}  // namespace

QMXDLAPICamera MakeModelCamera(const mgXform_c& first, const mgXform_c& second, const mgBBox_c& box) {
    const mgXform_c T = first * second;
    mgUnitVector_c X, Y, Z;
    T.getXAxis(&X);
    T.getYAxis(&Y);
    T.getZAxis(&Z);
    const mgPoint_c c = box.center();
    const float L = static_cast<float>(box.diagonalLength());
    const mgPoint_c eye = c + Z * static_cast<double>(L * kDistanceFactor);

    QMXDLAPICamera camera;
    camera.Position = SinglePoint(eye.x(), eye.y(), eye.z());
    camera.Target = SinglePoint(c.x(), c.y(), c.z());
    camera.UpVec = SinglePoint(Y.x(), Y.y(), Y.z());
    // The box as the camera sees it: its extents across the view, not its
    // stored width and its extent along z (which runs along the line of
    // sight when the view is the front).
    camera.Width = static_cast<float>(ExtentAlong(box, X)) * kExtentFactor;
    camera.Height = static_cast<float>(ExtentAlong(box, Y)) * kExtentFactor;
    return camera;
}

QMXDLAPICamera MakeDrawingCamera() {
    QMXDLAPICamera camera;
    camera.Position = SinglePoint(0.4f, 0.2f, 1.0f);
    camera.Target = SinglePoint(0.4f, 0.2f, 0.0f);
    camera.UpVec = SinglePoint(0.0, 1.0, 0.0);
    camera.Width = 0.5f;
    camera.Height = 0.5f;
    return camera;
}

}  // namespace qmdl
