// Texture mappings read from records built after the layout, their
// accessors and their comparisons.
#include <gtest/gtest.h>

#include <functional>

#include "appearance/material_texture_properties.h"
#include "appearance_records_compare.h"
#include "fixtures/appearance_records.h"
#include "record_reading.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::TextureRecord;

// Checks texture mappings restored from records, saved, reached through accessors, compared,
// ordered and copied. The record tests go through this helper, which writes a fixture record in
// the layout of the given version, restores a mapping from it and expects no byte left unread.
// Decal type and owner id are set to 5 and 6 first because their defaults are 0 and -1, so a
// restore that reset them would show.
uoMaterialTextureProperties readTexture(const TextureRecord& r, int version) {
    ArchiveWriter w;
    fixtures::writeTexture(w, r, version);
    uoMaterialTextureProperties t;
    t.setTextureDecalType(5);
    t.setTextureFeatOwnerId(6);
    EXPECT_EQ(test::readAt(w.bytes(), version, [&](CArchive& ar) { t.restore(ar); }), 0u);
    return t;
}

TEST(TextureRecord, EveryFieldOnBothSidesOfTheTranslation) {
    const TextureRecord r;
    // aroundGates turns 3870 into 3869, 3870 and the newest supported version, so the record is
    // read on each side of the gate.
    for (int v : test::aroundGates({3870})) {
        SCOPED_TRACE(test::versionName(v));
        const uoMaterialTextureProperties t = readTexture(r, v);
        test::expectTexture(t, r, v);
        // Not in the record: they keep what they held.
        EXPECT_EQ(t.getTextureDecalType(), 5);
        EXPECT_EQ(t.getTextureFeatOwnerId(), 6);
    }
}

TEST(TextureRecord, RenderModeIsSignExtendedFromSixteenBits) {
    // 0x7FFF and -32768 are the ends of the 16-bit range. The stored -1 has the bits 0xFFFF, which
    // would come out as 65535 if it were widened without its sign.
    const struct {
        std::int16_t stored;
        int held;
    } cases[] = {{-1, -1}, {0x7FFF, 0x7FFF}, {-32768, -32768}, {1, 1}};
    for (const auto& c : cases) {
        TextureRecord r;
        r.renderMode = c.stored;
        EXPECT_EQ(readTexture(r, 8000).getTextureRenderMode(), c.held);
    }
}

TEST(TextureRecord, SaveWritesTheNewestLayout) {
    const TextureRecord r;
    const uoMaterialTextureProperties t = readTexture(r, 8000);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        t.save(ar);
        // Closing flushes what the archive still buffers, so it has to come before the file's
        // bytes are compared.
        ar.Close();
    }
    ArchiveWriter expected;
    // The mapping was read at 8000, yet the bytes expected are those the fixture writes for 3870:
    // save has to produce the layout that starts at that gate.
    fixtures::writeTexture(expected, r, 3870);
    EXPECT_EQ(fixtures::ToHex(fixtures::Bytes(file.Data(), file.Data() + file.Size())), fixtures::ToHex(expected.bytes()));
}

TEST(TextureProperties, Defaults) {
    const uoMaterialTextureProperties t;
    EXPECT_EQ(t.getTextureScale(0), 1.0);
    EXPECT_EQ(t.getTextureScale(1), 1.0);
    // Starting from -7 shows that the getter writes the zeros it holds even when it answers false.
    // Index 1 exists; false means that its range is not set.
    double a = -7, b = -7;
    EXPECT_FALSE(t.getTextureRanges(1, a, b));
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(t.getTextureAngle(), 0.0);
    EXPECT_EQ(t.getTextureFilename(), "");
    EXPECT_EQ(t.getTextureRenderMode(), 0);
    EXPECT_EQ(t.getIgnoreColorMaterial(), 1);
    EXPECT_EQ(t.getTextureTransX(), 0.0);
    EXPECT_EQ(t.getTextureTransY(), 0.0);
    EXPECT_EQ(t.getTextureDecalType(), 0);
    EXPECT_EQ(t.getTextureFeatOwnerId(), -1);
}

