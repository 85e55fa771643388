// Ready-made transforms: scaling, rotation about an axis through a point,
// reflections, local frames from two directions, and transforms that move
// one point to another while turning one direction onto another. A * B
// applies A first. Every result passes through the copy rules.
#pragma once

#include "foundation/geometry/xform.h"
#include "platform/export.h"

namespace qmdl {

class mgPlane_c;

QMDL_EXPORT mgXform_c mg_ScaleXform(double s);
// X with its scale replaced (not multiplied) by s.
QMDL_EXPORT mgXform_c mg_ScaleXform(mgXform_c X, double s);
// A rotation about the axis through p.
QMDL_EXPORT mgXform_c mg_RotateAtPoint(const mgPoint_c& p, double angle, const mgVector_c& axis);
QMDL_EXPORT mgXform_c mg_XReflectionXform();
QMDL_EXPORT mgXform_c mg_YReflectionXform();
QMDL_EXPORT mgXform_c mg_ZReflectionXform();
// The mirror in the plane through the origin with normal n.
QMDL_EXPORT mgXform_c mg_ReflectionXform(const mgUnitVector_c& n);
QMDL_EXPORT mgXform_c mg_PlaneReflectionXform(const mgPlane_c& plane);
// A frame at p whose x axis is a and whose xy plane contains b.
QMDL_EXPORT mgXform_c mg_CoordinateXform(const mgPoint_c& p, const mgUnitVector_c& a, const mgUnitVector_c& b);
// Frames whose first named axis follows a and second follows b; the flag
// chooses which of the two is used directly.
QMDL_EXPORT mgXform_c mg_CoordinateXformXY(const mgPoint_c& p, const mgUnitVector_c& a, const mgUnitVector_c& b, int flag);
QMDL_EXPORT mgXform_c mg_CoordinateXformXZ(const mgPoint_c& p, const mgUnitVector_c& a, const mgUnitVector_c& b, int flag);
QMDL_EXPORT mgXform_c mg_CoordinateXformYZ(const mgPoint_c& p, const mgUnitVector_c& a, const mgUnitVector_c& b, int flag);
QMDL_EXPORT mgXform_c mg_PointAngleXform(const mgPoint_c& p1, const mgPoint_c& p2, double angle, const mgVector_c& axis);
// Maps p1 to p2 and turns u1 onto u2; a non-zero flag makes the half turn
// for opposite directions turn about z.
QMDL_EXPORT mgXform_c mg_PointVectorXform(const mgPoint_c& p1, const mgPoint_c& p2, const mgUnitVector_c& u1,
                              const mgUnitVector_c& u2, int flag);
QMDL_EXPORT mgXform_c mg_PointVecScaleXform(const mgPoint_c& p1, const mgPoint_c& p2, const mgVector_c& dir1,
                                const mgVector_c& dir2, double s);

}  // namespace qmdl
