/*
 * Turns archive data and strings into the heap blocks that display-item records own, and record
 * texts back into strings. The array readers fill a temporary vector first and allocate the result
 * only afterwards, so a read that throws leaves no block behind. The caller owns each returned
 * block and frees it with uoFreeParts.
 */
#include "display/items/item_reading.h"

#include <limits>
#include <vector>

#include "display/items/item_parts.h"
#include "framework/archive.h"

namespace qmdl {

void uoRefuseCount(CArchive& ar) { AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName); }

std::size_t uoReadCount(CArchive& ar) {
    int n;
    ar >> n;
    if (n < 0) uoRefuseCount(ar);
    return static_cast<std::size_t>(n);
}

namespace {

// Reads n three-double values into a new array of V.
template <class V>
V* readTriples(CArchive& ar, std::size_t n) {
    if (n == 0) return nullptr;
    std::vector<double> values;
    // Widened before multiplying, so the product cannot wrap in 32 bits; n = 2 asks for 6 doubles,
    // and the second element starts at values[3].
    ar.ReadArray(values, static_cast<ULONGLONG>(n) * 3);
    V* out = uoAllocParts<V>(n);
    for (std::size_t i = 0; i < n; ++i) out[i].set(&values[3 * i]);
    return out;
}

}  // namespace

mgPoint_c* uoReadPoints(CArchive& ar, std::size_t n) { return readTriples<mgPoint_c>(ar, n); }

mgUnitVector_c* uoReadVectors(CArchive& ar, std::size_t n) { return readTriples<mgUnitVector_c>(ar, n); }

DWORD* uoReadWords(CArchive& ar, std::size_t n, std::size_t entries) {
    std::vector<DWORD> values;
    ar.ReadArray(values, n);
    DWORD* out = uoAllocParts<DWORD>(entries);
    // For n = 0 both pointers may be null, so nothing is copied.
    if (n) std::memcpy(out, values.data(), n * sizeof(DWORD));
    return out;
}

void uoSkipInts(CArchive& ar, std::size_t n) {
    std::vector<DWORD> values;
    ar.ReadArray(values, n);
}

char16_t* uoNewText(const CString& text, int& charCount) {
    const std::size_t length = static_cast<std::size_t>(text.GetLength());
    // The stored count includes the terminator, so a length of 2147483647 would overflow int.
    if (length >= static_cast<std::size_t>(std::numeric_limits<int>::max())) AfxThrowMemoryException();
    char16_t* out = uoAllocParts<char16_t>(length + 1);
    std::memcpy(out, text.GetString(), length * sizeof(char16_t));
    charCount = static_cast<int>(length + 1);
    return out;
}

char16_t* uoReadText(CArchive& ar, int& charCount) {
    CString text;
    ar >> text;
    return uoNewText(text, charCount);
}

CString uoTextOf(const char16_t* text, int charCount) {
    if (!text || charCount <= 1) return {};
    std::size_t n = 0;
    // The last slot is never examined: charCount 6 yields at most 5 characters, even without a
    // terminating zero.
    const std::size_t limit = static_cast<std::size_t>(charCount - 1);
    while (n < limit && text[n] != 0) ++n;
    return CString(std::u16string_view(text, n));
}

}  // namespace qmdl
