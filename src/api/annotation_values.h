// What the annotation kinds share: taking a record from an item of an
// accepted kind, and writing a record's values into the caller's
// out-parameters. Each writer answers 1 when it wrote, and 0, writing
// nothing, without a record or with a null out-parameter.
#pragma once

#include <functional>

#include "display/display_item.h"
#include "foundation/geometry/vector.h"

namespace qmdl {

// The item's record when the item is of the kind, else null (also when the
// item has no record).
template <class R>
const R* uoAnnotationRecord(const uoDisplayItem_c* item, int kind) {
    return item && item->type == kind ? static_cast<const R*>(item->data) : nullptr;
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

// A stored code of 0 to last as it is, any other -1.
inline int uoAnnotationCode(long long stored, int last) {
    return stored >= 0 && stored <= last ? static_cast<int>(stored) : -1;
}

}  // namespace qmdl
