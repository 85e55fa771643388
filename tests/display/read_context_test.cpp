// The state of a read (version, the collection of shared visual properties,
// the polyline mode, the component-records mark) belongs to the archive
// being read: a read nested inside another, of another version, and reads
// on other threads leave each other's state alone.
#include "foundation/read_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "appearance/visual_properties.h"
#include "display/assembly/assembly_shd_data.h"
#include "display/tessellation/body_tess_data.h"
#include "display/buckets/bucket_poly.h"
#include "display/collected_objects.h"
#include "display/tessellation/part_tess_data.h"
#include "display/buckets/poly_reading_context.h"
#include "display/shared_visual_properties.h"
#include "fixtures/bucket_records.h"
#include "fixtures/part_tessellation.h"
#include "fixtures/versioned_archive.h"
#include "foundation/version_registry.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::PartFields;
using fixtures::PartTessellationWriter;
using fixtures::VersionedArchive;

// An object whose read runs a test's check while its archive is being read.
class TReadProbe : public CObject {
    DECLARE_SERIAL(TReadProbe)

public:
    static inline const std::function<void(CArchive&)>* onRead = nullptr;
    void Serialize(CArchive& ar) override {
        if (onRead) (*onRead)(ar);
    }
};
IMPLEMENT_SERIAL(TReadProbe, CObject, VERSIONABLE_SCHEMA | 1)

std::unique_ptr<CObject> ReadProbe(CArchive& ar, const std::function<void(CArchive&)>& check) {
    const auto* before = TReadProbe::onRead;
    TReadProbe::onRead = &check;
    std::unique_ptr<CObject> probe(ar.ReadObject(RUNTIME_CLASS(TReadProbe)));
    TReadProbe::onRead = before;
    return probe;
}

void ExpectCoordinates(const gcBucketPolyArray& list, const fixtures::PolyFields& poly, int coordinates) {
    ASSERT_EQ(list.Count(), 1);
    const gcBucketPoly_c& read = *list.ElementAt(0);
    ASSERT_EQ(read.getPointCount(), static_cast<int>(poly.points.size()));
    for (std::size_t i = 0; i < poly.points.size(); ++i) {
        EXPECT_EQ(read.getPointList()[i].y(), static_cast<double>(static_cast<float>(poly.points[i][1]))) << i;
        EXPECT_EQ(read.getPointList()[i].z(),
                  coordinates == 3 ? static_cast<double>(static_cast<float>(poly.points[i][2])) : 0.0)
            << i;
    }
}

