// Line fonts: the type table and its defaults, one font's archive form, the
// manager's read with its upgrades of older files, and line visuals.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "display/styles/line_font_config.h"
#include "display/styles/line_font_defaults.h"
#include "display/styles/line_font_mgr.h"
#include "display/styles/line_viz.h"
#include "fixtures/display_records.h"
#include "fixtures/versioned_archive.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::FromHex;
using fixtures::LineFontEntry;
using fixtures::LineFontFields;
using fixtures::VersionedArchive;

std::u16string Name(const uiLFConfig_c& c) { return c.getName().str(); }

// Positions 19 and 33 both read as empty names, yet looking up the empty name answers 19. An index
// turned into a name and back therefore need not return the same index.
TEST(LineFontTypes, TableAndIndexLookup) {
    const struct {
        int index;
        const char16_t* type;
        const char16_t* lineType;
    } rows[] = {
        {0, u"Visible", u"CONTINUOUS"},       {1, u"Hidden", u"HIDDEN"},          {6, u"Centerlines", u"CENTER"},
        {10, u"CosmeticThread", u"DUMMYTHREAD"}, {13, u"Explodelines", u"PHANTOM"}, {15, u"*--SPACER--", u"CONTINUOUS"},
        {18, u"*User Center", u"CENTER"},     {19, u"", u""},                     {33, u"", u""},
    };
    // Wrapping each result in a std::u16string compares the text. Two bare char16_t pointers would
    // compare as addresses.
    for (const auto& r : rows) {
        EXPECT_EQ(std::u16string(uiLineFontDefaults_c::getLineFontTypeName(r.index)), r.type);
        EXPECT_EQ(std::u16string(uiLineFontDefaults_c::getDefaultLineType(r.index)), r.lineType);
    }
    EXPECT_EQ(uiLineFontDefaults_c::getLineFontTypeIndex(u"Hidden"), 1);
    // The match is by exact case. A miss gives -1, which cannot be confused with index 0, the
    // valid position of Visible.
    EXPECT_EQ(uiLineFontDefaults_c::getLineFontTypeIndex(u"hidden"), -1);
    EXPECT_EQ(uiLineFontDefaults_c::getLineFontTypeIndex(u"*User Phantom"), 17);
    EXPECT_EQ(uiLineFontDefaults_c::getLineFontTypeIndex(u""), 19);
    EXPECT_EQ(uiLineFontDefaults_c::getLineFontTypeIndex(u"Nothing"), -1);
}

// The empty type name counts as a font of its own: its lookup succeeds and hands back an empty
// line type with weight 0.
TEST(LineFontDefaults, OneFontPerDistinctTypeName) {
    const uiLineFontDefaults_c defaults;
    EXPECT_EQ(defaults.getCount(), 20);
    const struct {
        const char16_t* type;
        const char16_t* lineType;
        int weight;
    } rows[] = {
        {u"Visible", u"CONTINUOUS", 1}, {u"Hidden", u"HIDDEN", 0},    {u"TanVisible", u"PHANTOM", 0},
        {u"BreakLines", u"HIDDEN", 0},  {u"*User Dashed", u"HIDDEN", 0}, {u"", u"", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(CString(r.type).ToUtf8()));
        // The output starts with a name and a weight that no row expects, so a lookup that reports
        // success without writing anything cannot pass. The 9 must survive, because the lookup
        // leaves the value alone.
        uiLFConfig_c out(L"untouched", qmLineWeight7, 9);
        ASSERT_NE(defaults.getLineFont(r.type, &out), 0);
        EXPECT_EQ(Name(out), r.lineType);
        EXPECT_EQ(out.getWidth().getStandardWidth(), r.weight);
        EXPECT_EQ(out.getValue(), 9);  // name and width only
    }
    // A failed lookup returns 0 and writes nothing, so a caller may preload the output with a
    // fallback. The type name differs from a known one only in its first letter's case.
    uiLFConfig_c out(L"untouched", qmLineWeight7, 9);
    EXPECT_EQ(defaults.getLineFont(u"visible", &out), 0);
    EXPECT_EQ(Name(out), u"untouched");
    EXPECT_EQ(out.getWidth().getStandardWidth(), qmLineWeight7);
}

