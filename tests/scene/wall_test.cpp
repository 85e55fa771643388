// Scene walls: their stored layouts on both sides of every gate, old walls
// converting their rendering material (also one shared by two walls), the
// store form of rectangle walls, copies and bad input.
#include "scene/wall.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "appearance/material_properties.h"
#include "appearance/visual_properties.h"
#include "fixtures/appearance_records.h"
#include "fixtures/archive_writer.h"
#include "fixtures/rq_material_records.h"
#include "fixtures/scene_data_records.h"
#include "fixtures/scene_records.h"
#include "scene/rq_material_properties.h"
#include "scene_test_archive.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::WallKind;
using fixtures::WallValues;
using scene_test::readAt;
using scene_test::storeAt;

// The caller owns the new wall through the unique_ptr, so a wall whose Serialize throws halfway is
// still destroyed while the exception unwinds. The truncation test depends on this.
std::unique_ptr<qmWall_c> newWall(WallKind kind) {
    switch (kind) {
    case fixtures::kRectWallKind:
        return std::make_unique<qmRectWall_c>();
    case fixtures::kCircleWallKind:
        return std::make_unique<qmCircleWall_c>();
    case fixtures::kSphereWallKind:
        return std::make_unique<qmSphereWall_c>();
    }
    return nullptr;
}

// All three class queries are compared with kind, so a rectangle must answer no to circle and
// sphere as well as yes to its own. The floats are compared exactly, not within a tolerance,
// because they pass through the archive without arithmetic.
void expectWall(const qmWall_c& w, WallKind kind, const WallValues& v) {
    EXPECT_EQ(w.isVisible(), v.visible);
    EXPECT_EQ(w.isReflective(), v.reflective);
    EXPECT_EQ(w.getValue(), v.value);
    EXPECT_EQ(w.isRectWall(), kind == fixtures::kRectWallKind);
    EXPECT_EQ(w.isCircleWall(), kind == fixtures::kCircleWallKind);
    EXPECT_EQ(w.isSphereWall(), kind == fixtures::kSphereWallKind);
    // Which fields are checked follows the object's dynamic type, not kind; the three class
    // queries above tie the two together.
    if (const auto* r = dynamic_cast<const qmRectWall_c*>(&w)) {
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(r->getCorner(i)[k], v.corners[i][k]) << i << "," << k;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(r->getNormal()[k], v.normal[k]) << k;
            EXPECT_EQ(r->getUpVector()[k], v.up[k]) << k;
        }
    }
    if (const auto* c = dynamic_cast<const qmCircleWall_c*>(&w)) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(c->getCenter()[k], v.circleCentre[k]) << k;
        EXPECT_EQ(c->getRadius(), v.radius);
        EXPECT_EQ(c->getExtraValue(), v.extra);
    }
    if (const auto* s = dynamic_cast<const qmSphereWall_c*>(&w)) {
        EXPECT_EQ(s->getCenter().x(), v.sphereCentre[0]);
        EXPECT_EQ(s->getCenter().y(), v.sphereCentre[1]);
        EXPECT_EQ(s->getCenter().z(), v.sphereCentre[2]);
        EXPECT_EQ(s->getRadius(), v.radius);
    }
}

// Only the face colour is set, and the other fields keep the fixture's defaults. A test can thus
// recognise its own visual properties by the colour alone.
fixtures::VisualRecord visual(std::uint32_t faceColor) {
    fixtures::VisualRecord r;
    r.faceColor = faceColor;
    return r;
}

class WallVersions : public ::testing::TestWithParam<std::tuple<WallKind, int>> {};

// Encodes a wall as the version stores it, reads it back and compares every field. Asking for 0
// bytes left catches a reader that takes too little, while one that takes too much runs into the
// end of the archive and throws.
TEST_P(WallVersions, ReadsEveryFieldOfTheVersion) {
    const auto [kind, version] = GetParam();
    WallValues in = fixtures::distinctWall(3);
    // A structured binding cannot be captured by name in C++17, so version is copied into v by an
    // init capture.
    in.visualProperties = [v = version](ArchiveWriter& w) { fixtures::writeVisualObject(w, visual(0x00445566), v); };
    ArchiveWriter w;
    // The comparison below uses the values that encodeWall answers, not in, so that the
    // expectations follow the version being written.
    const WallValues expected = fixtures::encodeWall(w, kind, in, version);
    auto wall = newWall(kind);
    EXPECT_EQ(readAt(w.bytes(), version, [&](CArchive& ar) { wall->Serialize(ar); }), 0u);
    expectWall(*wall, kind, expected);
    EXPECT_EQ(wall->getRQMaterialProp(), nullptr);
    // This is the gate for visual properties. At 4479 the colour 0x00445566 comes back. At 4478
    // the wall ends with none although in names a writer for them, because no rendering material
    // was given here that could be converted instead.
    if (version >= 4479) {
        ASSERT_NE(wall->getVizProp(), nullptr);
        EXPECT_EQ(wall->getVizProp()->getColor(), 0x00445566u);
    } else {
        EXPECT_EQ(wall->getVizProp(), nullptr);
    }
}

