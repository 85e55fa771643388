// Line styles: the built-in line types parsed into styles, the line-type
// parser's rules, stored styles, and the lookups by name and kit name.
#include "display/styles/line_style_mgr.h"

#include <gtest/gtest.h>

#include <clocale>

#include "fixtures/archive_writer.h"
#include "fixtures/bytes.h"
#include "framework/exceptions.h"
#include "fixtures/versioned_archive.h"
#include "support/failing_allocation.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;

struct StyleWant {
    const char16_t* name;
    const char16_t* description;
    std::vector<double> segments;
    // The sum of the segments' magnitudes, so 0.25 and -0.125 give 0.375 and not 0.125.
    double totalLength;
    int thickEnds;
};

// An ASSERT in here ends only this helper, and the calling test goes on to its next style.
// Segments are compared exactly, which works because the values used are sums of powers of two and
// have no rounding in a double.
void expectStyle(const moLineStyle_c* style, const StyleWant& want) {
    ASSERT_NE(style, nullptr);
    SCOPED_TRACE(CString(want.name).ToUtf8());
    EXPECT_EQ(style->getName(), CString(want.name));
    EXPECT_EQ(style->getDescription(), CString(want.description));
    ASSERT_EQ(style->getNumSegments(), static_cast<int>(want.segments.size()));
    for (int k = 0; k < style->getNumSegments(); ++k) EXPECT_EQ(style->getSegment(k), want.segments[k]);
    EXPECT_DOUBLE_EQ(style->getTotalLength(), want.totalLength);
    EXPECT_EQ(style->getThickEnds(), want.thickEnds);
}

// The order matters as well as the content: a style's position here is its index in the manager,
// and tests below rely on HIDDEN being 1 and STITCH being 5. CHAIN_THICK has the same segments as
// CHAIN and differs in its thick ends.
const std::vector<StyleWant> kBuiltIn = {
    {u"CONTINUOUS", u"Solid", {12}, 12, 0},
    {u"HIDDEN", u"Dashed", {0.25, -0.125}, 0.375, 0},
    {u"PHANTOM", u"Phantom", {1.25, -0.25, 0.25, -0.25, 0.25, -0.25}, 2.5, 0},
    {u"CHAIN", u"Chain", {1.25, -0.25, 0.25, -0.25}, 2.0, 0},
    {u"CENTER", u"Center", {3, -0.25, 0.25, -0.25}, 3.75, 0},
    {u"STITCH", u"Stitch", {0, -0.125}, 0.125, 0},
    {u"CHAIN_THICK", u"Thin/Thick Chain", {1.25, -0.25, 0.25, -0.25}, 2.0, 1},
};

void expectBuiltIn(const apLineStyleMgr_c& mgr) {
    ASSERT_EQ(mgr.getNumOfLineStyles(), static_cast<int>(kBuiltIn.size()));
    for (std::size_t k = 0; k < kBuiltIn.size(); ++k) expectStyle(mgr.getLineStyle(static_cast<int>(k)), kBuiltIn[k]);
}

TEST(LineStyles, TheBuiltInLinesGiveSevenStyles) {
    apLineStyleMgr_c mgr;
    mgr.loadBuiltInStyles();
    expectBuiltIn(mgr);
}

TEST(LineStyles, SegmentsParseInTheCLocaleWhateverTheHostUses) {
    // The name is copied into a string because a later setlocale call may overwrite the storage
    // that the returned pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    fixtures::TempDir dir;
    const std::string chosen = fixtures::UseDecimalCommaLocale(dir);
    if (chosen.empty()) GTEST_SKIP() << "no locale with a decimal comma here";
    apLineStyleMgr_c mgr;
    mgr.loadBuiltInStyles();
    // The locale is process-wide, so it is put back before anything is checked and cannot leak
    // into other tests. Under a decimal comma, a locale-dependent scan of 0.25 would stop at the
    // point and yield 0.
    std::setlocale(LC_ALL, previous.c_str());
    expectBuiltIn(mgr);
}

TEST(LineStyles, LookupsByIndexAndName) {
    apLineStyleMgr_c mgr;
    mgr.loadBuiltInStyles();
    EXPECT_EQ(mgr.getLineStyle(-1), nullptr);
    EXPECT_EQ(mgr.getLineStyle(7), nullptr);
    EXPECT_EQ(mgr.getLineIndex(CString(u"hidden")), 1);
    EXPECT_EQ(mgr.getLineIndex(CString(u"Chain_Thick")), 6);
    // Names match without regard to case but in full: CHAIN finds index 3 and is not taken as the
    // start of CHAIN_THICK at 6.
    EXPECT_EQ(mgr.getLineIndex(CString(u"CHAIN")), 3);
    EXPECT_EQ(mgr.getLineIndex(CString(u"DOT")), -1);
    const moLineStyle_c* hidden = mgr.getLineStyle(1);
    // HIDDEN has segments 0 and 1, so both neighbours of that range are asked for. They answer
    // 0.0, which is also a legal segment, as in STITCH, so callers need getNumSegments to tell the
    // two apart.
    EXPECT_EQ(hidden->getSegment(-1), 0.0);
    EXPECT_EQ(hidden->getSegment(2), 0.0);
}

