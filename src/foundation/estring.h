// The library's own string value: the text lives either on a narrow side
// (UTF-8 bytes) or on a wide side (UTF-16 code units), and a flag says which
// side is current. The other side is only a conversion buffer: every request
// for the inactive form converts the active side anew into it, so it may be
// stale and nothing reads it without converting first.
//
// Lengths, positions and counts are in the units of the side they apply to
// (bytes or 16-bit units). The pointers that the conversion operators hand
// out stay valid until the string is next changed or converted.
#pragma once

#include <cstdarg>
#include <string>

#include "framework/cstring.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT EString {
public:
    EString() = default;
    EString(char c);
    EString(wchar_t c);
    // The first count bytes (up to a zero byte), or all of a zero-terminated
    // text when count is negative; null gives the empty narrow string.
    EString(const char* p, int count = -1);
    // 16-bit units, counted as for the const char* form; null gives the empty
    // wide string.
    EString(const unsigned short* p, int count);
    // wchar_t is UTF-32 here: converted to UTF-16 units. count counts wchar_t.
    EString(const wchar_t* p, int count = -1);
    // The first count units of s when 0 <= count < its length, else all of
    // it, on the side of s.
    EString(const EString& s, int count = -1);
    EString(EString&& s) noexcept = default;
    // The framework string holds UTF-16 too: its units, wide-active.
    explicit EString(const CString& s);
    ~EString() = default;

    EString& operator=(const EString& s);
    EString& operator=(EString&& s) noexcept = default;

    int GetLength() const;
    bool IsEmpty() const { return GetLength() == 0; }
    bool IsWide() const { return !m_narrowActive; }

    // Positions on this string's active side; s is taken in this string's form.
    int Find(const EString& s, int start = 0) const;
    // The last occurrence that starts at or before start; a negative start
    // searches the whole string.
    int ReverseFind(const EString& s, int start = -1) const;
    // Unsigned, so a count of -1 reaches the end. A first at or beyond the
    // length gives the empty narrow string.
    EString Mid(unsigned first, unsigned count) const;
    EString Mid(unsigned first) const;
    EString Left(unsigned count) const;
    // The unit at i as a 16-bit value; a narrow byte is widened with its sign
    // (0x80-0xFF give 0xFF80-0xFFFF). 0 when i is out of range.
    unsigned short GetAt(int i) const;

    // Narrow texts when both are narrow-active, else the wide forms; by
    // unsigned code units, then by length.
    int Compare(const EString& s) const;
    friend bool operator==(const EString& a, const EString& b) { return a.Compare(b) == 0; }
    // Spelled out so that comparing with a literal does not become a pointer
    // comparison through the conversion operators.
    friend bool operator==(const EString& a, const char* b) { return a.Compare(EString(b)) == 0; }
    friend bool operator==(const EString& a, const wchar_t* b) { return a.Compare(EString(b)) == 0; }

    // The conversion operators write the inactive side, never the flag.
    operator const char*() const;
    operator const wchar_t*() const;
    operator const unsigned short*() const;
    CString ToCString() const;

    EString& operator+=(const EString& s);
    EString operator+(const EString& s) const;

    // The file name without folder and extension:
    // "C:\a\part.kvtprt" -> "part", ".cfg" -> ".cfg", "C:\a\.hidden" -> ".hidden".
    EString GetFileTitle(char separator) const;

    // printf rules of the C run-time (narrow or wide after the side of
    // format), numbers in the C locale, narrow arguments and results UTF-8.
    void FormatV(const EString& format, va_list args);
    static EString Format(EString format, ...);

private:
    // The wide form, converted into the wide side when narrow is active.
    const std::u16string& WideForm() const;
    const std::string& NarrowForm() const;
    void SetNarrow(std::string text);
    void SetWide(std::u16string text);

    mutable std::string m_narrow;
    mutable std::u16string m_wide;
    bool m_narrowActive = true;
    // The wchar_t (UTF-32) form handed out by operator const wchar_t*.
    mutable std::wstring m_wcharBuffer;
};

}  // namespace qmdl
