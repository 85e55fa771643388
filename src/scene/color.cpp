#include "scene/color.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(color, CObject, VERSIONABLE_SCHEMA | 1)

void color::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << red << green << blue;
    } else {
        ar >> red >> green >> blue;
    }
}

namespace {
// The stored components come from files: a value outside 0..1 (or NaN) must
// not reach an int conversion that has no defined result.
DWORD channel(double c) {
    const double scaled = c * 255.0;
    if (!(scaled > 0.0)) return 0;
    if (scaled >= 255.0) return 255;
    return static_cast<DWORD>(static_cast<int>(scaled));
}
}  // namespace

COLORREF color::getColorRef() const { return channel(red) | (channel(green) << 8) | (channel(blue) << 16); }

}  // namespace qmdl
