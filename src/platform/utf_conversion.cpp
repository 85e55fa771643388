/*
 * Converts between UTF-8, UTF-16 and wide strings by decoding one code point at a time and
 * encoding it for the target. The decoders need a position inside the text and advance it by at
 * least one unit, which is what ends the conversion loops. Malformed input does not make a
 * conversion fail: it becomes kReplacementCharacter and decoding goes on behind it.
 */
#include "platform/utf_conversion.h"

namespace qmdl {

namespace {

// Decodes one UTF-8 sequence at text[pos]; advances pos. Overlong forms,
// surrogates and values past U+10FFFF are invalid.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(text[pos++]);
    if (b0 < 0x80) return b0;
    int extra;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return kReplacementCharacter;
    }
    for (int k = 0; k < extra; ++k) {
        if (pos >= text.size()) return kReplacementCharacter;
        const auto b = static_cast<unsigned char>(text[pos]);
        // The offending byte is not consumed and starts the next sequence: E2 41 gives a
        // replacement character and then the letter A.
        if ((b & 0xC0) != 0x80) return kReplacementCharacter;
        cp = (cp << 6) | (b & 0x3F);
        ++pos;
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacementCharacter;
    return cp;
}

// Decodes one code point from UTF-16; a lone surrogate becomes U+FFFD.
char32_t DecodeUtf16(std::u16string_view text, std::size_t& pos) {
    const char16_t u = text[pos++];
    if (u < 0xD800 || u > 0xDFFF) return u;
    if (u <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF) {
        const char16_t lo = text[pos++];
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (lo - 0xDC00);
    }
    return kReplacementCharacter;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // The subtraction leaves at most 20 bits, ten for each surrogate: 0x1F600 becomes 0xF600,
        // which splits into D83D and DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes; four
    // bytes give two units.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) AppendUtf16(out, DecodeUtf8(utf8, pos));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // Only a starting size: a unit from 0x800 up can take three bytes, so the string may still
    // grow.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) AppendUtf8(out, DecodeUtf16(text, pos));
    return out;
}

std::u16string WideToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        auto cp = static_cast<char32_t>(c);
        // Each wchar_t is taken as a whole code point, so surrogate values are replaced even when
        // two of them would form a pair.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
        AppendUtf16(out, cp);
    }
    return out;
}

std::wstring Utf16ToWide(std::u16string_view text) {
    std::wstring out;
    out.reserve(text.size());
    // A surrogate pair becomes one element, which relies on the platform's 32-bit wchar_t.
    for (std::size_t pos = 0; pos < text.size();) out.push_back(static_cast<wchar_t>(DecodeUtf16(text, pos)));
    return out;
}

}  // namespace qmdl
