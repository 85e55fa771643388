// Assembly documents read through the document reader, compound files and
// zip containers, plain and "__ZLB": the active configuration, the
// component records compared with what the builder wrote at versions on
// both sides of their gates, parts shared by back-reference read once and
// freed once, wireframe arrays and view buckets as set objects, and damaged
// assemblies (cut anywhere, cycles, foreign classes, huge counts) that
// answer 6 (the sanitizer preset shows a double delete or a leak).
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "appearance/visual_properties.h"
#include "display/assembly/assembly_shd_data.h"
#include "display/assembly/assembly_wfr_data.h"
#include "display/tessellation/part_tess_data.h"
#include "display/assembly/view_bucket.h"
#include "document/assm_display_lists.h"
#include "document/disp_lists_doc.h"
#include "fixtures/assembly_document.h"
#include "storage/open_storage_manager.h"

namespace qmdl {
namespace {

using fixtures::AssemblyDocumentFields;
using fixtures::Bytes;
using fixtures::DocumentBuilder;
using fixtures::StreamForm;

enum class Container { compound, zip };

// Keeps a temporary directory and the document read last. lists() and records() look into that
// document, so they need a read that produced assembly lists, and what they return lives only
// until the next read.
class AssemblyDocuments {
public:
    std::string write(const DocumentBuilder& doc, Container container) {
        // Both container forms use this one path, so a later write lands on the file of the
        // earlier one.
        const std::string path = m_dir.file("car.kvtasm");
        if (container == Container::compound) {
            doc.writeCompoundFile(path);
        } else {
            doc.writeZipContainer(path, fixtures::LibraryZipFormat());
        }
        return path;
    }
    QMXDLReader_FileLoadResult read(const std::string& path) {
        // Replacing the document destroys the previous one, together with the records and sets
        // that tests got from it.
        document = std::make_unique<CDispListsDoc>();
        DWORD version = 0;
        const QMXDLReader_FileLoadResult r = document->ReadFile(CString(path.c_str()), version);
        // Checked whatever the result was: after a failed read, too, the manager must not keep the
        // file open, or the next write to the same path would meet it.
        EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(path.c_str())), nullptr) << path;
        return r;
    }
    QMXDLReader_FileLoadResult read(const AssemblyDocumentFields& f, Container container = Container::compound) {
        return read(write(fixtures::AssemblyDocument(f), container));
    }
    // The stream given in place of the document's "DisplayLists".
    QMXDLReader_FileLoadResult readStream(const AssemblyDocumentFields& f, const Bytes& stream,
                                          StreamForm form = StreamForm::plain) {
        DocumentBuilder doc = fixtures::AssemblyDocument(f);
        // The builder has already put its own lists stream into the document. It has to go first,
        // or the replacement would stand beside it.
        DocStorageErase(doc);
        doc.displayLists(stream, form);
        // The zip container: the quicker of the two to build.
        return read(write(doc, Container::zip));
    }
    const CAssmDisplayLists& lists() const { return *document->getAssyDisplayLists(); }
    const uoTempAssemblySHDDataArray_c& records() const { return lists().getAssemblyData(); }

    std::unique_ptr<CDispListsDoc> document;

private:
    static void DocStorageErase(DocumentBuilder& doc) {
        auto& streams = doc.root().storage(u"Contents").streams;
        // rfind with position 0 matches only at the start of the name, so this is a prefix test:
        // the plain name is erased, and so is one with a suffix after it.
        std::erase_if(streams, [](const fixtures::DocStream& s) { return s.name.rfind(u"DisplayLists", 0) == 0; });
    }
    fixtures::TempDir m_dir;
};

const uoTempAssemblySHDData_c* Record(const AssemblyDocuments& docs, int i) { return docs.records().getRecord(i); }

// The parameters are the container and the form of the stream; the same expectations hold for all
// combinations.
class SampleAssemblyTest : public ::testing::TestWithParam<std::tuple<Container, StreamForm>> {};

