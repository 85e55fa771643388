// Shaded and wireframe records of assemblies: every field on both sides of
// its gate, the legacy header, parts and view buckets shared by
// back-reference and freed once, visual properties shared between headers
// and parts freed once, and trees from the file that must be refused when
// they are not trees (the sanitizer preset shows a double delete, a leak or
// an endless walk).
#include "display/assembly/assembly_shd_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <thread>

#include "appearance/decal_properties.h"
#include "appearance/visual_properties.h"
#include "display/assembly/assembly_wfr_data.h"
#include "display/tessellation/part_tess_data.h"
#include "display/assembly/view_bucket.h"
#include "fixtures/assembly_records.h"
#include "fixtures/versioned_archive.h"
#include "framework/exceptions.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::AssemblyWriter;
using fixtures::Bytes;
using fixtures::ShadedRecordFields;
using fixtures::VersionedArchive;
using fixtures::WireframeRecordFields;

using Build = std::function<void(AssemblyWriter&)>;

// Visual properties 1 to 4 and parts 1 and 2 (part 1 under visual 1, part 2
// under visual 2).
Bytes Archive(int version, const Build& build) {
    ArchiveWriter w;
    AssemblyWriter writer(w, version);
    for (int id = 1; id <= 4; ++id) writer.parts().defineVisual(id, fixtures::PlainVisual(0x100u * id));
    writer.definePart(1, fixtures::SmallPart(2, 1));
    writer.definePart(2, fixtures::SmallPart(1, 2));
    build(writer);
    return w.bytes();
}

std::unique_ptr<uoTempAssemblySHDDataArray_c> ReadShaded(const Bytes& bytes, int version) {
    VersionedArchive in(bytes, version);
    auto array = std::make_unique<uoTempAssemblySHDDataArray_c>();
    array->Serialize(in.ar());
    EXPECT_TRUE(in.atEnd()) << version;
    return array;
}

ShadedRecordFields Record(const char16_t* name, int part, std::vector<int> children = {}, int parent = 0) {
    ShadedRecordFields f;
    f.header.name = name;
    f.header.transform.translation = {1, 2, 3};
    f.header.box.high = {4, 5, 6};
    f.header.visual = 3;
    f.part = part;
    f.value1 = 31;
    f.children = std::move(children);
    f.parent = parent;
    f.value2 = 32;
    f.decals = {fixtures::DecalRecord{}};
    f.displayStateKey = 4;
    f.values = {7, 8, 9};
    return f;
}

TEST(ShadedRecords, EveryFieldOnBothSidesOfItsGate) {
    for (const int v : {930, 931, 3182, 3183, 3550, 3551, 3958, 3959, 4055, 4056, 4335, 4336, 4527, 4528}) {
        SCOPED_TRACE(v);
        const auto a = ReadShaded(Archive(v,
                                          [](AssemblyWriter& w) {
                                              w.defineRecord(1, Record(u"top", 1, {2}));
                                              w.defineRecord(2, Record(u"child", 2, {}, 1));
                                              w.writeShadedArray({1, 2});
                                          }),
                                  v);
        ASSERT_EQ(a->GetSize(), 2);
        const uoTempAssemblySHDData_c* top = a->getRecord(0);
        const uoTempAssemblySHDData_c* child = a->getRecord(1);
        EXPECT_EQ(top->getHeader().getName(), CString(u"top"));
        EXPECT_EQ(top->getHeader().getTransform().translation().y(), 2.0);
        EXPECT_EQ(top->getHeader().getBBox().high().z(), 6.0);
        ASSERT_NE(top->getHeader().getVisualProperties(), nullptr);
        EXPECT_EQ(top->getHeader().getVisualProperties()->getColor(), 0x300u);
        // The legacy header holds a copy of its own; from 931 the header
        // refers to the collected one, which both records share.
        EXPECT_EQ(top->getHeader().getVisualProperties() == child->getHeader().getVisualProperties(), v >= 931);
        ASSERT_NE(top->getPartTessData(), nullptr);
        EXPECT_EQ(top->getPartTessData()->getNumBodies(), 1);
        EXPECT_EQ(top->getValue1(), v >= 3183 ? 31 : -1);
        if (v >= 3551) {
            ASSERT_EQ(top->getChildCount(), 1);
            EXPECT_EQ(top->getChild(0), child);
            EXPECT_EQ(child->getParent(), top);
        } else {
            EXPECT_EQ(top->getChildCount(), 0);
            EXPECT_EQ(child->getParent(), nullptr);
        }
        EXPECT_EQ(top->getParent(), nullptr);
        EXPECT_EQ(top->getValue2(), v >= 3959 ? 32 : 0);
        EXPECT_EQ(top->getDecals().size(), v >= 4056 ? 1u : 0u);
        EXPECT_EQ(top->getDisplayStateKey(), v >= 4336 ? 4 : -1);
        EXPECT_EQ(top->getValues(), v >= 4528 ? std::vector<int>({7, 8, 9}) : std::vector<int>());
        EXPECT_EQ(top->isSubAssembly(), 0);
    }
}

