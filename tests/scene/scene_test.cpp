// Environment scenes: the stored record on both sides of every gate, the
// walls it creates by kind, scene data and objects it drops, bad input, and
// the walls, floor and bounds built from the box.
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "appearance/visual_properties.h"
#include "display/collected_objects.h"
#include "display/node_name.h"
#include "display/shared_visual_properties.h"
#include "fixtures/appearance_records.h"
#include "fixtures/archive_writer.h"
#include "fixtures/display_records.h"
#include "fixtures/rq_material_records.h"
#include "fixtures/scene_data_records.h"
#include "fixtures/scene_records.h"
#include "foundation/geometry/xform_factories.h"
#include "scene/scene_data.h"
#include "scene/shared_background_dib.h"
#include "scene/wall.h"
#include "scene_test_archive.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::SceneValues;
using scene_test::readAt;

// The default tolerance of 0.0 turns EXPECT_NEAR into an exact comparison, which suits values that
// are stored and read back unchanged. Callers whose expected numbers come from sines and cosines
// pass a small tolerance such as 1e-12 instead.
void expectPoint(const mgVector_c& p, const fixtures::Triple& t, const char* what, double tol = 0.0) {
    EXPECT_NEAR(p.x(), t[0], tol) << what;
    EXPECT_NEAR(p.y(), t[1], tol) << what;
    EXPECT_NEAR(p.z(), t[2], tol) << what;
}

// The nine matrix elements are compared only when the fixture says the record holds a matrix;
// without that flag the rotation goes unchecked, while translation and scale are still compared.
// SCOPED_TRACE adds the transform's name to a failure, because a scene has two transforms that
// pass through here.
void expectXform(const mgXform_c& x, const fixtures::XformFields& f, const char* what) {
    SCOPED_TRACE(what);
    if (f.hasMatrix) {
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(x.affine().elements()[i], f.matrix[static_cast<std::size_t>(i)], 1e-12);
    }
    expectPoint(x.translation(), f.translation, "translation");
    EXPECT_EQ(x.scaling(), f.scale);
}

// Compares a restored scene with the values a reader should end up with, so callers pass what
// encodeScene returned and not the values they gave it. Walls are checked for key, kind and
// reflectivity; their geometry is left to the tests that need it.
void expectScene(const qmScene_c& s, const SceneValues& v) {
    const mgBBox_c box = s.getBBox();
    expectPoint(box.low(), v.box.low, "low");
    expectPoint(box.high(), v.box.high, "high");
    expectPoint(box.sphCenter(), v.box.sphCenter, "centre");
    EXPECT_EQ(box.sphRadius(), v.box.sphRadius);
    EXPECT_EQ(s.getFloorOrient(), v.floorOrient);
    expectXform(s.getRequiredXform(), v.requiredXform, "required");
    EXPECT_EQ(s.getFloorDir(), v.floorDir);
    EXPECT_EQ(s.getFloorOffset(), v.floorOffset);
    EXPECT_EQ(s.getFloorOffsetDir(), v.floorOffsetDir);
    EXPECT_EQ(s.getFloorRotation(), v.floorRotation);
    EXPECT_EQ(s.getEnvRotation(), v.envRotation);
    EXPECT_EQ(s.getTransparentShadowFloor(), v.transparentShadowFloor);
    EXPECT_EQ(s.getFloorReflectivity(), v.floorReflectivity);
    EXPECT_EQ(s.canResizeAutomatic(), v.resizeAutomatic);
    EXPECT_EQ(s.IsAmbientOcclusionOn(), v.ambientOcclusion);
    EXPECT_EQ(s.IsBackgroundFitToCameraFOV(), v.backgroundFitToCameraFOV);
    EXPECT_EQ(s.getValueA(), v.valueA);
    EXPECT_EQ(s.getFlattenFloor(), v.flattenFloor);
    EXPECT_EQ(s.getEnvironmentSize(), v.environmentSize);
    EXPECT_EQ(s.getValueB(), v.valueB);
    EXPECT_EQ(s.getValueC(), v.valueC);
    expectXform(s.getSecondXform(), v.secondXform, "second");
    // The loop below advances the scene's iterator once per expected wall, so unequal sizes would
    // run it past the end. ASSERT leaves this helper only: the calling test carries on after a
    // mismatch.
    ASSERT_EQ(s.getWalls().size(), v.walls.size());
    // Both lists are walked in step, so the expected walls must stand in the order in which the
    // scene's map yields its keys, not in the order in which they were stored.
    auto it = s.getWalls().begin();
    for (const fixtures::SceneWall& w : v.walls) {
        EXPECT_EQ(it->first, static_cast<int>(w.key));
        EXPECT_EQ(it->second->isRectWall(), w.kind == fixtures::kRectWallKind);
        EXPECT_EQ(it->second->isCircleWall(), w.kind == fixtures::kCircleWallKind);
        EXPECT_EQ(it->second->isSphereWall(), w.kind == fixtures::kSphereWallKind);
        EXPECT_EQ(it->second->isReflective(), w.wall.reflective);
        ++it;
    }
}

// Gives back a writer that puts the class tag first and then the body of the object. It runs
// later, while the scene is being encoded, so it captures the version by value; that version must
// be the one the scene is encoded with, or the reader loses its place in the record.
fixtures::ReferenceWriter sceneDataObject(int version) {
    return [version](ArchiveWriter& w) {
        w.object("rqSceneData_c");
        fixtures::encodeSceneData(w, fixtures::distinctSceneData(1, 2), version);
    };
}

// The parameter is the archive version, used both to encode the record and to read it back.
class SceneVersions : public ::testing::TestWithParam<int> {};

