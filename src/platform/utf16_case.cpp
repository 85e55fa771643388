/*
 * Maps single code units to lower or upper case, ASCII by arithmetic and the rest through the C
 * library with the locale from Utf8CLocale.
 */
#include "platform/utf16_case.h"

#include <cwctype>

#include "platform/c_locale.h"

namespace qmdl {

char16_t ToLowerUnit(char16_t ch) {
    if (ch < 0x80) return (ch >= 'A' && ch <= 'Z') ? static_cast<char16_t>(ch + 32) : ch;
    if (ch >= 0xD800 && ch <= 0xDFFF) return ch;
    const wint_t r = towlower_l(ch, Utf8CLocale());
    // A result above 0xFFFF would not fit one unit, so the input is kept.
    return r <= 0xFFFF ? static_cast<char16_t>(r) : ch;
}

char16_t ToUpperUnit(char16_t ch) {
    if (ch < 0x80) return (ch >= 'a' && ch <= 'z') ? static_cast<char16_t>(ch - 32) : ch;
    if (ch >= 0xD800 && ch <= 0xDFFF) return ch;
    const wint_t r = towupper_l(ch, Utf8CLocale());
    return r <= 0xFFFF ? static_cast<char16_t>(r) : ch;
}

}  // namespace qmdl
