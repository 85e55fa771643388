// The plain value types of the reader API: a point, a colour and a camera.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace qmdl {

// Three doubles with no virtual functions, 24 bytes in all, and zero by default. The camera embeds
// three of these, so a change of size here changes its layout as well.
class QMDL_EXPORT QMXDLAPIPoint3 {
public:
    QMXDLAPIPoint3() = default;
    QMXDLAPIPoint3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    QMXDLAPIPoint3(const QMXDLAPIPoint3&) = default;
    QMXDLAPIPoint3& operator=(const QMXDLAPIPoint3&) = default;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Has no default constructor, so a colour always starts from given values. The packed form takes
// red from the lowest byte: 0x00102030 gives red 0x30 (48), green 0x20 (32) and blue 0x10 (16).
// That constructor isn't explicit, so a plain int converts to a colour.
class QMDL_EXPORT QMXDLAPIColor {
public:
    // A packed colour 0x00BBGGRR; the top byte is ignored.
    QMXDLAPIColor(int packed)
        : red(packed & 0xFF), green((packed >> 8) & 0xFF), blue((packed >> 16) & 0xFF) {}
    // Stores the components as given, without the masking to 0..255 that the packed form does.
    QMXDLAPIColor(int red_, int green_, int blue_) : red(red_), green(green_), blue(blue_) {}
    QMXDLAPIColor(const QMXDLAPIColor&) = default;
    QMXDLAPIColor& operator=(const QMXDLAPIColor&) = default;

    std::int32_t red;
    std::int32_t green;
    std::int32_t blue;
};

class QMDL_EXPORT QMXDLAPICamera {
public:
    QMXDLAPICamera() = default;
    QMXDLAPICamera(const QMXDLAPICamera&) = default;
    QMXDLAPICamera& operator=(const QMXDLAPICamera&) = default;

    QMXDLAPIPoint3 GetPosition() const { return Position; }
    void SetPosition(const QMXDLAPIPoint3& p) { Position = p; }
    QMXDLAPIPoint3 GetTarget() const { return Target; }
    void SetTarget(const QMXDLAPIPoint3& p) { Target = p; }
    QMXDLAPIPoint3 GetUpVec() const { return UpVec; }
    void SetUpVec(const QMXDLAPIPoint3& p) { UpVec = p; }
    float GetWidth() const { return Width; }
    void SetWidth(float w) { Width = w; }
    float GetHeight() const { return Height; }
    void SetHeight(float h) { Height = h; }

    // By default the camera sits at the origin and looks along +z, with y up. The setters store
    // what they get, without normalizing the up vector or checking the sizes.
    QMXDLAPIPoint3 Position{0.0, 0.0, 0.0};
    QMXDLAPIPoint3 Target{0.0, 0.0, 1.0};
    QMXDLAPIPoint3 UpVec{0.0, 1.0, 0.0};
    float Width = 1.0f;
    float Height = 1.0f;
};

static_assert(sizeof(QMXDLAPIPoint3) == 24);
// Three points of 24 bytes and two floats of 4 make 72 + 8 = 80, with no padding. A new or retyped
// field that changes the size stops the build here.
static_assert(sizeof(QMXDLAPICamera) == 80);

}  // namespace qmdl