TEST_P(SceneVersions, ReadsEveryFieldOfTheVersion) {
    const int version = GetParam();
    SceneValues in = fixtures::distinctScene(1);
    in.sceneData = sceneDataObject(version);
    // The keys 4, 1, 2 are deliberately out of order and leave gaps, so a reader that numbers
    // walls by position where keys are stored gives different keys and fails. One wall of each
    // kind sends the reader through each of the three ways of creating a wall.
    in.walls = {{4, fixtures::kRectWallKind, fixtures::distinctWall(1)},
                {1, fixtures::kCircleWallKind, fixtures::distinctWall(2)},
                {2, fixtures::kSphereWallKind, fixtures::distinctWall(3)}};
    for (auto& w : in.walls)
        w.wall.visualProperties = [version](ArchiveWriter& a) { fixtures::writeVisualObject(a, {}, version); };
    ArchiveWriter w;
    // The encoder returns the scene as this version can represent it. Comparing with that result,
    // and not with the input, lets one test body serve versions that store different sets of
    // fields.
    const SceneValues expected = fixtures::encodeScene(w, in, version);
    qmCubicalScene_c scene;
    EXPECT_EQ(readAt(w.bytes(), version, [&](CArchive& ar) { scene.restore(ar); }), 0u);
    expectScene(scene, expected);
    ASSERT_NE(scene.getRQSceneData(), nullptr);
    EXPECT_EQ(scene.getRQSceneData()->getDisplayName().str(), u"Studio");
    // A wall's own visual properties object is read from version 4479 on. Below that version the
    // writer set above leaves no trace, and these walls end up with a null pointer.
    for (const auto& [key, wall] : scene.getWalls()) EXPECT_EQ(wall->getVizProp() != nullptr, version >= 4479);
}

// Apart from the two ends, 3000 and 8000, the versions come in pairs: the last one before a change
// of format and the first one with it, such as 4478 and 4479. A new gate in the reader needs its
// own pair here, since a test on one side alone would not notice a gate that is off by one.
INSTANTIATE_TEST_SUITE_P(Gates, SceneVersions,
                         ::testing::Values(3000, 3575, 3576, 3665, 3666, 3897, 3898, 4478, 4479, 4625, 4626, 5178,
                                           5179, 6183, 6184, 6209, 6210, 6238, 6239, 6252, 6253, 8000));

TEST(Scene, OldScenesKeyWallsByPosition) {
    SceneValues in = fixtures::distinctScene(2);
    // Both walls carry the key 9, yet at version 3575 they must arrive under 0 and 1. Were the 9
    // used, the second wall would replace the first and the size would be 1.
    in.walls = {{9, fixtures::kRectWallKind, fixtures::distinctWall(1)},
                {9, fixtures::kCircleWallKind, fixtures::distinctWall(2)}};
    ArchiveWriter w;
    fixtures::encodeScene(w, in, 3575);
    qmSphericalScene_c scene;
    EXPECT_EQ(readAt(w.bytes(), 3575, [&](CArchive& ar) { scene.restore(ar); }), 0u);
    ASSERT_EQ(scene.getWalls().size(), 2u);
    EXPECT_TRUE(scene.getWalls().at(0)->isRectWall());
    EXPECT_TRUE(scene.getWalls().at(1)->isCircleWall());
    EXPECT_EQ(scene.getRQSceneData(), nullptr);
}

// From 3576 a key stored twice keeps the later wall and frees the earlier.
TEST(Scene, RepeatedWallKeyReplaces) {
    SceneValues in = fixtures::distinctScene(3);
    in.walls = {{5, fixtures::kRectWallKind, fixtures::distinctWall(1)},
                {5, fixtures::kSphereWallKind, fixtures::distinctWall(2)}};
    ArchiveWriter w;
    fixtures::encodeScene(w, in, 8000);
    qmCubicalScene_c scene;
    readAt(w.bytes(), 8000, [&](CArchive& ar) { scene.restore(ar); });
    // Two walls were stored, so a size of 1 shows that they met under the key 5, and the sphere,
    // which was stored second, shows which of them stayed.
    ASSERT_EQ(scene.getWalls().size(), 1u);
    EXPECT_TRUE(scene.getWalls().at(5)->isSphereWall());
}

// The extra int stands right before the scene data object. A reader that took it one version too
// early or too late would be out of step by those bytes when it reaches the object's tag, so a
// non-null object on both sides of the gate shows that the step was right.
TEST(Scene, ReadsOneIntMoreBeforeTheSceneDataFrom5179) {
    for (int version : {5178, 5179}) {
        SceneValues in = fixtures::distinctScene(4);
        in.sceneData = sceneDataObject(version);
        ArchiveWriter w;
        fixtures::encodeScene(w, in, version);
        qmCubicalScene_c scene;
        EXPECT_EQ(readAt(w.bytes(), version, [&](CArchive& ar) { scene.restore(ar); }), 0u) << version;
        EXPECT_NE(scene.getRQSceneData(), nullptr) << version;
    }
}