// The versions straddle each gate: 3908 and 3909, 4478 and 4479, 6183 and 6184, 6209 and 6210,
// with 3000 below them all and 8000 above. Three kinds by ten versions make 30 cases. A new gate
// in the reader needs its own pair here.
INSTANTIATE_TEST_SUITE_P(Gates, WallVersions,
                         ::testing::Combine(::testing::Values(fixtures::kRectWallKind, fixtures::kCircleWallKind,
                                                              fixtures::kSphereWallKind),
                                            ::testing::Values(3000, 3908, 3909, 4478, 4479, 6183, 6184, 6209, 6210,
                                                              8000)));

// An old wall's rendering material becomes visual properties of colours 255
// with a converted material; the wall keeps no material.
TEST(Wall, OldWallConvertsItsRenderingMaterial) {
    fixtures::RQMaterialValues rq;
    rq.colorForm = 1;
    rq.color1 = 0x0000FF;
    rq.textureFileName = u"brick.png";
    WallValues in = fixtures::distinctWall(4);
    // 4478 is the last version before the 4479 gate, so the record still carries a rendering
    // material, written as an object with its class name. The lambda captures rq by reference,
    // which is fine because encodeWall runs it while rq is alive.
    in.legacyMaterial = [&](ArchiveWriter& w) {
        w.object("moRQMaterialProperties_c");
        fixtures::encodeRQMaterialWrapper(w, rq, 4478);
    };
    ArchiveWriter w;
    fixtures::encodeWall(w, fixtures::kRectWallKind, in, 4478);
    qmRectWall_c wall;
    EXPECT_EQ(readAt(w.bytes(), 4478, [&](CArchive& ar) { wall.Serialize(ar); }), 0u);
    EXPECT_EQ(wall.getRQMaterialProp(), nullptr);
    moVisualProperties_c* viz = wall.getVizProp();
    ASSERT_NE(viz, nullptr);
    EXPECT_EQ(viz->getColor(), 0x0000FFu);
    EXPECT_EQ(viz->getWireColor(), 255u);
    EXPECT_EQ(viz->getHLRColor(), 255u);
    // These are assertions rather than expectations because the following lines dereference the
    // pointers; a null would end the whole test run instead of failing this test.
    ASSERT_NE(viz->getMatProps(), nullptr);
    ASSERT_NE(viz->getMatProps()->getTexture(), nullptr);
    EXPECT_EQ(viz->getMatProps()->getTexture()->getTextureFilename().str(), u"brick.png");
}

// Two walls naming one material: the second reaches it through a reference
// back, and both convert it (the sanitizer run shows a use after free or a
// double free otherwise).
TEST(Wall, WallsShareOneRenderingMaterial) {
    fixtures::RQMaterialValues rq;
    rq.colorForm = 2;
    rq.color1 = 0x0000FF;
    rq.color2 = 0x00FF00;
    // Filled in when encodeWall runs the lambda below, not when the lambda is assigned. The first
    // wall must therefore be encoded before BackReference(index) is formed; earlier, index would
    // still be 0.
    std::uint32_t index = 0;
    WallValues first = fixtures::distinctWall(5);
    first.legacyMaterial = [&](ArchiveWriter& w) {
        index = w.object("moRQMaterialProperties_c");
        fixtures::encodeRQMaterialWrapper(w, rq, 4000);
    };
    // Both walls go into one writer, since an object index has meaning only within the archive
    // that holds the object.
    ArchiveWriter w;
    fixtures::encodeWall(w, fixtures::kRectWallKind, first, 4000);
    WallValues second = fixtures::distinctWall(6);
    second.legacyMaterial = fixtures::BackReference(index);
    fixtures::encodeWall(w, fixtures::kCircleWallKind, second, 4000);
    qmRectWall_c a;
    qmCircleWall_c b;
    // One archive reads both walls in the order they were stored. The circle's reference back can
    // be resolved only after the rectangle has loaded the material.
    EXPECT_EQ(readAt(w.bytes(), 4000,
                     [&](CArchive& ar) {
                         a.Serialize(ar);
                         b.Serialize(ar);
                     }),
              0u);
    ASSERT_NE(a.getVizProp(), nullptr);
    ASSERT_NE(b.getVizProp(), nullptr);
    // The material is shared but the visual properties made from it are not: each wall gets its
    // own, so destroying or changing one wall leaves the other's intact.
    EXPECT_NE(a.getVizProp(), b.getVizProp());
    EXPECT_EQ(a.getVizProp()->getColor(), 0x0000FFu);
    EXPECT_EQ(b.getVizProp()->getColor(), 0x0000FFu);
    // The second colour is reached through the converted material, which shows that the conversion
    // by the second wall is as complete as a first one.
    EXPECT_EQ(b.getVizProp()->getMatProps()->getGMAppProps()->getMaterialColor2(), 0x00FF00u);
}

