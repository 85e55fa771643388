#include "platform/cstring.h"

#include <algorithm>
#include <cwctype>
#include "platform/c_locale.h"
#include <stdexcept>

namespace qmdl {

// ---------------------------------------------------------------------------
// UTF conversions

namespace {

constexpr char32_t kReplacement = 0xFFFD;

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
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        if (pos >= text.size()) return kReplacement;
        const auto b = static_cast<unsigned char>(text[pos]);
        if ((b & 0xC0) != 0x80) return kReplacement;
        cp = (cp << 6) | (b & 0x3F);
        ++pos;
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Decodes one code point from UTF-16; a lone surrogate becomes U+FFFD.
char32_t DecodeUtf16(std::u16string_view text, std::size_t& pos) {
    const char16_t u = text[pos++];
    if (u < 0xD800 || u > 0xDFFF) return u;
    if (u <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF) {
        const char16_t lo = text[pos++];
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (lo - 0xDC00);
    }
    return kReplacement;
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

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) AppendUtf16(out, DecodeUtf8(utf8, pos));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) AppendUtf8(out, DecodeUtf16(text, pos));
    return out;
}

std::u16string WideToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        auto cp = static_cast<char32_t>(c);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        AppendUtf16(out, cp);
    }
    return out;
}

std::wstring Utf16ToWide(std::u16string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) out.push_back(static_cast<wchar_t>(DecodeUtf16(text, pos)));
    return out;
}

char16_t ToLowerUnit(char16_t ch) {
    if (ch < 0x80) return (ch >= 'A' && ch <= 'Z') ? static_cast<char16_t>(ch + 32) : ch;
    if (ch >= 0xD800 && ch <= 0xDFFF) return ch;
    const wint_t r = towlower_l(ch, Utf8CLocale());
    return r <= 0xFFFF ? static_cast<char16_t>(r) : ch;
}

char16_t ToUpperUnit(char16_t ch) {
    if (ch < 0x80) return (ch >= 'a' && ch <= 'z') ? static_cast<char16_t>(ch - 32) : ch;
    if (ch >= 0xD800 && ch <= 0xDFFF) return ch;
    const wint_t r = towupper_l(ch, Utf8CLocale());
    return r <= 0xFFFF ? static_cast<char16_t>(r) : ch;
}

// ---------------------------------------------------------------------------
// printf-style formatting

namespace {

struct Spec {
    std::string flags;
    int width = -1;          // -1: none
    int precision = -1;      // -1: none
    bool wideLength = false;  // l, ll, I64, w, ...
};

// snprintf in the C locale, so the decimal point never follows the host.
template <class T>
std::string CFormat(const std::string& spec, T value) {
    const ScopedUtf8CLocale cLocale;
    char small[128];
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    std::string out;
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::snprintf(out.data(), out.size(), spec.c_str(), value);
        out.resize(static_cast<std::size_t>(n));
    }
    return out;
}

std::string SpecPrefix(const Spec& s) {
    std::string p = "%" + s.flags;
    if (s.width >= 0) p += std::to_string(s.width);
    if (s.precision >= 0) p += "." + std::to_string(s.precision);
    return p;
}

std::u16string PadText(std::u16string text, const Spec& s) {
    if (s.precision >= 0 && text.size() > static_cast<std::size_t>(s.precision))
        text.resize(static_cast<std::size_t>(s.precision));
    if (s.width > 0 && text.size() < static_cast<std::size_t>(s.width)) {
        const std::size_t pad = static_cast<std::size_t>(s.width) - text.size();
        if (s.flags.find('-') != std::string::npos)
            text.append(pad, u' ');
        else
            text.insert(0, pad, u' ');
    }
    return text;
}

std::u16string ArgText(const FormatArg& a) {
    switch (a.kind) {
    case FormatArg::Kind::Utf16:
        return a.s16 ? std::u16string(a.s16) : std::u16string(u"(null)");
    case FormatArg::Kind::Utf8:
        return a.s8 ? Utf8ToUtf16(a.s8) : std::u16string(u"(null)");
    case FormatArg::Kind::Wide:
        return a.sw ? WideToUtf16(a.sw) : std::u16string(u"(null)");
    default:
        return {};
    }
}

long long AsSigned(const FormatArg& a) {
    switch (a.kind) {
    case FormatArg::Kind::Signed:
        return a.i;
    case FormatArg::Kind::Unsigned:
        // Reinterpret at the argument's own width, as printf would.
        if (a.bytes <= 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(a.u));
        return static_cast<long long>(a.u);
    case FormatArg::Kind::Real:
        return static_cast<long long>(a.d);
    case FormatArg::Kind::Pointer:
        return static_cast<long long>(reinterpret_cast<std::uintptr_t>(a.p));
    default:
        return 0;
    }
}

unsigned long long AsUnsigned(const FormatArg& a, bool wideLength) {
    switch (a.kind) {
    case FormatArg::Kind::Signed:
        if (a.bytes <= 4 && !wideLength) return static_cast<std::uint32_t>(a.i);
        if (a.bytes <= 4) return static_cast<std::uint32_t>(a.i);
        return static_cast<unsigned long long>(a.i);
    case FormatArg::Kind::Unsigned:
        return a.u;
    case FormatArg::Kind::Real:
        return static_cast<unsigned long long>(a.d);
    case FormatArg::Kind::Pointer:
        return reinterpret_cast<std::uintptr_t>(a.p);
    default:
        return 0;
    }
}

