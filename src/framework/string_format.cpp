#include "framework/string_format.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "framework/cstring.h"
#include "platform/c_locale.h"
#include "platform/utf_conversion.h"

namespace qmdl {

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
                AppendUtf16(one, cp <= 0x10FFFF ? cp : kReplacementCharacter);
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

}  // namespace qmdl