// Old walls sharing one rendering material through a reference back; the
// scene frees every wall with its visual properties, the archive the
// material (the sanitizer run shows any leak, double free or use after free).
TEST(Scene, WallsShareARenderingMaterial) {
    SceneValues in = fixtures::distinctScene(5);
    std::uint32_t index = 0;
    fixtures::RQMaterialValues rq;
    rq.colorForm = 1;
    rq.color1 = 0x00ABCDEF;
    in.walls.resize(3);
    for (std::uint32_t k = 0; k < 3; ++k) {
        in.walls[k].key = k;
        in.walls[k].wall = fixtures::distinctWall(static_cast<int>(k));
        in.walls[k].wall.legacyMaterial = fixtures::BackReference(0);  // replaced below
    }
    // The index of the material is known only once wall 0 has been written. The writers capture
    // the variable by reference, so walls 1 and 2, encoded afterwards, see the number that wall 0
    // put there; captured by value, it would still be 0.
    in.walls[0].wall.legacyMaterial = [&](ArchiveWriter& w) {
        index = w.object("moRQMaterialProperties_c");
        fixtures::encodeRQMaterialWrapper(w, rq, 4000);
    };
    in.walls[1].wall.legacyMaterial = [&](ArchiveWriter& w) { w.ref(index); };
    in.walls[2].wall.legacyMaterial = [&](ArchiveWriter& w) { w.ref(index); };
    ArchiveWriter w;
    // Version 4000 lies below the 4479 gate, so these walls take their look from the older
    // rendering material and not from a visual properties object of their own.
    fixtures::encodeScene(w, in, 4000);
    auto scene = std::make_unique<qmCubicalScene_c>();
    EXPECT_EQ(readAt(w.bytes(), 4000, [&](CArchive& ar) { scene->restore(ar); }), 0u);
    ASSERT_EQ(scene->getWalls().size(), 3u);
    // Walls 1 and 2 stored nothing but a reference back, yet they too must come out with visual
    // properties in the material's colour. A reader that converted the material only on its first
    // appearance would leave these two without.
    for (const auto& [key, wall] : scene->getWalls()) {
        ASSERT_NE(wall->getVizProp(), nullptr) << key;
        EXPECT_EQ(wall->getVizProp()->getColor(), 0x00ABCDEFu) << key;
    }
    scene.reset();
}

// Walls may name one visual-properties object, through a reference back to
// it, with each other and with holders read before the scene. The scene
// keeps what it read shared and frees each object once; inside a holder
// that collects what it reads, the holder frees them after the scene (the
// sanitizer run shows any leak, double free or use after free).
TEST(Scene, WallsShareVisualProperties) {
    SceneValues in = fixtures::distinctScene(13);
    std::uint32_t index = 0;
    in.walls.resize(3);
    for (std::uint32_t k = 0; k < 3; ++k) {
        in.walls[k].key = k;
        in.walls[k].wall = fixtures::distinctWall(static_cast<int>(k));
    }
    // As with the shared material above, wall 0 writes the object and notes its index while it is
    // encoded, and the other two walls write only that index. This relies on the walls being
    // encoded in list order.
    in.walls[0].wall.visualProperties = [&](ArchiveWriter& w) {
        fixtures::VisualRecord r;
        r.faceColor = 0x00345678;
        index = fixtures::writeVisualObject(w, r, 8000);
    };
    in.walls[1].wall.visualProperties = [&](ArchiveWriter& w) { w.ref(index); };
    in.walls[2].wall.visualProperties = [&](ArchiveWriter& w) { w.ref(index); };
    ArchiveWriter w;
    fixtures::encodeScene(w, in, 8000);
    {
        auto scene = std::make_unique<qmCubicalScene_c>();
        EXPECT_EQ(readAt(w.bytes(), 8000, [&](CArchive& ar) { scene->restore(ar); }), 0u);
        ASSERT_EQ(scene->getWalls().size(), 3u);
        // Three walls must hold the very same pointer, not three equal objects. That is why the
        // scene has to track what it read as shared: if each wall deleted its own pointer, this
        // object would be deleted three times.
        moVisualProperties_c* shared = scene->getWalls().at(0)->getVizProp();
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->getColor(), 0x00345678u);
        for (const auto& [key, wall] : scene->getWalls()) EXPECT_EQ(wall->getVizProp(), shared) << key;
        // A copy owns copies of its own.
        std::unique_ptr<qmScene_c> copy(scene->createCopy());
        EXPECT_NE(copy->getWalls().at(1)->getVizProp(), shared);
        EXPECT_EQ(copy->getWalls().at(1)->getVizProp()->getColor(), 0x00345678u);
        // The original goes first, and the copy is then asked for a colour. This works only if the
        // copy's walls point at objects of their own, and not at the ones just freed with the
        // original.
        scene.reset();
        EXPECT_EQ(copy->getWalls().at(2)->getVizProp()->getColor(), 0x00345678u);
    }

    // The first wall names visual properties that a holder read before the
    // scene, inside a holder that collects them.
    ArchiveWriter outer;
    fixtures::VisualRecord earlier;
    earlier.faceColor = 0x00010203;
    // The object is written straight into the archive ahead of the scene, so its index is already
    // known and plain references back can be used. The reading side must therefore take this
    // object before it restores the scene.
    const std::uint32_t earlierIndex = fixtures::writeVisualObject(outer, earlier, 8000);
    in.walls[0].wall.visualProperties = fixtures::BackReference(earlierIndex);
    in.walls[1].wall.visualProperties = fixtures::BackReference(earlierIndex);
    in.walls[2].wall.visualProperties = fixtures::NullReference;
    fixtures::encodeScene(outer, in, 8000);
    suCollectedObjects collected;
    auto scene = std::make_unique<qmCubicalScene_c>();
    EXPECT_EQ(readAt(outer.bytes(), 8000,
                     [&](CArchive& ar) {
                         // The scope has to be in place before the first read and last through the
                         // restore, so that objects read inside it are handed to the collector and
                         // the scene does not count them as its own.
                         const uoVisPropsReadScope scope(ar, &collected);
                         moVisualProperties_c* first = uoReadSharedVisProps(ar);
                         scene->restore(ar);
                         // Inside the lambda ASSERT leaves just the lambda, so the checks after
                         // readAt still run if this one fails.
                         ASSERT_NE(first, nullptr);
                         EXPECT_EQ(scene->getWalls().at(0)->getVizProp(), first);
                         EXPECT_EQ(scene->getWalls().at(1)->getVizProp(), first);
                         EXPECT_EQ(scene->getWalls().at(2)->getVizProp(), nullptr);
                     }),
              0u);
    // One object was read, then named again by two walls, and the third wall holds null, so the
    // collector must list it once. A second entry would make deleteAll free it twice.
    EXPECT_EQ(collected.count(), 1);
    // The scene goes while the collected object still exists, and the collector deletes it
    // afterwards. If the scene also deleted it, the next line would be a double free.
    scene.reset();
    collected.deleteAll();
}

