// Graphics buckets and their polylines: every field and list at the versions
// on both sides of its gate, the stored orders the records pin (value4
// before value3, lists 12 and 13 before 11), the point mode of two- and
// three-coordinate buckets and its return on every way out, the keys of the
// keyed lists freed once whoever else refers to them, and counts from the
// file that must not reserve memory or read into nothing.
#include "display/buckets/bucket.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <thread>

#include "display/tessellation/analytic_edge_data.h"
#include "display/tessellation/analytic_face_data.h"
#include "display/styles/line_viz.h"
#include "display/buckets/poly_reading_context.h"
#include "fixtures/bucket_records.h"
#include "fixtures/stream_file.h"
#include "fixtures/versioned_archive.h"
#include "foundation/dynamic_array.h"
#include "framework/exceptions.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::BucketFields;
using fixtures::Bytes;
using fixtures::KeyedEntry;
using fixtures::PolyFields;
using fixtures::VersionedArchive;

// Every version at which a polyline field appears, with the one below it.
const int kPolyGates[] = {760, 761, 915, 916, 1645, 1646, 2078, 2079, 2101, 2102, 2748, 2749, 2770, 2771, 4837, 4838};

PolyFields FullPoly(int n = 3) {
    PolyFields p = fixtures::SamplePoly(n, 2.0);
    p.lineViz = fixtures::LineVizFields{u"HIDDEN", {2, -1.0f}, 5, 1};
    p.kind = 2;
    p.values = {1.5, -2.5, 3.25};
    return p;
}

void ExpectPoints(const gcBucketPoly_c& poly, const std::vector<fixtures::Triple>& points, int coordinates) {
    ASSERT_EQ(poly.getPointCount(), static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const mgPoint_c& p = poly.getPointList()[i];
        EXPECT_EQ(p.x(), static_cast<double>(static_cast<float>(points[i][0]))) << i;
        EXPECT_EQ(p.y(), static_cast<double>(static_cast<float>(points[i][1]))) << i;
        EXPECT_EQ(p.z(), coordinates == 3 ? static_cast<double>(static_cast<float>(points[i][2])) : 0.0) << i;
    }
}

// One polyline list read on its own archive.
std::unique_ptr<gcBucketPolyArray> ReadList(const Bytes& bytes, int version) {
    VersionedArchive in(bytes, version);
    auto list = std::make_unique<gcBucketPolyArray>();
    list->restore(in.ar());
    EXPECT_TRUE(in.atEnd()) << version;
    return list;
}

Bytes ListBytes(int version, const std::vector<PolyFields>& polys, int coordinates = 3) {
    ArchiveWriter w;
    fixtures::WritePolyList(w, version, polys, coordinates);
    return w.bytes();
}

TEST(BucketPoly, EveryFieldOnBothSidesOfItsGate) {
    const PolyFields f = FullPoly();
    for (const int v : kPolyGates) {
        SCOPED_TRACE(v);
        const auto list = ReadList(ListBytes(v, {f}), v);
        ASSERT_EQ(list->Count(), 1);
        const gcBucketPoly_c& p = *list->ElementAt(0);
        EXPECT_EQ(p.getValue1(), v >= 1646 ? 11 : -1);
        EXPECT_EQ(p.getId1(), 0);
        EXPECT_EQ(p.getId2(), 12);
        EXPECT_EQ(p.getValue2(), 13);
        ExpectPoints(p, f.points, 3);
        if (v >= 761) {
            ASSERT_NE(p.getUserLineProperty(), nullptr);
            EXPECT_EQ(p.getUserLineProperty()->getName(), CString(u"HIDDEN"));
            EXPECT_EQ(p.getUserLineProperty()->getStyle(), 5);
        } else {
            EXPECT_EQ(p.getUserLineProperty(), nullptr);
        }
        EXPECT_EQ(p.getKind(), v >= 916 ? 2 : 0);
        ASSERT_EQ(p.getValueCount(), v >= 916 ? 3 : 0);
        if (v >= 916) {
            EXPECT_EQ(p.getValues()[0], 1.5);
            EXPECT_EQ(p.getValues()[2], 3.25);
        }
        // value4 is stored before value3.
        EXPECT_EQ(p.getValue4(), v >= 2079 ? 14 : 0);
        EXPECT_EQ(p.getValue3(), v >= 2102 ? 15 : 0);
        EXPECT_EQ(p.getValue5(), v >= 2749 ? 16 : 0);
        EXPECT_EQ(p.getValue6(), v >= 2771 ? 17 : -1);
        EXPECT_EQ(p.getValue7(), v >= 4838 ? 18 : 0);
    }
}

