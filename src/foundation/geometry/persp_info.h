// The perspective record of a transform: eye point and plane distances of a
// camera. The camera plane distance tells the kind: below 0 no camera,
// exactly 0 an orthographic one, above 0 a perspective one projecting onto
// the plane at that distance.
#pragma once

#include "foundation/geometry/vector.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT mgPerspInfo_c {
public:
    mgPerspInfo_c(double ex = 0.0, double ey = 0.0, double ez = 0.0, double nearDistance = 0.0)
        : m_eye(ex, ey, ez), m_nearClipPlaneDistance(nearDistance) {}
    mgPerspInfo_c(const mgPerspInfo_c&) = default;
    mgPerspInfo_c& operator=(const mgPerspInfo_c&) = default;
    // Virtual so that a derived record is never destroyed as half an object.
    virtual ~mgPerspInfo_c() = default;

    // All six doubles exactly equal.
    bool operator==(const mgPerspInfo_c& o) const {
        return m_eye.x() == o.m_eye.x() && m_eye.y() == o.m_eye.y() && m_eye.z() == o.m_eye.z() &&
               m_nearClipPlaneDistance == o.m_nearClipPlaneDistance &&
               m_minFarClipPlaneDistance == o.m_minFarClipPlaneDistance &&
               m_cameraFOVPlaneDistance == o.m_cameraFOVPlaneDistance;
    }

    void getEyePoint(mgPoint_c* out) const { *out = m_eye; }
    void setEyePoint(const mgPoint_c* eye) { m_eye = *eye; }
    const mgPoint_c& eye() const { return m_eye; }
    double getNearClipPlaneDistance() const { return m_nearClipPlaneDistance; }
    double getPlaneDistance() const { return m_nearClipPlaneDistance; }
    void setNearClipPlaneDistance(double d) { m_nearClipPlaneDistance = d; }
    double getMinFarClipPlaneDistance() const { return m_minFarClipPlaneDistance; }
    void setMinFarClipPlaneDistance(double d) { m_minFarClipPlaneDistance = d; }
    double getCameraFOVPlaneDistance() const { return m_cameraFOVPlaneDistance; }
    void setCameraFOVPlaneDistance(double d) { m_cameraFOVPlaneDistance = d; }

    bool isCamera() const { return m_cameraFOVPlaneDistance >= 0.0; }
    bool isOrthoCamera() const { return m_cameraFOVPlaneDistance == 0.0; }
    bool isPerspCamera() const { return m_cameraFOVPlaneDistance > 0.0; }
    // The projection distance: the camera plane for a perspective camera,
    // else the near plane.
    double getIsoPlaneDistance() const {
        return isPerspCamera() ? m_cameraFOVPlaneDistance : m_nearClipPlaneDistance;
    }

    // eye + (0, 0, near).
    virtual void getFocusPoint(mgPoint_c* out) const;

private:
    mgPoint_c m_eye;
    double m_nearClipPlaneDistance = 0.0;
    double m_minFarClipPlaneDistance = 0.0;
    double m_cameraFOVPlaneDistance = -1.0;
};

// A camera that looks along modelViewDir rather than z.
class QMDL_EXPORT mgModelPerspInfo_c : public mgPerspInfo_c {
public:
    mgModelPerspInfo_c(double ex = 0.0, double ey = 0.0, double ez = 0.0, double nearDistance = 0.0);
    mgModelPerspInfo_c(const mgModelPerspInfo_c&) = default;
    mgModelPerspInfo_c& operator=(const mgModelPerspInfo_c&) = default;

    // Stored as given, not normalised.
    void setModelViewDir(const mgUnitVector_c& dir) { m_modelViewDir = dir; }
    const mgUnitVector_c& getModelViewDir() const { return m_modelViewDir; }

    // eye + near x modelViewDir.
    void getFocusPoint(mgPoint_c* out) const override;

private:
    mgUnitVector_c m_modelViewDir;
};

}  // namespace qmdl
