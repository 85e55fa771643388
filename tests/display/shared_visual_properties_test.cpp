// Shared visual properties recorded in the collection of the holder that
// reads them, when an allocation fails anywhere on the way.
#include "display/shared_visual_properties.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "appearance/visual_properties.h"
#include "display/collected_objects.h"
#include "display/tessellation/body_tess_data.h"
#include "display/tessellation/face_tess_data.h"
#include "display/tessellation/part_tess_data.h"
#include "fixtures/appearance_records.h"
#include "fixtures/part_tessellation.h"
#include "fixtures/versioned_archive.h"
#include "support/failing_allocation.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::VersionedArchive;

constexpr int kVersion = 8000;

// Visual properties that count the live objects, so that one that nobody
// deletes shows without a leak checker.
class TCountedVisualProperties : public moVisualProperties_c {
    DECLARE_SERIAL(TCountedVisualProperties)

public:
    static inline int live = 0;
    TCountedVisualProperties() { ++live; }
    ~TCountedVisualProperties() override { --live; }
};
IMPLEMENT_SERIAL(TCountedVisualProperties, moVisualProperties_c, VERSIONABLE_SCHEMA | 1)

// A new object, a back-reference to it, a second new object, a null.
fixtures::Bytes SharingReferences() {
    ArchiveWriter w;
    const std::uint32_t first = w.object("TCountedVisualProperties", 1);
    fixtures::writeVisual(w, fixtures::VisualRecord(), kVersion);
    w.ref(first);
    w.object("TCountedVisualProperties", 1);
    fixtures::writeVisual(w, fixtures::VisualRecord(), kVersion);
    w.null();
    return w.bytes();
}

struct DeletesCollected {
    suCollectedObjects& collected;
    ~DeletesCollected() { collected.deleteAll(); }
};

TEST(SharedVisualProperties, EveryObjectTakenIsCollectedWhateverAllocationFails) {
    const fixtures::Bytes bytes = SharingReferences();
    const int failures = test::forEachFailingAllocation(
        [&] {
            suCollectedObjects collected;
            const DeletesCollected guard{collected};
            VersionedArchive in(bytes, kVersion);
            const uoVisPropsReadScope scope(in.ar(), &collected);
            moVisualProperties_c* first = uoReadSharedVisProps(in.ar());
            moVisualProperties_c* again = uoReadSharedVisProps(in.ar());
            moVisualProperties_c* second = uoReadSharedVisProps(in.ar());
            EXPECT_EQ(uoReadSharedVisProps(in.ar()), nullptr);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(again, first);
            EXPECT_NE(second, first);
            EXPECT_EQ(collected.count(), 2);
            EXPECT_TRUE(collected.contains(second));
        },
        [](bool threw) {
            EXPECT_TRUE(threw);
            EXPECT_EQ(TCountedVisualProperties::live, 0) << "an object taken as shared was left to nobody";
        });
    EXPECT_GT(failures, 4);
    EXPECT_EQ(TCountedVisualProperties::live, 0);
}

// A part whose display state, body and face share visual properties: a
// failed allocation anywhere in its read ends in an exception, and what was
// read is freed (the sanitizer run shows a leak).
TEST(SharedVisualProperties, AFailedPartReadThrowsAndFreesWhatItRead) {
    using Face = fixtures::Element<fixtures::FaceFields>;
    using Info = fixtures::Element<fixtures::PropInfoFields>;
    fixtures::PartFields part;
    part.displayStates = {{-1, 1}, {6, 2}};
    fixtures::Element<fixtures::BodyFields> body;
    body.fields.propInfos = {{-1, Info{Info::Form::object, {1}, 0}}, {6, Info{Info::Form::object, {3}, 0}}};
    Face face;
    face.fields.record = fixtures::StripFace(1, 3);
    face.fields.vizProps = {{-1, 1}, {6, 3}};
    body.fields.faces = {face, face};
    part.bodies = {body};
    ArchiveWriter w;
    fixtures::PartTessellationWriter writer(w, kVersion);
    writer.writePart(part);
    const fixtures::Bytes bytes = w.bytes();

    const int failures = test::forEachFailingAllocation(
        [&] {
            VersionedArchive in(bytes, kVersion);
            std::unique_ptr<uoTempPartTessData_c> read(
                static_cast<uoTempPartTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(uoLookupDisplayState(read->getBody(0)->getFace(1)->getVizProps(), 6), read->getBody(0)->getBodyVizProp(6));
        },
        [](bool threw) { EXPECT_TRUE(threw) << "a part read cut short by a failed allocation was answered"; });
    EXPECT_GT(failures, 20);
}

// Moving one collection into another either moves every object or, when
// room cannot be made, none: a holder that then frees its own collection
// frees nothing twice.
TEST(SharedVisualProperties, AddingACollectionAddsAllOrNothing) {
    std::vector<std::unique_ptr<moVisualProperties_c>> objects;
    for (int k = 0; k < 40; ++k) objects.push_back(std::make_unique<moVisualProperties_c>());
    suCollectedObjects from;
    for (const auto& p : objects) from.add(p.get());
    const int failures = test::forEachFailingAllocation(
        [&] {
            suCollectedObjects to;
            to.add(objects[0].get());
            to.add(objects[1].get());
            try {
                to.addAll(from);
            } catch (...) {
                EXPECT_EQ(to.count(), 2) << "a failed move added some";
                throw;
            }
            EXPECT_EQ(to.count(), 40);
        },
        [](bool threw) { EXPECT_TRUE(threw); });
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace qmdl
