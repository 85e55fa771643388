// The text forms of transforms and boxes: numbers separated by spaces,
// written and read in the C locale whatever the process locale.
#pragma once

#include "framework/cstring.h"

namespace qmdl::geometry_detail {

// "%.17g" per value, single spaces between: every finite double reads back
// bit for bit.
CString formatNumbers(const double* values, int count);

// Reads up to count numbers as a "%lf" scan would (leading white space
// skipped, conversion stops at the first text that is not a number) and
// answers how many were read. A number that is not finite, or beyond the
// range of double, ends the scan.
int scanNumbers(const CString& text, double* out, int count);

}  // namespace qmdl::geometry_detail
