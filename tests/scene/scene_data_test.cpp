// Colours, wall infos and scene data: the stored layouts on both sides of
// every gate, their own store form, ownership of the wall infos, copies and
// truncated input.
#include "scene/scene_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixtures/archive_writer.h"
#include "fixtures/scene_data_records.h"
#include "scene/color.h"
#include "scene/wall_info.h"
#include "scene_test_archive.h"

namespace qmdl {
namespace {

using scene_test::readAt;
using scene_test::storeAt;
using scene_test::u16;
using fixtures::ArchiveWriter;
using fixtures::SceneDataValues;
using fixtures::WallInfoValues;

// The label tells the scene's several colours apart in a failure message.
void expectColor(const color& c, const fixtures::ColorValues& v, const char* what) {
    EXPECT_EQ(c.red, v.red) << what;
    EXPECT_EQ(c.green, v.green) << what;
    EXPECT_EQ(c.blue, v.blue) << what;
}

// value4 is left out on purpose of the layout: it is never stored, so a load has nothing to say
// about it.
void expectWallInfo(const rqWallInfo_c& w, const WallInfoValues& v) {
    EXPECT_EQ(u16(w.text1), v.text1);
    EXPECT_EQ(u16(w.text2), v.text2);
    EXPECT_EQ(w.value1, v.value1);
    EXPECT_EQ(w.value2, v.value2);
    EXPECT_EQ(w.value3, v.value3);
    EXPECT_EQ(w.getMappingFitToSize(), v.mappingFitToSize);
}

// Scalars, strings and colours are compared through the getters, the wall infos by key. The same
// helper serves for defaults, loads and round trips, so a new stored field belongs here and in
// SceneDataValues.
void expectSceneData(const rqSceneData_c& d, const SceneDataValues& v) {
    EXPECT_EQ(u16(d.getSceneFileName()), v.sceneFileName);
    EXPECT_EQ(u16(d.getDisplayName()), v.displayName);
    EXPECT_EQ(u16(d.getLightFile(0)), v.lightFile);
    EXPECT_EQ(d.getShadowType(), v.shadowType);
    EXPECT_EQ(d.getShadowSoftness(), v.shadowSoftness);
    EXPECT_EQ(d.getShadowQuality(), v.shadowQuality);
    EXPECT_EQ(d.getEnvironmentType(), v.environmentType);
    // Equal sizes together with every expected key being found rule out extra entries. The check
    // is fatal, but it returns only from this helper, so a calling test carries on.
    ASSERT_EQ(d.wallInfos().size(), v.wallInfos.size());
    for (const auto& [key, info] : v.wallInfos) {
        // The fixture's key is converted to the int that getWallInfo takes.
        const rqWallInfo_c* w = d.getWallInfo(static_cast<int>(key));
        ASSERT_NE(w, nullptr) << "key " << key;
        expectWallInfo(*w, info);
    }
    EXPECT_EQ(d.getFloorOffset(), v.floorOffset);
    EXPECT_EQ(d.getSceneLength(), v.sceneLength);
    EXPECT_EQ(d.getSceneWidth(), v.sceneWidth);
    EXPECT_EQ(d.getSceneHeight(), v.sceneHeight);
    EXPECT_EQ(d.isFixedAspectRatio(), v.fixedAspectRatio);
    EXPECT_EQ(d.isAutoResize(), v.autoResize);
    EXPECT_EQ(d.getAlignment(), v.alignment);
    EXPECT_EQ(d.getBackgroundType(), v.backgroundType);
    expectColor(d.getBackgroundColor1(), v.backgroundColor1, "backgroundColor1");
    expectColor(d.getBackgroundColor2(), v.backgroundColor2, "backgroundColor2");
    EXPECT_EQ(u16(d.getBackgroundImage(0)), v.backgroundImage);
    EXPECT_EQ(d.getBackgroundMultiplier(), v.backgroundMultiplier);
    EXPECT_EQ(d.getBackgroundMapping(), v.backgroundMapping);
    EXPECT_EQ(d.getBackgroundEnvType(), v.backgroundEnvType);
    expectColor(d.getBackgroundEnvColor1(), v.backgroundEnvColor1, "backgroundEnvColor1");
    expectColor(d.getBackgroundEnvColor2(), v.backgroundEnvColor2, "backgroundEnvColor2");
    EXPECT_EQ(u16(d.getBackgroundEnvImage(0)), v.backgroundEnvImage);
    EXPECT_EQ(d.getBackgroundEnvDiffMultiplier(), v.backgroundEnvDiffMultiplier);
    EXPECT_EQ(d.getBackgroundEnvReflMultiplier(), v.backgroundEnvReflMultiplier);
    EXPECT_EQ(d.getBackgroundEnvMapping(), v.backgroundEnvMapping);
    EXPECT_EQ(d.getForegroundType(), v.foregroundType);
    expectColor(d.getSkyColor(), v.skyColor, "skyColor");
    EXPECT_EQ(d.getStartDistance(), v.startDistance);
    EXPECT_EQ(d.getOpaqueDistance(), v.opaqueDistance);
    EXPECT_EQ(d.IsUsingIBL(), v.usingIBL);
    EXPECT_EQ(d.IsRotatingEnvmapBackground(), v.rotatingEnvmapBackground);
    EXPECT_EQ(d.getBackgroundImageType(), v.backgroundImageType);
    EXPECT_EQ(d.getBackgroundEnvReflectivity(), v.backgroundEnvReflectivity);
    EXPECT_EQ(d.getUseBackgroundEnv(), v.useBackgroundEnv);
    EXPECT_EQ(d.getBackgroundFitToCameraFOV(), v.backgroundFitToCameraFOV);
    EXPECT_EQ(d.getHXBackgroundImageBrightness(), v.hxBackgroundImageBrightness);
    EXPECT_EQ(d.getHXRenderingBrightness(), v.hxRenderingBrightness);
    EXPECT_EQ(d.getHXSceneReflectivity(), v.hxSceneReflectivity);
    EXPECT_EQ(d.IsBGFitToQMGraphicsArea(), v.bgFitToQMGraphicsArea);
    EXPECT_EQ(d.getUseSkyShader(), v.useSkyShader);
}

// The result holds red in the low byte, then green, then blue. Each channel is multiplied by 255
// and cut down, not rounded: 1.0 and 0.5 give 0xFF and 0x7F, together 0x7FFF.
TEST(SceneColor, ColorRefTruncatesAndClamps) {
    // Converting NaN or a value outside the integer's range is undefined in C++, so the limits
    // have to be applied before the conversion. NaN ends up as 0, 1e300 as 255 and -1e300 as 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double r, g, b;
        COLORREF expected;
    } cases[] = {
        {1.0, 0.5, 0.0, 0x7FFF},           // 127.5 truncates to 127
        {0.999, 0.0, 0.0, 0xFE},           // 254.745 truncates to 254
        {0.0, 0.0, 1.0, 0xFF0000},         // blue in bits 16-23
        {0.2, 0.4, 0.6, 0x996633},         // 51, 102, 153
        {1.5, -0.5, 0.0, 0xFF},            // out of range: clamped, not wrapped
        {nan, 1e300, -1e300, 0xFF00},      // NaN and huge values stay defined
        {0.0039, 0.004, 0.0, 0x0100},      // 0.99 truncates to 0; 1.02 to 1
    };
    for (const Case& c : cases) EXPECT_EQ(color(c.r, c.g, c.b).getColorRef(), c.expected) << c.r << " " << c.g;
}

TEST(SceneColor, StoresAndReadsThreeDoubles) {
    // These are the little-endian bytes of 1.0, 0.5 and 0.0, eight for each. Being written out by
    // hand, they check the fixture encoder and the class independently of each other.
    const fixtures::Bytes golden = fixtures::FromHex("000000000000F03F 000000000000E03F 0000000000000000");
    ArchiveWriter w;
    fixtures::encodeColor(w, {1.0, 0.5, 0.0});
    EXPECT_EQ(fixtures::ToHex(w.bytes()), fixtures::ToHex(golden));
    color stored(1.0, 0.5, 0.0);
    // A colour is stored without any version gate showing here; 8000 is simply the version given
    // to the archive.
    EXPECT_EQ(fixtures::ToHex(storeAt(8000, [&](CArchive& ar) { stored.Serialize(ar); })), fixtures::ToHex(golden));
    color read;
    EXPECT_EQ(readAt(golden, 8000, [&](CArchive& ar) { read.Serialize(ar); }), 0u);
    expectColor(read, {1.0, 0.5, 0.0}, "read");
}

TEST(SceneWallInfo, MappingFitToSizeFrom3601) {
    // 3600 is the last version without the field and 3601 the first with it.
    for (int version : {3600, 3601, 8000}) {
        SCOPED_TRACE(version);
        ArchiveWriter w;
        const WallInfoValues expected = fixtures::encodeWallInfo(w, fixtures::distinctWallInfo(4), version);
        rqWallInfo_c info;
        info.mappingFitToSize = 77;  // a version without the field sets it to 0
        EXPECT_EQ(readAt(w.bytes(), version, [&](CArchive& ar) { info.Serialize(ar); }), 0u);
        // At 3600 the encoder's result states 0 for the field, so the 77 set above must be gone.
        expectWallInfo(info, expected);
    }
}

TEST(SceneWallInfo, GoldenAndStoreForm) {
    WallInfoValues v;
    v.text1 = u"A";
    v.value1 = 1;
    v.value2 = -1;
    // Four different bytes make the byte order visible: the value appears as 04030201 in the
    // stored form.
    v.value3 = 0x01020304;
    v.mappingFitToSize = 5;
    // Wide "A", empty wide string, four ints.
    const fixtures::Bytes golden = fixtures::FromHex("FFFEFF 01 4100  FFFEFF 00  01000000 FFFFFFFF 04030201 05000000");
    ArchiveWriter w;
    // 3601 is the first version whose load form has all four ints, so the encoder's bytes can
    // match the store form.
    fixtures::encodeWallInfo(w, v, 3601);
    EXPECT_EQ(fixtures::ToHex(w.bytes()), fixtures::ToHex(golden));
    rqWallInfo_c info;
    info.text1 = u"A";
    info.value1 = 1;
    info.value2 = -1;
    info.value3 = 0x01020304;
    info.value4 = 9;  // never stored
    info.mappingFitToSize = 5;
    // The store form has the field whatever the version.
    EXPECT_EQ(fixtures::ToHex(storeAt(3000, [&](CArchive& ar) { info.Serialize(ar); })), fixtures::ToHex(golden));
}

// The copy constructor takes over both texts, the three values and mappingFitToSize, but value4
// stays at its default of 0 instead of becoming 4.
TEST(SceneWallInfo, CopyLeavesValue4) {
    rqWallInfo_c a;
    a.text1 = u"t1";
    a.text2 = u"t2";
    a.value1 = 1;
    a.value2 = 2;
    a.value3 = 3;
    a.value4 = 4;
    a.mappingFitToSize = 5;
    rqWallInfo_c b(a);
    EXPECT_EQ(u16(b.text1), u"t1");
    EXPECT_EQ(u16(b.text2), u"t2");
    EXPECT_EQ(b.value1 + b.value2 + b.value3, 6);
    EXPECT_EQ(b.mappingFitToSize, 5);
    EXPECT_EQ(b.value4, 0);
    // The calls below must leave their output arguments as they were, so these start with values
    // that a reset to zero or to empty would change. Callers have to go by the result of 0 and not
    // by the argument.
    double r = 2.5;
    CString s = u"kept";
    EXPECT_EQ(b.getMaterialReflectivity(r), 0);
    EXPECT_EQ(b.getGlimraMaterialFileName(s), 0);
    b.getResolvedQ4TPath(s);
    EXPECT_EQ(r, 2.5);
    EXPECT_EQ(u16(s), u"kept");
    // This returns 0 although the field holds 5 in b. The stored value is returned by
    // getMappingFitToSize.
    EXPECT_EQ(b.readMappingFitToSize(), 0);
}

TEST(SceneData, DefaultsOfTheConstructor) {
    const rqSceneData_c d;
    expectSceneData(d, SceneDataValues{});
    // These getters are not part of expectSceneData, so their defaults are checked separately.
    EXPECT_EQ(d.getFloorReflectivity(), 0.0);
    EXPECT_EQ(d.getEnvRotation(), 0.0);
    EXPECT_EQ(d.IsAmbientOcclusion(), 0);
    EXPECT_EQ(d.isBackgroundImageHDR(), 0);
}

class SceneDataVersions : public ::testing::TestWithParam<int> {};

// Every field, read as an object of its class at versions on both sides of
// each gate; nothing is left unread.
TEST_P(SceneDataVersions, ReadsEveryFieldOfTheVersion) {
    // The version decides both how the fixture is encoded and how the archive is read; the two
    // have to agree for the layout to line up.
    const int version = GetParam();
    ArchiveWriter w;
    w.object("rqSceneData_c");
    // The arguments are a seed that makes the values distinct and the number of wall infos. Three
    // of them also show that the reader finds the start of each following record.
    const SceneDataValues expected = fixtures::encodeSceneData(w, fixtures::distinctSceneData(1, 3), version);
    rqSceneData_c* d = nullptr;
    EXPECT_EQ(readAt(w.bytes(), version, [&](CArchive& ar) { ar >> d; }), 0u);
    ASSERT_NE(d, nullptr);
    expectSceneData(*d, expected);
    delete d;
}

// Each gate is straddled by a pair such as 3575 and 3576 or 6108 and 6109, with 3000 and 8000 as
// the far ends.
INSTANTIATE_TEST_SUITE_P(Gates, SceneDataVersions,
                         ::testing::Values(3000, 3575, 3576, 3595, 3596, 3897, 3898, 4500, 4501, 4883, 4884, 6108,
                                           6109, 8000));

// At 3575 the records carry no keys of their own, so the reader numbers them 0, 1, 2 in the order
// they are stored. The keys in the fixture's input play no part.
TEST(SceneData, OldFilesKeyWallInfosByPosition) {
    SceneDataValues v = fixtures::distinctSceneData(2, 3);
    ArchiveWriter w;
    fixtures::encodeSceneData(w, v, 3575);
    rqSceneData_c d;
    readAt(w.bytes(), 3575, [&](CArchive& ar) { d.Serialize(ar); });
    ASSERT_EQ(d.wallInfos().size(), 3u);
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(d.getWallInfo(k), nullptr);
        // The numbers follow from seed 2: the record at position k is built from 20 + k, so
        // position 1 holds 121, 221 and 321. The last value is 0 because mappingFitToSize starts
        // at 3601.
        expectWallInfo(*d.getWallInfo(k), WallInfoValues{v.wallInfos[static_cast<std::size_t>(k)].second.text1,
                                                         v.wallInfos[static_cast<std::size_t>(k)].second.text2,
                                                         100 + 20 + k, 200 + 20 + k, 300 + 20 + k, 0});
    }
}

