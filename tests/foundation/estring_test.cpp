/*
 * Checks the behaviour of EString, a string whose text is active on one of two sides: narrow UTF-8
 * bytes or wide UTF-16 units. The pointer conversions give either form whichever side is active,
 * so text that compares equal does not prove which side holds it. That is why the side is checked
 * separately through IsWide, directly or inside NarrowText and WideText. Several tests run the
 * same table or expectations over a narrow and a wide string, so both sides must give the same
 * results. The tests share no state and can run in any order.
 */
#include "foundation/estring.h"
#include "platform/utf_conversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <string>

namespace qmdl {
namespace {

EString Narrow(const char* text) { return EString(text); }
// The count of -1 takes the text up to its terminating zero, so the array passed in must end with
// one.
EString Wide(const char16_t* text) { return EString(reinterpret_cast<const unsigned short*>(text), -1); }

// The narrow text of s, without asking it to convert.
std::string NarrowText(const EString& s) {
    // The side is checked before the cast, because the cast would also succeed on a wide string
    // and hide a wrong side. The result is copied into a std::string, so a temporary may be passed
    // in.
    EXPECT_FALSE(s.IsWide());
    return static_cast<const char*>(s);
}
std::u16string WideText(const EString& s) {
    EXPECT_TRUE(s.IsWide());
    return reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(s));
}

TEST(EString, SidesAndConversions) {
    const EString n = Narrow("abc");
    EXPECT_EQ(n.GetLength(), 3);
    EXPECT_FALSE(n.IsWide());
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(n))), u"abc");
    EXPECT_STREQ(static_cast<const wchar_t*>(n), L"abc");
    EXPECT_FALSE(n.IsWide()) << "converting leaves the active side";

    const EString w(L"abc");
    EXPECT_EQ(w.GetLength(), 3);
    EXPECT_TRUE(w.IsWide());
    EXPECT_STREQ(static_cast<const char*>(w), "abc");
    EXPECT_TRUE(w.IsWide());
}

TEST(EString, NullPointersGiveEmptyStrings) {
    // The casts pick the constructor, and the pointer type alone decides the side: even an empty
    // string is narrow or wide.
    const EString a(static_cast<const char*>(nullptr));
    const EString b(static_cast<const wchar_t*>(nullptr));
    const EString c(static_cast<const unsigned short*>(nullptr), -1);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_FALSE(a.IsWide());
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_TRUE(b.IsWide());
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_TRUE(c.IsWide());
    EXPECT_TRUE(EString().IsEmpty());
    EXPECT_FALSE(EString().IsWide());
}