TEST(ShadedRecords, SubAssemblyWithoutPart) {
    const auto a = ReadShaded(Archive(8000,
                                      [](AssemblyWriter& w) {
                                          ShadedRecordFields sub = Record(u"sub", 0, {2});
                                          sub.subAssembly = true;
                                          w.defineRecord(1, sub);
                                          w.defineRecord(2, Record(u"leaf", 1, {}, 1));
                                          w.writeShadedArray({1, 2});
                                      }),
                              8000);
    EXPECT_EQ(a->getRecord(0)->isSubAssembly(), 1);
    EXPECT_EQ(a->getRecord(0)->getPartTessData(), nullptr);
    EXPECT_EQ(a->getRecord(1)->isSubAssembly(), 0);
}

// Three records over two parts, the part shown twice read once; the header
// of the third refers back to the visual properties of part 1's model. All
// of them are freed once with the array.
TEST(ShadedRecords, PartsAndVisualPropertiesSharedByBackReference) {
    const auto a = ReadShaded(Archive(8000,
                                      [](AssemblyWriter& w) {
                                          w.defineRecord(1, Record(u"a", 1));
                                          w.defineRecord(2, Record(u"b", 2));
                                          ShadedRecordFields c = Record(u"c", 1);
                                          c.header.visual = 1;
                                          w.defineRecord(3, c);
                                          w.writeShadedArray({1, 2, 3});
                                      }),
                              8000);
    const uoTempPartTessData_c* one = a->getRecord(0)->getPartTessData();
    EXPECT_EQ(a->getRecord(2)->getPartTessData(), one);
    EXPECT_NE(a->getRecord(1)->getPartTessData(), one);
    EXPECT_EQ(a->getRecord(2)->getHeader().getVisualProperties(), one->getModelVizProp(-1));

    // The collection pass finds visual properties 1, 2 and 3 once each.
    suCollectedObjects collected;
    a->getVisPropsForDelete(collected);
    EXPECT_EQ(collected.count(), 3);
    EXPECT_EQ(a->getRecord(0)->getHeader().getVisualProperties(), nullptr);
    EXPECT_EQ(one->getModelVizProp(-1), nullptr);
    collected.deleteAll();
}

TEST(ShadedRecords, Values) {
    struct Case {
        std::vector<std::int32_t> values;
        std::optional<std::int32_t> stored;
        std::size_t expected;
    };
    std::vector<std::int32_t> many(100000);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::int32_t>(i);
    const Case cases[] = {{{}, {}, 0}, {many, {}, many.size()}, {{}, -4, 0}, {{}, INT_MIN, 0}};
    for (const Case& c : cases) {
        const auto a = ReadShaded(Archive(8000,
                                          [&](AssemblyWriter& w) {
                                              ShadedRecordFields f = Record(u"r", 1);
                                              f.values = c.values;
                                              f.storedValueCount = c.stored;
                                              w.defineRecord(1, f);
                                              w.writeShadedArray({1});
                                          }),
                                  8000);
        ASSERT_EQ(a->getRecord(0)->getValues().size(), c.expected);
        if (c.expected) {
            EXPECT_EQ(a->getRecord(0)->getValues().back(), many.back());
        }
    }
}