TEST(LineFontConfig, ConstructorsCopyNameAndWidthOnly) {
    const uiLFConfig_c plain;
    EXPECT_EQ(Name(plain), u"Visible");
    EXPECT_EQ(plain.getWidth().getStandardWidth(), qmLineWeight0);
    EXPECT_EQ(plain.getValue(), 0);

    uiLFConfig_c source(L"HIDDEN", qmLineWeight2, 7);
    // Setting an explicit width after construction makes the copy prove that it takes the whole
    // width object and not just the weight 2 passed to the constructor. The source's value 7 is
    // dropped, and the copy starts again at 0.
    source.setWidth(utLineWidth_c(0.0005f));
    const uiLFConfig_c copy(&source);
    EXPECT_EQ(Name(copy), u"HIDDEN");
    EXPECT_TRUE(copy.getWidth() == utLineWidth_c(0.0005f));
    EXPECT_EQ(copy.getValue(), 0);
}

// Only the fixture writer runs here, no reader. The literal ties its output to fixed bytes, so a
// change of layout shows up in this test even if a reader were changed in the same way.
TEST(LineFontConfig, ArchiveFormPinnedByGolden) {
    ArchiveWriter w;
    WriteLineFont(w, 3905, {u"HIDDEN", {0, -1.0f}, 5});
    EXPECT_EQ(w.bytes(), FromHex("FF FEFF 06 4800 4900 4400 4400 4500 4E00"
                                 "0000 000080BF 0500"));
}