TEST_P(SampleAssemblyTest, OpensWithItsComponentsAndConfiguration) {
    AssemblyDocumentFields f = fixtures::SampleAssembly();
    f.form = std::get<1>(GetParam());
    AssemblyDocuments docs;
    ASSERT_EQ(docs.read(f, std::get<0>(GetParam())), QMXDLReader_FileLoad_OK);
    EXPECT_EQ(docs.document->getActiveConfigName(), CString(u"Heavy"));
    ASSERT_NE(docs.document->getAssyDisplayLists(), nullptr);
    EXPECT_EQ(docs.lists().GetType(), CDisplayListsBase::AssemblyDisplayList);
    EXPECT_FALSE(docs.lists().IsEmpty());

    ASSERT_EQ(docs.records().GetSize(), 4);
    const uoTempAssemblySHDData_c* wheel1 = Record(docs, 0);
    const uoTempAssemblySHDData_c* wheel2 = Record(docs, 1);
    const uoTempAssemblySHDData_c* axle = Record(docs, 2);
    const uoTempAssemblySHDData_c* pin = Record(docs, 3);
    EXPECT_EQ(wheel1->getHeader().getName(), CString(u"wheel-1@car.kvtasm"));
    EXPECT_EQ(wheel2->getHeader().getTransform().translation().x(), 0.15);
    EXPECT_EQ(wheel1->getHeader().getModelString(), CString(u"wheel.kvtprt"));
    // The wheels show one part, read once.
    ASSERT_NE(wheel1->getPartTessData(), nullptr);
    // The pointers are compared, not the contents: two equal copies of the part would fail here.
    EXPECT_EQ(wheel1->getPartTessData(), wheel2->getPartTessData());
    EXPECT_EQ(wheel1->getPartTessData()->getNumBodies(), 1);
    EXPECT_EQ(wheel1->getHeader().getVisualProperties()->getColor(), 0x000000FFu);
    // The axle is a sub-assembly without a part, holding the pin.
    EXPECT_EQ(axle->isSubAssembly(), 1);
    EXPECT_EQ(axle->getPartTessData(), nullptr);
    ASSERT_EQ(axle->getChildCount(), 1);
    // The pin is both an element of the array and a child of the axle. The pointers must agree,
    // since a second copy would have its own parent and its own lifetime.
    EXPECT_EQ(axle->getChild(0), pin);
    EXPECT_EQ(pin->getParent(), axle);
    EXPECT_EQ(wheel1->getParent(), nullptr);
    EXPECT_NE(pin->getPartTessData(), wheel1->getPartTessData());

    // The sets: a wireframe array whose records share one bucket, and a
    // two-dimensional view bucket.
    const suObArray& sets = docs.lists().getSetObjects();
    ASSERT_EQ(sets.GetSize(), 2);
    // The static_cast below checks nothing at run time, so the type test has to be an ASSERT that
    // ends the test before the cast.
    ASSERT_NE(IsType_uoTempAssemblyWFRDataArray_c(*sets[0]), 0);
    const auto& wireframes = *static_cast<const uoTempAssemblyWFRDataArray_c*>(sets[0]);
    ASSERT_EQ(wireframes.GetSize(), 2);
    EXPECT_EQ(wireframes.getRecord(0)->getViewBucket(), wireframes.getRecord(1)->getViewBucket());
    EXPECT_EQ(wireframes.getRecord(0)->getPolys().Count(), 1);
    EXPECT_EQ(wireframes.getRecord(0)->getPolys().ElementAt(0)->getPointCount(), 5);
    EXPECT_EQ(wireframes.getRecord(0)->getViewBucket()->getBucket()->getList(1).Count(), 2);
    ASSERT_NE(IsType_uiViewBucket_c(*sets[1]), 0);
    const auto& sketch = *static_cast<const uiViewBucket_c*>(sets[1]);
    EXPECT_EQ(sketch.getBucket()->is2D(), 1);
    const gcBucketPoly_c& flat = *sketch.getBucket()->getList(1).ElementAt(0);
    // Points in list 1 of a two-dimensional bucket have no third coordinate of their own, so z
    // must come out as exactly 0.
    EXPECT_EQ(flat.getPointList()[2].z(), 0.0);
    // The expected value is narrowed to float and widened again to match coordinates held as
    // floats. 2.5 * 0.05 gives 0.125, which a float holds exactly, so an exact comparison works.
    EXPECT_EQ(flat.getPointList()[2].y(), static_cast<double>(static_cast<float>(2.5 * 0.05)));
    // List 14 of a two-dimensional bucket carries three coordinates.
    const gcBucketPoly_c& deep = *sketch.getBucket()->getList(14).ElementAt(0);
    EXPECT_EQ(deep.getPointList()[1].z(), static_cast<double>(static_cast<float>(1.25 * 0.05)));
    EXPECT_EQ(sketch.getVisualProperties()->getColor(), 0x0000FF00u);
}