// The node name and the unkept object are read and dropped: nobody took
// them, so a later owner may take them, intact.
TEST(Scene, DroppedObjectsStayReachable) {
    SceneValues in = fixtures::distinctScene(6);
    std::uint32_t nameIndex = 0, unkeptIndex = 0;
    // Both writers note the index of their object while the scene is encoded, which is why the
    // references at the end can be added only after encodeScene has returned.
    in.nodeName = [&](ArchiveWriter& w) { nameIndex = fixtures::WriteNodeNameObject(w, u"Room"); };
    in.unkeptObject = [&](ArchiveWriter& w) {
        unkeptIndex = w.object("rqWallInfo_c");
        fixtures::encodeWallInfo(w, fixtures::distinctWallInfo(1), 8000);
    };
    ArchiveWriter w;
    fixtures::encodeScene(w, in, 8000);
    // These two references follow the scene record in the same stream. The reader meets them right
    // after restore, in this order, and the reads in the lambda must keep to it.
    w.ref(nameIndex).ref(unkeptIndex);
    qmCubicalScene_c scene;
    std::unique_ptr<moNodeName_c> name;
    std::unique_ptr<rqWallInfo_c> unkept;
    EXPECT_EQ(readAt(w.bytes(), 8000,
                     [&](CArchive& ar) {
                         scene.restore(ar);
                         name.reset(static_cast<moNodeName_c*>(ar.ReadObject(RUNTIME_CLASS(moNodeName_c))));
                         unkept.reset(static_cast<rqWallInfo_c*>(ar.ReadObject(RUNTIME_CLASS(rqWallInfo_c))));
                     }),
              0u);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(scene_test::u16(name->getName()), u"Room");
    ASSERT_NE(unkept, nullptr);
    // Comparing a stored value, and not just the pointer, shows that the scene left the object
    // whole after passing over it.
    EXPECT_EQ(unkept->value1, fixtures::distinctWallInfo(1).value1);
}

// One way to spoil a good scene, with the exception cause it must lead to. The spoiler is a plain
// function pointer, so the lambdas in the table cannot capture anything and work only on the
// values passed in.
struct BadScene {
    const char* what;
    void (*spoil)(SceneValues&);
    int cause;
};

