/*
 * Checks the string class, the ANSI code page conversions, the in-memory file and the time helpers
 * against literal expected values. Within a test, many steps build on one object, so later
 * expectations depend on earlier edits or file positions. Two pieces of state outlive a single
 * test: the process locale and the current ANSI code page. A test that changes either has to put
 * it back, because later tests compare exact bytes and digits.
 */
#include "framework/cstring.h"

#include <gtest/gtest.h>

#include <clocale>

#include "fixtures/bytes.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/time.h"
#include "platform/code_page.h"
#include "support/failing_allocation.h"

namespace qmdl {
namespace {

TEST(CStringFormat, ConversionsFlagsAndArgumentKinds) {
    struct Case {
        CString got;
        const char16_t* want;
    };
    // Arguments are taken by value, so string literals decay to pointers and Format receives
    // narrow, wide and UTF-16 pointers as well as a CString object.
    auto f = [](const char16_t* format, auto... args) {
        CString s;
        s.Format(format, args...);
        return s;
    };
    // Values sit at edges: 1 << 40 needs 64 bits, and -1 under %x or %u must print as 32 bits.
    // 2.25 is exact in binary, so %.1f meets a true tie and rounds to the even digit, 2.2.
    const std::vector<Case> cases = {
        {f(u"_MO_VERSION_%d", 12), u"_MO_VERSION_12"},
        {f(u"%5d|%-5d|%05d", 42, 42, -42), u"   42|42   |-0042"},
        {f(u"%x %X %08x", -1, 255u, 0xBEEF), u"ffffffff FF 0000beef"},
        {f(u"%u", -1), u"4294967295"},
        {f(u"%lld %I64d", static_cast<long long>(-5), static_cast<LONGLONG>(1) << 40), u"-5 1099511627776"},
        {f(u"%s/%s/%s/%ls", CString(u"cs"), "utf8 \xC3\xA9", L"wide", u"u16"), u"cs/utf8 \u00E9/wide/u16"},
        {f(u"[%6s][%-4s][%.2s]", "ab", "ab", "abcdef"), u"[    ab][ab  ][ab]"},
        {f(u"%.17g %g %.3f", 0.1, 1e21, 2.0 / 3.0), u"0.10000000000000001 1e+21 0.667"},
        {f(u"%c%C", u'\u00E9', 'x'), u"\u00E9x"},
        {f(u"100%% %d", 1), u"100% 1"},
        {f(u"%*d|%.*f", 4, 7, 1, 2.25), u"   7|2.2"},
        {f(u"%d %d", 1), u"1 0"},  // a missing argument formats as zero
        {f(u"%s", static_cast<const char*>(nullptr)), u"(null)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got.str(), std::u16string(c.want));
}

TEST(CStringFormat, NumbersIgnoreTheProcessLocale) {
    // setlocale returns a pointer that later calls may overwrite, so the name is copied before the
    // locale changes.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    fixtures::TempDir dir;
    if (fixtures::UseDecimalCommaLocale(dir).empty()) GTEST_SKIP() << "no locale with a decimal comma here";
    CString s;
    s.Format(u"%.2f", 1.5);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(s, CString(u"1.50"));
}

TEST(CString, SearchAndSlices) {
    // Indices: backslashes at 2 and 8, "file" at 9, the last dot at 13, length 20. Out-of-range
    // arguments clamp: Mid(-3, 2) starts at 0 and still takes two units.
    const CString s(u"C:\\dir.x\\file.kvtprt");
    EXPECT_EQ(s.Find(u'\\'), 2);
    EXPECT_EQ(s.Find(u'\\', 3), 8);
    EXPECT_EQ(s.ReverseFind(u'.'), 13);
    EXPECT_EQ(s.Find(CString(u"file")), 9);
    EXPECT_EQ(s.Find(CString(u"zz")), -1);
    EXPECT_EQ(s.Find(CString(u"C"), 99), -1);
    EXPECT_EQ(s.Mid(9).str(), u"file.kvtprt");
    EXPECT_EQ(s.Mid(9, 4).str(), u"file");
    EXPECT_EQ(s.Mid(99).str(), u"");
    EXPECT_EQ(s.Mid(-3, 2).str(), u"C:");
    EXPECT_EQ(s.Left(2).str(), u"C:");
    EXPECT_EQ(s.Left(99), s);
    EXPECT_EQ(s.Right(6).str(), u"kvtprt");
    EXPECT_EQ(s.Right(-1).str(), u"");
    // pos carries the scan state between calls. Adjacent delimiters yield no empty token, so "b"
    // follows "a" directly; an empty result with pos at -1 marks the end.
    int pos = 0;
    const CString path(u"a\\\\b\\c");
    EXPECT_EQ(path.Tokenize(u"\\", pos).str(), u"a");
    EXPECT_EQ(path.Tokenize(u"\\", pos).str(), u"b");
    EXPECT_EQ(path.Tokenize(u"\\", pos).str(), u"c");
    EXPECT_EQ(path.Tokenize(u"\\", pos).str(), u"");
    EXPECT_EQ(pos, -1);
}

TEST(CString, CaseAndComparison) {
    CString s(u"PART.KVTPRT \u00C9\u0130");
    s.MakeLower();
    EXPECT_EQ(s.Left(11).str(), u"part.kvtprt");
    EXPECT_EQ(s[12], u'\u00E9');
    EXPECT_EQ(CString(u"abc").CompareNoCase(CString(u"ABC")), 0);
    EXPECT_LT(CString(u"abc").CompareNoCase(CString(u"ABD")), 0);
    EXPECT_GT(CString(u"abcd").CompareNoCase(CString(u"ABC")), 0);
    EXPECT_LT(CString(u"a").Compare(CString(u"\u00E9")), 0) << "by unsigned code units";
    // Read as a signed 16-bit value, 0xFFFF would be -1 and sort before "a".
    EXPECT_GT(CString(u"\uFFFF").Compare(CString(u"a")), 0);
    EXPECT_EQ(CString(u"x").Compare(CString(u"x")), 0);
}

TEST(CString, EditingOperations) {
    CString s(u"  a-b-c  ");
    s.Trim();
    EXPECT_EQ(s.str(), u"a-b-c");
    EXPECT_EQ(s.Replace(u'-', u'_'), 2);
    // The replacement is longer than the match, and the result counts matches, not units: a_b_c
    // becomes a--b--c and returns 2.
    EXPECT_EQ(s.Replace(CString(u"_"), CString(u"--")), 2);
    EXPECT_EQ(s.str(), u"a--b--c");
    EXPECT_EQ(s.Remove(u'-'), 4);
    // Remove left "abc"; inserting at 1 gives "aXYbc", and deleting one unit at 0 gives "XYbc". An
    // index past the end, such as 99 below, appends.
    s.Insert(1, CString(u"XY"));
    s.Delete(0, 1);
    EXPECT_EQ(s.str(), u"XYbc");
    s.Insert(99, CString(u"!"));
    EXPECT_EQ(s.str(), u"XYbc!");
}

TEST(CString, Utf8AndWideBoundaries) {
    // A supplementary character is two UTF-16 units and one wchar_t.
    const CString s("a\xF0\x9F\x98\x80z");
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s.ToUtf8(), "a\xF0\x9F\x98\x80z");
    EXPECT_EQ(s.ToWide(), std::wstring(L"a\U0001F600z"));
    EXPECT_EQ(CString(L"a\U0001F600z"), s);
    // Invalid input becomes U+FFFD, never a crash.
    EXPECT_EQ(CString("\xC3").str(), u"\uFFFD");
    // Decoded naively, these bytes would give U+0000, and those on the next line U+D800. Only the
    // first unit is compared, so the number of replacement characters is left open.
    EXPECT_EQ(CString("\xE0\x80\x80").str().substr(0, 1), u"\uFFFD") << "overlong";
    EXPECT_EQ(CString("\xED\xA0\x80").str().substr(0, 1), u"\uFFFD") << "an encoded surrogate";
    const std::u16string lone(1, char16_t(0xD800));
    EXPECT_EQ(CString(lone).ToUtf8(), "\xEF\xBF\xBD");
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)).GetLength(), 0);
}