// A key stored twice keeps the later record; the earlier one is freed (the
// sanitizer run shows a leak otherwise).
TEST(SceneData, RepeatedKeyReplacesAndFreesTheEarlierEntry) {
    SceneDataValues v = fixtures::distinctSceneData(3, 0);
    // Key 2 stands between the two records with key 7, so the replacement has to work by key and
    // not just against the previous entry.
    v.wallInfos = {{7, fixtures::distinctWallInfo(1)}, {2, fixtures::distinctWallInfo(2)}, {7, fixtures::distinctWallInfo(3)}};
    ArchiveWriter w;
    const SceneDataValues expected = fixtures::encodeSceneData(w, v, 8000);
    rqSceneData_c d;
    EXPECT_EQ(readAt(w.bytes(), 8000, [&](CArchive& ar) { d.Serialize(ar); }), 0u);
    expectSceneData(d, expected);
    // The later record was built from 3 and so holds 103; the earlier one would have given 101.
    EXPECT_EQ(d.getWallInfo(7)->value1, 103);
}

// From 6109 the store form is the load form of the version: the bytes are
// those the layout gives, and they read back into the same values.
TEST(SceneData, StoresTheLayoutFrom6109) {
    // 6109 is the first version at which storing and loading agree, and 8000 stands for the later
    // ones.
    for (int version : {6109, 8000}) {
        SCOPED_TRACE(version);
        ArchiveWriter w;
        const SceneDataValues values = fixtures::encodeSceneData(w, fixtures::distinctSceneData(4, 2), version);
        rqSceneData_c first;
        readAt(w.bytes(), version, [&](CArchive& ar) { first.Serialize(ar); });
        const fixtures::Bytes stored = storeAt(version, [&](CArchive& ar) { first.Serialize(ar); });
        // Equal bytes also mean that the wall infos are written back in the order they had in the
        // input.
        EXPECT_EQ(fixtures::ToHex(stored), fixtures::ToHex(w.bytes()));
        rqSceneData_c second;
        // Reading the stored bytes again closes the circle, and the 0 shows that nothing was
        // written beyond what the reader takes.
        EXPECT_EQ(readAt(stored, version, [&](CArchive& ar) { second.Serialize(ar); }), 0u);
        expectSceneData(second, values);
    }
}

