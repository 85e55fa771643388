// printf-style formatting into UTF-16 text: the engine behind
// CString::Format.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/export.h"

namespace qmdl {

class CString;

// One argument of a printf-style format. Arguments are captured with their
// type, so %s accepts any of the string kinds and %d/%x keep the width of
// the value that was passed (a 32-bit -1 formats as ffffffff with %x).
struct FormatArg {
    enum class Kind { Signed, Unsigned, Real, Utf16, Utf8, Wide, Pointer };
    Kind kind;
    int bytes = 0;  // width of an integer argument
    union {
        long long i;
        unsigned long long u;
        double d;
        const char16_t* s16;
        const char* s8;
        const wchar_t* sw;
        const void* p;
    };

    template <class T>
        requires(std::is_integral_v<T> && std::is_signed_v<T>)
    FormatArg(T v) : kind(Kind::Signed), bytes(sizeof(T)), i(v) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
    FormatArg(T v) : kind(Kind::Unsigned), bytes(sizeof(T)), u(v) {}
    FormatArg(bool v) : kind(Kind::Signed), bytes(4), i(v ? 1 : 0) {}
    FormatArg(float v) : kind(Kind::Real), d(v) {}
    FormatArg(double v) : kind(Kind::Real), d(v) {}
    FormatArg(const char16_t* v) : kind(Kind::Utf16), s16(v) {}
    FormatArg(const char* v) : kind(Kind::Utf8), s8(v) {}
    FormatArg(const wchar_t* v) : kind(Kind::Wide), sw(v) {}
    FormatArg(const CString& v);
    FormatArg(const std::string& v) : kind(Kind::Utf8), s8(v.c_str()) {}
    FormatArg(const std::u16string& v) : kind(Kind::Utf16), s16(v.c_str()) {}
    FormatArg(const void* v) : kind(Kind::Pointer), p(v) {}
    template <class T>
        requires std::is_enum_v<T>
    FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
};

// printf rules in the C locale whatever the process locale: flags, width,
// precision, the length modifiers of both C and the Windows run-time (h, l,
// ll, I64, ...), and the conversions d i u o x X c s S e E f F g G a A p %.
QMDL_EXPORT std::u16string FormatString(std::u16string_view format, const FormatArg* args, std::size_t count);

}  // namespace qmdl