TEST(BucketPoly, KindsAndTheirTables) {
    struct Case {
        std::int32_t kind;
        std::vector<double> values;
        std::optional<std::int32_t> storedCount;
        int expectedCount;
    };
    const Case cases[] = {
        {0, {}, {}, 0},         {1, {1.0}, {}, 1},        {2, {}, {}, 0}, {3, {4.0, 5.0}, {}, 2},
        {4, {}, {}, 0},         {-1, {}, {}, 0},          {3, {}, -5, 0},  // a negative count reads nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        PolyFields f = FullPoly();
        f.kind = c.kind;
        f.values = c.values;
        f.storedValueCount = c.storedCount;
        const auto list = ReadList(ListBytes(8000, {f}), 8000);
        const gcBucketPoly_c& p = *list->ElementAt(0);
        EXPECT_EQ(p.getKind(), c.kind);
        ASSERT_EQ(p.getValueCount(), c.expectedCount);
        for (int i = 0; i < c.expectedCount; ++i) EXPECT_EQ(p.getValues()[i], c.values[static_cast<std::size_t>(i)]);
        EXPECT_EQ(p.getValue7(), 18);
    }
}

// The constructor copies the source table for kinds 1, 2 and 3 and for no
// other kind; the copy is the polyline's own, freed with it.
TEST(BucketPoly, ConstructorCopiesTheTableOfTableKinds) {
    auto* table = static_cast<double*>(suDynArrayAllocSpecial(2, 2, 1, sizeof(double)));
    ASSERT_NE(table, nullptr);
    table[0] = 1.25;
    table[1] = -3.5;
    for (const int kind : {0, 1, 2, 3, 4, -1}) {
        SCOPED_TRACE(kind);
        gcBucketPoly_c poly(5, 6, kind, table, 7);
        EXPECT_EQ(poly.getId1(), 5);
        EXPECT_EQ(poly.getId2(), 6);
        EXPECT_EQ(poly.getKind(), kind);
        EXPECT_EQ(poly.getValue7(), 7);
        EXPECT_EQ(poly.getValue2(), 0);
        EXPECT_EQ(poly.getValue6(), -1);
        EXPECT_EQ(poly.getUserLineProperty(), nullptr);
        if (kind >= 1 && kind <= 3) {
            ASSERT_EQ(poly.getValueCount(), 2);
            EXPECT_NE(poly.getValues(), table);
            EXPECT_EQ(poly.getValues()[1], -3.5);
        } else {
            EXPECT_EQ(poly.getValues(), nullptr);
        }
        poly.release();
    }
    const gcBucketPoly_c none(1, 2, 2, nullptr, 0);
    EXPECT_EQ(none.getValues(), nullptr);
    amDynamicArrayFree(table);
}

TEST(BucketPoly, WithoutPointsOnlyTheFirstFourIntsAreStored) {
    for (const std::int32_t stored : {0, -1, INT_MIN}) {
        SCOPED_TRACE(stored);
        PolyFields f = FullPoly();
        f.points.clear();
        f.storedCount = stored;
        PolyFields after = fixtures::SamplePoly(2);
        const Bytes bytes = ListBytes(8000, {f, after});
        // Four ints for the first record.
        ASSERT_EQ(bytes.size(), 4 + 16 + ListBytes(8000, {after}).size() - 4);
        const auto list = ReadList(bytes, 8000);
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(list->ElementAt(0)->getPointCount(), 0);
        EXPECT_EQ(list->ElementAt(0)->getUserLineProperty(), nullptr);
        EXPECT_EQ(list->ElementAt(0)->getValue6(), -1);
        ExpectPoints(*list->ElementAt(1), after.points, 3);
    }
}

