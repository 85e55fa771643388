/*
 * Writes doubles as space-separated text and reads them back. The scan works on a narrowed copy,
 * stores each value as it is converted, and returns a count that tells how much of the output
 * array was filled.
 */
#include "foundation/geometry/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace qmdl::geometry_detail {

CString formatNumbers(const double* values, int count) {
    CString out;
    for (int i = 0; i < count; ++i) out.AppendFormat(i == 0 ? u"%.17g" : u" %.17g", values[i]);
    return out;
}

namespace {
bool isScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigitOrPoint(char c) { return (c >= '0' && c <= '9') || c == '.'; }
}  // namespace

int scanNumbers(const CString& text, double* out, int count) {
    // Numbers are ASCII; any other code unit simply ends a number.
    std::string narrow;
    narrow.reserve(static_cast<std::size_t>(text.GetLength()));
    for (char16_t c : text.view()) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '\x7f');
    const char* p = narrow.data();
    const char* const end = p + narrow.size();
    int n = 0;
    while (n < count) {
        while (p < end && isScanSpace(*p)) ++p;
        // from_chars takes no plus sign; a scan does.
        if (p + 1 < end && *p == '+' && isDigitOrPoint(p[1])) ++p;
        double v = 0.0;
        // At the end of the text the range is empty, which from_chars reports as an error, ending
        // the loop.
        const auto [next, ec] = std::from_chars(p, end, v, std::chars_format::general);
        if (ec != std::errc() || !std::isfinite(v)) break;
        out[n++] = v;
        // No separator is required: "1-2" reads as 1 and -2.
        p = next;
    }
    return n;
}

}  // namespace qmdl::geometry_detail
