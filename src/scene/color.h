// The serialisable colour of three doubles that the rendering settings use.
// It stores itself as well as reading.
#pragma once

#include "framework/archive.h"
#include "framework/object.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT color : public CObject {
    DECLARE_SERIAL(color)

public:
    color() = default;
    color(double r, double g, double b) : red(r), green(g), blue(b) {}
    color(const color& other) : CObject(), red(other.red), green(other.green), blue(other.blue) {}
    color& operator=(const color& other) {
        red = other.red;
        green = other.green;
        blue = other.blue;
        return *this;
    }
    ~color() override = default;

    // Three doubles red, green, blue, in either direction.
    void Serialize(CArchive& ar) override;

    // 0x00BBGGRR: each component times 255, truncated toward zero and
    // clamped to 0..255 (NaN gives 0).
    COLORREF getColorRef() const;

    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

}  // namespace qmdl