TEST(SceneData, StoreBelow4501LeavesOutTheBrightness) {
    rqSceneData_c d;
    d.setHXRenderingBrightness(3.0);
    const fixtures::Bytes at4500 = storeAt(4500, [&](CArchive& ar) { d.Serialize(ar); });
    const fixtures::Bytes at4501 = storeAt(4501, [&](CArchive& ar) { d.Serialize(ar); });
    // The difference is three doubles of 8 bytes. The check is fatal because the comparisons below
    // rely on the second buffer being the longer one: std::equal with three iterators does not
    // check its end.
    ASSERT_EQ(at4501.size(), at4500.size() + 24);
    // The last two ints follow the brightness doubles.
    EXPECT_TRUE(std::equal(at4500.end() - 8, at4500.end(), at4501.end() - 8));
    // Everything before the last 8 bytes is the same as well, so the 24 added bytes sit exactly
    // between the two parts.
    EXPECT_TRUE(std::equal(at4500.begin(), at4500.end() - 8, at4501.begin()));
}

TEST(SceneData, SetWallInfoTakesOwnershipAndFreesWhatItReplaces) {
    rqSceneData_c d;
    // The pointer is handed over by setWallInfo, so the test never deletes it. It becomes invalid
    // once another object takes its key.
    auto* first = new rqWallInfo_c;
    d.setWallInfo(1, first);
    d.setWallInfo(1, first);  // the same pointer again: kept, not freed
    EXPECT_EQ(d.getWallInfo(1), first);
    auto* second = new rqWallInfo_c;
    second->value1 = 2;
    d.setWallInfo(1, second);
    EXPECT_EQ(d.getWallInfo(1), second);
    // Asking for an unknown key returns null and does not create an entry, as the size of 1 on the
    // next line confirms.
    EXPECT_EQ(d.getWallInfo(5), nullptr);
    EXPECT_EQ(d.wallInfos().size(), 1u);
}

