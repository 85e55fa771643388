// Scene records read while an allocation fails, at every allocation in turn:
// each failure ends in an exception, and what was read is freed (the
// sanitizer run shows a leak or a double free).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "fixtures/appearance_records.h"
#include "fixtures/archive_writer.h"
#include "fixtures/light_records.h"
#include "fixtures/rq_material_records.h"
#include "fixtures/scene_data_records.h"
#include "fixtures/scene_records.h"
#include "scene/light.h"
#include "scene/scene.h"
#include "scene/scene_data.h"
#include "scene_test_archive.h"
#include "support/failing_allocation.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;

// A cubical scene whose walls share visual properties (from 4479) or a
// rendering material (before), with scene data holding wall infos.
fixtures::Bytes SharingScene(int version) {
    fixtures::SceneValues in = fixtures::distinctScene(3);
    in.sceneData = [version](ArchiveWriter& w) {
        w.object("rqSceneData_c");
        fixtures::encodeSceneData(w, fixtures::distinctSceneData(1, 3), version);
    };
    // The archive number of the shared object. It is known only once wall 0 has been encoded, so
    // the callbacks share one cell and read it when they run, not when they are made.
    auto index = std::make_shared<std::uint32_t>(0);
    in.walls = {{0, fixtures::kRectWallKind, fixtures::distinctWall(1)},
                {1, fixtures::kCircleWallKind, fixtures::distinctWall(2)},
                {2, fixtures::kSphereWallKind, fixtures::distinctWall(3)}};
    in.walls[0].wall.visualProperties = [index](ArchiveWriter& w) {
        *index = fixtures::writeVisualObject(w, {}, 8000);
    };
    // Both callbacks of wall 0 store into the same cell, so the references below hold whichever of
    // the two the encoder calls for the version.
    in.walls[0].wall.legacyMaterial = [index](ArchiveWriter& w) {
        *index = w.object("moRQMaterialProperties_c");
        fixtures::encodeRQMaterialWrapper(w, fixtures::distinctRQMaterial(2), 4000);
    };
    // Starts at 1 because wall 0 writes the object itself; a reference needs the number that wall
    // 0 stored. Walls that wrote copies of their own would leave shared ownership untested.
    for (std::size_t k = 1; k < in.walls.size(); ++k) {
        in.walls[k].wall.visualProperties = [index](ArchiveWriter& w) { w.ref(*index); };
        in.walls[k].wall.legacyMaterial = [index](ArchiveWriter& w) { w.ref(*index); };
    }
    ArchiveWriter w;
    fixtures::encodeScene(w, in, version);
    return w.bytes();
}

fixtures::Bytes Light(fixtures::LightKind kind, int version) {
    ArchiveWriter w;
    w.object(fixtures::LightClassName(kind));
    fixtures::encodeLight(w, kind, fixtures::distinctLight(2), version);
    return w.bytes();
}

TEST(SceneRecords, AFailedAllocationThrowsAndLeavesNothing) {
    // The scene lives on the stack, so when restore throws, its destructor runs on whatever had
    // been read by then.
    const auto scene = [](CArchive& ar) {
        qmCubicalScene_c s;
        s.restore(ar);
        EXPECT_EQ(s.getWalls().size(), 3u);
    };
    const auto light = [](CArchive& ar) {
        // ReadObject hands over a raw pointer that the caller must free. If it throws, no pointer
        // has come back and this unique_ptr does not exist yet, so the reader itself has to free
        // the unfinished light.
        std::unique_ptr<moLight_c> l(static_cast<moLight_c*>(ar.ReadObject(RUNTIME_CLASS(moLight_c))));
        EXPECT_NE(l, nullptr);
    };
    // The bytes are built here, before any allocation is made to fail, so the failures fall on the
    // read and not on the writer.
    const struct {
        std::string name;
        int version;
        fixtures::Bytes bytes;
        std::function<void(CArchive&)> read;
    } cases[] = {
        {"scene sharing a rendering material", 4000, SharingScene(4000), scene},
        {"scene sharing visual properties", 8000, SharingScene(8000), scene},
        {"sun light", 8000, Light(fixtures::LightKind::sun, 8000), light},
        {"spot light", 8000, Light(fixtures::LightKind::spot, 8000), light},
        {"old spot light", 1000, Light(fixtures::LightKind::spot, 1000), light},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int failures = test::forEachFailingAllocation(
            [&] { EXPECT_EQ(scene_test::readAt(c.bytes, c.version, c.read), 0u); },
            [](bool threw) { EXPECT_TRUE(threw) << "a read cut short by a failed allocation was answered"; });
        // A loop in which no allocation failed would pass without testing anything, so at least
        // four failures are required.
        EXPECT_GT(failures, 3);
    }
}

}  // namespace
}  // namespace qmdl