TEST(EString, NarrowSideIsUtf8WhateverTheLocale) {
    const EString n("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(n.GetLength(), 10) << "bytes";
    const EString w(n.ToCString());
    EXPECT_EQ(w.GetLength(), 6) << "UTF-16 units, the emoji a surrogate pair";
    EXPECT_EQ(WideText(w), u"\u00E9t\u00E9 \U0001F600");
    EXPECT_STREQ(static_cast<const char*>(w), n);
    EXPECT_STREQ(static_cast<const wchar_t*>(w), L"\u00E9t\u00E9 \U0001F600") << "wchar_t is UTF-32";
    // wchar_t text in: UTF-32 becomes UTF-16.
    EXPECT_EQ(WideText(EString(L"\U0001F600x")), u"\U0001F600x");
    EXPECT_EQ(WideText(EString(L'\u00E9')), u"\u00E9");
}

TEST(EString, UnconvertibleTextBecomesReplacementCharacter) {
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one
    // of them.
    const EString bad = Narrow("a\xFF" "b");
    EXPECT_EQ(static_cast<const unsigned short*>(bad)[1], 0xFFFD);
    // 0xD800 is the first half of a surrogate pair with no second half, so it has no UTF-8 form.
    // The expected bytes EF BF BD are U+FFFD in UTF-8.
    const char16_t lone[] = {u'a', 0xD800, 0};
    EXPECT_STREQ(static_cast<const char*>(Wide(lone)), "a\xEF\xBF\xBD");
}

struct CopyCase {
    const char* text;
    int count;
    const char* expected;
};

TEST(EString, CountedCopiesAndConstructors) {
    // Counts beyond the length are cut to it (9 gives all four characters), -1 means the whole
    // text and 0 gives an empty string.
    const CopyCase cases[] = {{"abcd", 2, "ab"}, {"abcd", 4, "abcd"}, {"abcd", 9, "abcd"},
                              {"abcd", -1, "abcd"}, {"abcd", 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(NarrowText(EString(Narrow(c.text), c.count)), c.expected);
        const EString wide(EString(L"abcd"), c.count);
        EXPECT_EQ(static_cast<const char*>(wide), std::string(c.expected));
        EXPECT_TRUE(wide.IsWide()) << "the copy keeps the side";
    }
    EXPECT_EQ(NarrowText(EString("abcd", 3)), "abc");
    EXPECT_EQ(NarrowText(EString("ab\0cd", 5)), "ab") << "never reads past a terminating zero";
    EXPECT_EQ(WideText(EString(L"abcd", 2)), u"ab");
    const unsigned short units[] = {'x', 'y', 'z', 0};
    EXPECT_EQ(WideText(EString(units, 2)), u"xy");
    EXPECT_EQ(NarrowText(EString('q')), "q");
}

struct MidCase {
    unsigned first;
    unsigned count;
    const char* expected;
};

TEST(EString, MidAndLeft) {
    // ~0u marks the rows that call Mid without a count. A start at the length (4) or past it (7)
    // gives an empty result rather than an error.
    const MidCase cases[] = {{2, ~0u, "cd"}, {4, ~0u, ""}, {7, ~0u, ""}, {1, 2, "bc"},
                             {1, 10, "bcd"}, {0, 0, ""}};
    for (const bool wide : {false, true}) {
        const EString s = wide ? EString(L"abcd") : Narrow("abcd");
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << wide << " " << c.first << " " << c.count);
            const EString m = c.count == ~0u ? s.Mid(c.first) : s.Mid(c.first, c.count);
            EXPECT_STREQ(static_cast<const char*>(m), c.expected);
            // The row {0, 0} is empty too, but it starts inside the text and so keeps the side of
            // the source. Only a start at or past the end falls back to narrow.
            if (c.first >= 4) {
                EXPECT_FALSE(m.IsWide()) << "from beyond the end: the empty narrow string";
            } else {
                EXPECT_EQ(m.IsWide(), wide);
            }
        }
        EXPECT_STREQ(static_cast<const char*>(s.Left(10)), "abcd");
        EXPECT_STREQ(static_cast<const char*>(s.Left(2)), "ab");
        // Passes the largest count explicitly. Adding it to the start would wrap, 1 + 0xFFFFFFFF
        // being 0 in 32 bits, so the limit has to be worked out without that sum.
        EXPECT_STREQ(static_cast<const char*>(s.Mid(1, static_cast<unsigned>(-1))), "bcd");
    }
}

TEST(EString, Append) {
    EString a = Narrow("ab");
    a += EString(L"cd");
    EXPECT_EQ(WideText(a), u"abcd") << "mixed sides end wide";

    // Starts empty but wide, so the narrow result shows that an empty target gives up its own
    // side.
    EString b(static_cast<const wchar_t*>(nullptr));
    b += Narrow("x");
    EXPECT_EQ(NarrowText(b), "x") << "an empty string becomes a copy of the other";

    EString c = Narrow("ab");
    c += Narrow("cd");
    EXPECT_EQ(NarrowText(c), "abcd");
    c += EString();
    EXPECT_EQ(NarrowText(c), "abcd");
    // Source and target are the same object here, so the append must not lose the old text while
    // it changes the buffer.
    c += c;
    EXPECT_EQ(NarrowText(c), "abcdabcd");

    EString d(L"ab");
    d += Narrow("c\xC3\xA9");
    EXPECT_EQ(WideText(d), u"abc\u00E9");
    d += EString(L"!");
    EXPECT_EQ(WideText(d), u"abc\u00E9!");

    const EString e = Narrow("x") + EString(L"y") + Narrow("z");
    EXPECT_EQ(WideText(e), u"xyz");
}