TEST(SceneData, AssignmentCopiesRatherThanMerges) {
    rqSceneData_c source;
    source.setDisplayName(u"Source");
    source.setSkyColor(color(0.1, 0.2, 0.3));
    source.setAmbientOcclusion(1);
    source.setSceneRotation(45.0);
    source.setFloorReflectivity(0.5);
    source.setEnvRotation(30.0);
    auto* info = new rqWallInfo_c;
    info->value2 = 22;
    source.setWallInfo(2, info);

    rqSceneData_c target;
    target.setWallInfo(9, new rqWallInfo_c);  // must go: the copy is not a union
    // A value different from the source's 0.5 shows whether the assignment keeps it or overwrites
    // it.
    target.setFloorReflectivity(0.25);
    target = source;
    EXPECT_EQ(u16(target.getDisplayName()), u"Source");
    EXPECT_EQ(target.getSkyColor().green, 0.2);
    EXPECT_EQ(target.IsAmbientOcclusion(), 1);
    ASSERT_EQ(target.wallInfos().size(), 1u);
    ASSERT_NE(target.getWallInfo(2), nullptr);
    EXPECT_NE(target.getWallInfo(2), info);  // a copy of its own
    EXPECT_EQ(target.getWallInfo(2)->value2, 22);
    // The three values that are never stored are not copied.
    EXPECT_EQ(target.getFloorReflectivity(), 0.25);
    // The source has 30.0, while the target keeps the 0.0 it was constructed with.
    EXPECT_EQ(target.getEnvRotation(), 0.0);

    // Self-assignment goes through a reference to avoid a compiler warning. An assignment that
    // emptied the target first would lose the entry for key 2.
    rqSceneData_c& alias = target;
    target = alias;  // harmless
    ASSERT_NE(target.getWallInfo(2), nullptr);
    EXPECT_EQ(target.getWallInfo(2)->value2, 22);

    const rqSceneData_c copied(source);
    EXPECT_EQ(copied.getWallInfo(2)->value2, 22);
    // Copy construction has no earlier value to keep, so this is the constructor's 0.0, where
    // assignment kept the target's 0.25.
    EXPECT_EQ(copied.getFloorReflectivity(), 0.0);
}