// Trees from the file that are not trees, and records in the wrong place:
// each is refused (a file exception, or the archive's own where it sees the
// fault first), whatever the array read so far is freed once.
TEST(ShadedRecords, DamagedTreesAreRefused) {
    struct Case {
        const char* what;
        Build build;
        bool fileException;  // else an archive exception
    };
    const Case cases[] = {
        {"a record its own child",
         [](AssemblyWriter& w) {
             w.defineRecord(1, Record(u"a", 1, {1}));
             w.writeShadedArray({1});
         },
         true},
        {"a cycle of two",
         [](AssemblyWriter& w) {
             w.defineRecord(1, Record(u"a", 1, {2}));
             w.defineRecord(2, Record(u"b", 1, {1}));
             w.writeShadedArray({1, 2});
         },
         true},
        {"a cycle below the top",
         [](AssemblyWriter& w) {
             w.defineRecord(1, Record(u"a", 1, {2}));
             w.defineRecord(2, Record(u"b", 1, {3}));
             w.defineRecord(3, Record(u"c", 1, {2}));
             w.writeShadedArray({1, 2, 3});
         },
         true},
        {"a child of two parents",
         [](AssemblyWriter& w) {
             w.defineRecord(1, Record(u"a", 1, {3}));
             w.defineRecord(2, Record(u"b", 1, {3}));
             w.defineRecord(3, Record(u"c", 1));
             w.writeShadedArray({1, 2, 3});
         },
         true},
        {"a child listed twice",
         [](AssemblyWriter& w) {
             w.defineRecord(1, Record(u"a", 1, {2, 2}));
             w.defineRecord(2, Record(u"b", 1));
             w.writeShadedArray({1, 2});
         },
         true},
        {"a child outside the array",
         [](AssemblyWriter& w) {
             w.defineRecord(1, Record(u"a", 1, {2}));
             w.defineRecord(2, Record(u"b", 2));
             w.writeShadedArray({1});
         },
         true},
        {"a parent outside the array",
         [](AssemblyWriter& w) {
             w.defineRecord(1, Record(u"a", 1, {}, 2));
             w.defineRecord(2, Record(u"b", 2));
             w.writeShadedArray({1});
         },
         true},
        {"a child of a foreign class",
         [](AssemblyWriter& w) {
             w.defineRecord(1, Record(u"a", 1, {-1}));
             w.writeShadedArray({1});
         },
         true},
        {"an element of a foreign class",
         [](AssemblyWriter& w) {
             w.defineRecord(1, Record(u"a", 1));
             w.writeShadedArray({1, -1});
         },
         true},
        {"a part of a foreign class",
         [](AssemblyWriter& w) {
             w.defineRecord(1, Record(u"a", -1));
             w.writeShadedArray({1});
         },
         false},
        {"a record taken twice by the array",
         [](AssemblyWriter& w) {
             w.defineRecord(1, Record(u"a", 1));
             w.writeShadedArray({1, 1});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VersionedArchive in(Archive(8000, c.build), 8000);
        uoTempAssemblySHDDataArray_c array;
        try {
            array.Serialize(in.ar());
            ADD_FAILURE() << "accepted";
        } catch (const CFileException&) {
            EXPECT_TRUE(c.fileException);
        } catch (const CArchiveException&) {
            EXPECT_FALSE(c.fileException);
        }
    }
}

// A record shows a part that its own read created, or one that another
// record of the array created: a part that the archive frees with the
// objects nobody took (dropped by a face, or created by a record outside the
// array) is refused, and after a failed read no record refers to such a
// part, so the collection pass after the archive has gone reads no freed
// memory (the sanitizer preset shows it).
TEST(ShadedRecords, PartsOfObjectsTheArchiveFreesAreRefused) {
    // Face records drop an object from 2597 to 3195.
    constexpr int kDropping = 3000;
    struct Case {
        const char* what;
        int version;
        Build build;
        int refused;  // the array index of the record left without a part
    };
    const auto dropping = [](AssemblyWriter& w, std::function<void(ArchiveWriter&)> dropped) {
        fixtures::PartFields p = fixtures::SmallPart(1, 1);
        p.bodies[0].fields.faces[0].fields.record.droppedObject = std::move(dropped);
        w.definePart(1, p);
    };
    const Case cases[] = {
        {"a part a face dropped", kDropping,
         [&](AssemblyWriter& w) {
             dropping(w, [&w](ArchiveWriter&) { w.writePartRef(2); });
             w.defineRecord(1, Record(u"a", 1));
             w.defineRecord(2, Record(u"b", 2));
             w.writeShadedArray({1, 2});
         },
         1},
        {"the part of a record a face dropped", kDropping,
         [&](AssemblyWriter& w) {
             dropping(w, [&w](ArchiveWriter&) { w.writeRecordRef(9); });
             w.defineRecord(9, Record(u"dropped", 2));
             w.defineRecord(1, Record(u"a", 1));
             w.defineRecord(2, Record(u"b", 2));
             w.writeShadedArray({1, 2});
         },
         1},
        {"the part of a child outside the array", 8000,
         [](AssemblyWriter& w) {
             w.defineRecord(1, Record(u"a", 1, {2}));
             w.defineRecord(2, Record(u"b", 2));
             w.defineRecord(3, Record(u"c", 2));
             w.writeShadedArray({1, 3});
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uoTempAssemblySHDDataArray_c array;
        {
            VersionedArchive in(Archive(c.version, c.build), c.version);
            EXPECT_THROW(array.Serialize(in.ar()), CFileException);
        }
        ASSERT_EQ(array.GetSize(), 2);
        EXPECT_NE(array.getRecord(0)->getPartTessData(), nullptr);
        EXPECT_EQ(array.getRecord(c.refused)->getPartTessData(), nullptr);
        suCollectedObjects collected;
        array.getVisPropsForDelete(collected);
        collected.deleteAll();
    }
    // A part another record of the array created is shown as before.
    const auto a = ReadShaded(Archive(kDropping,
                                      [](AssemblyWriter& w) {
                                          w.defineRecord(1, Record(u"a", 1, {2}));
                                          w.defineRecord(2, Record(u"b", 2, {}, 1));
                                          w.defineRecord(3, Record(u"c", 2));
                                          w.writeShadedArray({1, 2, 3});
                                      }),
                              kDropping);
    EXPECT_EQ(a->getRecord(2)->getPartTessData(), a->getRecord(1)->getPartTessData());
}

// Records belong to their array: one read anywhere else (here as an object
// of its own) is refused, with what it read freed.
TEST(ShadedRecords, RecordOutsideItsArrayIsRefused) {
    VersionedArchive in(Archive(8000,
                                [](AssemblyWriter& w) {
                                    w.defineRecord(1, Record(u"a", 1));
                                    w.writeRecordRef(1);
                                }),
                        8000);
    EXPECT_THROW(in.ar().ReadObject(RUNTIME_CLASS(uoTempAssemblySHDData_c)), CFileException);
}

// The array's mark that its records are being read belongs to its archive:
// a record read meanwhile from another archive, on this thread or another,
// is outside it, and the other archive's mark leaves this one's alone.
TEST(ShadedRecords, ReadingScopeBelongsToItsArchive) {
    VersionedArchive in(Bytes{}, 8000);
    VersionedArchive other(Bytes{}, 8000);
    EXPECT_FALSE(uoComponentRecordsScope::inside(in.ar()));
    {
        const uoComponentRecordsScope scope(in.ar());
        EXPECT_TRUE(uoComponentRecordsScope::inside(in.ar()));
        EXPECT_FALSE(uoComponentRecordsScope::inside(other.ar()));
        bool seenOnOtherThread = true;
        std::thread([&] {
            VersionedArchive own(Bytes{}, 8000);
            seenOnOtherThread = uoComponentRecordsScope::inside(own.ar());
        }).join();
        EXPECT_FALSE(seenOnOtherThread);
        {
            const uoComponentRecordsScope nested(other.ar());
            EXPECT_TRUE(uoComponentRecordsScope::inside(other.ar()));
            EXPECT_TRUE(uoComponentRecordsScope::inside(in.ar()));
        }
        EXPECT_FALSE(uoComponentRecordsScope::inside(other.ar()));
        EXPECT_TRUE(uoComponentRecordsScope::inside(in.ar()));
    }
    EXPECT_FALSE(uoComponentRecordsScope::inside(in.ar()));
}

// A long chain of nested components is checked without a walk per level.
TEST(ShadedRecords, DeepNesting) {
    constexpr int kDepth = 1000;
    std::vector<int> all;
    const auto a = ReadShaded(Archive(8000,
                                      [&](AssemblyWriter& w) {
                                          for (int i = 1; i <= kDepth; ++i) {
                                              ShadedRecordFields f = Record(u"r", 1 + i % 2);
                                              f.decals.clear();
                                              if (i < kDepth) f.children = {i + 1};
                                              f.parent = i - 1;
                                              w.defineRecord(i, f);
                                              all.push_back(i);
                                          }
                                          w.writeShadedArray(all);
                                      }),
                              8000);
    ASSERT_EQ(a->GetSize(), kDepth);
    EXPECT_EQ(a->getRecord(kDepth - 1)->getParent(), a->getRecord(kDepth - 2));
}

// ---------------------------------------------------------------------------
// Wireframe records

std::unique_ptr<uoTempAssemblyWFRDataArray_c> ReadWireframes(const Bytes& bytes, int version) {
    VersionedArchive in(bytes, version);
    auto array = std::make_unique<uoTempAssemblyWFRDataArray_c>();
    array->Serialize(in.ar());
    EXPECT_TRUE(in.atEnd()) << version;
    return array;
}

WireframeRecordFields Wireframe(const char16_t* name, int bucket, int polys) {
    WireframeRecordFields f;
    f.header.name = name;
    f.header.visual = 3;
    f.viewBucket = bucket;
    for (int i = 0; i < polys; ++i) f.polys.push_back(fixtures::SamplePoly(i + 2, i + 1.0));
    f.value1 = 44;
    return f;
}

fixtures::ViewBucketFields Bucket(int visual, std::vector<int> subs = {}) {
    fixtures::ViewBucketFields f;
    f.bucket.lists[2] = {fixtures::SamplePoly(3)};
    f.visual = visual;
    f.subBuckets = std::move(subs);
    return f;
}

TEST(WireframeRecords, HeadersBucketsAndPolylines) {
    for (const int v : {930, 931, 8000}) {
        SCOPED_TRACE(v);
        const auto a = ReadWireframes(Archive(v,
                                              [](AssemblyWriter& w) {
                                                  w.defineViewBucket(1, Bucket(3));
                                                  w.defineWireframe(1, Wireframe(u"a", 1, 3));
                                                  w.defineWireframe(2, Wireframe(u"b", 1, 0));
                                                  w.writeWireframeArray({1, 2});
                                              }),
                                      v);
        ASSERT_EQ(a->GetSize(), 2);
        const uoTempAssemblyWFRData_c* first = a->getRecord(0);
        const uoTempAssemblyWFRData_c* second = a->getRecord(1);
        EXPECT_EQ(first->getHeader().getName(), CString(u"a"));
        ASSERT_NE(first->getViewBucket(), nullptr);
        EXPECT_EQ(second->getViewBucket(), first->getViewBucket());
        ASSERT_EQ(first->getPolys().Count(), 3);
        EXPECT_EQ(first->getPolys().ElementAt(2)->getPointCount(), 4);
        // No polylines: value1 still follows the count.
        EXPECT_EQ(second->getPolys().Count(), 0);
        EXPECT_EQ(second->getValue1(), 44);
        // Bucket and header share their visual properties from 3217 on.
        if (v >= 3217) {
            EXPECT_EQ(first->getViewBucket()->getVisualProperties(), first->getHeader().getVisualProperties());
        }
    }
}

// A bucket that is a sub-bucket and a record's bucket: the sub-bucket is
// the owning reference. Read as a sub-bucket first, the record refers to
// it; read as a record's bucket first, the sub-bucket reference is a second
// owner and the archive refuses it.
TEST(WireframeRecords, BucketThatIsAlsoASubBucket) {
    const auto a = ReadWireframes(Archive(8000,
                                          [](AssemblyWriter& w) {
                                              w.defineViewBucket(1, Bucket(1, {2}));
                                              w.defineViewBucket(2, Bucket(2));
                                              w.defineWireframe(1, Wireframe(u"a", 1, 1));
                                              w.defineWireframe(2, Wireframe(u"b", 2, 1));
                                              w.writeWireframeArray({1, 2});
                                          }),
                                  8000);
    EXPECT_EQ(a->getRecord(1)->getViewBucket(), (*a->getRecord(0)->getViewBucket()->getSubBuckets())[0]);

    VersionedArchive in(Archive(8000,
                                [](AssemblyWriter& w) {
                                    w.defineViewBucket(1, Bucket(1, {2}));
                                    w.defineViewBucket(2, Bucket(2));
                                    w.defineWireframe(1, Wireframe(u"a", 2, 1));
                                    w.defineWireframe(2, Wireframe(u"b", 1, 1));
                                    w.writeWireframeArray({1, 2});
                                }),
                        8000);
    uoTempAssemblyWFRDataArray_c array;
    try {
        array.Serialize(in.ar());
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
}

// Likewise a wireframe record shows a view bucket that a record of the
// array (or one of its buckets, as a sub-bucket) created: here the bucket
// of a wireframe record that a face of a part read before dropped.
TEST(WireframeRecords, BucketsOfObjectsTheArchiveFreesAreRefused) {
    constexpr int kDropping = 3000;
    uoTempAssemblyWFRDataArray_c array;
    std::unique_ptr<CObject> part;
    {
        ArchiveWriter w;
        AssemblyWriter writer(w, kDropping);
        writer.parts().defineVisual(1, fixtures::PlainVisual(0x100));
        writer.defineViewBucket(1, Bucket(1));
        writer.defineViewBucket(2, Bucket(1));
        writer.defineWireframe(9, Wireframe(u"dropped", 1, 1));
        writer.defineWireframe(1, Wireframe(u"a", 2, 1));
        writer.defineWireframe(2, Wireframe(u"b", 1, 1));
        fixtures::PartFields p = fixtures::SmallPart(1, 1);
        p.bodies[0].fields.faces[0].fields.record.droppedObject = [&writer](ArchiveWriter&) {
            writer.writeWireframeRef(9);
        };
        writer.definePart(1, p);
        writer.writePartRef(1);
        writer.writeWireframeArray({1, 2});
        VersionedArchive in(w.bytes(), kDropping);
        part.reset(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c)));
        EXPECT_THROW(array.Serialize(in.ar()), CFileException);
    }
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_NE(array.getRecord(0)->getViewBucket(), nullptr);
    EXPECT_EQ(array.getRecord(1)->getViewBucket(), nullptr);
    suCollectedObjects collected;
    array.getVisPropsForDelete(collected);
    collected.deleteAll();
}

TEST(WireframeRecords, ForeignElementsAreRefused) {
    VersionedArchive in(Archive(8000,
                                [](AssemblyWriter& w) {
                                    w.defineWireframe(1, Wireframe(u"a", 0, 1));
                                    w.writeWireframeArray({1, -1});
                                }),
                        8000);
    uoTempAssemblyWFRDataArray_c array;
    EXPECT_THROW(array.Serialize(in.ar()), CFileException);
}

TEST(WireframeRecords, IsType) {
    uoTempAssemblyWFRDataArray_c wireframes;
    uoTempAssemblySHDDataArray_c shaded;
    EXPECT_NE(IsType_uoTempAssemblyWFRDataArray_c(wireframes), 0);
    EXPECT_EQ(IsType_uoTempAssemblyWFRDataArray_c(shaded), 0);
}

// A read that fails inside an array, after an element that refers back to
// an object of another class, leaves that element in the array: the
// collection pass that runs when the array's owner goes skips it.
TEST(ComponentRecordArrays, CollectionSkipsForeignElementsOfAFailedRead) {
    const std::function<void(CArchive&, suCollectedObjects&)> cases[] = {
        [](CArchive& ar, suCollectedObjects& collected) {
            uoTempAssemblySHDDataArray_c array;
            EXPECT_THROW(array.Serialize(ar), CArchiveException);
            array.getVisPropsForDelete(collected);
        },
        [](CArchive& ar, suCollectedObjects& collected) {
            uoTempAssemblyWFRDataArray_c array;
            EXPECT_THROW(array.Serialize(ar), CArchiveException);
            array.getVisPropsForDelete(collected);
        },
    };
    for (const auto& readAndCollect : cases) {
        ArchiveWriter w;
        const std::uint32_t foreign = fixtures::writeVisualObject(w, fixtures::PlainVisual(0x123), 8000);
        // Two elements: the visual properties again, then the data ends.
        w.count(2).ref(foreign);
        VersionedArchive in(w.bytes(), 8000);
        in.ar().ReadObject(RUNTIME_CLASS(moVisualProperties_c), CArchive::Take::none);
        suCollectedObjects collected;
        readAndCollect(in.ar(), collected);
        EXPECT_EQ(collected.count(), 0);
    }
}

}  // namespace
}  // namespace qmdl