INSTANTIATE_TEST_SUITE_P(Forms, SampleAssemblyTest,
                         ::testing::Combine(::testing::Values(Container::compound, Container::zip),
                                            ::testing::Values(StreamForm::plain, StreamForm::zlb)),
                         [](const auto& info) {
                             // GoogleTest wants unique names made of letters, digits and
                             // underscores. The four combinations give names such as
                             // compound_plain and zip_zlb.
                             return std::string(std::get<0>(info.param) == Container::compound ? "compound" : "zip") +
                                    (std::get<1>(info.param) == StreamForm::zlb ? "_zlb" : "_plain");
                         });

TEST(AssemblyDocument, VersionsOnBothSidesOfTheRecordGates) {
    // Pairs of neighbouring versions around each gate, then a much later one. No value below
    // depends on the pairs at 930 and 4527; for them a successful load with the right records
    // shows that the reader stayed in step with the stream.
    for (const std::uint32_t v : {930u, 931u, 3550u, 3551u, 4335u, 4336u, 4527u, 4528u, 8000u}) {
        SCOPED_TRACE(v);
        AssemblyDocumentFields f = fixtures::SampleAssembly();
        f.fileVersion = v;
        // The document and its display lists get the same version, so a gate gives the same answer
        // whichever of the two it looks at.
        f.dlVersion = v;
        f.history.reset();
        // 5 differs from the default of -1, so the check below can tell a key that was read from
        // one that was not.
        for (auto& [id, r] : f.records) r.displayStateKey = 5;
        AssemblyDocuments docs;
        ASSERT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
        ASSERT_EQ(docs.records().GetSize(), 4);
        EXPECT_EQ(Record(docs, 2)->getChildCount(), v >= 3551 ? 1 : 0);
        // The parent follows from the child list. At 3550 no children are read, so the pin has no
        // parent either, although it is still in the array.
        EXPECT_EQ(Record(docs, 3)->getParent() != nullptr, v >= 3551);
        EXPECT_EQ(Record(docs, 0)->getDisplayStateKey(), v >= 4336 ? 5 : -1);
        EXPECT_EQ(Record(docs, 0)->getPartTessData(), Record(docs, 1)->getPartTessData());
        EXPECT_EQ(docs.document->getActiveConfigName(), CString(u"Heavy"));
    }
}

TEST(AssemblyDocument, EmptyAndModelLessAssemblies) {
    AssemblyDocuments docs;
    AssemblyDocumentFields f;
    // Three steps on one set of fields: lists marked absent, then lists present but with nothing
    // in them, then no model but one set. Only the last counts as a document with content.
    f.lists.present = 0;
    EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_EmptyDocument);
    f.lists.present = 1;
    EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_EmptyDocument) << "no records, no sets";
    f.lists.hasModel = 0;
    f.lists.sets = {fixtures::SetRecordFields{}};
    EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_OK) << "a set makes it not empty";
    EXPECT_TRUE(docs.records().IsEmpty());
}