// The record holds a complete object, but of class "color" where a rendering material belongs. The
// refusal must therefore come from the check of the object's class and not from running out of
// bytes.
TEST(Wall, LegacyObjectOfAnotherClassIsRefused) {
    WallValues in;
    in.legacyMaterial = [](ArchiveWriter& w) {
        w.object("color");
        fixtures::encodeColor(w, {});
    };
    ArchiveWriter w;
    fixtures::encodeWall(w, fixtures::kRectWallKind, in, 4000);
    qmRectWall_c wall;
    try {
        readAt(w.bytes(), 4000, [&](CArchive& ar) { wall.Serialize(ar); });
        // Reached only when the read returns without throwing.
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
}

// The record is written by hand instead of through encodeWall, so the order of the fields at
// version 8000 stands in the test itself.
TEST(Wall, RectangleNormalAndUpAreInterleaved) {
    ArchiveWriter w;
    w.i32(1).i32(0).null().i32(0);  // visible, reflective, no visual properties, value
    // Component k of corner i gets the value 3 * i + k, so each float tells its own place: corner
    // 3, component 2 must be 11.
    for (int i = 0; i < 12; ++i) w.f32(static_cast<float>(i));
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) w.f32(f);
    qmRectWall_c wall;
    EXPECT_EQ(readAt(w.bytes(), 8000, [&](CArchive& ar) { wall.Serialize(ar); }), 0u);
    EXPECT_EQ(wall.getNormal()[0], 1.0f);
    EXPECT_EQ(wall.getNormal()[1], 0.0f);
    EXPECT_EQ(wall.getNormal()[2], 0.0f);
    EXPECT_EQ(wall.getUpVector()[0], 0.0f);
    EXPECT_EQ(wall.getUpVector()[1], 0.0f);
    EXPECT_EQ(wall.getUpVector()[2], 1.0f);
    EXPECT_EQ(wall.getCorner(3)[2], 11.0f);
}

// Storing writes the eighteen floats and nothing of the base.
TEST(Wall, RectangleStoresItsFloats) {
    const mgPoint_c corners[4] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11.5}};
    qmRectWall_c wall(corners, mgVector_c(0, 0, 1), mgVector_c(1, 0, 0));
    // Gives the base a value that it could store; expected has no bytes for it.
    wall.setVisible(1);
    ArchiveWriter expected;
    for (const mgPoint_c& p : corners) expected.f32(static_cast<float>(p.x())).f32(static_cast<float>(p.y())).f32(static_cast<float>(p.z()));
    // Normal (0, 0, 1) and up (1, 0, 0) alternate by component: 0 and 1 for x, 0 and 0 for y, 1
    // and 0 for z. One vector after the other would give 0, 0, 1, 1, 0, 0 and fail. With the
    // twelve corner floats before them the record is 72 bytes.
    for (float f : {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f}) expected.f32(f);
    EXPECT_EQ(fixtures::ToHex(storeAt(8000, [&](CArchive& ar) { wall.Serialize(ar); })),
              fixtures::ToHex(expected.bytes()));
    qmCircleWall_c circle(mgPoint_c(1, 2, 3), 4.0);
    // A circle wall has no store form at all, so the result is empty rather than a shorter record.
    EXPECT_TRUE(storeAt(8000, [&](CArchive& ar) { circle.Serialize(ar); }).empty());
}