TEST(EString, PointersFollowChanges) {
    EString s(L"ab");
    s += EString(L"cd");
    EXPECT_STREQ(static_cast<const char*>(s), "abcd") << "the narrow buffer is converted anew";
    EXPECT_STREQ(static_cast<const wchar_t*>(s), L"abcd");
    s = Narrow("xy");
    // The wchar_t form was already requested while the text was "abcd", so this fails if an
    // earlier conversion outlives the assignment.
    EXPECT_STREQ(static_cast<const wchar_t*>(s), L"xy");
    EXPECT_FALSE(s.IsWide());
}

TEST(EString, FindAndReverseFind) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        const EString s = wide ? EString(L"abcb") : Narrow("abcb");
        const EString b = wide ? Narrow("b") : EString(L"b");  // the other form, converted
        // The second argument of Find is the first position tried; for ReverseFind it is the last
        // position where a match may start, with -1 meaning the end. In "abcb", b stands at 1 and
        // 3, so ReverseFind from 2 gives 1 and from 0 gives -1.
        EXPECT_EQ(s.Find(b, 0), 1);
        EXPECT_EQ(s.Find(b, 2), 3);
        EXPECT_EQ(s.Find(b, 4), -1);
        EXPECT_EQ(s.Find(b, 99), -1);
        EXPECT_EQ(s.ReverseFind(b, -1), 3);
        EXPECT_EQ(s.ReverseFind(b, 2), 1);
        EXPECT_EQ(s.ReverseFind(b, 0), -1);
        EXPECT_EQ(s.Find(Narrow("z"), 0), -1);
        EXPECT_EQ(s.ReverseFind(Narrow("z"), -1), -1);
        EXPECT_EQ(s.Find(Narrow("cb"), 0), 2);
    }
}

TEST(EString, GetAtWidensNarrowBytesWithTheirSign) {
    const EString s = Narrow("\xE9" "a");
    // The byte 0xE9 is -23 as a signed char, and widening that to 16 bits gives 0xFFE9. The wide
    // string below holds the unit 0x00E9 itself, so GetAt differs between the sides for non-ASCII
    // text.
    EXPECT_EQ(s.GetAt(0), 0xFFE9);
    EXPECT_EQ(s.GetAt(1), 'a');
    EXPECT_EQ(EString(L"\u00E9").GetAt(0), 0x00E9);
    EXPECT_EQ(s.GetAt(2), 0) << "out of range";
    EXPECT_EQ(s.GetAt(-1), 0);
}

struct CompareCase {
    EString a;
    EString b;
    int sign;
};

TEST(EString, Compare) {
    // As signed chars, 0xC3 would be negative and sort before z. U+10000 is stored as D800 DC00,
    // so U+FFFF compares greater by its first unit although its code point is smaller.
    const CompareCase cases[] = {
        {Narrow("abc"), EString(L"abc"), 0},
        {EString(L"abc"), Narrow("abc"), 0},
        {Narrow("abc"), Narrow("abd"), -1},
        {Narrow("ab"), Narrow("abc"), -1},
        {Narrow("abc"), Narrow("ab"), 1},
        {Narrow("\xC3\xA9"), Narrow("z"), 1},   // unsigned bytes
        {EString(L"\u00E9"), EString(L"z"), 1}, // unsigned units
        {EString(L"\uFFFF"), EString(L"\U00010000"), 1},  // by UTF-16 units, not code points
        {EString(), EString(L""), 0},
    };
    for (const auto& c : cases) {
        const int r = c.a.Compare(c.b);
        // Reduces the result to -1, 0 or 1, since only the sign of Compare is relied on.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << static_cast<const char*>(c.a) << " vs " << static_cast<const char*>(c.b);
        EXPECT_EQ(c.a == c.b, c.sign == 0);
    }
    EXPECT_TRUE(EString(L"abc") == "abc");
    EXPECT_FALSE(Narrow("abc") == L"abd");
}

TEST(EString, AssignmentCopiesTheActiveSide) {
    EString s = Narrow("old");
    const EString w(L"new");
    s = w;
    EXPECT_EQ(WideText(s), u"new");
    s = s;
    EXPECT_EQ(WideText(s), u"new");
    s = EString("a\0b", 3);
    EXPECT_EQ(s.GetLength(), 1) << "up to the first zero unit";
}

