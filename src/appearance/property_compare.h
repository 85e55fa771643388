// The comparisons that the material records share: doubles equal within a
// fixed tolerance, everything else exactly. A comparison within a tolerance
// is no strict weak order (a ~ b and b ~ c do not give a ~ c), so the orders
// built from these answer "less" for a pair of records and must never serve
// as the comparator of a sorted container or of std::sort.
#pragma once

#include <cmath>

#include "framework/cstring.h"

namespace qmdl::property_compare {

inline constexpr double kTolerance = 0.00000001;

inline bool nearlyEqual(double a, double b) { return std::fabs(a - b) <= kTolerance; }

// -1, 0 or 1; 0 when the values lie within the tolerance.
inline int within(double a, double b) {
    if (nearlyEqual(a, b)) return 0;
    return a < b ? -1 : 1;
}

template <class T>
int exact(const T& a, const T& b) {
    if (a == b) return 0;
    return a < b ? -1 : 1;
}

// Case-sensitive, by UTF-16 code units.
inline int text(const CString& a, const CString& b) {
    const int c = a.Compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace qmdl::property_compare