TEST(Scene, BadInputIsRefused) {
    const BadScene cases[] = {
        {"unknown wall kind",
         [](SceneValues& s) { s.walls = {{0, static_cast<fixtures::WallKind>(4), fixtures::distinctWall(1)}}; },
         CArchiveException::badClass},
        {"wall kind 0",
         [](SceneValues& s) {
             // A good wall comes first, so the refusal happens when the scene already holds a
             // wall. That wall must still be freed when the scene is destroyed after the
             // exception.
             s.walls = {{0, fixtures::kRectWallKind, fixtures::distinctWall(1)},
                        {1, static_cast<fixtures::WallKind>(0), fixtures::distinctWall(1)}};
         },
         CArchiveException::badClass},
        {"scene data of another class",
         [](SceneValues& s) {
             s.sceneData = [](ArchiveWriter& w) {
                 w.object("rqWallInfo_c");
                 fixtures::encodeWallInfo(w, {}, 8000);
             };
         },
         CArchiveException::badClass},
        {"node name of another class",
         [](SceneValues& s) {
             s.nodeName = [](ArchiveWriter& w) {
                 w.object("color");
                 fixtures::encodeColor(w, {});
             };
         },
         CArchiveException::badClass},
        {"scene data by a null tag's neighbour: an index not read yet",
         [](SceneValues& s) { s.sceneData = fixtures::BackReference(40); }, CArchiveException::badIndex},
    };
    for (const BadScene& c : cases) {
        SCOPED_TRACE(c.what);
        SceneValues in = fixtures::distinctScene(7);
        // Valid scene data is set before the spoiler runs, because some spoilers replace it. In
        // the other order this line would undo their damage and the record would read without an
        // error.
        in.sceneData = sceneDataObject(8000);
        c.spoil(in);
        ArchiveWriter w;
        fixtures::encodeScene(w, in, 8000);
        qmCubicalScene_c scene;
        try {
            readAt(w.bytes(), 8000, [&](CArchive& ar) { scene.restore(ar); });
            // ADD_FAILURE records the failure and goes on, where FAIL would leave the test and
            // skip the cases after this one.
            ADD_FAILURE() << "read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}

// The record is written by hand because its count must disagree with its contents: it announces
// 0x7FFFFFFF walls, supplies one sphere under key 0, and stops. The reader has to take walls one
// at a time and fail on reaching the end; reserving room for the announced count would ask for an
// enormous amount of memory.
TEST(Scene, HugeWallCountEndsAtTheData) {
    ArchiveWriter w;
    fixtures::WriteNodeNameObject(w, u"n");
    for (int i = 0; i < 7; ++i) w.u32(0);
    w.null().u32(0x7FFFFFFFu).u32(0).i32(fixtures::kSphereWallKind);
    fixtures::encodeWall(w, fixtures::kSphereWallKind, fixtures::distinctWall(1), 8000);
    qmCubicalScene_c scene;
    try {
        readAt(w.bytes(), 8000, [&](CArchive& ar) { scene.restore(ar); });
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    // The wall read before the data ran out stays in the scene. A failed restore thus leaves a
    // partly filled scene, which its destructor must still be able to free.
    EXPECT_EQ(scene.getWalls().size(), 1u);
}

TEST(Scene, EveryTruncationFailsWithoutLeaks) {
    // The two versions lie on either side of 4479, so wall 0 is cut once while it carries a legacy
    // material and once while it carries visual properties. Both writers are set below, and the
    // encoder uses the one that fits the version.
    for (int version : {4000, 8000}) {
        SCOPED_TRACE(version);
        SceneValues in = fixtures::distinctScene(8);
        in.walls = {{0, fixtures::kRectWallKind, fixtures::distinctWall(1)},
                    {1, fixtures::kCircleWallKind, fixtures::distinctWall(2)}};
        in.walls[0].wall.visualProperties = [](ArchiveWriter& a) { fixtures::writeVisualObject(a, {}, 8000); };
        in.walls[0].wall.legacyMaterial = [](ArchiveWriter& a) {
            a.object("moRQMaterialProperties_c");
            fixtures::encodeRQMaterialWrapper(a, fixtures::distinctRQMaterial(2), 4000);
        };
        ArchiveWriter w;
        fixtures::encodeScene(w, in, version);
        const auto bytes = w.bytes();
        // Only the first class name is at a fixed place; cuts in the others
        // may be a bad class as well.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const fixtures::Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            qmCubicalScene_c scene;
            try {
                readAt(cut, version, [&](CArchive& ar) { scene.restore(ar); });
                ADD_FAILURE() << "cut at " << n << " was read";
            } catch (const CArchiveException& e) {
                EXPECT_TRUE(e.m_cause == CArchiveException::endOfFile || e.m_cause == CArchiveException::badClass)
                    << "cut at " << n << ": cause " << e.m_cause;
            }
        }
    }
}

mgBBox_c box(double lx, double ly, double lz, double hx, double hy, double hz) {
    return mgBBox_c(mgPoint_c(lx, ly, lz), mgPoint_c(hx, hy, hz));
}

// The sides 2, 3 and 4 all differ, so two swapped axes cannot go unnoticed. Walls 0 to 5 are the
// faces at low z, high z, low x, high x, high y and low y. The order of the corners within a face
// matters as well, since they are compared one by one.
TEST(Scene, WallCornersOfTheBoxFaces) {
    qmCubicalScene_c scene(box(0, 0, 0, 2, 3, 4), mgXform_c(), 0, nullptr);
    const fixtures::Triple expected[6][4] = {
        {{0, 3, 0}, {2, 3, 0}, {2, 0, 0}, {0, 0, 0}}, {{2, 3, 4}, {0, 3, 4}, {0, 0, 4}, {2, 0, 4}},
        {{0, 0, 4}, {0, 3, 4}, {0, 3, 0}, {0, 0, 0}}, {{2, 3, 4}, {2, 0, 4}, {2, 0, 0}, {2, 3, 0}},
        {{0, 3, 4}, {2, 3, 4}, {2, 3, 0}, {0, 3, 0}}, {{2, 0, 4}, {0, 0, 4}, {0, 0, 0}, {2, 0, 0}},
    };
    for (int k = 0; k < 6; ++k) {
        mgPoint_c corners[4];
        scene.computeWallCorners(k, corners);
        for (int i = 0; i < 4; ++i) expectPoint(corners[i], expected[k][i], "corner");
    }
    // Indices on both sides of the range 0 to 5 must leave the caller's array as it was, so a
    // caller cannot tell from the array alone that an index was refused.
    mgPoint_c untouched[4] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    scene.computeWallCorners(6, untouched);
    scene.computeWallCorners(-1, untouched);
    expectPoint(untouched[0], {9, 9, 9}, "wall 6");
}

// Orientation 7: a box about the origin, turned -0.5236 about y, then 0.31416
// about x, and lifted by H / 6 - s.
TEST(Scene, WallCornersOfTheLeaningBox) {
    for (int offsetDir : {0, 1}) {
        qmCubicalScene_c scene(box(0, 0, 0, 2, 4, 6), mgXform_c(), 7, nullptr);
        scene.setFloorOffset(0.5);
        scene.setFloorOffsetDir(offsetDir);
        // In this orientation the box's z extent stands upright along y: the 6 becomes b = 3 on
        // the y axis, and the y extent of 4 becomes c = 2 on the z axis.
        const double a = 1.0, b = 3.0, c = 2.0;  // W/2, H/2, D/2
        // The direction flag sets the sign of the offset. With 0 the lift is 1 - 0.5 = 0.5, and
        // with 1 it is 1 + 0.5 = 1.5.
        const double lift = 6.0 / 6.0 - (offsetDir == 0 ? 0.5 : -0.5);
        // The expected corners are worked out with plain trigonometry and without the library's
        // transforms, so a mistake there cannot cancel itself out. The lift is added after both
        // turns; added before them, it would be tilted along with the box.
        const auto lean = [&](double x, double y, double z) {
            const double ty = -0.5235987755983, tx = 0.31415926535898;
            // Right-handed turns of row vectors.
            const double x1 = x * std::cos(ty) + z * std::sin(ty);
            const double z1 = -x * std::sin(ty) + z * std::cos(ty);
            const double y2 = y * std::cos(tx) - z1 * std::sin(tx);
            const double z2 = y * std::sin(tx) + z1 * std::cos(tx);
            return fixtures::Triple{x1, y2 + lift, z2};
        };
        mgPoint_c corners[4];
        scene.computeWallCorners(0, corners);
        expectPoint(corners[0], lean(-a, -b, +c), "wall 0 corner 0", 1e-12);
        expectPoint(corners[2], lean(+a, -b, -c), "wall 0 corner 2", 1e-12);
        scene.computeWallCorners(5, corners);
        expectPoint(corners[1], lean(+a, +b, +c), "wall 5 corner 1", 1e-12);
    }
}

TEST(Scene, PopulateBuildsSixWallsFacingTheRoom) {
    qmCubicalScene_c scene(box(0, 0, 0, 2, 3, 4), mg_TranslateXform(mgVector_c(10, 0, 0)), 0, nullptr);
    scene.populateWalls();
    ASSERT_EQ(scene.getWalls().size(), 6u);
    // Each normal points from its face into the room: wall 3 lies at the high x side, so its
    // normal is -x. The required transform here is a pure translation, which moves the corners but
    // must leave these directions alone.
    const struct {
        fixtures::Triple normal, up;
    } frames[6] = {
        {{0, 0, 1}, {-1, 0, 0}}, {{0, 0, -1}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}},
        {{-1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}},
    };
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const auto* wall = dynamic_cast<const qmRectWall_c*>(scene.getWalls().at(k));
        ASSERT_NE(wall, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(wall->getNormal()[i], frames[k].normal[static_cast<std::size_t>(i)], 1e-6);
            EXPECT_NEAR(wall->getUpVector()[i], frames[k].up[static_cast<std::size_t>(i)], 1e-6);
        }
        EXPECT_GE(wall->getCorner(0)[0], 10.0f);  // mapped by the required transform
    }
}

TEST(Scene, UpdateRecomputesOnlyRectangleWallsOfTheFaces) {
    qmCubicalScene_c scene(box(0, 0, 0, 2, 3, 4), mgXform_c(), 0, nullptr);
    scene.populateWalls();
    // Setting the box does not move the walls by itself; updateWalls does that.
    scene.setBBox(box(0, 0, 0, 4, 6, 8));
    scene.updateWalls();
    // This pointer is used again at the end of the test, so updateWalls must change the walls in
    // place and not replace them. Corner 0 of wall 0 lies at high y, which has gone from 3 to 6.
    const auto* floor = static_cast<const qmRectWall_c*>(scene.getWalls().at(0));
    EXPECT_EQ(floor->getCorner(0)[1], 6.0f);

    // Walls whose kind or key the file chose differently are left alone.
    SceneValues in = fixtures::distinctScene(9);
    // A flattened floor would make updateWalls leave the walls alone, and the wall under key 3
    // would then not change as expected below.
    in.flattenFloor = 0;
    // Key 2 is a face number but holds a disc, and key 9 holds a rectangle but is no face number,
    // so both must stay. Key 3 with a rectangle meets both conditions and is the one that gets
    // recomputed.
    in.walls = {{2, fixtures::kCircleWallKind, fixtures::distinctWall(1)},
                {9, fixtures::kRectWallKind, fixtures::distinctWall(2)},
                {3, fixtures::kRectWallKind, fixtures::distinctWall(3)}};
    ArchiveWriter w;
    fixtures::encodeScene(w, in, 8000);
    qmCubicalScene_c read;
    readAt(w.bytes(), 8000, [&](CArchive& ar) { read.restore(ar); });
    read.updateWalls();
    EXPECT_EQ(static_cast<const qmCircleWall_c*>(read.getWalls().at(2))->getRadius(), fixtures::distinctWall(1).radius);
    EXPECT_EQ(static_cast<const qmRectWall_c*>(read.getWalls().at(9))->getCorner(0)[0],
              fixtures::distinctWall(2).corners[0][0]);
    EXPECT_NE(static_cast<const qmRectWall_c*>(read.getWalls().at(3))->getCorner(0)[0],
              fixtures::distinctWall(3).corners[0][0]);

    // A flattened floor keeps the walls.
    scene.setFlattenFloor(1);
    // With a box of side 1 a recomputed corner would have y = 1, so the 6 found below shows that
    // the update was skipped.
    scene.setBBox(box(0, 0, 0, 1, 1, 1));
    scene.updateWalls();
    EXPECT_EQ(floor->getCorner(0)[1], 6.0f);
}

TEST(Scene, SphericalFloorDisc) {
    qmSphericalScene_c scene(box(0, 0, 1, 4, 2, 3), mg_TranslateXform(mgVector_c(0, 0, 5)), 0, nullptr);
    mgPoint_c centre;
    double radius = 0;
    // The result is in the box's own frame, before the placement: the middle of the low z face,
    // (2, 1, 1), and a radius of 2, half the x extent of 4. The radius kept in the scene is a
    // separate value and stays at 1.
    scene.computeFloorDimension(centre, radius);
    EXPECT_EQ(radius, 2.0);
    expectPoint(centre, {2, 1, 1}, "centre");
    EXPECT_EQ(scene.getFloorRadius(), 1.0f);
    // Without a disc under key 0, or with another kind there, nothing happens.
    scene.updateWalls();
    EXPECT_TRUE(scene.getWalls().empty());
    scene.populateWalls();
    ASSERT_EQ(scene.getWalls().size(), 1u);
    const auto* disc = static_cast<const qmCircleWall_c*>(scene.getWalls().at(0));
    EXPECT_EQ(disc->getRadius(), 2.0);
    // The floor's z of 1 plus the placement's 5 gives 6. After the box is lowered to z = 0 below,
    // the same sum gives 5.
    EXPECT_EQ(disc->getCenter()[2], 6.0f);
    scene.setBBox(box(0, 0, 0, 8, 2, 3));
    scene.updateWalls();
    EXPECT_EQ(disc->getRadius(), 4.0);
    EXPECT_EQ(disc->getCenter()[0], 4.0f);
    EXPECT_EQ(disc->getCenter()[2], 5.0f);  // mapped by the placement, as when populated

    SceneValues in = fixtures::distinctScene(10);
    in.walls = {{0, fixtures::kRectWallKind, fixtures::distinctWall(1)}};
    ArchiveWriter w;
    fixtures::encodeScene(w, in, 8000);
    qmSphericalScene_c read;
    readAt(w.bytes(), 8000, [&](CArchive& ar) { read.restore(ar); });
    // The key matches the floor disc, but the wall is a rectangle. The update must check the kind
    // before it writes a centre and a radius into it.
    read.updateWalls();
    EXPECT_TRUE(read.getWalls().at(0)->isRectWall());
}

TEST(Scene, BodyBasedSceneHasNoWallsOfItsOwn) {
    qmBodyBasedScene_c scene;
    scene.populateWalls();
    scene.updateWalls();
    EXPECT_TRUE(scene.getWalls().empty());
    // The walls it reads stay as they were stored.
    SceneValues in = fixtures::distinctScene(12);
    in.walls = {{0, fixtures::kRectWallKind, fixtures::distinctWall(1)}};
    ArchiveWriter w;
    const SceneValues expected = fixtures::encodeScene(w, in, 8000);
    qmBodyBasedScene_c read;
    EXPECT_EQ(readAt(w.bytes(), 8000, [&](CArchive& ar) { read.restore(ar); }), 0u);
    expectScene(read, expected);
    // In a cubical scene this pair of calls would build the missing faces and recompute the wall
    // under key 0. Here the single wall and its stored corner must survive both.
    read.populateWalls();
    read.updateWalls();
    ASSERT_EQ(read.getWalls().size(), 1u);
    EXPECT_EQ(static_cast<const qmRectWall_c*>(read.getWalls().at(0))->getCorner(1)[0],
              fixtures::distinctWall(1).corners[1][0]);
    EXPECT_EQ(scene.isCubical() + scene.isSpherical(), 0);
    std::unique_ptr<qmScene_c> copy(scene.createCopy());
    EXPECT_NE(dynamic_cast<qmBodyBasedScene_c*>(copy.get()), nullptr);
}

TEST(Scene, FloorLocation) {
    qmCubicalScene_c scene(box(0, 0, 1, 2, 4, 3), mg_RotateXform(mgPi / 2, mgVector_c(1, 0, 0)), 0, nullptr);
    mgPoint_c point;
    mgVector_c normal;
    // The floor point is the middle of the box's low z face, (1, 2, 1), and the normal starts as
    // +z. Both are then mapped by the required transform.
    scene.getFloorLocation(point, normal);
    // (1, 2, 1) turned a quarter about x is (1, -1, 2); z turns to -y.
    expectPoint(point, {1, -1, 2}, "point", 1e-12);
    expectPoint(normal, {0, -1, 0}, "normal", 1e-12);
}

// A rotated box is bounded by all eight of its corners, not the two
// diagonal ones.
TEST(Scene, BoundsOfARotatedBox) {
    // A unit square turned by 45 degrees sends (1, 0) to (h, h), (0, 1) to (-h, h) and (1, 1) to
    // (0, 2h). Bounds taken from the corners (0, 0) and (1, 1) alone would have no width in x.
    const double h = std::sqrt(0.5);
    qmCubicalScene_c scene(box(0, 0, 0, 1, 1, 1), mg_RotateXform(mgPi / 4, mgVector_c(0, 0, 1)), 0, nullptr);
    const mgBBox_c b = scene.getSceneBounds(mgXform_c());
    expectPoint(b.low(), {-h, 0, 0}, "low", 1e-12);
    expectPoint(b.high(), {h, 2 * h, 1}, "high", 1e-12);

    const qmCubicalScene_c plain(box(1, 2, 3, 4, 5, 6), mg_TranslateXform(mgVector_c(1, 1, 1)), 0, nullptr);
    const mgBBox_c moved = plain.getSceneBounds(mgXform_c());
    expectPoint(moved.low(), {2, 3, 4}, "low");
    expectPoint(moved.high(), {5, 6, 7}, "high");

    // The leaning box always holds the origin.
    qmCubicalScene_c leaning(box(10, 10, 10, 12, 14, 16), mgXform_c(), 7, nullptr);
    const mgBBox_c lb = leaning.getSceneBounds(mgXform_c());
    EXPECT_TRUE(lb.containsPoint(mgPoint_c(0, 0, 0), 1e-12));
    mgPoint_c corners[4];
    leaning.computeWallCorners(1, corners);
    for (const mgPoint_c& p : corners) EXPECT_TRUE(lb.containsPoint(p, 1e-9));

    // Placed and viewed, the leaning box's bounds are taken back through the
    // placement first and then through the view: each corner p of the bounds
    // above becomes ((p - (1, 0, 0)) turned back a quarter about z).
    const qmCubicalScene_c placed(box(10, 10, 10, 12, 14, 16), mg_TranslateXform(mgVector_c(1, 0, 0)), 7, nullptr);
    const mgBBox_c pb = placed.getSceneBounds(mg_RotateXform(mgPi / 2, mgVector_c(0, 0, 1)));
    const mgXform_c back = mg_TranslateXform(mgVector_c(-1, 0, 0));
    const mgXform_c unview = mg_RotateXform(-mgPi / 2, mgVector_c(0, 0, 1));
    // The limits start inverted, so the first corner replaces both of them on each axis.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose high or low for x, y and z: i = 5 is binary 101 and picks
        // high x, low y, high z. Counting to 8 thus visits each corner once.
        const mgPoint_c p(i & 1 ? lb.high().x() : lb.low().x(), i & 2 ? lb.high().y() : lb.low().y(),
                          i & 4 ? lb.high().z() : lb.low().z());
        // Points are row vectors, so the transform written first acts first. Swapping the two
        // would turn the point before shifting it and give other bounds.
        const mgPoint_c q = (p * back) * unview;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], q.component(a));
            hi[a] = std::max(hi[a], q.component(a));
        }
    }
    expectPoint(pb.low(), {lo[0], lo[1], lo[2]}, "placed low", 1e-12);
    expectPoint(pb.high(), {hi[0], hi[1], hi[2]}, "placed high", 1e-12);
}

