// The framework string: UTF-16 code units, as the documents store text, so
// lengths, positions and comparisons match the format. UTF-8 and wchar_t
// (UTF-32 here) are converted at the edges.
#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "framework/string_format.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

// m_text is the whole state, so length and pointers are asked of it afresh and there is no cached
// value to keep in step. Lengths and positions are int, which requires the text to stay below 2^31
// units.
class QMDL_EXPORT CString {
public:
    CString() = default;
    CString(const CString&) = default;
    // Being noexcept lets std::vector move strings instead of copying them when it grows.
    CString(CString&&) noexcept = default;
    CString(const char16_t* text);
    CString(const char16_t* text, int count);
    // The view carries its length, so zero units inside it are kept, whereas the pointer
    // constructors stop at the first one.
    CString(std::u16string_view text) : m_text(text) {}
    CString(std::u16string text) : m_text(std::move(text)) {}
    CString(char16_t ch, int repeat = 1);
    // Narrow text at the library's boundary is UTF-8.
    CString(const char* utf8);
    CString(const wchar_t* text);
    explicit CString(std::string_view utf8);
    explicit CString(std::wstring_view text);

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char16_t* text);
    CString& operator=(const char* utf8);
    CString& operator=(const wchar_t* text);
    CString& operator=(char16_t ch);

    static CString FromUtf8(std::string_view utf8);
    static CString FromWide(std::wstring_view text);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // at() checks the range: an index equal to the length throws std::out_of_range, and so does a
    // negative one, which the cast turns into a huge number.
    char16_t GetAt(int index) const { return m_text.at(static_cast<std::size_t>(index)); }
    char16_t operator[](int index) const { return GetAt(index); }
    void SetAt(int index, char16_t ch) { m_text.at(static_cast<std::size_t>(index)) = ch; }

    const char16_t* GetString() const { return m_text.c_str(); }
    // The pointer belongs to this string and may dangle after any change to it or after its
    // destruction.
    operator const char16_t*() const { return m_text.c_str(); }
    const std::u16string& str() const { return m_text; }
    std::u16string& str() { return m_text; }
    std::u16string_view view() const { return m_text; }

    std::string ToUtf8() const;
    std::wstring ToWide() const;

    CString& operator+=(const CString& other);
    CString& operator+=(const char16_t* text);
    CString& operator+=(const char* utf8);
    CString& operator+=(char16_t ch);
    // The left operand is taken by value, so the append changes a copy and leaves the caller's
    // string alone.
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend CString operator+(CString a, const char16_t* b) { return a += b; }
    friend CString operator+(CString a, const char* b) { return a += b; }
    friend CString operator+(CString a, char16_t b) { return a += b; }
    friend CString operator+(const char16_t* a, const CString& b) { return CString(a) += b; }
    friend CString operator+(const char* a, const CString& b) { return CString(a) += b; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // Raw text gets exact overloads because otherwise the converting constructors and the pointer
    // conversion would compete for the comparison. A null pointer equals an empty string.
    friend bool operator==(const CString& a, const char16_t* b) { return a.m_text == (b ? b : u""); }
    friend bool operator==(const CString& a, const char* b) { return a == CString(b); }
    // Order goes by unit, not by code point: U+1F600 begins with D83D and so sorts before U+FF01.
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) {
        return a.m_text <=> b.m_text;
    }

    // Ordinal comparison by unsigned code units, then by length.
    int Compare(const CString& other) const;
    // Comparison after simple lower-casing of both sides.
    int CompareNoCase(const CString& other) const;

    // A position found is counted from the start of the text, not from start: Find(u'a', 1) in
    // "abca" is 3.
    int Find(char16_t ch, int start = 0) const;
    int Find(const CString& sub, int start = 0) const;
    int FindOneOf(const CString& set) const;
    int ReverseFind(char16_t ch) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;

    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& TrimLeft(char16_t ch);
    CString& TrimRight(char16_t ch);
    // Both Replace forms and Remove return how many matches they handled; Insert and Delete return
    // the new length.
    int Replace(char16_t from, char16_t to);
    int Replace(const CString& from, const CString& to);
    int Remove(char16_t ch);
    int Insert(int index, const CString& text);
    int Delete(int index, int count = 1);
    // Set start to 0 before the first call and pass the same variable back each time; it is the
    // only memory of the place reached.
    CString Tokenize(const CString& separators, int& start) const;

    template <class... Args>
    void Format(const char16_t* format, const Args&... args) {
        // The extra last element keeps the array from having size zero when there are no
        // arguments; the count passed on leaves it out.
        const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
        m_text = FormatString(format ? format : u"", list, sizeof...(Args));
    }
    template <class... Args>
    void Format(const char* format, const Args&... args) {
        // The converted format lives in a temporary that lasts until this call returns, so its
        // pointer stays valid throughout.
        Format(CString(format).GetString(), args...);
    }
    template <class... Args>
    void AppendFormat(const char16_t* format, const Args&... args) {
        // Formatting into a separate string leaves this text unchanged while the arguments are
        // read, so it may be one of them.
        CString more;
        more.Format(format, args...);
        *this += more;
    }

private:
    std::u16string m_text;
};

// Placed after the class because it needs the complete CString. Only the pointer is handed over,
// not the length.
inline FormatArg::FormatArg(const CString& v) : kind(Kind::Utf16), s16(v.GetString()) {}

}  // namespace qmdl