TEST(CodePage, Windows1252AndSwitching) {
    EXPECT_EQ(GetAnsiCodePage(), "WINDOWS-1252");
    // Byte 0x81 has no assigned character in Windows-1252 and maps to the control code of the same
    // value. In the other direction, a character outside the page becomes "?".
    EXPECT_EQ(AnsiToUtf16("\x80\xE9\x9F\x81 ok"), u"\u20AC\u00E9\u0178\u0081 ok");
    EXPECT_EQ(Utf16ToAnsi(u"\u20AC\u00E9\u4E00"), "\x80\xE9?");
    EXPECT_FALSE(SetAnsiCodePage("NO-SUCH-CODE-PAGE"));
    EXPECT_EQ(GetAnsiCodePage(), "WINDOWS-1252");
    ASSERT_TRUE(SetAnsiCodePage("CP932"));
    // The literal is split because a hex escape would otherwise take the "a" as another digit.
    EXPECT_EQ(AnsiToUtf16("\x82\xA0" "a"), u"\u3042a");
    // The next test expects Windows-1252 bytes, so the page must be restored.
    ASSERT_TRUE(SetAnsiCodePage("WINDOWS-1252"));
}

// A conversion that fails to allocate passes the failure on and closes its
// converter (the sanitizer run shows a leaked one).
TEST(CodePage, AFailedAllocationClosesTheConverter) {
    const int failures = test::forEachFailingAllocation(
        [] { EXPECT_EQ(Utf16ToAnsi(u"\u20AC\u00E9\u4E00"), "\x80\xE9?"); },
        [](bool threw) { EXPECT_TRUE(threw); });
    // Requiring more than two failures keeps the test from passing when hardly any allocation was
    // made to fail.
    EXPECT_GT(failures, 2);
}