TEST(Scene, AssignmentCopiesWallsAndDropsSceneData) {
    SceneValues in = fixtures::distinctScene(11);
    in.sceneData = sceneDataObject(8000);
    in.walls = {{0, fixtures::kRectWallKind, fixtures::distinctWall(1)},
                {3, fixtures::kCircleWallKind, fixtures::distinctWall(2)}};
    in.walls[0].wall.visualProperties = [](ArchiveWriter& a) { fixtures::writeVisualObject(a, {}, 8000); };
    ArchiveWriter w;
    fixtures::encodeScene(w, in, 8000);
    qmCubicalScene_c source;
    readAt(w.bytes(), 8000, [&](CArchive& ar) { source.restore(ar); });
    ASSERT_NE(source.getRQSceneData(), nullptr);

    // The target starts with scene data and six walls of its own, so assign has to free what it
    // replaces and not merely fill an empty scene. The scene takes over the object passed to its
    // constructor; the test does not delete it.
    qmCubicalScene_c target(box(0, 0, 0, 1, 1, 1), mgXform_c(), 0, new rqSceneData_c);
    target.setFlattenFloor(0);
    target.populateWalls();
    target.assign(&source);
    EXPECT_EQ(target.getRQSceneData(), nullptr);
    ASSERT_EQ(target.getWalls().size(), 2u);
    // The pointers must differ for the walls and, below, for their visual properties. Source and
    // target each free their own walls at the end of the test, so a shared pointer would be freed
    // twice.
    EXPECT_NE(target.getWalls().at(0), source.getWalls().at(0));
    EXPECT_TRUE(target.getWalls().at(3)->isCircleWall());
    ASSERT_NE(target.getWalls().at(0)->getVizProp(), nullptr);
    EXPECT_NE(target.getWalls().at(0)->getVizProp(), source.getWalls().at(0)->getVizProp());
    EXPECT_EQ(target.getFloorOrient(), source.getFloorOrient());
    EXPECT_EQ(target.getFloorReflectivity(), source.getFloorReflectivity());
    EXPECT_EQ(target.getValueA(), source.getValueA());
    EXPECT_EQ(target.getFlattenFloor(), 0);  // not copied
    EXPECT_EQ(target.getEnvironmentSize(), 0.0);
    EXPECT_EQ(target.getValueB(), 0.0);

    // Assigning a scene to itself must keep its walls. An assignment that cleared the target
    // before copying would find nothing left to copy. The call after this one takes the same path
    // through operator=, with the same object on both sides.
    target.assign(&target);
    qmScene_c& alias = target;
    target = static_cast<const qmCubicalScene_c&>(alias);
    EXPECT_EQ(target.getWalls().size(), 2u);

    std::unique_ptr<qmScene_c> copy(source.createCopy());
    EXPECT_TRUE(copy->isCubical());
    EXPECT_EQ(copy->getWalls().size(), 2u);
    EXPECT_EQ(copy->getRQSceneData(), nullptr);
}