// A document read while another is being read (as a drawing reads the models
// it shows): the inner read, of another version, sees none of the outer
// read's state while it runs, keeps its visual properties out of the outer
// collection, and leaves the outer version, collection, polyline mode and
// records mark as they were.
TEST(ReadContext, ANestedReadOfAnotherVersionLeavesTheOuterReadAlone) {
    constexpr int kOuterVersion = 3000;
    constexpr int kInnerVersion = 8000;
    const fixtures::PolyFields poly = fixtures::SamplePoly(3);

    // The inner document: a part with visual properties, a probe, a list of
    // three-coordinate polylines.
    ArchiveWriter inner;
    PartTessellationWriter writer(inner, kInnerVersion);
    writer.defineVisual(1, fixtures::PlainVisual(0x123));
    PartFields part;
    part.displayStates = {{-1, 1}};
    writer.writePart(part);
    inner.object("TReadProbe", 1);
    fixtures::WritePolyList(inner, kInnerVersion, {poly}, 3);
    const Bytes innerBytes = inner.bytes();

    ArchiveWriter outerWriter;
    outerWriter.object("TReadProbe", 1);
    VersionedArchive outer(outerWriter.bytes(), kOuterVersion);
    suCollectedObjects collected;
    bool innerProbeRan = false;

    const std::function<void(CArchive&)> outerRead = [&](CArchive& ar) {
        const uoVisPropsReadScope visProps(ar, &collected);
        gcPolyReadingMode mode;
        mode.set(ar, 1);
        const uoComponentRecordsScope records(ar);
        const auto expectOuterAsSet = [&] {
            EXPECT_EQ(getArchiveVersion(ar), kOuterVersion);
            EXPECT_EQ(uoVisPropsReadScope::collection(ar), &collected);
            EXPECT_EQ(gcPointDimension(ar), 2);
            EXPECT_TRUE(uoComponentRecordsScope::inside(ar));
        };

        VersionedArchive in(innerBytes, kInnerVersion);
        std::unique_ptr<uoTempPartTessData_c> innerPart(
            static_cast<uoTempPartTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
        ASSERT_NE(innerPart, nullptr);
        ReadProbe(in.ar(), [&](CArchive& innerAr) {
            expectOuterAsSet();
            EXPECT_EQ(getArchiveVersion(innerAr), kInnerVersion);
            EXPECT_EQ(uoVisPropsReadScope::collection(innerAr), nullptr);
            EXPECT_EQ(gcPointDimension(innerAr), 3);
            EXPECT_FALSE(uoComponentRecordsScope::inside(innerAr));
            innerProbeRan = true;
        });
        gcBucketPolyArray list;
        list.restore(in.ar());
        EXPECT_TRUE(in.atEnd());
        ExpectCoordinates(list, poly, 3);

        EXPECT_TRUE(collected.empty()) << "the inner part's visual properties joined the outer collection";
        EXPECT_EQ(innerPart->getModelVizProp(-1)->getColor(), 0x123u);
        expectOuterAsSet();
    };
    const auto probe = ReadProbe(outer.ar(), outerRead);
    EXPECT_TRUE(innerProbeRan);
    EXPECT_EQ(getArchiveVersion(outer.ar()), kOuterVersion);
    EXPECT_EQ(uoVisPropsReadScope::collection(outer.ar()), nullptr);
    EXPECT_EQ(gcPointDimension(outer.ar()), 3);
    EXPECT_FALSE(uoComponentRecordsScope::inside(outer.ar()));
}

// Documents of different versions and polyline modes read at once on
// several threads each read as they do alone.
TEST(ReadContext, ReadsOnSeveralThreadsEachKeepTheirOwnState) {
    struct Reader {
        int version;
        int is2D;
    };
    const Reader readers[] = {{1300, 0}, {2200, 1}, {4300, 0}, {8000, 1}};
    constexpr int kRounds = 20;
    const fixtures::PolyFields poly = fixtures::SamplePoly(4);

    std::vector<std::thread> threads;
    std::vector<int> wrong(std::size(readers), 0);
    for (std::size_t t = 0; t < std::size(readers); ++t) {
        threads.emplace_back([&, t] {
            const Reader r = readers[t];
            ArchiveWriter w;
            PartTessellationWriter writer(w, r.version);
            writer.setDefaultVisual(fixtures::PlainVisual(0x100 + static_cast<std::uint32_t>(t)));
            writer.writePart(fixtures::SyntheticPart(2, 3, 2, 3, true));
            fixtures::WritePolyList(w, r.version, {poly}, r.is2D ? 2 : 3);
            const Bytes bytes = w.bytes();
            for (int round = 0; round < kRounds; ++round) {
                VersionedArchive in(bytes, r.version);
                std::unique_ptr<uoTempPartTessData_c> part(
                    static_cast<uoTempPartTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
                gcPolyReadingMode mode;
                mode.set(in.ar(), r.is2D);
                gcBucketPolyArray list;
                list.restore(in.ar());
                const bool right = part && part->getNumBodies() == 2 && part->getBody(1)->GetSize() == 3 &&
                                   getArchiveVersion(in.ar()) == r.version && in.atEnd() &&
                                   list.Count() == 1 && list.ElementAt(0)->getPointCount() == 4 &&
                                   (list.ElementAt(0)->getPointList()[1].z() == 0.0) == (r.is2D != 0);
                if (!right) ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < std::size(readers); ++t) EXPECT_EQ(wrong[t], 0) << readers[t].version;
}

// Helpers of one archive nest, and one that outlives its archive's read
// touches no later archive.
TEST(ReadContext, EveryArchiveHasItsOwnVersion) {
    VersionedArchive a(Bytes{}, 2500);
    VersionedArchive b(Bytes{}, 6100);
    EXPECT_EQ(getArchiveVersion(a.ar()), 2500);
    EXPECT_EQ(getArchiveVersion(b.ar()), 6100);
    {
        moArchiveHelperObject_c inner(&a.ar());
        inner.setVersion(7000);
        EXPECT_EQ(getArchiveVersion(a.ar()), 7000);
        EXPECT_EQ(getArchiveVersion(b.ar()), 6100);
    }
    EXPECT_EQ(getArchiveVersion(a.ar()), 2500);
}

}  // namespace
}  // namespace qmdl
