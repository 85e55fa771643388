// Conversions between UTF-8, UTF-16 and wchar_t text (UTF-32 here), as the
// system's calls take and answer text. Invalid sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace qmdl {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view text);

// Appends one code point (at most U+10FFFF) as one or two units.
void AppendUtf16(std::u16string& out, char32_t codePoint);

}  // namespace qmdl