TEST(Scene, DefaultsAndStamps) {
    qmSphericalScene_c scene;
    EXPECT_EQ(scene.canResizeAutomatic(), 1);
    EXPECT_EQ(scene.IsBackgroundFitToCameraFOV(), 1);
    EXPECT_EQ(scene.getValueA(), 1);
    EXPECT_FALSE(scene.getBBox().isSet());
    EXPECT_TRUE(scene.getRequiredXform().isIdentity());
    EXPECT_EQ(scene.getSceneBackgroundDib(), nullptr);
    // Two calls move the up vector stamp from 0 to 2, while the general update stamp stays at 0,
    // so the two counters are independent.
    scene.UpdateUpvector();
    scene.UpdateUpvector();
    EXPECT_EQ(scene.getUpVectorTimeStamp(), 2u);
    EXPECT_EQ(scene.getUpdateStamp(), 0u);
    // No picture has been set, so this release has nothing to let go of and must simply return.
    scene.releaseSceneBackgroundDib();
    // Comparing addresses shows that each call returns the same object and not a fresh one.
    EXPECT_EQ(&qmScene_c::getPersistentData(), &qmScene_c::getPersistentData());
}

// A picture goes with its last reference; the map releases each picture it
// holds once, even under two paths.
TEST(SharedBackgroundDib, ReferenceCounting) {
    auto* picture = new qmSharedBackgroundDib_c(nullptr, u"C:\\back.bmp");
    picture->addReference();
    // A new picture starts with one reference, held by whoever created it; addReference makes it
    // 2, and the release below brings it back to 1.
    EXPECT_EQ(picture->references(), 2);
    qmSharedBackgroundDib_c::release(picture);
    EXPECT_EQ(picture->references(), 1);
    {
        sharedBackgroundDibMap_c map;
        // Both entries share the one reference that is left, so the map must recognise the
        // repeated pointer. A release per entry would act on the picture a second time after the
        // first had destroyed it. Once this block ends, the picture pointer must not be used.
        map.pictures()[u"C:\\back.bmp"] = picture;
        map.pictures()[u"c:/back.bmp"] = picture;
    }
    qmSharedBackgroundDib_c::release(nullptr);
    // The pictures above went into a local map, so the common instance must still be empty.
    EXPECT_TRUE(sharedBackgroundDibMap_c::instance().pictures().empty());
}

}  // namespace
}  // namespace qmdl