// Components over a few parts, flat and nested: every part is read once and
// freed once, every header shares its part's visual properties.
TEST(AssemblyDocument, ManyComponentsShareFewParts) {
    // Record i is a top-level one when i % depth is 0. Depth 1 makes all 200 top-level; depth 50
    // leaves 0, 50, 100 and 150 at the top and gives the other 196 a parent.
    for (const int depth : {1, 50}) {
        SCOPED_TRACE(depth);
        AssemblyDocuments docs;
        ASSERT_EQ(docs.read(fixtures::LargeAssembly(200, 7, depth)), QMXDLReader_FileLoad_OK);
        ASSERT_EQ(docs.records().GetSize(), 200);
        std::set<const uoTempPartTessData_c*> parts;
        for (int i = 0; i < 200; ++i) {
            const uoTempAssemblySHDData_c* r = Record(docs, i);
            parts.insert(r->getPartTessData());
            // The same object, not an equal one: the header and the part refer to one set of
            // properties, which must be freed once.
            EXPECT_EQ(r->getHeader().getVisualProperties(), r->getPartTessData()->getModelVizProp(-1));
            EXPECT_EQ(r->getParent() != nullptr, i % depth != 0);
        }
        // Distinct pointers are counted, so a part read a second time would raise the number above
        // 7.
        EXPECT_EQ(parts.size(), 7u);
    }
}

TEST(AssemblyDocument, CutAnywhereIsAReadError) {
    const AssemblyDocumentFields f = fixtures::SampleAssembly();
    const Bytes whole = fixtures::AssemblyDisplayListsStream(8000, f);
    AssemblyDocuments docs;
    // The uncut stream must load through the same replacement path first; otherwise the errors
    // below could come from the replacement and not from the cut.
    ASSERT_EQ(docs.readStream(f, whole), QMXDLReader_FileLoad_OK);
    // Steps byte by byte up to offset 48, then by 97: 47, 48, 145, 242 and so on. As 97 is odd,
    // the later cuts fall on even and odd offsets alike.
    for (std::size_t at = 0; at < whole.size(); at += at < 48 ? 1 : 97) {
        SCOPED_TRACE(at);
        EXPECT_EQ(docs.readStream(f, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at))),
                  QMXDLReader_FileLoad_ReadError);
    }
    // The byte is dropped before the stream is given its "__ZLB" form, so here the content ends
    // early and not the packed data.
    EXPECT_EQ(docs.readStream(f, Bytes(whole.begin(), whole.end() - 1), StreamForm::zlb),
              QMXDLReader_FileLoad_ReadError);
}