// Kit names are held by style index, and a lookup by style name first finds that index: Hidden
// leads to 1 and then to DASH. A second name for the same index replaces the first, and an unknown
// style or an index without a name gives an empty string.
TEST(LineStyles, KitNamesByIndexAndByStyleName) {
    apLineStyleMgr_c mgr;
    mgr.loadBuiltInStyles();
    EXPECT_EQ(mgr.getKitLineName(1), CString());
    mgr.addKitLineName(1, CString(u"DASH"));
    mgr.addKitLineName(5, CString(u"DOT"));
    EXPECT_EQ(mgr.getKitLineName(1), CString(u"DASH"));
    EXPECT_EQ(mgr.getKitLineName(CString(u"Hidden")), CString(u"DASH"));
    EXPECT_EQ(mgr.getKitLineName(CString(u"STITCH")), CString(u"DOT"));
    mgr.addKitLineName(1, CString(u"DASHED"));
    EXPECT_EQ(mgr.getKitLineName(CString(u"HIDDEN")), CString(u"DASHED"));
    EXPECT_EQ(mgr.getKitLineName(CString(u"no such style")), CString());
    EXPECT_EQ(mgr.getKitLineName(3), CString());
}

struct ParseCase {
    const char* what;
    std::vector<const char16_t*> lines;
    std::vector<StyleWant> styles;
};