TEST(TextureProperties, IndexedAccessorsIgnoreIndexesTheyDoNotHave) {
    uoMaterialTextureProperties t;
    t.setTextureScale(0, 2.0);
    t.setTextureScale(1, 3.0);
    // Writes to 2 and -1 must leave both stored scales alone, and reads there answer the default
    // 1.0, not the 9.0 passed in.
    t.setTextureScale(2, 9.0);
    t.setTextureScale(-1, 9.0);
    EXPECT_EQ(t.getTextureScale(0), 2.0);
    EXPECT_EQ(t.getTextureScale(1), 3.0);
    EXPECT_EQ(t.getTextureScale(2), 1.0);
    EXPECT_EQ(t.getTextureScale(-1), 1.0);

    t.setTextureRanges(2, 9.0, 9.0);
    double a = 0.25, b = 0.0;
    // An index it does not have leaves the caller's values, which decide.
    EXPECT_TRUE(t.getTextureRanges(2, a, b));
    EXPECT_EQ(a, 0.25);
    t.setTextureRanges(1, 0.0, 0.5);
    EXPECT_TRUE(t.getTextureRanges(1, a, b));
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.5);
    // 5e-9 is within the tolerance and counts as zero, so the range is not set, while 0.5 in one
    // value was enough above.
    t.setTextureRanges(0, 0.000000005, 0.0);
    EXPECT_FALSE(t.getTextureRanges(0, a, b));
}

TEST(TextureProperties, DirectionsAnswerOnlyForDirectionsThatExist) {
    uoMaterialTextureProperties t;
    double x = 7, y = 8, z = 9;
    // Unlike the range getter, this one leaves the arguments alone when it answers false: x is
    // still 7.
    EXPECT_FALSE(t.getTextureDir(0, x, y, z));
    EXPECT_EQ(x, 7);
    t.setTextureDir(1, 0.0, -0.5, 0.25);
    t.setTextureDir(2, 1.0, 1.0, 1.0);
    EXPECT_TRUE(t.getTextureDir(1, x, y, z));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, -0.5);
    EXPECT_EQ(z, 0.25);
    // Direction 0 was not set itself, but it answers true with zeros now that direction 1 holds a
    // non-zero vector; y goes from -0.5 to 0.0.
    EXPECT_TRUE(t.getTextureDir(0, x, y, z));
    EXPECT_EQ(y, 0.0);
    for (int i : {2, -1, 100}) {
        x = y = z = 4;
        EXPECT_FALSE(t.getTextureDir(i, x, y, z)) << i;
        EXPECT_EQ(x, 4);
    }
    uoMaterialTextureProperties tiny;
    tiny.setTextureDir(0, 0.000000004, 0.0, -0.000000004);
    EXPECT_FALSE(tiny.getTextureDir(0, x, y, z));
}

using Change = std::function<void(uoMaterialTextureProperties&)>;

// Each change is applied to b only, against an a that starts out the same. The two scale cases
// enclose the tolerance: 1.000000005 still equals 1.0, 1.00000002 does not. The decal type takes
// no part in equality.
TEST(TextureProperties, EqualityWithinTheTolerance) {
    const struct {
        const char* what;
        Change change;
        bool equal;
    } cases[] = {
        {"scale by 5e-9", [](auto& t) { t.setTextureScale(0, 1.000000005); }, true},
        {"scale by 2e-8", [](auto& t) { t.setTextureScale(0, 1.00000002); }, false},
        {"range", [](auto& t) { t.setTextureRanges(1, 0.0, 0.001); }, false},
        {"direction", [](auto& t) { t.setTextureDir(1, 0.0, 0.0, 0.001); }, false},
        {"angle", [](auto& t) { t.setTextureAngle(0.5); }, false},
        {"file name case", [](auto& t) { t.setTextureFilename(u"A.PNG"); }, false},
        {"render mode", [](auto& t) { t.setTextureRenderMode(uoMaterialTextureProperties::TextureRenderModes_e(1)); }, false},
        {"ignore colour", [](auto& t) { t.setIgnoreColorMaterial(0); }, false},
        {"owner", [](auto& t) { t.setTextureFeatOwnerId(3); }, false},
        {"translation", [](auto& t) { t.setTextureTransY(-0.001); }, false},
        {"decal type", [](auto& t) { t.setTextureDecalType(4); }, true},
    };
    for (const auto& c : cases) {
        uoMaterialTextureProperties a, b;
        a.setTextureFilename(u"a.png");
        b.setTextureFilename(u"a.png");
        c.change(b);
        EXPECT_EQ(a == b, c.equal) << c.what;
        EXPECT_EQ(a != b, !c.equal) << c.what;
        // Equality and order have to agree: mappings that compare equal, even 5e-9 apart, must not
        // be less than one another either way.
        if (c.equal) {
            EXPECT_FALSE(a < b || b < a) << c.what;
        }
    }
}