double AsReal(const FormatArg& a) {
    switch (a.kind) {
    case FormatArg::Kind::Real:
        return a.d;
    case FormatArg::Kind::Signed:
        return static_cast<double>(a.i);
    case FormatArg::Kind::Unsigned:
        return static_cast<double>(a.u);
    default:
        return 0.0;
    }
}

}  // namespace

std::u16string FormatString(std::u16string_view format, const FormatArg* args, std::size_t count) {
    std::u16string out;
    std::size_t next = 0;
    auto take = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };
    auto takeInt = [&]() -> int {
        const FormatArg* a = take();
        return a ? static_cast<int>(AsSigned(*a)) : 0;
    };

    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        if (c != u'%') {
            out.push_back(c);
            continue;
        }
        if (++i >= format.size()) break;
        if (format[i] == u'%') {
            out.push_back(u'%');
            continue;
        }
        Spec s;
        while (i < format.size() && std::u16string_view(u"-+ #0").find(format[i]) != std::u16string_view::npos)
            s.flags.push_back(static_cast<char>(format[i++]));
        if (i < format.size() && format[i] == u'*') {
            s.width = takeInt();
            if (s.width < 0) {
                s.flags.push_back('-');
                s.width = -s.width;
            }
            ++i;
        } else {
            while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') {
                s.width = std::max(s.width, 0);
                s.width = std::min(s.width * 10 + (format[i++] - u'0'), 1 << 20);
            }
        }
        if (i < format.size() && format[i] == u'.') {
            ++i;
            s.precision = 0;
            if (i < format.size() && format[i] == u'*') {
                s.precision = takeInt();
                ++i;
            } else {
                while (i < format.size() && format[i] >= u'0' && format[i] <= u'9')
                    s.precision = std::min(s.precision * 10 + (format[i++] - u'0'), 1 << 20);
            }
        }
        // Length modifiers: the argument's type is known, so they only matter
        // for the width of unsigned conversions.
        while (i < format.size()) {
            const char16_t m = format[i];
            if (m == u'l' || m == u'w' || m == u'L' || m == u'q' || m == u'j' || m == u'z' || m == u't') {
                s.wideLength = true;
                ++i;
            } else if (m == u'h') {
                ++i;
            } else if (m == u'I') {
                ++i;
                if (i + 1 < format.size() && format[i] == u'6' && format[i + 1] == u'4') i += 2, s.wideLength = true;
                else if (i + 1 < format.size() && format[i] == u'3' && format[i + 1] == u'2') i += 2;
            } else {
                break;
            }
        }
        if (i >= format.size()) break;
        const char16_t conv = format[i];
        const FormatArg* a = take();
        const std::string prefix = SpecPrefix(s);
        switch (conv) {
        case u'd':
        case u'i': {
            const long long v = a ? AsSigned(*a) : 0;
            out += Utf8ToUtf16(CFormat(prefix + "lld", v));
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            const unsigned long long v = a ? AsUnsigned(*a, s.wideLength) : 0;
            out += Utf8ToUtf16(CFormat(prefix + "ll" + static_cast<char>(conv), v));
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A': {
            const double v = a ? AsReal(*a) : 0.0;
            out += Utf8ToUtf16(CFormat(prefix + static_cast<char>(conv), v));
            break;
        }
        case u'c':
        case u'C': {
            std::u16string one;
            if (a) {
                const auto cp = static_cast<char32_t>(AsUnsigned(*a, true));
                AppendUtf16(one, cp <= 0x10FFFF ? cp : kReplacement);
            }
            Spec noPrecision = s;
            noPrecision.precision = -1;
            out += PadText(one, noPrecision);
            break;
        }
        case u's':
        case u'S':
            out += PadText(a ? ArgText(*a) : std::u16string(u"(null)"), s);
            break;
        case u'p': {
            const unsigned long long v = a ? AsUnsigned(*a, true) : 0;
            out += Utf8ToUtf16(CFormat("%016llX", v));
            break;
        }
        default:
            // Unknown conversion: keep it as written.
            out.push_back(u'%');
            out.push_back(conv);
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// CString

CString::CString(const char16_t* text) : m_text(text ? text : u"") {}

CString::CString(const char16_t* text, int count) {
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
    const int r = m_text.compare(other.m_text);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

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
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first >= GetLength()) return {};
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
    if (from.IsEmpty()) return 0;
    int n = 0;
    std::u16string out;
    std::size_t pos = 0;
    for (;;) {
        const auto hit = m_text.find(from.m_text, pos);
        if (hit == std::u16string::npos) break;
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
    start = static_cast<int>(end < m_text.size() ? end + 1 : end);
    return CString(m_text.substr(pos, end - pos));
}

// ---------------------------------------------------------------------------
// CStringArray

void CStringArray::InsertAt(int i, const CString& s) {
    if (i < 0 || i > GetSize()) throw std::out_of_range("CStringArray::InsertAt");
    m_items.insert(m_items.begin() + i, s);
}

void CStringArray::RemoveAt(int i, int count) {
    if (i < 0 || count < 0 || i + static_cast<long long>(count) > GetSize())
        throw std::out_of_range("CStringArray::RemoveAt");
    m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
}

void CStringArray::SetSize(int size) { m_items.resize(static_cast<std::size_t>(std::max(size, 0))); }

}  // namespace qmdl
