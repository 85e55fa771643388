/*
 * Holds text as UTF-16 code units in one std::u16string and builds, searches and edits it there,
 * converting UTF-8 and wchar_t text on the way in and again in ToUtf8 and ToWide. A null pointer
 * counts as empty text. Searches answer -1 when nothing matches, while cutting and editing clamp
 * positions that lie outside the text. Left, Right and the one-argument Mid lean on the
 * two-argument Mid, and Trim on its two halves. Positions count units, not characters: U+1F600
 * takes two, D83D DE00.
 */
#include "framework/cstring.h"

#include <algorithm>

#include "platform/utf16_case.h"
#include "platform/utf_conversion.h"

namespace qmdl {

// std::u16string must not be built from a null pointer, so null is swapped for the empty literal
// first.
CString::CString(const char16_t* text) : m_text(text ? text : u"") {}

CString::CString(const char16_t* text, int count) {
    // Exactly count units are copied, zero units included, so text must have that many to read.
    if (text && count > 0) m_text.assign(text, static_cast<std::size_t>(count));
}

CString::CString(char16_t ch, int repeat) {
    if (repeat > 0) m_text.assign(static_cast<std::size_t>(repeat), ch);
}

CString::CString(const char* utf8) : m_text(utf8 ? Utf8ToUtf16(utf8) : std::u16string()) {}
CString::CString(const wchar_t* text) : m_text(text ? WideToUtf16(text) : std::u16string()) {}
CString::CString(std::string_view utf8) : m_text(Utf8ToUtf16(utf8)) {}
CString::CString(std::wstring_view text) : m_text(WideToUtf16(text)) {}

CString& CString::operator=(const char16_t* text) {
    m_text = text ? text : u"";
    return *this;
}
CString& CString::operator=(const char* utf8) {
    m_text = utf8 ? Utf8ToUtf16(utf8) : std::u16string();
    return *this;
}
CString& CString::operator=(const wchar_t* text) {
    m_text = text ? WideToUtf16(text) : std::u16string();
    return *this;
}
CString& CString::operator=(char16_t ch) {
    m_text.assign(1, ch);
    return *this;
}

CString CString::FromUtf8(std::string_view utf8) { return CString(Utf8ToUtf16(utf8)); }
CString CString::FromWide(std::wstring_view text) { return CString(WideToUtf16(text)); }

std::string CString::ToUtf8() const { return Utf16ToUtf8(m_text); }
std::wstring CString::ToWide() const { return Utf16ToWide(m_text); }

CString& CString::operator+=(const CString& other) {
    m_text += other.m_text;
    return *this;
}
CString& CString::operator+=(const char16_t* text) {
    if (text) m_text += text;
    return *this;
}
CString& CString::operator+=(const char* utf8) {
    if (utf8) m_text += Utf8ToUtf16(utf8);
    return *this;
}
CString& CString::operator+=(char16_t ch) {
    m_text.push_back(ch);
    return *this;
}

int CString::Compare(const CString& other) const {
    // compare may return any negative or positive number; callers get exactly -1, 0 or 1.
    const int r = m_text.compare(other.m_text);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Folding to lower case decides where the signs between the two cases sort: "A" comes before "_"
// in Compare (0041 < 005F) but after it here (0061 > 005F). When one text is the start of the
// other, the shorter is less, so "AB" against "abc" gives -1.
int CString::CompareNoCase(const CString& other) const {
    const std::size_t n = std::min(m_text.size(), other.m_text.size());
    for (std::size_t k = 0; k < n; ++k) {
        const char16_t a = ToLowerUnit(m_text[k]);
        const char16_t b = ToLowerUnit(other.m_text[k]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (m_text.size() == other.m_text.size()) return 0;
    return m_text.size() < other.m_text.size() ? -1 : 1;
}

int CString::Find(char16_t ch, int start) const {
    if (start < 0) start = 0;
    const auto pos = m_text.find(ch, static_cast<std::size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

// An empty sub is found at start itself, up to and including the end: in "abc", start 3 gives 3
// and start 4 gives -1.
int CString::Find(const CString& sub, int start) const {
    if (start < 0) start = 0;
    if (static_cast<std::size_t>(start) > m_text.size()) return -1;
    const auto pos = m_text.find(sub.m_text, static_cast<std::size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const CString& set) const {
    const auto pos = m_text.find_first_of(set.m_text);
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char16_t ch) const {
    const auto pos = m_text.rfind(ch);
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    // A negative first moves to 0 without shortening count: Mid(-2, 3) of "abcdef" is "abc".
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first >= GetLength()) return {};
    // Comparing count with what is left avoids the sum first + count, which could overflow for a
    // huge count.
    const int n = std::min(count, GetLength() - first);
    return CString(m_text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(n)));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
    if (count <= 0) return {};
    if (count >= GetLength()) return *this;
    return Mid(GetLength() - count, count);
}

CString& CString::MakeLower() {
    for (auto& c : m_text) c = ToLowerUnit(c);
    return *this;
}
CString& CString::MakeUpper() {
    for (auto& c : m_text) c = ToUpperUnit(c);
    return *this;
}
CString& CString::MakeReverse() {
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

namespace {
// The range is U+0009 to U+000D; other blanks, such as U+00A0, are not trimmed.
bool IsSpaceUnit(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
}  // namespace

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::TrimLeft() {
    std::size_t k = 0;
    while (k < m_text.size() && IsSpaceUnit(m_text[k])) ++k;
    m_text.erase(0, k);
    return *this;
}
CString& CString::TrimRight() {
    while (!m_text.empty() && IsSpaceUnit(m_text.back())) m_text.pop_back();
    return *this;
}
CString& CString::TrimLeft(char16_t ch) {
    std::size_t k = 0;
    while (k < m_text.size() && m_text[k] == ch) ++k;
    m_text.erase(0, k);
    return *this;
}
CString& CString::TrimRight(char16_t ch) {
    while (!m_text.empty() && m_text.back() == ch) m_text.pop_back();
    return *this;
}

int CString::Replace(char16_t from, char16_t to) {
    int n = 0;
    for (auto& c : m_text)
        if (c == from) c = to, ++n;
    return n;
}

int CString::Replace(const CString& from, const CString& to) {
    // An empty pattern would match at pos without moving it on, and the loop would never end.
    if (from.IsEmpty()) return 0;
    int n = 0;
    std::u16string out;
    std::size_t pos = 0;
    for (;;) {
        const auto hit = m_text.find(from.m_text, pos);
        if (hit == std::u16string::npos) break;
        // The result grows in out, so inserted text is not searched again: "aa" to "a" turns "aaa"
        // into "aa" and returns 1. It also leaves m_text whole until the end, so from or to may be
        // this string.
        out.append(m_text, pos, hit - pos);
        out += to.m_text;
        pos = hit + from.m_text.size();
        ++n;
    }
    if (n) {
        out.append(m_text, pos, std::u16string::npos);
        m_text = std::move(out);
    }
    return n;
}

int CString::Remove(char16_t ch) {
    const auto old = m_text.size();
    std::erase(m_text, ch);
    return static_cast<int>(old - m_text.size());
}

int CString::Insert(int index, const CString& text) {
    index = std::clamp(index, 0, GetLength());
    m_text.insert(static_cast<std::size_t>(index), text.m_text);
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index < 0) index = 0;
    if (count > 0 && index < GetLength())
        m_text.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    return GetLength();
}

// With separator ",", the text "a,,b" gives "a" and start 2, then "b" and start 4, then an empty
// string and start -1. Runs of separators yield no empty tokens. The caller must stop at -1, since
// a negative start begins again at 0.
CString CString::Tokenize(const CString& separators, int& start) const {
    if (start < 0) start = 0;
    std::size_t pos = static_cast<std::size_t>(start);
    while (pos < m_text.size() && separators.m_text.find(m_text[pos]) != std::u16string::npos) ++pos;
    if (pos >= m_text.size()) {
        start = -1;
        return {};
    }
    std::size_t end = pos;
    while (end < m_text.size() && separators.m_text.find(m_text[end]) == std::u16string::npos) ++end;
    // Steps over the separator that ended the token; at the end of the text there is none to step
    // over.
    start = static_cast<int>(end < m_text.size() ? end + 1 : end);
    return CString(m_text.substr(pos, end - pos));
}

}  // namespace qmdl