TEST(Wall, CopiesKeepTheirLooks) {
    const mgPoint_c corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    qmRectWall_c wall(corners, mgVector_c(0, 0, 1), mgVector_c(0, 1, 0));
    wall.setVisible(1);
    wall.setReflective(1);
    const uoAdvancedMaterialProperties advanced;
    // Visual properties made from a rendering material the wall holds.
    wall.setRQMatProp(new moRQMaterialProperties_c);
    ASSERT_NE(wall.getVizProp(), nullptr);
    wall.getVizProp()->getMatProps()->setAdvancedMaterialProperties(advanced);
    // Changed after the visual properties were made, so that the copy has to take them as they
    // are. Making them afresh from the rendering material would lose this colour.
    wall.getVizProp()->setColor(0x123456);

    // createCopy answers a plain pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<qmWall_c> copy(wall.createCopy());
    ASSERT_TRUE(copy->isRectWall());
    EXPECT_EQ(copy->isVisible(), 1);
    EXPECT_EQ(copy->isReflective(), 1);
    EXPECT_EQ(static_cast<qmRectWall_c&>(*copy).getCorner(2)[1], 1.0f);
    EXPECT_EQ(static_cast<qmRectWall_c&>(*copy).getUpVector()[1], 1.0f);
    ASSERT_NE(copy->getVizProp(), nullptr);
    // The copy needs its own visual properties, and below its own rendering material. A wall frees
    // both, so a shared pointer would be deleted twice when wall and copy go out of scope.
    EXPECT_NE(copy->getVizProp(), wall.getVizProp());
    EXPECT_EQ(copy->getVizProp()->getColor(), 0x123456u);
    EXPECT_NE(copy->getVizProp()->getMatProps()->getAdvancedMaterialProperties(), nullptr);
    ASSERT_NE(copy->getRQMaterialProp(), nullptr);
    EXPECT_NE(copy->getRQMaterialProp(), wall.getRQMaterialProp());

    qmCircleWall_c circle(mgPoint_c(1, 2, 3), 4.0);
    qmCircleWall_c other;
    other = circle;
    EXPECT_EQ(other.getRadius(), 4.0);
    EXPECT_EQ(other.getCenter()[2], 3.0f);
    // Assigns the wall to itself through a reference. An assignment that cleared its own fields
    // before copying would lose the radius.
    qmCircleWall_c& alias = other;
    other = alias;
    EXPECT_EQ(other.getRadius(), 4.0);
}

// A rendering material set on a wall makes its visual properties on demand
// and stays; the wall frees both.
TEST(Wall, VisualPropertiesOnDemand) {
    qmSphereWall_c wall;
    EXPECT_EQ(wall.getVizProp(), nullptr);
    // The wall takes ownership in setRQMatProp; rq is kept here only to compare the address and
    // must not be deleted by the test.
    auto* rq = new moRQMaterialProperties_c;
    rq->setColorForm(RQMaterialProperties_c::RQColorForms_e{4});
    rq->setColor1(0x00AA00);
    wall.setRQMatProp(rq);
    moVisualProperties_c* viz = wall.getVizProp();
    ASSERT_NE(viz, nullptr);
    EXPECT_EQ(viz->getColor(), 0x00AA00u);
    // A second call answers the same object, so the properties are made once and a pointer from an
    // earlier call is not replaced by merely asking again.
    EXPECT_EQ(wall.getVizProp(), viz);
    EXPECT_EQ(wall.getRQMaterialProp(), rq);
    wall.setRQMatProp(new moRQMaterialProperties_c);  // the first is freed
}

TEST(Wall, EveryTruncationFailsWithoutLeaks) {
    // The two versions lie on either side of 4479, so the cuts run through a stored rendering
    // material in one and through stored visual properties in the other.
    for (int version : {4000, 8000}) {
        for (WallKind kind : {fixtures::kRectWallKind, fixtures::kCircleWallKind, fixtures::kSphereWallKind}) {
            // Packs both loop values into one number for the failure text: version 4000 with a
            // kind of value 2 shows as 40002.
            SCOPED_TRACE(version * 10 + kind);
            WallValues in = fixtures::distinctWall(7);
            // Both object writers are set for both versions; the class tag below names the one
            // that each version stores.
            in.legacyMaterial = [](ArchiveWriter& w) {
                w.object("moRQMaterialProperties_c");
                fixtures::encodeRQMaterialWrapper(w, fixtures::distinctRQMaterial(1), 4000);
            };
            in.visualProperties = [](ArchiveWriter& w) { fixtures::writeVisualObject(w, visual(1), 8000); };
            ArchiveWriter w;
            fixtures::encodeWall(w, kind, in, version);
            // The material comes first; the visual properties follow visible and reflective.
            const scene_test::ClassTag tag = version < 4479 ? scene_test::ClassTag{0, 24} : scene_test::ClassTag{8, 20};
            // A name begins 6 bytes after its tag's offset. At 4000 the cuts of 6 to 29 bytes thus
            // end inside the 24 letters and must report a bad class; at 8000, behind two 4-byte
            // integers, it is the cuts of 14 to 33. The lambda makes a new wall for each cut, so
            // nothing half read carries over to the next.
            scene_test::expectEveryTruncationFails(
                w.bytes(), version, [kind](CArchive& ar) { newWall(kind)->Serialize(ar); }, {tag});
        }
    }
}

}  // namespace
}  // namespace qmdl