TEST(BucketPoly, LongPolylinesArriveInPieces) {
    // More points than one piece: the array grows as the floats arrive.
    const int n = static_cast<int>(kPolyPointsPerPiece) * 2 + 7;
    const PolyFields f = fixtures::SamplePoly(n, 0.5);
    const auto list = ReadList(ListBytes(8000, {f}), 8000);
    ExpectPoints(*list->ElementAt(0), f.points, 3);
}

// A count from the file is a claim: it ends in the end of the data, not in a
// reservation of what the count says, nor in a read into no array.
TEST(BucketPoly, CountsBeyondTheDataEndInEndOfFile) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        PolyFields f = fixtures::SamplePoly(2);
        f.storedCount = INT_MAX;
        cases.push_back({"points", ListBytes(8000, {f})});
    }
    {
        PolyFields f = FullPoly();
        f.storedValueCount = INT_MAX;
        cases.push_back({"table", ListBytes(8000, {f})});
    }
    {
        ArchiveWriter w;
        w.i32(INT_MAX);
        fixtures::WritePoly(w, 8000, fixtures::SamplePoly(1), 3);
        cases.push_back({"records", w.bytes()});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VersionedArchive in(c.bytes, 8000);
        gcBucketPolyArray list;
        try {
            list.restore(in.ar());
            ADD_FAILURE() << "read past the data";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}

// ---------------------------------------------------------------------------
// Buckets

// Every version at which a bucket field or list appears or disappears, with
// the one below it.
const int kBucketGates[] = {595,  596,  1180, 1181, 1215, 1216, 1235, 1236, 1857, 1858, 1859, 1860, 1866,
                            1867, 1875, 1876, 2032, 2033, 2649, 2650, 2770, 2771, 4517, 4518, 5245, 5246,
                            6220, 6221, 7229, 7230};

// List i holds i % 3 + 1 polylines of i + 1 points, seeded by i, so that a
// list read in another's place shows.
BucketFields FullBucket() {
    BucketFields b;
    b.direction = {0.0, 0.6, 0.8};
    b.valueA = 3;
    b.valueB = 4;
    b.scale = 2.5;
    b.valueD = 7;
    for (int i = 1; i <= 14; ++i)
        for (int k = 0; k <= i % 3; ++k) b.lists[static_cast<std::size_t>(i - 1)].push_back(fixtures::SamplePoly(i + 1, i + k * 0.1));
    fixtures::Kind6Fields k6;
    k6.id1 = 61;
    k6.id2 = 62;
    k6.value1 = 63;
    k6.value2 = 64;
    k6.polys = {fixtures::SamplePoly(2, 6.0)};
    b.kind6 = {k6, k6};
    b.items = fixtures::HeaderOnlyItems({17, 20, 34});
    b.items2 = fixtures::HeaderOnlyItems({16});
    b.wordFlag = 1;
    b.wordStrings = {{3, u"three"}, {1, u"one"}};
    b.keyed[0] = {KeyedEntry{[](ArchiveWriter& w) { fixtures::WriteEdgeObject(w, {}); }, {fixtures::SamplePoly(2, 9.0)}}};
    b.keyed[2] = {KeyedEntry{nullptr, {fixtures::SamplePoly(3, 8.0), fixtures::SamplePoly(1)}}};
    b.valueC = 52;
    b.valueE = 72;
    return b;
}

std::unique_ptr<gcBucket_c> ReadBucket(const Bytes& bytes, int version) {
    VersionedArchive in(bytes, version);
    auto bucket = std::make_unique<gcBucket_c>();
    bucket->restore(in.ar());
    EXPECT_TRUE(in.atEnd()) << version;
    return bucket;
}

Bytes BucketBytes(int version, const BucketFields& f) {
    ArchiveWriter w;
    fixtures::WriteBucket(w, version, f);
    return w.bytes();
}

void ExpectList(const gcBucketPolyArray& list, const std::vector<PolyFields>& polys, int coordinates) {
    ASSERT_EQ(list.Count(), static_cast<int>(polys.size()));
    for (std::size_t i = 0; i < polys.size(); ++i) ExpectPoints(*list.ElementAt(static_cast<int>(i)), polys[i].points, coordinates);
}

bool ListPresent(int number, int v) {
    switch (number) {
    case 2: return v >= 1858;
    case 9:
    case 10: return v >= 1876;
    case 11: return v >= 2033;
    case 12:
    case 13: return v >= 4518;
    case 14: return v >= 6221;
    default: return true;
    }
}

TEST(Bucket, EveryListAndFieldOnBothSidesOfItsGate) {
    const BucketFields f = FullBucket();
    for (const int v : kBucketGates) {
        SCOPED_TRACE(v);
        const auto b = ReadBucket(BucketBytes(v, f), v);
        EXPECT_EQ(b->getDirection().y(), 0.6);
        EXPECT_EQ(b->getValueA(), 3);
        EXPECT_EQ(b->getValueB(), 4);
        EXPECT_EQ(b->getScale(), 2.5);
        EXPECT_EQ(b->getValueD(), 7);
        for (int i = 1; i <= 14; ++i) {
            SCOPED_TRACE(i);
            if (ListPresent(i, v)) {
                ExpectList(b->getList(i), f.lists[static_cast<std::size_t>(i - 1)], 3);
            } else {
                EXPECT_TRUE(b->getList(i).IsEmpty());
            }
        }
        ASSERT_EQ(b->getKind6Records().size(), v < 2650 ? 2u : 0u);
        if (v < 2650) {
            const gcBucketKind6Record& k = b->getKind6Records()[1];
            EXPECT_EQ(k.id1, 61);
            EXPECT_EQ(k.kind, 6);
            EXPECT_EQ(k.id2, 62);
            EXPECT_EQ(k.value1, 63);
            EXPECT_EQ(k.value2, 64);
            ExpectList(k.polys, f.kind6[1].polys, 3);
        }
        EXPECT_EQ(b->getItems().GetCount(), v >= 596 ? 3 : 0);
        if (v >= 596) {
            EXPECT_EQ(b->getItems().GetHead()->item().type, 17);
        }
        EXPECT_EQ(b->getItems2().GetCount(), v >= 1216 ? 1 : 0);
        EXPECT_EQ(b->getWordMap().GetCount(), v >= 1236 ? 1 : 0);
        EXPECT_EQ(b->getKeyedList(1).GetCount(), v >= 2771 ? 1 : 0);
        EXPECT_EQ(b->getKeyedList(2).GetCount(), 0);
        EXPECT_EQ(b->getKeyedList(3).GetCount(), v >= 2771 ? 1 : 0);
        if (v >= 2771) {
            const gcBucketPolyArray* polys = b->getKeyedList(3).Lookup(nullptr);
            ASSERT_NE(polys, nullptr);
            ExpectList(*polys, f.keyed[2][0].polys, 3);
        }
        EXPECT_EQ(b->getValueC(), v >= 5246 ? 52 : 0);
        EXPECT_EQ(b->getValueE(), v >= 7230 ? 72 : 0);
    }
}

TEST(Bucket, Defaults) {
    const gcBucket_c b;
    EXPECT_EQ(b.getDirection().z(), 1.0);
    EXPECT_EQ(b.getScale(), 1.0);
    EXPECT_EQ(b.getValueD(), 25);
    EXPECT_EQ(b.is2D(), 0);
    EXPECT_EQ(b.getTransform(), nullptr);
}

TEST(Bucket, WordMapFlag) {
    for (const std::int32_t flag : {0, 1, 9, -1}) {
        SCOPED_TRACE(flag);
        BucketFields f;
        f.wordFlag = flag;
        const auto b = ReadBucket(BucketBytes(8000, f), 8000);
        const void* const* entry = b->getWordMap().PLookup(1);
        if (flag > 0) {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(*entry, nullptr);
        } else {
            EXPECT_EQ(entry, nullptr);
        }
    }
}

// Lists 1 to 13, the kind-6 records and the item lists of a two-dimensional
// bucket carry two floats per point, placed at z = 0; list 14 and the keyed
// lists, read after the bucket put the enclosing mode back, carry three.
TEST(Bucket, TwoDimensionalBucketsAndTheEnclosingMode) {
    for (const int v : {1180, 1181, 2649, 8000}) {
        SCOPED_TRACE(v);
        BucketFields f = FullBucket();
        f.is2D = 1;
        f.transform.translation = {5, 6, 7};
        const auto b = ReadBucket(BucketBytes(v, f), v);
        const int own = v >= 1181 ? 2 : 3;
        EXPECT_EQ(b->is2D(), v >= 1181 ? 1 : 0);
        EXPECT_EQ(b->getTransform() != nullptr, v >= 1181);
        if (b->getTransform()) {
            EXPECT_EQ(b->getTransform()->translation().y(), 6.0);
        }
        for (int i = 1; i <= 13; ++i)
            if (ListPresent(i, v)) ExpectList(b->getList(i), f.lists[static_cast<std::size_t>(i - 1)], own);
        if (v < 2650) ExpectList(b->getKind6Records()[0].polys, f.kind6[0].polys, own);
        if (v >= 6221) ExpectList(b->getList(14), f.lists[13], 3);
        if (v >= 2771) ExpectList(*b->getKeyedList(3).Lookup(nullptr), f.keyed[2][0].polys, 3);
    }
}

// Polylines read where the archive's buffer holds their floats and, where a
// record straddles the buffer's end or the file is a stream, through the
// scratch: the same points either way, in both point modes.
TEST(Bucket, PolylinesReadTheSameInPlaceAndThroughTheScratch) {
    for (const int is2D : {0, 1}) {
        BucketFields f;
        f.is2D = is2D;
        for (int i = 0; i < 400; ++i) f.lists[0].push_back(fixtures::SamplePoly(2 + i % 7, 1.0 + i));
        f.lists[13] = {fixtures::SamplePoly(5, 3.0)};
        const Bytes bytes = BucketBytes(8000, f);
        for (const bool stream : {false, true}) {
            for (const int bufferSize : {128, 4096}) {
                SCOPED_TRACE(testing::Message() << "2D " << is2D << (stream ? ", stream" : ", memory") << ", buffer " << bufferSize);
                std::unique_ptr<CMemFile> file;
                if (stream)
                    file = std::make_unique<fixtures::StreamFile>(bytes);
                else
                    file = std::make_unique<CMemFile>(bytes.data(), bytes.size());
                CArchive ar(file.get(), CArchive::load, bufferSize);
                moArchiveHelperObject_c helper(&ar);
                helper.setVersion(8000);
                gcBucket_c b;
                b.restore(ar);
                BYTE rest;
                EXPECT_EQ(ar.Read(&rest, 1), 0u);
                ExpectList(b.getList(1), f.lists[0], is2D ? 2 : 3);
                ExpectList(b.getList(14), f.lists[13], 3);
            }
        }
    }
}

// The mode of a bucket ends with it, on success and on a failure inside it,
// and belongs to its archive: another archive read meanwhile, on the same
// thread or on another, has its own.
TEST(Bucket, PointModeIsPutBackAndBelongsToItsArchive) {
    BucketFields f = FullBucket();
    f.is2D = 1;
    Bytes bytes = BucketBytes(8000, f);
    // Cut inside list 3.
    bytes.resize(200);
    VersionedArchive in(bytes, 8000);
    {
        gcBucket_c b;
        EXPECT_THROW(b.restore(in.ar()), CArchiveException);
    }
    EXPECT_EQ(gcPointDimension(in.ar()), 3);

    VersionedArchive other(ListBytes(8000, {fixtures::SamplePoly(2)}), 8000);
    gcPolyReadingMode mode;
    mode.set(in.ar(), 1);
    EXPECT_EQ(gcPointDimension(in.ar()), 2);
    EXPECT_EQ(gcPointDimension(other.ar()), 3);
    gcBucketPolyArray list;
    list.restore(other.ar());
    EXPECT_TRUE(other.atEnd());
    ExpectPoints(*list.ElementAt(0), fixtures::SamplePoly(2).points, 3);
    int seenOnOtherThread = 0;
    std::thread([&] {
        VersionedArchive own(Bytes{}, 8000);
        seenOnOtherThread = gcPointDimension(own.ar());
    }).join();
    EXPECT_EQ(seenOnOtherThread, 3);
    {
        // A nested bucket of the same archive saves and puts back.
        gcPolyReadingMode inner;
        inner.set(in.ar(), 0);
        EXPECT_EQ(gcPointDimension(in.ar()), 3);
    }
    EXPECT_EQ(gcPointDimension(in.ar()), 2);
    {
        // So does a bucket of another archive read meanwhile (a nested
        // document): its mode ends with it, and the first archive's mode
        // stays as it was.
        gcPolyReadingMode nested;
        nested.set(other.ar(), 1);
        EXPECT_EQ(gcPointDimension(other.ar()), 2);
        EXPECT_EQ(gcPointDimension(in.ar()), 2);
    }
    EXPECT_EQ(gcPointDimension(in.ar()), 2);
    EXPECT_EQ(gcPointDimension(other.ar()), 3);
}

// The keys of the keyed lists: what the bucket's read created and nobody else
// took is the bucket's; a key that refers back to an object another holder
// owns (an edge of a surface key) stays that holder's, in either order. The
// sanitizer preset shows a double delete or a leak; the keys outlive the
// archive.
TEST(Bucket, KeysAreFreedOnceWhoeverElseRefersToThem) {
    struct Case {
        const char* what;
        std::function<void(ArchiveWriter&, BucketFields&)> build;
        int keys;  // distinct keys of the four lists
    };
    const Case cases[] = {
        {"new keys and a key read again",
         [](ArchiveWriter&, BucketFields& f) {
             f.keyed[0] = {KeyedEntry{[](ArchiveWriter& w) { fixtures::WriteEdgeObject(w, {}); }, {fixtures::SamplePoly(1)}},
                           KeyedEntry{[](ArchiveWriter& w) { w.ref(2); }, {fixtures::SamplePoly(2)}}};
             f.keyed[1] = {KeyedEntry{[](ArchiveWriter& w) { w.ref(2); }, {fixtures::SamplePoly(3)}}};
         },
         1},
        {"an edge key, then a surface that owns that edge",
         [](ArchiveWriter&, BucketFields& f) {
             f.keyed[0] = {KeyedEntry{[](ArchiveWriter& w) { fixtures::WriteEdgeObject(w, {}); }, {}}};
             f.keyed[1] = {KeyedEntry{[](ArchiveWriter& w) {
                                          fixtures::SurfaceFields s;
                                          s.edges = {fixtures::EdgeEntry{fixtures::EdgeEntry::Form::ref, {}, 2}};
                                          fixtures::WriteSurfaceObject(w, s);
                                      },
                                      {fixtures::SamplePoly(1)}}};
         },
         2},
        {"a surface key, then its edge as a key",
         [](ArchiveWriter&, BucketFields& f) {
             f.keyed[0] = {KeyedEntry{[](ArchiveWriter& w) {
                                          fixtures::SurfaceFields s;
                                          s.edges = {fixtures::EdgeEntry{}};
                                          fixtures::WriteSurfaceObject(w, s);
                                      },
                                      {}}};
             // Class 1, surface 2, class 3, edge 4.
             f.keyed[3] = {KeyedEntry{[](ArchiveWriter& w) { w.ref(4); }, {fixtures::SamplePoly(2)}}};
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveWriter w;
        BucketFields f;
        c.build(w, f);
        fixtures::WriteBucket(w, 8000, f);
        std::unique_ptr<gcBucket_c> b;
        {
            VersionedArchive in(w.bytes(), 8000);
            b = std::make_unique<gcBucket_c>();
            b->restore(in.ar());
            EXPECT_TRUE(in.atEnd());
        }
        std::set<const CObject*> keys;
        for (int i = 1; i <= 4; ++i)
            for (const auto& entry : b->getKeyedList(i)) {
                ASSERT_NE(entry.key, nullptr);
                // Alive after the archive is gone.
                EXPECT_TRUE(entry.key->IsKindOf(RUNTIME_CLASS(gcFCEdgeData_c)) ||
                            entry.key->IsKindOf(RUNTIME_CLASS(gcFCAnalyticData_c)));
                keys.insert(entry.key);
            }
        EXPECT_EQ(static_cast<int>(keys.size()), c.keys);
    }
}

TEST(Bucket, KeyReadAgainReplacesItsPolylines) {
    BucketFields f;
    f.keyed[0] = {KeyedEntry{nullptr, {fixtures::SamplePoly(1)}}, KeyedEntry{nullptr, {fixtures::SamplePoly(4), fixtures::SamplePoly(5)}}};
    const auto b = ReadBucket(BucketBytes(8000, f), 8000);
    ASSERT_EQ(b->getKeyedList(1).GetCount(), 1);
    ExpectList(*b->getKeyedList(1).Lookup(nullptr), f.keyed[0][1].polys, 3);
}

TEST(Bucket, CountsThatAreNotPositiveReadNothing) {
    for (const std::int32_t count : {0, -1, INT_MIN}) {
        SCOPED_TRACE(count);
        BucketFields f;
        f.keyedCount = {count, count, count, count};
        f.kind6Count = count;
        for (const int v : {2649, 8000}) {
            const auto b = ReadBucket(BucketBytes(v, f), v);
            for (int i = 1; i <= 4; ++i) EXPECT_TRUE(b->getKeyedList(i).IsEmpty());
            EXPECT_TRUE(b->getKind6Records().empty());
        }
        ArchiveWriter w;
        w.i32(count);
        EXPECT_TRUE(ReadList(w.bytes(), 8000)->IsEmpty());
    }
}

// The entries beyond the data are read from what follows (a bad reference)
// or from nothing (end of file): a failure of the archive either way, with
// memory for what arrived only.
TEST(Bucket, HugeCountsFailAtTheData) {
    struct Case {
        const char* what;
        std::function<void(BucketFields&)> damage;
        int cause;
    };
    const Case cases[] = {
        {"keyed list", [](BucketFields& f) { f.keyedCount[1] = INT_MAX; }, CArchiveException::badIndex},
        {"last keyed list", [](BucketFields& f) { f.keyedCount[3] = INT_MAX; }, CArchiveException::endOfFile},
        {"polyline",
         [](BucketFields& f) {
             PolyFields p = fixtures::SamplePoly(1);
             p.storedCount = 0x7FFFFFF0;
             f.lists[4] = {p};
         },
         CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BucketFields f = FullBucket();
        c.damage(f);
        // Below 5246 nothing follows the keyed lists.
        VersionedArchive in(BucketBytes(5000, f), 5000);
        gcBucket_c b;
        try {
            b.restore(in.ar());
            ADD_FAILURE();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}

// Pins the encoder: a polyline of two points at version 8000, transcribed
// from the record's layout.
TEST(BucketRecords, PolylineGolden) {
    PolyFields p;
    p.value1 = 1;
    p.id2 = 2;
    p.value2 = 3;
    p.points = {{1, 2, 3}, {0.5, -1, 0}};
    p.kind = 1;
    p.values = {2.0};
    p.value4 = 4;
    p.value3 = 5;
    p.value5 = 6;
    p.value6 = 7;
    p.value7 = 8;
    ArchiveWriter w;
    fixtures::WritePoly(w, 8000, p, 3);
    EXPECT_EQ(w.bytes(), fixtures::FromHex(
              "01000000" "02000000" "03000000" "02000000"      // value1, id2, value2, n
              "0000803f" "00000040" "00004040"                 // (1, 2, 3)
              "0000003f" "000080bf" "00000000"                 // (0.5, -1, 0)
              "00"                                             // no line visual
              "01000000" "01000000" "0000000000000040"         // kind 1, one double 2.0
              "04000000" "05000000" "06000000" "07000000" "08000000"));  // value4, 3, 5, 6, 7
}

}  // namespace
}  // namespace qmdl
