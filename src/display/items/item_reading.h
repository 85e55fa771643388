// Reading helpers shared by the display-item records. Counts and lengths
// come from the file: a negative count is refused, products are formed in
// 64 bits, and arrays grow as their bytes arrive, so a hostile count costs
// no more memory than the data that is really there.
#pragma once

#include <cstddef>

#include "foundation/geometry/vector.h"
#include "framework/cstring.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

// An int count; a negative one raises the generic archive exception.
std::size_t uoReadCount(CArchive& ar);
// Raises the generic archive exception for a count that a record cannot hold.
[[noreturn]] void uoRefuseCount(CArchive& ar);

// n points (three doubles each) into a new heap array; null for n = 0.
mgPoint_c* uoReadPoints(CArchive& ar, std::size_t n);
// n vectors, stored as read.
mgUnitVector_c* uoReadVectors(CArchive& ar, std::size_t n);
// A new heap array of `entries` 32-bit values whose first n are read and
// the rest zero; n must not exceed entries. Null when entries is 0.
DWORD* uoReadWords(CArchive& ar, std::size_t n, std::size_t entries);
// Reads and drops n ints.
void uoSkipInts(CArchive& ar, std::size_t n);

// A framework string as a record's text: a new heap block holding the
// characters and a terminating zero; charCount is the length plus one.
char16_t* uoReadText(CArchive& ar, int& charCount);
// The same from a string at hand.
char16_t* uoNewText(const CString& text, int& charCount);
// A record's text as a string: charCount - 1 characters, fewer when a zero
// comes first; empty for a null text.
CString uoTextOf(const char16_t* text, int charCount);

}  // namespace qmdl