// Both changes go into a, so a < b holds only if the earlier field decides. The order interleaves
// the indexes: with range 1 at (-1, 0) and range 0 at (0, 5), the -1 decides, whereas going range
// by range the 5 would make a the greater one.
TEST(TextureProperties, OrderIsDecidedByTheFirstFieldThatDiffers) {
    // Each case makes a less at an earlier field and greater at a later one
    // of the comparison order.
    const struct {
        const char* what;
        Change smallerFirst;
        Change greaterLater;
    } cases[] = {
        {"scale 1 before range 0",
         [](auto& t) { t.setTextureScale(1, 0.5); },
         [](auto& t) { t.setTextureRanges(0, 5.0, 5.0); }},
        {"range 1 first before range 0 second",
         [](auto& t) { t.setTextureRanges(1, -1.0, 0.0); },
         [](auto& t) { t.setTextureRanges(0, 0.0, 5.0); }},
        {"direction 1 x before direction 0 y",
         [](auto& t) { t.setTextureDir(1, -1.0, 0.0, 0.0); },
         [](auto& t) { t.setTextureDir(0, 0.0, 5.0, 0.0); }},
        {"angle before file name",
         [](auto& t) { t.setTextureAngle(-1.0); },
         [](auto& t) { t.setTextureFilename(u"zzz"); }},
        {"file name before render mode",
         [](auto& t) { t.setTextureFilename(u"A"); },
         [](auto& t) { t.setTextureRenderMode(uoMaterialTextureProperties::TextureRenderModes_e(9)); }},
        {"owner before translation",
         [](auto& t) { t.setTextureFeatOwnerId(-5); },
         [](auto& t) { t.setTextureTransX(5.0); }},
        {"translation x before y",
         [](auto& t) { t.setTextureTransX(-1.0); },
         [](auto& t) { t.setTextureTransY(5.0); }},
    };
    for (const auto& c : cases) {
        uoMaterialTextureProperties a, b;
        // The shared name leaves room on both sides: "A" sorts below "a" and "zzz" above it.
        a.setTextureFilename(u"a");
        b.setTextureFilename(u"a");
        c.smallerFirst(a);
        c.greaterLater(a);
        EXPECT_TRUE(a < b) << c.what;
        EXPECT_FALSE(b < a) << c.what;
    }
    const uoMaterialTextureProperties same;
    EXPECT_FALSE(same < same);
}

TEST(TextureProperties, CopiesEveryField) {
    const uoMaterialTextureProperties read = readTexture(TextureRecord(), 8000);
    uoMaterialTextureProperties copy(read);
    EXPECT_TRUE(copy == read);
    // Equality skips the decal type, so its copy is checked separately.
    EXPECT_EQ(copy.getTextureDecalType(), 5);
    uoMaterialTextureProperties assigned;
    assigned = read;
    EXPECT_TRUE(assigned == read);
    const uoMaterialTextureProperties& self = assigned;
    assigned = self;
    EXPECT_TRUE(assigned == read);
}

}  // namespace
}  // namespace qmdl
