// What the annotation kinds share: taking a record from an item of an
// accepted kind, and writing a record's values into the caller's
// out-parameters. Each writer answers 1 when it wrote, and 0, writing
// nothing, without a record or with a null out-parameter.
#pragma once

#include <functional>

#include "api/api_string.h"

#include "display/items/display_item.h"
#include "foundation/geometry/vector.h"
#include "framework/cstring.h"

namespace qmdl {

// The display-item kinds that annotations, fonts and pens are made for.
inline constexpr int kPointKind = 1;
inline constexpr int kArcKind = 2;
inline constexpr int kEllipseKind = 3;
inline constexpr int kLineKind = 4;
inline constexpr int kPolylineKind = 5;
inline constexpr int kPolygonKind = 6;
inline constexpr int kSketchTextKind = 8;
inline constexpr int kLineAttributesKind = 9;
inline constexpr int kFontKind = 10;
inline constexpr int kStringKind = 11;
inline constexpr int kPenKind = 12;
inline constexpr int kParabolaKind = 13;
inline constexpr int kSolidFillKind = 16;
inline constexpr int kTextKind = 18;
inline constexpr int kSymbolKind = 19;
inline constexpr int kTableKind = 23;
inline constexpr int kFilePropertiesKind = 24;
inline constexpr int kGroupKind = 29;
inline constexpr int kFileProperties32Kind = 32;
inline constexpr int kCentreOfMassKind = 33;
inline constexpr int kLine3DKind = 100;
inline constexpr int kArc3DKind = 101;
inline constexpr int kArrowHeadKind = 102;
inline constexpr int kTriangleKind = 103;

// The item's record when the item is of the kind, else null (also when the
// item has no record).
template <class R>
const R* uoAnnotationRecord(const uoDisplayItem_c* item, int kind) {
    return item && item->type == kind ? static_cast<const R*>(item->data) : nullptr;
}

// The item when it is of the kind, else null.
inline const uoDisplayItem_c* uoAnnotationItem(const uoDisplayItem_c* item, int kind) {
    return item && item->type == kind ? item : nullptr;
}

// get is a field of R or a function of a const R&.
template <class R, class T, class Get>
int uoAnnotationValue(const R* record, T* out, Get get) {
    if (!record || !out) return 0;
    *out = static_cast<T>(std::invoke(get, *record));
    return 1;
}

// A point or vector into double[3].
template <class R, class Get>
int uoAnnotationPoint(const R* record, double* out, Get get) {
    if (!record || !out) return 0;
    const mgVector_c& v = std::invoke(get, *record);
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
    return 1;
}

// A point or vector into three doubles.
template <class R, class Get>
int uoAnnotationXYZ(const R* record, double* x, double* y, double* z, Get get) {
    if (!record || !x || !y || !z) return 0;
    const mgVector_c& v = std::invoke(get, *record);
    *x = v.x();
    *y = v.y();
    *z = v.z();
    return 1;
}

// A record's text as a new string.
template <class R>
int uoAnnotationText(const R* record, QMXDLAPIString& out, CString (R::*get)() const) {
    if (!record) return 0;
    out = QMXDLAPIString(EString((record->*get)()));
    return 1;
}

// A stored code of 0 to last as it is, any other -1.
inline int uoAnnotationCode(long long stored, int last) {
    return stored >= 0 && stored <= last ? static_cast<int>(stored) : -1;
}

}  // namespace qmdl