// A header starts a style and the pattern after it fills that style in, so the order of the lines
// matters. Each case gets a fresh manager, because a style left from an earlier case would change
// both the count and the indexes.
TEST(LineStyles, LineTypeLines) {
    // In the case of A,x,2,.5e1cm the x does not scan and counts as 1, the 2 is plain, and .5e1
    // reads as 5 with the trailing letters ignored. The total is then 1 + 2 + 5 = 8.
    const std::vector<ParseCase> cases = {
        {"a line break ends a header, and only it is cut",
         {u"*DASH,Dash line\r\n", u"A,1,-2\n"},
         {{u"DASH", u"Dash line", {1, -2}, 3, 0}}},
        {"a header without a name or a comma adds nothing", {u"*,nameless", u"*NOCOMMA", u"A,1"}, {}},
        {"a pattern before any header is ignored", {u"A,1,2", u"*S,s", u"A,3"}, {{u"S", u"s", {3}, 3, 0}}},
        {"a B pattern gives thick ends", {u"*S,s", u"B,.5,-.5"}, {{u"S", u"s", {0.5, -0.5}, 1, 1}}},
        {"thick ends in any case, without segments", {u"*S,s", u"a,thickends"}, {{u"S", u"s", {}, 0, 1}}},
        {"a pattern of two characters is no pattern", {u"*S,s", u"A,"}, {{u"S", u"s", {}, 0, 0}}},
        {"a token that does not scan counts as 1", {u"*S,s", u"A,x,2,.5e1cm"}, {{u"S", u"s", {1, 2, 5}, 8, 0}}},
        {"empty tokens are skipped and blanks lead", {u"*S,s", u"A,.5,, -.5"}, {{u"S", u"s", {0.5, -0.5}, 1, 0}}},
        {"other lines are ignored", {u"*S,s", u";A comment", u"", u"C,4"}, {{u"S", u"s", {}, 0, 0}}},
        {"a description may hold commas", {u"*S,one,two"}, {{u"S", u"one,two", {}, 0, 0}}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        apLineStyleMgr_c mgr;
        mgr.iLoadLineTypeLines(c.lines.data(), c.lines.size());
        ASSERT_EQ(mgr.getNumOfLineStyles(), static_cast<int>(c.styles.size()));
        for (std::size_t k = 0; k < c.styles.size(); ++k) expectStyle(mgr.getLineStyle(static_cast<int>(k)), c.styles[k]);
    }
}

// A stored style: name, description, a 16-bit count, the doubles, a byte.
void storedStyle(ArchiveWriter& w, const std::u16string& name, const std::vector<double>& segments, int thick) {
    w.object("moLineStyle_c");
    // The name is written wide and the description narrow, so reading a stored style exercises
    // both string forms.
    w.wstr(name).nstr("narrow description").u16(static_cast<std::uint16_t>(segments.size()));
    for (double s : segments) w.f64(s);
    w.u8(static_cast<std::uint8_t>(thick));
}

TEST(LineStyles, StoredStylesReplaceTheHeldOnes) {
    ArchiveWriter w;
    // The count includes the null entry written below. Four entries thus leave three styles, and
    // LONG ends up at index 2 because the null takes no position.
    w.i32(4);
    storedStyle(w, u"DASHDOT", {0.5, -0.25, 0, -0.25}, 1);
    w.null();
    storedStyle(w, u"EMPTY", {}, 0);
    storedStyle(w, u"LONG", std::vector<double>(25, -0.5), 0);
    fixtures::VersionedArchive a(w.bytes(), 8000);
    apLineStyleMgr_c mgr;
    mgr.loadBuiltInStyles();
    // The built-in styles are loaded first so that the final count of 3 shows that restore drops
    // them and does not append, which would give 10.
    mgr.restore(a.ar());
    EXPECT_TRUE(a.atEnd());
    ASSERT_EQ(mgr.getNumOfLineStyles(), 3);
    expectStyle(mgr.getLineStyle(0), {u"DASHDOT", u"narrow description", {0.5, -0.25, 0, -0.25}, 1.0, 1});
    // The total is the sum of the segments from 0, not from 1.
    expectStyle(mgr.getLineStyle(1), {u"EMPTY", u"narrow description", {}, 0.0, 0});
    expectStyle(mgr.getLineStyle(2), {u"LONG", u"narrow description", std::vector<double>(25, -0.5), 12.5, 0});
    EXPECT_EQ(mgr.getLineIndex(CString(u"long")), 2);
}

// A style handed over and then not stored leaks (the sanitizer run shows it).
TEST(LineStyles, AFailedAllocationThrowsAndLeavesNothing) {
    ArchiveWriter w;
    w.i32(3);
    for (const char16_t* name : {u"ONE", u"TWO", u"THREE"}) storedStyle(w, name, {0.5, -0.25}, 0);
    // The input is written outside the callback, so the failures hit only the archive, the manager
    // and the restore. Each failure must reach the caller as an exception, and the lower bound on
    // their number guards against a run that hardly failed anything.
    const int failures = test::forEachFailingAllocation(
        [&] {
            fixtures::VersionedArchive a(w.bytes(), 8000);
            apLineStyleMgr_c mgr;
            mgr.restore(a.ar());
            EXPECT_EQ(mgr.getNumOfLineStyles(), 3);
        },
        [](bool threw) { EXPECT_TRUE(threw); });
    EXPECT_GT(failures, 6);
}

TEST(LineStyles, AStyleReferencedTwiceIsRefusedAndFreedOnce) {
    ArchiveWriter w;
    w.i32(2);
    // The index has to be worked out before the style is written, since writing moves nextIndex
    // on.
    const std::uint32_t first = w.nextIndex() + 1;  // the class takes the index before the object
    storedStyle(w, u"ONCE", {1}, 0);
    w.ref(first);
    fixtures::VersionedArchive a(w.bytes(), 8000);
    apLineStyleMgr_c mgr;
    try {
        mgr.restore(a.ar());
        ADD_FAILURE() << "a second owner was accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
    // The style read before the failure stays in the manager, which remains its sole owner and
    // frees it once. A failed restore can therefore leave part of the list behind.
    ASSERT_EQ(mgr.getNumOfLineStyles(), 1);
    EXPECT_EQ(mgr.getLineStyle(0)->getName(), CString(u"ONCE"));
}

TEST(LineStyles, AnObjectOfAnotherClassIsRefused) {
    ArchiveWriter w;
    w.i32(1);
    // The stream holds a complete object of a different class where a style is expected. Nothing
    // is added, so the manager stays empty after the exception.
    w.object("uiLayerMgr_c");
    w.i32(0).i32(0);
    fixtures::VersionedArchive a(w.bytes(), 8000);
    apLineStyleMgr_c mgr;
    try {
        mgr.restore(a.ar());
        ADD_FAILURE() << "no failure";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    EXPECT_EQ(mgr.getNumOfLineStyles(), 0);
}

TEST(LineStyles, ATruncatedStyleIsAnEndOfFile) {
    ArchiveWriter w;
    w.i32(1);
    storedStyle(w, u"CUT", {1, 2, 3}, 1);
    const fixtures::Bytes full = w.bytes();
    // The cuts range from no bytes, where even the count is missing, to all but the last byte,
    // where just the thick-ends flag is missing. The streamed length tells which cut failed.
    for (std::size_t length = 0; length < full.size(); ++length) {
        fixtures::VersionedArchive a(fixtures::Bytes(full.begin(), full.begin() + length), 8000);
        apLineStyleMgr_c mgr;
        EXPECT_THROW(mgr.restore(a.ar()), CArchiveException) << length;
    }
}

}  // namespace
}  // namespace qmdl
