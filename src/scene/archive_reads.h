// Reads shared by the scene records.
#pragma once

#include "foundation/geometry/vector.h"
#include "framework/archive.h"

namespace qmdl {

// A stored int into a number type of the records.
template <class E>
void readEnum(CArchive& ar, E& out) {
    int v;
    ar >> v;
    out = static_cast<E>(v);
}

// Three doubles into a direction as stored, without normalising.
inline void readAsStored(CArchive& ar, mgVector_c& v) {
    double x, y, z;
    ar >> x >> y >> z;
    v.set(x, y, z);
}

}  // namespace qmdl
