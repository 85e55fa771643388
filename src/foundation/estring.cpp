/*
 * Keeps a string in one active form, UTF-8 or UTF-16, chosen by m_narrowActive; the other form is
 * a cache that WideForm and NarrowForm build on demand. Changes go to the active form and drop the
 * caches, so const calls may still write to the object. Lengths and indexes count units of the
 * active form. Where two strings differ in form, searches convert the argument to this string's
 * form, while comparing and joining go through UTF-16.
 */
#include "foundation/estring.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <vector>

#include "platform/c_locale.h"
#include "platform/utf_conversion.h"

namespace qmdl {

namespace {

// FormatV starts from a buffer of at least this many characters.
constexpr std::size_t kMinFormatBuffer = 2048;
// The wide printf answers -1 both for a buffer too small and for a failure
// it does not name, so doubling stops here rather than growing forever.
constexpr std::size_t kMaxFormatBuffer = std::size_t{1} << 26;

template <class Unit>
std::size_t BoundedLength(const Unit* p, int count) {
    // A negative count requires a terminated string; otherwise at most count units are read and no
    // terminator is needed. "a\0b" with count 3 gives 1.
    if (count < 0) return std::char_traits<Unit>::length(p);
    const auto limit = static_cast<std::size_t>(count);
    std::size_t n = 0;
    while (n < limit && p[n] != Unit{}) ++n;
    return n;
}

template <class Text>
int FindIn(const Text& text, const Text& what, int start) {
    const auto from = static_cast<std::size_t>(std::max(start, 0));
    // A start equal to the size is allowed, so an empty text is found at the very end.
    if (from > text.size()) return -1;
    const auto pos = text.find(what, from);
    return pos == Text::npos ? -1 : static_cast<int>(pos);
}

template <class Text>
int ReverseFindIn(const Text& text, const Text& what, int start) {
    // start is the last position where a match may begin: "abc" in "abcabc" is found at 0 from
    // start 2 and at 3 from start 3. A negative start searches from the end.
    const auto from = start < 0 ? Text::npos : static_cast<std::size_t>(start);
    const auto pos = text.rfind(what, from);
    return pos == Text::npos ? -1 : static_cast<int>(pos);
}

template <class Text>
int CompareUnits(const Text& a, const Text& b) {
    // char_traits compare narrow text as unsigned bytes and UTF-16 as
    // unsigned units; the shorter string comes first on a tie.
    const int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::u16string FromUnits(const unsigned short* p, std::size_t n) {
    std::u16string out(n, u'\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(p[i]);
    return out;
}

// Formats into a growing buffer: answers false when the C run-time refuses
// the format or the arguments (an encoding error) rather than the size.
bool FormatNarrow(const std::string& format, va_list args, std::string& out) {
    const ScopedUtf8CLocale rules;
    std::size_t n = std::max(format.size(), kMinFormatBuffer);
    std::vector<char> buffer;
    for (;;) {
        buffer.resize(n);
        va_list copy;
        // Formatting consumes the argument list, so each attempt works on a fresh copy.
        va_copy(copy, args);
        const int r = std::vsnprintf(buffer.data(), n, format.c_str(), copy);
        va_end(copy);
        if (r < 0) return false;
        const auto needed = static_cast<std::size_t>(r);
        // The result leaves out the terminator, so it must be strictly below n. A result of 5000
        // takes n from 2048 to 8192, and the second attempt fits.
        if (needed < n) {
            out.assign(buffer.data(), needed);
            return true;
        }
        while (n <= needed) n *= 2;
    }
}

bool FormatWide(const std::u16string& format, va_list args, std::u16string& out) {
    const ScopedUtf8CLocale rules;
    const std::wstring wideFormat = Utf16ToWide(format);
    std::size_t n = std::max(wideFormat.size(), kMinFormatBuffer);
    std::vector<wchar_t> buffer;
    for (;;) {
        buffer.resize(n);
        va_list copy;
        va_copy(copy, args);
        // Cleared first so that an EILSEQ left by an earlier call is not taken for this one's
        // failure.
        errno = 0;
        const int r = std::vswprintf(buffer.data(), n, wideFormat.c_str(), copy);
        const int error = errno;
        va_end(copy);
        if (r >= 0) {
            out = WideToUtf16(std::wstring_view(buffer.data(), static_cast<std::size_t>(r)));
            return true;
        }
        // From 2048 characters the buffer doubles at most 15 times before a lasting -1 counts as
        // failure.
        if (error == EILSEQ || n >= kMaxFormatBuffer) return false;
        n *= 2;
    }
}

}  // namespace

// A zero character still makes a string of length 1, whereas the pointer constructors stop at a
// zero.
EString::EString(char c) : m_narrow(1, c) {}

EString::EString(wchar_t c) : m_narrowActive(false) {
    const wchar_t text[2] = {c, L'\0'};
    m_wide = WideToUtf16(std::wstring_view(text, 1));
}

EString::EString(const char* p, int count) {
    if (p) m_narrow.assign(p, BoundedLength(p, count));
}

EString::EString(const unsigned short* p, int count) : m_narrowActive(false) {
    if (p) m_wide = FromUnits(p, BoundedLength(p, count));
}

EString::EString(const wchar_t* p, int count) : m_narrowActive(false) {
    if (p) m_wide = WideToUtf16(std::wstring_view(p, BoundedLength(p, count)));
}

// A negative or too large count takes the whole string. Zero units inside the text are kept,
// unlike in assignment.
EString::EString(const EString& s, int count) : m_narrowActive(s.m_narrowActive) {
    const int length = s.GetLength();
    const auto n = static_cast<std::size_t>(count >= 0 && count < length ? count : length);
    if (m_narrowActive)
        m_narrow.assign(s.m_narrow, 0, n);
    else
        m_wide.assign(s.m_wide, 0, n);
}

EString::EString(const CString& s) : m_wide(s.str()), m_narrowActive(false) {}

EString& EString::operator=(const EString& s) {
    // Without this check, self-assignment would cut the string at an embedded zero.
    if (this == &s) return *this;
    // Up to the first zero unit, as a C string would be copied.
    if (s.m_narrowActive)
        SetNarrow(std::string(s.m_narrow.c_str()));
    else
        SetWide(std::u16string(s.m_wide.c_str()));
    return *this;
}

void EString::SetNarrow(std::string text) {
    m_narrow = std::move(text);
    m_wide.clear();
    m_wcharBuffer.clear();
    m_narrowActive = true;
}

void EString::SetWide(std::u16string text) {
    m_wide = std::move(text);
    m_narrow.clear();
    m_wcharBuffer.clear();
    m_narrowActive = false;
}

const std::u16string& EString::WideForm() const {
    // Rebuilt on each call while the narrow form is active, so it is never stale, but pointers
    // from an earlier call may no longer hold.
    if (m_narrowActive) m_wide = Utf8ToUtf16(m_narrow);
    return m_wide;
}

const std::string& EString::NarrowForm() const {
    if (!m_narrowActive) m_narrow = Utf16ToUtf8(m_wide);
    return m_narrow;
}

// The same text can have two lengths: U+00E9 counts 2 in UTF-8 and 1 in UTF-16.
int EString::GetLength() const {
    return static_cast<int>(m_narrowActive ? m_narrow.size() : m_wide.size());
}

int EString::Find(const EString& s, int start) const {
    if (m_narrowActive) return FindIn(m_narrow, s.NarrowForm(), start);
    return FindIn(m_wide, s.WideForm(), start);
}

int EString::ReverseFind(const EString& s, int start) const {
    if (m_narrowActive) return ReverseFindIn(m_narrow, s.NarrowForm(), start);
    return ReverseFindIn(m_wide, s.WideForm(), start);
}

EString EString::Mid(unsigned first, unsigned count) const {
    const auto length = static_cast<unsigned>(GetLength());
    EString out;
    // This also keeps length - first below from wrapping round.
    if (first >= length) return out;
    const unsigned n = std::min(count, length - first);
    if (m_narrowActive)
        out.m_narrow.assign(m_narrow, first, n);
    else
        out.SetWide(m_wide.substr(first, n));
    return out;
}

EString EString::Mid(unsigned first) const {
    // If first is past the end the subtraction wraps to a huge count, but the other overload then
    // answers an empty string before using it.
    return Mid(first, static_cast<unsigned>(GetLength()) - first);
}

EString EString::Left(unsigned count) const { return Mid(0, count); }

unsigned short EString::GetAt(int i) const {
    if (i < 0 || i >= GetLength()) return 0;
    const auto at = static_cast<std::size_t>(i);
    if (m_narrowActive)
        return static_cast<unsigned short>(static_cast<signed char>(m_narrow[at]));
    return static_cast<unsigned short>(m_wide[at]);
}

int EString::Compare(const EString& s) const {
    // The order depends on the form: U+FFFD sorts before U+10000 as UTF-8 bytes, but after it as
    // UTF-16 units, where the latter starts with 0xD800.
    if (m_narrowActive && s.m_narrowActive) return CompareUnits(m_narrow, s.m_narrow);
    return CompareUnits(WideForm(), s.WideForm());
}

EString::operator const char*() const { return NarrowForm().c_str(); }

EString::operator const unsigned short*() const {
    // char16_t and unsigned short share their representation and, under g++,
    // their alias set.
    return reinterpret_cast<const unsigned short*>(WideForm().c_str());
}

EString::operator const wchar_t*() const {
    // The buffer belongs to this string and is overwritten by the next such conversion, so the
    // pointer must be used before then.
    m_wcharBuffer = Utf16ToWide(WideForm());
    return m_wcharBuffer.c_str();
}

CString EString::ToCString() const { return CString(WideForm()); }

EString& EString::operator+=(const EString& s) {
    if (s.IsEmpty()) return *this;
    // An empty string takes over the form of s along with its text.
    if (IsEmpty()) return *this = EString(s);
    if (m_narrowActive && s.m_narrowActive) {
        m_narrow.append(s.m_narrow);
        m_wide.clear();
    } else if (!m_narrowActive && !s.m_narrowActive) {
        m_wide.append(s.m_wide);
        m_narrow.clear();
    } else {
        // With mixed forms the result turns wide, even if this string was narrow.
        std::u16string joined = WideForm();
        joined.append(s.WideForm());
        SetWide(std::move(joined));
        return *this;
    }
    m_wcharBuffer.clear();
    return *this;
}

EString EString::operator+(const EString& s) const {
    EString out(*this);
    out += s;
    return out;
}

EString EString::GetFileTitle(char separator) const {
    // With '/' as separator, "dir/name.ext" has s = 3 and d = 8, so 4 units from 4 give "name". In
    // "a.b/c" the dot lies before the separator and "c" is answered. A leading dot starts no
    // extension: "dir/.rc" gives ".rc".
    const int s = ReverseFind(EString(separator), -1);
    const int d = ReverseFind(EString('.'), -1);
    if (s == -1) return (d == 0 || d == -1) ? EString(*this) : Left(static_cast<unsigned>(d));
    const auto after = static_cast<unsigned>(s + 1);
    if (d > s + 1) return Mid(after, static_cast<unsigned>(d - s - 1));
    return Mid(after);
}

void EString::FormatV(const EString& format, va_list args) {
    // A failed format leaves the string empty on the side of the format.
    if (format.m_narrowActive) {
        // The result is built apart and stored last, so the format may be this very string.
        std::string text;
        if (!FormatNarrow(format.m_narrow, args, text)) text.clear();
        SetNarrow(std::move(text));
    } else {
        std::u16string text;
        if (!FormatWide(format.m_wide, args, text)) text.clear();
        SetWide(std::move(text));
    }
}

// The format is taken by value because va_start must not be given a reference parameter.
EString EString::Format(EString format, ...) {
    EString out;
    va_list args;
    va_start(args, format);
    out.FormatV(format, args);
    va_end(args);
    return out;
}

}  // namespace qmdl