TEST(SceneData, EveryTruncationFailsWithoutLeaks) {
    ArchiveWriter w;
    w.object("rqSceneData_c");
    fixtures::encodeSceneData(w, fixtures::distinctSceneData(5, 2), 8000);
    // The pair in the last argument describes the only class tag: it starts at offset 0 and its
    // class name, rqSceneData_c, has 13 characters. The wall infos are stored as plain records
    // without tags.
    scene_test::expectEveryTruncationFails(
        w.bytes(), 8000,
        [](CArchive& ar) {
            rqSceneData_c* d = nullptr;
            ar >> d;
            delete d;
        },
        {{0, 13}});
}

TEST(SceneData, HugeWallInfoCountEndsAtTheData) {
    ArchiveWriter w;
    // The start of the layout is written by hand, because the encoder would write the true count:
    // three empty strings, four ints, then the count that is far too large.
    w.wstr(u"").wstr(u"").wstr(u"").i32(0).i32(0).i32(0).i32(0).u32(0xFFFFFFFFu);
    // The argument w.u32(1) writes the key before the record is encoded, which is the order the
    // reader expects. This is the one complete entry in the data.
    fixtures::encodeWallInfo(w.u32(1), fixtures::distinctWallInfo(0), 8000);
    // The object stands outside the try block so that its state can be checked after the
    // exception.
    rqSceneData_c d;
    try {
        readAt(w.bytes(), 8000, [&](CArchive& ar) { d.Serialize(ar); });
        FAIL() << "read past the data";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    // The entry read before the data ran out stays in the map and is freed with d. A failed load
    // thus leaves a partly filled object, not an empty one.
    EXPECT_EQ(d.wallInfos().size(), 1u);
}

TEST(SceneData, WrongClassTagIsRefused) {
    ArchiveWriter w;
    w.object("rqWallInfo_c");
    // The body is complete for its class, so only the class name in the tag can cause the refusal.
    fixtures::encodeWallInfo(w, fixtures::distinctWallInfo(0), 8000);
    rqSceneData_c* d = nullptr;
    try {
        readAt(w.bytes(), 8000, [&](CArchive& ar) { ar >> d; });
        FAIL() << "a wall info was taken for scene data";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    // The target pointer must not be touched before the class has been checked; a caller that
    // catches the exception can still rely on it being null.
    EXPECT_EQ(d, nullptr);
}

}  // namespace
}  // namespace qmdl