struct TitleCase {
    const char* path;
    const char* title;
};

TEST(EString, GetFileTitle) {
    // The title starts after the last separator and ends before the last dot, so "a.b.c" gives
    // "a.b". A dot that opens the name is kept, as in ".hidden", and a dot in a directory name
    // does not count.
    const TitleCase cases[] = {
        {"C:\\a\\part.kvtprt", "part"}, {"part", "part"}, {".cfg", ".cfg"},
        {"C:\\dir.x\\file", "file"},    {"C:\\a\\.hidden", ".hidden"}, {"a.b.c", "a.b"},
        {"C:\\a\\", ""},                {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(static_cast<const char*>(Narrow(c.path).GetFileTitle('\\')), c.title);
        // The round trip through CString yields a wide string, so each path is tried on both
        // sides.
        const EString wide(EString(Narrow(c.path).ToCString()));
        EXPECT_STREQ(static_cast<const char*>(wide.GetFileTitle('\\')), c.title);
    }
}

EString FormatThrough(const EString& format, ...) {
    va_list args;
    va_start(args, format);
    EString out;
    out.FormatV(format, args);
    va_end(args);
    return out;
}

TEST(EString, Format) {
    EXPECT_EQ(NarrowText(EString::Format("_MO_VERSION_%d", 12)), "_MO_VERSION_12");
    EXPECT_EQ(WideText(EString::Format(EString(L"_MO_VERSION_%d"), 12)), u"_MO_VERSION_12");

    const std::string big(5000, 'x');
    const EString narrow = EString::Format("%s|%d", big.c_str(), 7);
    EXPECT_EQ(NarrowText(narrow), big + "|7");
    // %s takes a char pointer and %ls a wchar_t pointer even when the format itself is wide; the
    // format's side decides only the side of the result.
    const EString wide = EString::Format(EString(L"%s|%ls|%d"), big.c_str(), L"\u00E9", 7);
    EXPECT_EQ(WideText(wide), Utf8ToUtf16(big) + u"|\u00E9|7");

    // Narrow arguments are UTF-8 on both sides; numbers in the C locale.
    EXPECT_EQ(WideText(EString::Format(EString(L"%s"), "\xC3\xA9t\xC3\xA9")), u"\u00E9t\u00E9");
    EXPECT_EQ(NarrowText(EString::Format("%ls %.2f", L"\u00E9", 1.5)), "\xC3\xA9 1.50");
}

TEST(EString, FormatVCopiesItsArgumentsForEveryTry) {
    // 9000 characters do not fit the first buffer of 2048: every further try
    // must see the arguments from the start.
    const std::string big(9000, 'y');
    // The result has 9000 + 5 characters. The number and the text after the long argument would
    // come out wrong if a later try went on from where an earlier one stopped reading.
    const EString narrow = FormatThrough(Narrow("%s%d%s"), big.c_str(), 42, "end");
    EXPECT_EQ(NarrowText(narrow), big + "42end");
    const EString wide = FormatThrough(EString(L"%s%d%s"), big.c_str(), 42, "end");
    EXPECT_EQ(static_cast<const char*>(wide), big + "42end");
}

TEST(EString, FormatFailureGivesEmptyText) {
    // Formatting is stricter than the plain conversions: a lone surrogate or a stray 0xFF byte
    // there becomes U+FFFD, while here the whole result is empty.
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), 0};
    EXPECT_TRUE(EString::Format("%ls", bad).IsEmpty()) << "a wide argument that UTF-8 cannot hold";
    EXPECT_TRUE(EString::Format(EString(L"%s"), "\xFF").IsEmpty()) << "a narrow argument that is not UTF-8";
}

TEST(EString, CStringRoundTrip) {
    const CString path(u"C:\\dir\\\u00E9.prt");
    const EString e(path);
    // Text from a CString arrives on the wide side, so the way back has nothing to convert from
    // UTF-8; the narrow string in the last check does.
    EXPECT_TRUE(e.IsWide());
    EXPECT_EQ(e.ToCString(), path);
    EXPECT_EQ(Narrow("a\xC3\xA9").ToCString(), CString(u"a\u00E9"));
}

}  // namespace
}  // namespace qmdl
