/*
 * Finds the point at the near plane distance from the eye, along z in the base record and along
 * the stored view direction in the derived one.
 */
#include "foundation/geometry/persp_info.h"

namespace qmdl {

void mgPerspInfo_c::getFocusPoint(mgPoint_c* out) const {
    *out = m_eye + mgVector_c(0.0, 0.0, m_nearClipPlaneDistance);
}

mgModelPerspInfo_c::mgModelPerspInfo_c(double ex, double ey, double ez, double nearDistance)
    : mgPerspInfo_c(ex, ey, ez, nearDistance), m_modelViewDir(mgUnitVector_c::zAxis()) {}

void mgModelPerspInfo_c::getFocusPoint(mgPoint_c* out) const {
    *out = eye() + getNearClipPlaneDistance() * m_modelViewDir;
}

}  // namespace qmdl
