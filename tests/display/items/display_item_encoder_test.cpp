// The item-list encoder pinned to bytes transcribed from the record layouts.
#include "fixtures/display_item_encoder.h"

#include <gtest/gtest.h>

namespace qmdl {
namespace {

using namespace fixtures;

std::string encoded(int version, const std::vector<ItemRecord>& items) { return ToHex(ItemListBytes(version, items)); }

// Passing the expected text through FromHex and ToHex brings it to the spelling encoded() yields,
// so literals may use spaces to set the fields apart.
std::string hex(std::string_view text) { return ToHex(FromHex(text)); }

// Each group is a little-endian IEEE double: 1.0 is 3FF0000000000000, written here as
// 000000000000F03F.
const char* const kLinePoints =
    "000000000000F03F 0000000000000040 0000000000000840"   // start (1, 2, 3)
    "0000000000000000 0000000000000000 00000000000000C0";  // end (0, 0, -2)

// Both forms of the flags are set, with different values, so the bytes show which one the encoder
// chose for a version. The last member is the word ahead of the kind, seen below as D4C3B2A1.
ItemRecord line() {
    ItemValues v;
    v.set("start", Triple{1, 2, 3}).set("end", Triple{0, 0, -2}).set("flagsInt", std::int64_t{7}).set("flags",
                                                                                                   std::int64_t{1});
    return {4, v, 0xA1B2C3D4};
}

TEST(DisplayItemEncoder, LineStoresAnIntBeforeTheByteForm) {
    // The flags take four bytes, 07000000, up to 3064 and the single byte 01 from 3065.
    EXPECT_EQ(encoded(3064, {line()}),
              hex(std::string("0100 D4C3B2A1 04000000") + kLinePoints + "07000000"));
    EXPECT_EQ(encoded(3065, {line()}), hex(std::string("0100 D4C3B2A1 04000000") + kLinePoints + "01"));
}

TEST(DisplayItemEncoder, TextIsAWideStringAndCountsAreFrameworkCounts) {
    ItemValues v;
    v.set("text", std::u16string(u"ab"));
    // 0B000000 is kind 11. FFFEFF marks a wide string, 02 is its length in characters, and no
    // terminator is stored. Kind 17 has no fields, so its item ends after the kind.
    EXPECT_EQ(encoded(8000, {{11, v}, {17, {}}}),
              hex("0200 00000000 0B000000 FFFEFF02 6100 6200 00000000 11000000"));
}

TEST(DisplayItemEncoder, GroupEntriesGainTheirStringsFrom7244) {
    ItemValues entry;
    entry.set("entryValue", std::int64_t{5})
        .set("ints", std::vector<std::int64_t>{9})
        .set("points", std::vector<Triple>{})
        .set("strings", std::vector<std::u16string>{u"x"});
    ItemValues group;
    group.set("groupType", std::int64_t{2}).set("value1", std::int64_t{-1}).set("entries", std::vector<ItemValues>{entry});
    const std::string head = "0100 00000000 1D000000 02000000 FFFFFFFF 01000000 05000000 01000000 09000000 00000000";
    EXPECT_EQ(encoded(7243, {{29, group}}), hex(head));
    // The strings come last in an entry, so the bytes of 7243 stay as a prefix.
    EXPECT_EQ(encoded(7244, {{29, group}}), hex(head + " 01000000 FFFEFF01 7800"));
    // Between 7190 and 7242 an int list that readers ignore, and no entries.
    group.set("ignored", std::vector<std::int64_t>{4, 4});
    EXPECT_EQ(encoded(7200, {{29, group}}), hex("0100 00000000 1D000000 02000000 FFFFFFFF 02000000 04000000 04000000"));
}

TEST(DisplayItemEncoder, ConditionalFieldsFollowTheirFlag) {
    ItemValues table;
    table.set("noCells", std::int64_t{0})
        .set("cellCount", std::int64_t{2})
        .set("cellValues", std::vector<std::int64_t>{7, 8})
        .set("name", std::u16string(u"T"));
    EXPECT_EQ(encoded(4374, {{23, table}}),
              hex("0100 00000000 17000000 00000000 00000000 00000000 02000000 07000000 08000000 FFFEFF01 5400"));
    // The cell count and values stay set in the record, yet the flag alone keeps them out of the
    // bytes.
    table.set("noCells", std::int64_t{1});
    EXPECT_EQ(encoded(4374, {{23, table}}),
              hex("0100 00000000 17000000 00000000 00000000 01000000 FFFEFF01 5400"));
}

TEST(DisplayItemEncoder, GatesAreListedAscending) {
    EXPECT_EQ(ItemGates(18), (std::vector<int>{2796, 2933, 5192, 5194, 7173}));
    // 7244 gates a field of the entries, so gates of nested fields are listed too.
    EXPECT_EQ(ItemGates(29), (std::vector<int>{7190, 7242, 7244}));
    EXPECT_TRUE(ItemGates(17).empty());
}

}  // namespace
}  // namespace qmdl