// The stored value counts from version 3231 on. The same -3 reads as -3 at 3231 and as 0 at 3230,
// and the negative number also shows that the sign survives.
TEST(LineFontConfig, ReadsValueFromItsVersion) {
    const struct {
        int version;
        std::int16_t stored;
        int value;
    } cases[] = {{3231, -3, -3}, {3230, -3, 0}, {3905, 12, 12}, {100, 12, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ArchiveWriter w;
        WriteLineFontObject(w, c.version, {u"PHANTOM", {4, 0.0f}, c.stored});
        VersionedArchive in(w.bytes(), c.version);
        // ReadObject is given the expected class, which is what makes the static_cast valid. The
        // caller owns the returned object, and the unique_ptr frees it even when the ASSERT below
        // leaves the test early.
        std::unique_ptr<uiLFConfig_c> font(
            static_cast<uiLFConfig_c*>(in.ar().ReadObject(RUNTIME_CLASS(uiLFConfig_c))));
        ASSERT_TRUE(font);
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(Name(*font), u"PHANTOM");
        EXPECT_EQ(font->getWidth().getStandardWidth(), 4);
        EXPECT_EQ(font->getValue(), c.value);
    }
}

// A font's settings copied out by value, so that expectations can outlive the manager and be
// compared without touching its objects.
struct Font {
    std::u16string name;
    int weight;
    float width;
};

// Asks the manager for a fixed list of type names and keeps those it knows. A font stored under a
// name missing from kTypes, such as *User Dashed, does not appear in the map, so a test that uses
// a new type name has to add it to the list first.
std::map<std::u16string, Font> FontsOf(const uiLineFontMgr_c& mgr) {
    std::map<std::u16string, Font> fonts;
    static const char16_t* const kTypes[] = {u"Visible",  u"Hidden",     u"Section",        u"Centerlines",
                                             u"Crosshatch", u"TanVisible", u"CosmeticThread", u"TanHidden",
                                             u"ViewArrow", u"Explodelines", u"BreakLines",   u"Mine",
                                             u"A",         u"B",          u"C",              u"D",
                                             u"E",         u"F",          u"G",              u"H"};
    for (const char16_t* type : kTypes) {
        uiLFConfig_c out;
        if (mgr.getLineFont(type, &out))
            fonts[type] = {Name(out), out.getWidth().getStandardWidth(), out.getWidth().getWidth()};
    }
    return fonts;
}

// Reads one manager and hands its ownership to the caller. The atEnd check catches a reader that
// consumes fewer bytes than the writer produced. It is an EXPECT because the fatal ASSERT macros
// work only in functions that return void.
std::unique_ptr<uiLineFontMgr_c> ReadMgr(const Bytes& bytes, int version) {
    VersionedArchive in(bytes, version);
    std::unique_ptr<uiLineFontMgr_c> mgr(
        static_cast<uiLineFontMgr_c*>(in.ar().ReadObject(RUNTIME_CLASS(uiLineFontMgr_c))));
    EXPECT_TRUE(in.atEnd());
    return mgr;
}

// Writer and reader get the same version, since the layout of the fonts depends on it. A mismatch
// would make the reader take one field's bytes for another's.
std::unique_ptr<uiLineFontMgr_c> ReadMgr(const std::vector<LineFontEntry>& entries, int version) {
    ArchiveWriter w;
    WriteLineFontMgrObject(w, version, entries);
    return ReadMgr(w.bytes(), version);
}

// Version 2020 is used because no upgrade adds a font there, so the three fonts found are exactly
// the three stored. Crosshatch has an empty name and loses its weight too, going from 3 to the
// default 0, while Hidden has a name and keeps its weight of 2.
TEST(LineFontMgr, EmptyNamesTakeTheTypeDefault) {
    const auto mgr = ReadMgr({{u"Crosshatch", LineFontFields{u"", {3, 0.0f}, 0}},
                              {u"Mine", LineFontFields{u"", {3, 0.0f}, 0}},
                              {u"Hidden", LineFontFields{u"DASHED", {2, 0.0f}, 0}}},
                             2020);
    const auto fonts = FontsOf(*mgr);
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(fonts.at(u"Crosshatch").name, u"CONTINUOUS");
    EXPECT_EQ(fonts.at(u"Crosshatch").weight, 0);
    // An unknown type keeps its empty name and its width.
    EXPECT_EQ(fonts.at(u"Mine").name, u"");
    EXPECT_EQ(fonts.at(u"Mine").weight, 3);
    EXPECT_EQ(fonts.at(u"Hidden").name, u"DASHED");
    EXPECT_EQ(fonts.at(u"Hidden").weight, 2);
}

// Five entries leave two fonts. A null adds nothing for Hidden and does not remove the Section
// font read before it, whereas the second Visible replaces the first.
TEST(LineFontMgr, NullFontsAreSkippedAndLaterKeysReplace) {
    // The replaced font is freed (the sanitizer preset shows a leak otherwise).
    const auto mgr = ReadMgr({{u"Hidden", std::nullopt},
                              {u"Visible", LineFontFields{u"FIRST", {1, 0.0f}, 0}},
                              {u"Visible", LineFontFields{u"", {1, 0.0f}, 0}},
                              {u"Section", LineFontFields{u"SECOND", {0, 0.0f}, 0}},
                              {u"Section", std::nullopt}},
                             2020);
    const auto fonts = FontsOf(*mgr);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(mgr->getNumLineFonts(), 2);
    EXPECT_EQ(fonts.at(u"Visible").name, u"CONTINUOUS");
    // The empty name is filled with CONTINUOUS and the stored weight 1 becomes 0. This differs
    // from uiLineFontDefaults_c, whose own Visible font has weight 1.
    EXPECT_EQ(fonts.at(u"Visible").weight, 0);
    EXPECT_EQ(fonts.at(u"Section").name, u"SECOND");
}

// Each upgrade applies below its own version, and the cases walk up through them. Centerlines is
// no longer added at 197 and Crosshatch no longer at 204. CosmeticThread is last added at 921,
// TanHidden and ViewArrow at 1297, Explodelines at 1902 and BreakLines at 2019.
TEST(LineFontMgr, UpgradesOfOlderFiles) {
    // Nothing stored: every upgrade that the version calls for.
    using Added = std::map<std::u16string, std::pair<std::u16string, int>>;
    const Added all = {{u"Centerlines", {u"CENTER", 0}},    {u"Crosshatch", {u"CONTINUOUS", 0}},
                       {u"CosmeticThread", {u"DUMMYTHREAD", 0}}, {u"TanHidden", {u"PHANTOM", 0}},
                       {u"ViewArrow", {u"HIDDEN", 1}},      {u"Explodelines", {u"PHANTOM", 0}},
                       {u"BreakLines", {u"HIDDEN", 0}}};
    auto without = [&](std::initializer_list<const char16_t*> names) {
        Added a = all;
        for (const char16_t* n : names) a.erase(n);
        return a;
    };
    const struct {
        int version;
        Added added;
    } cases[] = {
        {196, all},
        {197, without({u"Centerlines"})},
        {204, without({u"Centerlines", u"Crosshatch"})},
        {921, without({u"Centerlines", u"Crosshatch"})},
        {922, without({u"Centerlines", u"Crosshatch", u"CosmeticThread"})},
        {1297, without({u"Centerlines", u"Crosshatch", u"CosmeticThread"})},
        {1298, {{u"Explodelines", {u"PHANTOM", 0}}, {u"BreakLines", {u"HIDDEN", 0}}}},
        {1902, {{u"Explodelines", {u"PHANTOM", 0}}, {u"BreakLines", {u"HIDDEN", 0}}}},
        {1903, {{u"BreakLines", {u"HIDDEN", 0}}}},
        {2019, {{u"BreakLines", {u"HIDDEN", 0}}}},
        {2020, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The vector type is spelled out because an empty brace list could fit either overload of
        // ReadMgr.
        const auto mgr = ReadMgr(std::vector<LineFontEntry>{}, c.version);
        Added got;
        for (const auto& [type, font] : FontsOf(*mgr)) got[type] = {font.name, font.weight};
        // Comparing whole maps catches an upgrade that ran too late as well as one that is
        // missing, as long as its type name is among those that FontsOf asks for.
        EXPECT_EQ(got, c.added);
    }
}

// TanHidden is made from the stored TanVisible and BreakLines from the stored Section, with name
// and weight. When those sources are absent, as in the test above, the results are PHANTOM and
// HIDDEN with weight 0.
TEST(LineFontMgr, UpgradesCopyTheirSourceFont) {
    LineFontFields tanVisible{u"DOTTED", {10, 0.0005f}, 0};
    LineFontFields section{u"SECTIONLINE", {2, 0.0f}, 0};
    // Stored fonts under upgraded names are replaced.
    LineFontFields stale{u"STALE", {5, 0.0f}, 0};
    const auto mgr = ReadMgr({{u"TanVisible", tanVisible}, {u"Section", section}, {u"Centerlines", stale}}, 196);
    const auto fonts = FontsOf(*mgr);
    EXPECT_EQ(fonts.at(u"TanHidden").name, u"DOTTED");
    EXPECT_EQ(fonts.at(u"TanHidden").weight, 10);
    // Files this old store only the weight of a width.
    EXPECT_EQ(fonts.at(u"TanHidden").width, -1.0f);
    EXPECT_EQ(fonts.at(u"BreakLines").name, u"SECTIONLINE");
    EXPECT_EQ(fonts.at(u"BreakLines").weight, 2);
    EXPECT_EQ(fonts.at(u"Centerlines").name, u"CENTER");
}

// The Explodelines upgrade also depends on the number of fonts: with 13 stored it is added, with
// 14 it is not. Version 1902 still calls for it, and BreakLines is added in both cases, which
// shows that the limit is not shared by the upgrades.
TEST(LineFontMgr, ExplodelinesOnlyForFewFonts) {
    for (int stored : {13, 14}) {
        SCOPED_TRACE(stored);
        std::vector<LineFontEntry> entries;
        // Each entry gets its own letter, A to M for 13 and A to N for 14. Repeated keys would
        // replace each other and lower the count under test.
        for (int i = 0; i < stored; ++i)
            entries.push_back({std::u16string(1, static_cast<char16_t>(u'A' + i)), LineFontFields{u"X", {0, 0.0f}, 0}});
        const auto mgr = ReadMgr(entries, 1902);
        uiLFConfig_c out;
        EXPECT_EQ(mgr->getLineFont(u"Explodelines", &out) != 0, stored == 13);
        EXPECT_NE(mgr->getLineFont(u"BreakLines", &out), 0);
    }
}

TEST(LineFontMgr, LookupByPositionFollowsTheTypeNames) {
    // The entries are written in a different order from the expected one: *User Dashed is stored
    // third but found at position 0. Positions therefore follow the sorted keys, and adding a font
    // can shift those after it.
    const auto mgr = ReadMgr({{u"Visible", LineFontFields{u"V", {1, 0.0f}, 0}},
                              {u"Hidden", LineFontFields{u"H", {0, 0.0f}, 0}},
                              {u"*User Dashed", LineFontFields{u"U", {0, 0.0f}, 0}},
                              {u"BreakLines", LineFontFields{u"B", {0, 0.0f}, 0}}},
                             2020);
    ASSERT_EQ(mgr->getNumLineFonts(), 4);
    // Ascending UTF-16 code units: '*' < 'B' < 'H' < 'V'.
    const std::u16string expected[] = {u"U", u"B", u"H", u"V"};
    for (int i = 0; i < 4; ++i) {
        uiLFConfig_c out;
        ASSERT_EQ(mgr->getLineFontByIndex(i, &out), 1);
        EXPECT_EQ(Name(out), expected[i]);
    }
    uiLFConfig_c out(L"untouched", qmLineWeight7, 0);
    // With four fonts the valid positions are 0 to 3. Both neighbours of that range return 0 and
    // leave the output as it was.
    EXPECT_EQ(mgr->getLineFontByIndex(4, &out), 0);
    EXPECT_EQ(mgr->getLineFontByIndex(-1, &out), 0);
    EXPECT_EQ(Name(out), u"untouched");
}

// Turns a read into a number: the exception's cause, or 0 when the read succeeds. A manager that
// was read successfully is freed at once, and an exception of any other type escapes and fails the
// test.
int CauseOf(const Bytes& bytes, int version) {
    VersionedArchive in(bytes, version);
    try {
        std::unique_ptr<CObject> mgr(in.ar().ReadObject(RUNTIME_CLASS(uiLineFontMgr_c)));
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return 0;
}

TEST(LineFontMgr, BadInput) {
    ArchiveWriter whole;
    WriteLineFontMgrObject(whole, 3905,
                           {{u"Visible", LineFontFields{u"V", {1, 0.0f}, 0}},
                            {u"Hidden", LineFontFields{u"H", {0, 0.0f}, 0}}});
    // Every truncation ends in the archive's exception, nothing leaked.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_NE(CauseOf(Bytes(whole.bytes().begin(), whole.bytes().begin() + n), 3905), 0);
    }

    // One font under two keys through a back-reference would be deleted
    // twice: the second owning reference is a bad index.
    ArchiveWriter twice;
    twice.object("uiLineFontMgr_c");
    twice.u16(2).wstr(u"Visible");
    // The writer returns the archive index of the font it just wrote. Passing that to ref makes
    // the second key name the same object instead of a new one.
    const std::uint32_t font = WriteLineFontObject(twice, 3905, {u"V", {1, 0.0f}, 0});
    twice.wstr(u"Hidden").ref(font);
    EXPECT_EQ(CauseOf(twice.bytes(), 3905), CArchiveException::badIndex);

    // A font entry of another class.
    ArchiveWriter foreign;
    // The entry is a well-formed object, but a manager stands where a font is expected. The read
    // has to fail on the class, before the entry could be treated as a font.
    foreign.object("uiLineFontMgr_c");
    foreign.u16(1).wstr(u"Visible");
    WriteLineFontMgrObject(foreign, 3905, {});
    EXPECT_EQ(CauseOf(foreign.bytes(), 3905), CArchiveException::badClass);

    // A count far beyond the data ends at the data's end.
    ArchiveWriter huge;
    huge.object("uiLineFontMgr_c");
    // The count promises 65535 entries and nothing follows it, so the read already fails at the
    // first key.
    huge.u16(0xFFFF);
    EXPECT_EQ(CauseOf(huge.bytes(), 3905), CArchiveException::endOfFile);
}

// A style's number is its position in this list, and the empty name at 8 is a style like the
// others. Setting a style by number only replaces the name.
TEST(LineViz, StyleNames) {
    const char16_t* names[] = {u"UNKNOWN", u"CONTINUOUS", u"HIDDEN", u"PHANTOM", u"CHAIN",
                               u"CENTER",  u"STITCH",     u"CHAIN_THICK", u""};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(moLineViz_c::GetLineStyleEnum(names[i]), i);
        moLineViz_c viz;
        viz.setName(u"before");
        viz.setStyle(i);
        EXPECT_EQ(viz.getName().str(), names[i]);
        EXPECT_EQ(viz.getStyle(), -1);  // the number is not kept
    }
    EXPECT_EQ(moLineViz_c::GetLineStyleEnum(u"hidden"), -1);
    EXPECT_EQ(moLineViz_c::GetLineStyleEnum(u"DASHED"), -1);
    // Numbers outside 0 to 8 leave the earlier name in place.
    for (int n : {-1, 9, 100}) {
        moLineViz_c viz;
        viz.setName(u"before");
        viz.setStyle(n);
        EXPECT_EQ(viz.getName().str(), u"before");
    }
}

// Visibility has three sources. At 2550 it is the default 1. From 2551 to 2687 it follows the
// name, so BLANK gives 0 and HIDDEN gives 1 whatever the case lists as stored. From 2688 the
// stored field decides, and BLANK with a stored 1 is visible.
TEST(LineViz, VisibilityByVersion) {
    const struct {
        int version;
        const char16_t* name;
        int storedVisible;
        int visible;
        std::size_t bytes;
    } cases[] = {
        // Before any form of the field: the default, 1.
        {2550, u"BLANK", 0, 1, 0},
        {2551, u"BLANK", 0, 0, 0},
        {2687, u"BLANK", 1, 0, 0},
        {2687, u"HIDDEN", 0, 1, 0},
        {2688, u"BLANK", 1, 1, 4},
        {2688, u"HIDDEN", 0, 0, 4},
        {3905, u"HIDDEN", 0, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ArchiveWriter w;
        WriteLineViz(w, c.version, {c.name, {10, 0.0013f}, 4, c.storedVisible});
        // Name, width (a 32-bit weight before 3905), style, then the field.
        const std::size_t nameBytes = 4 + 2 * std::u16string(c.name).size();
        // For BLANK at 2551 this gives 14 bytes of name, 4 of width and 4 of style, 22 in all. For
        // HIDDEN at 3905 it gives 16, 6, 4 and 4 for the field, 30 in all.
        EXPECT_EQ(w.size(), nameBytes + (c.version >= 3905 ? 6 : 4) + 4 + c.bytes);
        VersionedArchive in(w.bytes(), c.version);
        moLineViz_c viz;
        viz.restore(in.ar());
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(viz.getName().str(), c.name);
        EXPECT_EQ(viz.getStyle(), 4);
        EXPECT_EQ(viz.getWidth().getStandardWidth(), 10);
        EXPECT_EQ(viz.getVisible(), c.visible);
        EXPECT_EQ(viz.getFlag(), 0);
    }
    // A new object is visible, has no style number and has a width that counts as unset, which is
    // distinct from a width of weight 0.
    const moLineViz_c fresh;
    EXPECT_EQ(fresh.getVisible(), 1);
    EXPECT_EQ(fresh.getStyle(), -1);
    EXPECT_FALSE(fresh.getWidth().isSet());
}

}  // namespace
}  // namespace qmdl