TEST(AssemblyDocument, DamagedAssembliesAreReadErrors) {
    struct Case {
        const char* what;
        // Changes a fresh sample before it is written. The builder does the writing, so the
        // container around the damaged records stays well formed.
        std::function<void(AssemblyDocumentFields&)> damage;
    };
    // Records are keyed from 1: 1 and 2 are the wheels, 3 the axle, 4 the pin. The first case
    // gives 3 -> 4 -> 3, a cycle. Leaving 4 out of the top level makes it a child that is not in
    // the array. An id of -1 puts in an object of a foreign class. The two huge counts promise far
    // more data than follows and must end as read errors.
    const Case cases[] = {
        {"a component its own descendant", [](AssemblyDocumentFields& f) { f.records[4].children = {3}; }},
        {"a component in two parents",
         [](AssemblyDocumentFields& f) {
             // The pin already belongs to record 3, so this gives it a second parent.
             f.records[1].children = {4};
             f.records[1].subAssembly = true;
         }},
        {"a component outside the array", [](AssemblyDocumentFields& f) { f.topLevel = {1, 2, 3}; }},
        {"a foreign element", [](AssemblyDocumentFields& f) { f.topLevel.push_back(-1); }},
        {"a foreign child", [](AssemblyDocumentFields& f) { f.records[3].children = {4, -1}; }},
        {"a foreign part", [](AssemblyDocumentFields& f) { f.records[2].part = -1; }},
        {"a foreign wireframe record", [](AssemblyDocumentFields& f) { f.wireframeSets[0].second.push_back(-1); }},
        {"a foreign view bucket", [](AssemblyDocumentFields& f) { f.wireframes[2].viewBucket = -1; }},
        {"a record bucket that is a sub-bucket later",
         [](AssemblyDocumentFields& f) { f.viewBuckets[2].subBuckets = {1}; }},
        {"a huge value count", [](AssemblyDocumentFields& f) { f.records[4].storedValueCount = INT_MAX; }},
        {"a huge polyline count",
         [](AssemblyDocumentFields& f) { f.wireframes[2].polys[0].storedCount = INT_MAX - 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one damage does not carry over into the next.
        AssemblyDocumentFields f = fixtures::SampleAssembly();
        c.damage(f);
        AssemblyDocuments docs;
        EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_ReadError);
        // What was read stays in the container and goes with the document.
        EXPECT_NE(docs.document->getAssyDisplayLists(), nullptr);
    }
}

// The point mode of a bucket belongs to the archive and thread reading it:
// documents with two-dimensional buckets read on two threads at once read
// as they do alone.
TEST(AssemblyDocument, TwoThreadsReadTwoDocuments) {
    fixtures::TempDir dir;
    const AssemblyDocumentFields f = fixtures::SampleAssembly();
    // One file for each thread: the open storage manager is reached through a single global
    // accessor, and separate paths keep the two readers from meeting on one entry.
    const std::string paths[2] = {dir.file("a.kvtasm"), dir.file("b.kvtasm")};
    for (const std::string& path : paths) fixtures::AssemblyDocument(f).writeZipContainer(path, fixtures::LibraryZipFormat());
    // Both threads run the same lambda and count into this by reference, hence the atomic. The
    // test's own expectation waits until they have ended.
    std::atomic<int> wrong{0};
    const auto reader = [&](const std::string& path) {
        for (int i = 0; i < 20; ++i) {
            // A new document in each round, destroyed at its end, so that loading and freeing on
            // one thread overlap with those on the other.
            CDispListsDoc doc;
            DWORD version = 0;
            if (doc.ReadFile(CString(path.c_str()), version) != QMXDLReader_FileLoad_OK) {
                ++wrong;
                // After a failed read the set objects below may not exist, so the round ends here.
                continue;
            }
            const auto& sketch = *static_cast<const uiViewBucket_c*>(doc.getAssyDisplayLists()->getSetObjects()[1]);
            const auto& wire = *static_cast<const uoTempAssemblyWFRDataArray_c*>(doc.getAssyDisplayLists()->getSetObjects()[0]);
            if (sketch.getBucket()->getList(1).ElementAt(0)->getPointList()[2].z() != 0.0) ++wrong;
            // The opposite condition to the line above: a wireframe point must keep its third
            // coordinate. If one thread's point mode leaked into the other, a flat point would
            // gain a z or this one would lose it.
            if (wire.getRecord(0)->getPolys().ElementAt(0)->getPointList()[1].z() == 0.0) ++wrong;
        }
    };
    std::thread first(reader, paths[0]);
    std::thread second(reader, paths[1]);
    // Both joins come before the count is read and before the directory, the paths and the lambda
    // go out of scope, as the threads use them by reference.
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(AssemblyDocument, ConfigurationOfAnOlderFile) {
    AssemblyDocumentFields f = fixtures::SampleAssembly();
    // The document's version and that of its display lists differ on purpose here: 2000 against
    // 8000. The active configuration must still be found, and the lists must still be read by
    // their own version.
    f.fileVersion = 2000;
    f.dlVersion = 8000;
    f.history.reset();
    AssemblyDocuments docs;
    ASSERT_EQ(docs.read(f, Container::zip), QMXDLReader_FileLoad_OK);
    EXPECT_EQ(docs.document->getActiveConfigName(), CString(u"Heavy"));
}

}  // namespace
}  // namespace qmdl