TEST(MemFile, ReadWriteSeekAndViews) {
    CMemFile file;
    file.Write("abcdef", 6);
    EXPECT_EQ(file.GetLength(), 6u);
    // Two bytes before the end is offset 4, so a request for 8 returns just "ef"; at the end, Read
    // returns 0 and does not throw.
    file.Seek(-2, CFile::end);
    char buf[8] = {};
    EXPECT_EQ(file.Read(buf, 8), 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(file.Read(buf, 8), 0u);
    file.Seek(10, CFile::begin);
    file.Write("z", 1);
    EXPECT_EQ(file.GetLength(), 11u) << "a write past the end fills the gap";
    EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
    // The earlier write left the position beyond 3, so truncation must also pull it back to the
    // new end.
    file.SetLength(3);
    EXPECT_EQ(file.GetPosition(), 3u);

    const BYTE data[] = {1, 2, 3};
    // A file built over const data is readable but rejects writes. Detach returns all 3 bytes even
    // though the position is at 2.
    CMemFile view(data, sizeof data);
    EXPECT_EQ(view.GetLength(), 3u);
    EXPECT_THROW(view.Write("x", 1), CFileException);
    EXPECT_EQ(view.Read(buf, 2), 2u);
    EXPECT_EQ(view.Detach().size(), 3u);
}

TEST(Time, FileTimesAndFormatting) {
    const FILETIME ft = UnixToFileTime(0);
    // FILETIME counts 100 ns ticks from 1601, and 11644473600 seconds to 1970 times 10^7 gives
    // this value. The high half is widened before the shift, since shifting a 32-bit value by 32
    // is undefined.
    EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, 116444736000000000ULL);
    EXPECT_EQ(FileTimeToUnix(ft), 0);
    EXPECT_EQ(FileTimeToUnix(UnixToFileTime(1700000000)), 1700000000);
    EXPECT_EQ(CTime(5) <=> CTime(6), std::strong_ordering::less);
    EXPECT_FALSE(CTime(0).Format("%Y").IsEmpty());
}

}  // namespace
}  // namespace qmdl
