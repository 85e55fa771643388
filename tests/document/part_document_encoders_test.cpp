// The encoders of part documents, pinned by goldens transcribed from the
// byte layouts: a display-item list of header-only items, a display-list set
// record on both sides of its gates, a named-transform record of list C, a
// history of one early state, and the container's early end.
#include <gtest/gtest.h>

#include "fixtures/bytes.h"
#include "fixtures/history_records.h"
#include "fixtures/model_display_lists.h"

namespace qmdl::fixtures {
namespace {

// A transform record without a matrix: BYTE 0, the translation (0, 0, 0),
// scale 1.0, the spare BYTE.
constexpr const char* kBareXform = "00 000000000000000000000000000000000000000000000000 000000000000F03F 00";

XformFields BareXform() {
    XformFields x;
    x.hasMatrix = false;
    return x;
}

std::string Hex(const char* spaced) { return ToHex(FromHex(spaced)); }

TEST(PartDocumentEncoders, HeaderItemList) {
    ArchiveWriter w;
    WriteHeaderItemList(w, {17, 200});
    // WORD count 2; per item a u32 lead and the u32 kind.
    EXPECT_EQ(ToHex(w.bytes()), Hex("0200 0000E417 11000000 0100E417 C8000000"));
}

TEST(PartDocumentEncoders, SetRecordOnBothSidesOfItsGates) {
    SetRecordFields set;
    set.transform1 = set.transform2 = BareXform();
    set.name = u"ab";
    set.setValue = 9;
    set.setFlag = 5;
    const std::string x = kBareXform;
    struct Case {
        int version;
        std::string hex;
    } const cases[] = {
        // value, two transforms, value, set value; a null object. No item
        // list below 773.
        {772, "0000705E" + x + x + "0100705E 09000000 0000"},
        // The item list from 773 on (an empty one: WORD 0).
        {773, "0000705E" + x + x + "0100705E 09000000 0000 0000"},
        // The flag from 2375.
        {2375, "0000705E" + x + x + "0100705E 09000000 05000000 0000 0000"},
        // The name from 2999, in the wide string form.
        {2999, "0000705E" + x + x + "FFFEFF02 6100 6200 0100705E 09000000 05000000 0000 0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ModelListsFields lists;
        lists.sets = {set};
        lists.hasModel = 0;
        lists.box = BoxFields{};
        lists.userModelEnv = [](ArchiveWriter&) {};
        lists.oldItemList = [](ArchiveWriter&) {};
        ArchiveWriter w;
        WriteModelDisplayLists(w, c.version, lists);
        // present 1, set count 1, the 80-byte box (all zero); the view
        // environment is left out here; then at these versions no double, a
        // null line-font manager (from 767), no transform, no lists.
        Bytes expected = FromHex("01000000 01000000");
        expected.resize(expected.size() + 80, 0);
        expected.push_back(0);
        expected.push_back(0);
        const Bytes set = FromHex(c.hex + " 00000000");  // and has-model 0
        expected.insert(expected.end(), set.begin(), set.end());
        EXPECT_EQ(ToHex(w.bytes()), ToHex(expected));
    }
}

TEST(PartDocumentEncoders, NamedTransformOfListC) {
    NamedTransformFields r;
    r.name = u"n";
    r.tag2 = u"t";
    r.text = u"x";
    r.transform1 = r.transform2 = BareXform();
    r.points = {{{1, 2, 3}, {0, 0, 2}, 0.5, 7}};
    const std::string x = kBareXform;
    for (const int version : {7232, 7233}) {
        SCOPED_TRACE(version);
        ArchiveWriter w;
        WriteNamedTransformList(w, version, NamedTransformList::C, {r});
        // DWORD count; name; value1 to value3; value4 from 7233; tag2; the two
        // transforms; text; DWORD 1 and the point (point, direction, double,
        // DWORD).
        const std::string expected = std::string("01000000 FFFEFF016E00 C1000000 C2000000 C3000000") +
                                     (version >= 7233 ? " C4000000" : "") + " FFFEFF017400" + x + x +
                                     "FFFEFF017800 01000000"
                                     " 000000000000F03F 0000000000000040 0000000000000840"
                                     " 0000000000000000 0000000000000000 0000000000000040"
                                     " 000000000000E03F 07000000";
        EXPECT_EQ(ToHex(w.bytes()), Hex(expected.c_str()));
    }
}

TEST(PartDocumentEncoders, HistoryOfOneEarlyState) {
    VersionHistoryFields h;
    VersionStateFields s;
    s.version = 375;
    s.oldDateCode = 99150;
    s.stamp = {3, 0x0102, 0x0304, 1367323200, u"ok"};
    h.states = {s};
    // A new class (WORD 0xFFFF, schema 1, name length 18, the name); LONG 1;
    // the stamp (three WORDs, the 64-bit time form, the text); LONG 375; at
    // 373-375 the LONG date code. Nothing more below 793.
    EXPECT_EQ(ToHex(HistoryStream(h)),
              Hex("FFFF 0100 1200 6D6F56657273696F6E486973746F72795F63"
                  " 01000000 0300 0201 0403 0A000080 40B27F5100000000 FFFEFF026F006B00"
                  " 77010000 4E830100"));
}

}  // namespace
}  // namespace qmdl::fixtures
