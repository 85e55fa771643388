// Drawing documents read through the document reader, compound files and
// zip containers, plain and "__ZLB", below and from the version at which
// the buckets and the referenced-model section move to "VBLists": sheets
// and the active sheet, views with their buckets and items, the per-view
// tables, embedded model copies; the has-items check, a missing "VBLists",
// a drawing without "Contents", and damaged drawings cut anywhere (the
// sanitizer preset shows a leak or a double delete).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "display/buckets/bucket.h"
#include "display/items/dyn_list.h"
#include "display/layer_mgr.h"
#include "display/sketch_bitmap.h"
#include "display/sketch_bitmap_data.h"
#include "display/styles/line_style_mgr.h"
#include "display/tessellation/part_tess_data.h"
#include "display/assembly/view_bucket.h"
#include "document/assm_display_lists.h"
#include "document/disp_lists_doc.h"
#include "document/drwg_display_lists.h"
#include "document/part_display_lists.h"
#include "fixtures/display_records.h"
#include "fixtures/drawing_document.h"
#include "storage/open_storage_manager.h"
#include "support/part_document_checks.h"

namespace qmdl {
namespace {

using fixtures::Bytes;
using fixtures::DocumentBuilder;
using fixtures::DrawingDocumentFields;
using fixtures::ModelRefFields;
using fixtures::StreamForm;

using test::Container;

// The version at which the buckets move to "VBLists".
constexpr int kVBLists = 3946;

// Keeps a temporary directory and the document of the latest read together for one test. A loop
// can call read() again on the same object: each call puts its result in `document`, so references
// taken from lists() belong to the read before and must not be used afterwards.
class Drawings {
public:
    // The name counts, because the document takes its kind from the file name; the default ends in
    // "kvtdrw" so that the file is read as a drawing. Writing twice under one name goes to the
    // same path in the directory.
    std::string write(const DocumentBuilder& doc, Container container, const char* name = "plan.kvtdrw") {
        const std::string path = m_dir.file(name);
        test::WriteDocument(doc, container, path);
        return path;
    }
    // A unique_ptr cannot be copied, so `document` goes in by reference and the call can fill it.
    // The result code has to be checked before the lists are asked for.
    QMXDLReader_FileLoadResult read(const std::string& path) { return test::ReadDocumentClosed(document, path); }
    // Takes the whole path from fields to document: the fixture turns them into a builder, write()
    // puts that on disk under the default name, and the overload above reads it back.
    QMXDLReader_FileLoadResult read(const DrawingDocumentFields& f, Container container = Container::zip) {
        return read(write(fixtures::DrawingDocument(f), container));
    }
    // Dereferences both the document and its drawing lists unchecked, so it may be called after a
    // read that answered OK and not after a failed one. That is why the tests assert the result
    // first or skip the rest of the case.
    const CDrwgDisplayLists& lists() const { return *document->getDrawingDisplayLists(); }
    const fixtures::TempDir& dir() const { return m_dir; }

    std::unique_ptr<CDispListsDoc> document;

private:
    fixtures::TempDir m_dir;
};

// Goes from the view to its view bucket and on to the graphics bucket inside, which holds the
// numbered polyline lists. Neither step checks for null, so the view must exist and have a bucket;
// a view stored without items has none.
const gcBucket_c& Graphics(const CDrwgDisplayLists& lists, int view) {
    return *lists.getView(view)->getBucket()->getBucket();
}

// The parameters are the container, the form of the streams and the display list version, in that
// order; std::get picks them by position.
class SampleDrawingTest : public ::testing::TestWithParam<std::tuple<Container, StreamForm, int>> {};

TEST_P(SampleDrawingTest, OpensWithSheetsViewsAndTables) {
    const int version = std::get<2>(GetParam());
    DrawingDocumentFields f = fixtures::SampleDrawing(version);
    f.form = std::get<1>(GetParam());
    Drawings docs;
    ASSERT_EQ(docs.read(f, std::get<0>(GetParam())), QMXDLReader_FileLoad_OK);
    ASSERT_NE(docs.document->getDrawingDisplayLists(), nullptr);
    EXPECT_EQ(docs.document->getPartDisplayLists(), nullptr);
    const CDrwgDisplayLists& lists = docs.lists();
    EXPECT_EQ(lists.GetType(), CDisplayListsBase::DrawingDisplayList);
    EXPECT_FALSE(lists.IsEmpty());

    // The counts are asserted, not merely expected, because the lines below dereference sheets and
    // views by index and would crash on a short table.
    ASSERT_EQ(lists.getNumSheets(), 2);
    EXPECT_EQ(lists.getActiveSheet(), 1);
    EXPECT_EQ(lists.getSheet(0)->name, CString(u"Sheet1"));
    EXPECT_EQ(lists.getSheet(1)->name, CString(u"Sheet2"));
    EXPECT_EQ(lists.getSheet(0)->valueX, 0.42);
    EXPECT_EQ(lists.getSheet(0)->bucket->getBucket()->getItems().GetCount(), 2);
    // An index one past the last sheet answers null, so callers can probe for a sheet without
    // checking the count.
    EXPECT_EQ(lists.getSheet(2), nullptr);

    ASSERT_EQ(lists.getNumViews(), 2);
    const CDrwgDisplayLists::uiView_c& view = *lists.getView(0);
    // The sample numbers the view's values as 10 plus their index, so two values read in the wrong
    // order or from a neighbouring slot show up as a wrong number.
    EXPECT_EQ(view.getValue(0), 10);
    EXPECT_EQ(view.getValue(1), 11);
    EXPECT_EQ(view.getValue(5), 15);
    EXPECT_EQ(view.getValue(6), 16);
    // A scale of -1 stands for a view without perspective, the state in which PreApplyTransforms
    // leaves a view alone.
    EXPECT_EQ(view.getPerspectiveScale(), -1.0);
    ASSERT_NE(view.getBucket(), nullptr);
    ASSERT_EQ(Graphics(lists, 0).getList(5).Count(), 1);
    EXPECT_EQ(Graphics(lists, 0).getList(5).ElementAt(0)->getPointCount(), 4);
    EXPECT_EQ(Graphics(lists, 1).getList(6).ElementAt(0)->getPointCount(), 3);
    // From "VBLists" on, the view's items follow the bucket's own.
    EXPECT_EQ(Graphics(lists, 0).getItems().GetCount(), version >= kVBLists ? 4 : 2);
    // The two answers follow from where the polylines lie: view 0 has its line in list 5, which is
    // for shaded lines, and view 1 has its line in list 6, a wire list that makes a bucket
    // unshadable.
    EXPECT_TRUE(view.is_shadable_bucket());
    EXPECT_FALSE(lists.getView(1)->is_shadable_bucket());

    // What follows the views is read in its place.
    EXPECT_EQ(lists.getIdList(), (std::vector<UINT>{7, 8, 9}));
    ASSERT_NE(lists.getLayerMgr(), nullptr);
    EXPECT_EQ(lists.getLayerMgr()->isLayerOn(1), 1);
    ASSERT_EQ(lists.getNumViewEntries(), 2);
    EXPECT_EQ(lists.getViewValue1(1), 1);
    EXPECT_EQ(lists.getViewValue2(1), 2);
    EXPECT_EQ(lists.getNumModels(), 0);
}

// Two containers, two stream forms and three versions make twelve runs. Versions 3945 and 3946
// stand on either side of the move to "VBLists", so both places for the buckets are read in each
// container and form.
INSTANTIATE_TEST_SUITE_P(Forms, SampleDrawingTest,
                         ::testing::Combine(::testing::Values(Container::compound, Container::zip),
                                            ::testing::Values(StreamForm::plain, StreamForm::zlb),
                                            ::testing::Values(kVBLists - 1, kVBLists, 8000)));

// Every gate of the drawing's records, on both sides (the version just
// below it and the version itself, so that a gate one off in either
// direction shows): the records after the views come out right only when
// every field before them was read in its place.
TEST(DrawingDocument, EveryVersionReadsEveryRecordInItsPlace) {
    for (int version :
         {700,  766,  767,  770,  776,  777,  800,  807,  808,  1330, 1331, 1336, 1337, 1400, 1860, 1861, 1870, 1881, 1882,
          1890, 1891, 1900, 2067, 2068, 2100, 2282, 2283, 2318, 2319, 2330, 2335, 2336, 2340, 2345, 2346, 2360, 2365, 2366,
          2400, 2437, 2438, 2450, 2469, 2470, 2500, 2605, 2606, 2607, 2608, 2700, 2753, 2754, 2755, 2756, 2757, 2758, 2760,
          3000, 3159, 3160, 3170, 3258, 3259, 3260, 3287, 3288, 3290, 3291, 3292, 3604, 3605, 3610, 3667, 3668, 3700, 3945,
          3946, 3953, 3954, 3960, 3982, 3983, 3990, 4261, 4262, 4297, 4298, 4300, 4303, 4304, 4310, 4527, 4528, 4530, 4532,
          4533, 4540, 4604, 4605, 4606, 4852, 4853, 4860, 5156, 5157, 5160, 5170, 5171, 5200, 6190, 6191, 6200, 7150, 8000}) {
        SCOPED_TRACE(version);
        // The optional fields below are filled for every version, also for those that do not store
        // them. The expectations further down then tell a field that was read from one that kept
        // its default.
        DrawingDocumentFields f = fixtures::SampleDrawing(version);
        f.views[0].points = {{1, 2, 3}, {4, 5, 6}};
        f.views[0].pointSets = {{{7, 8, 9}}, {}};
        f.views[0].vectors = {{0, 0, 1}};
        f.views[0].flagPoint = fixtures::Triple{1, 1, 1};
        f.views[0].flagByte = 9;
        f.views[0].perspectiveScale = 2.5;
        f.views[0].nameRecord = u"view name";
        f.views[0].intMap = {{1, 2}};
        // Writes a count of two, one named object and one null reference. The null keeps its slot
        // in the array, which is why two objects are expected below and not one.
        f.views[0].objects = [](fixtures::ArchiveWriter& w) {
            w.count(2);
            fixtures::WriteNodeNameObject(w, u"first");
            w.null();
        };
        fixtures::PropertyHolderFields holder;
        holder.name = u"holder";
        f.views[0].componentProperties = {{4, holder}};
        f.strings = {u"one", u"two"};
        // The second path comes without a set of names and still makes an entry, so the map holds
        // two from version 5171 on.
        f.modelPaths = {{u"C:\\models\\a.kvtprt", std::vector<std::u16string>{u"x"}}, {u"b.kvtasm", std::nullopt}};
        // One real style and one absent one: from version 2608 the manager is expected to hold 1,
        // so the absent style is read past and not counted. Below that version the list is not
        // read and the manager answers 7.
        f.lineStyles = {fixtures::LineStyleFields{u"DASHDOT", "d", {0.5, -0.25}, 1}, std::nullopt};
        f.models.entries[1].names = {u"n1", u"n2"};
        f.models.entries[1].ids = {5, 6};
        // No getter below asks for the dropped names and ids. They are checked through the records
        // behind them, which would come out wrong if the reader did not step over exactly these
        // bytes.
        f.models.entries[0].droppedNames = {u"dropped"};
        f.models.entries[0].droppedIds1 = {1};
        f.models.entries[0].droppedIds2 = {2};
        ModelRefFields part;
        part.path = u"embedded.kvtprt";
        part.part = fixtures::SmallPart(2, 1);
        part.visual = 1;
        f.models.models = {part};
        // A textured plane showing a 1 x 1 picture, then a null picture's.
        const fixtures::SketchBitmapFields picture = fixtures::PictureOf(u"Pixels_1", 1, 1);
        // The closure is stored in the fields and runs each time a stream is made from them, for
        // the full read and again for the cut ones. It therefore keeps its own copies of the
        // version and the picture.
        f.planes = {{[version, picture](fixtures::ArchiveWriter& w) {
                         fixtures::WriteSketchBitmapObject(w, version, picture);
                     },
                     fixtures::XformFields{}, 4},
                    {fixtures::NullReference, fixtures::XformFields{}, 5}};
        // The stream carries the name of the picture, which is how the pixels find their way to
        // it. Its three bytes are the data size expected below.
        f.pixelStreams = {{u"Pixels_1", fixtures::PixelStream({1, 2, 3})}};
        Drawings docs;
        ASSERT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
        // Each stream one byte short is a read error, and so is the main
        // one without planes one byte short of their count (which may end
        // the stream): the last field of every version is read, none is
        // left over.
        {
            // A copy without planes makes a stream that ends in the count of planes, so that the
            // last field before that count can be cut as well.
            DrawingDocumentFields bare = f;
            bare.planes.clear();
            const Bytes whole = fixtures::DrawingDisplayListsStream(version, f);
            const Bytes main = fixtures::DrawingDisplayListsStream(version, bare);
            const Bytes vbLists = fixtures::DrawingVBListsStream(version, f);
            // Builds the document by hand from two given streams and reads it into a Drawings of
            // its own. Using `docs` here would replace the document that the expectations below
            // still look at.
            const auto readCut = [&](const Bytes& displayLists, const Bytes& buckets) {
                DocumentBuilder doc = DocumentBuilder::Standard(f.fileVersion, f.dlVersion);
                doc.displayLists(displayLists);
                if (version >= kVBLists) doc.contentsStream(u"VBLists", buckets);
                Drawings cut;
                return cut.read(cut.write(doc, Container::zip));
            };
            // Losing the four bytes of the count alone is no error, since a count that cannot be
            // read is taken as none. The cut must reach one byte further: five bytes go at version
            // 8000, one at 3604, where no count is stored.
            const std::size_t planesCount = version >= 3605 ? 4 : 0;
            EXPECT_EQ(readCut(Bytes(main.begin(), main.end() - 1 - planesCount), vbLists),
                      QMXDLReader_FileLoad_ReadError);
            EXPECT_EQ(readCut(Bytes(whole.begin(), whole.end() - 1), vbLists), QMXDLReader_FileLoad_ReadError);
            if (version >= kVBLists)
                EXPECT_EQ(readCut(main, Bytes(vbLists.begin(), vbLists.end() - 1)), QMXDLReader_FileLoad_ReadError);
        }
        const CDrwgDisplayLists& lists = docs.lists();
        ASSERT_EQ(lists.getNumViews(), 2);
        ASSERT_EQ(lists.getNumSheets(), 2);
        EXPECT_EQ(lists.getActiveSheet(), version >= 1331 ? 1 : -1);
        EXPECT_EQ(lists.getIdList().size(), version >= 808 ? 3u : 0u);
        const CDrwgDisplayLists::uiView_c& view = *lists.getView(0);
        // Each expectation switches at its own gate, and the version list holds both sides of it:
        // 2282 gives no points and 2283 gives the two set above. A new gate needs its two versions
        // in the list to be tested this way.
        EXPECT_EQ(view.getPoints().size(), version >= 2283 ? 2u : 0u);
        EXPECT_EQ(view.getPointSets().size(), version >= 2366 ? 2u : 0u);
        EXPECT_EQ(view.getFlagByte(), version >= 2607 ? 9 : 0);
        EXPECT_EQ(view.getPerspectiveScale(), version >= 1337 ? 2.5 : -1.0);
        EXPECT_EQ(view.getComponentProperties().size(), version >= 4304 ? 1u : 0u);
        // The objects are stored in two separate ranges. Version 2605 has them, 2606 to 2757 do
        // not, and 2758 has them again, so a single lower bound would not do.
        const bool objects = (version >= 777 && version < 2606) || version >= 2758;
        EXPECT_EQ(view.getObjects().GetSize(), objects ? 2 : 0);
        EXPECT_EQ(view.getValue(4), version >= 1861 ? 14 : 0);
        EXPECT_EQ(docs.document->getStringArray().GetSize(), version >= 6191 ? 2 : 0);
        EXPECT_EQ(docs.document->getRefModelsMap().size(), version >= 5171 ? 2u : 0u);
        EXPECT_EQ(docs.document->getLineStyleMgr()->getNumOfLineStyles(), version >= 2608 ? 1 : 7);
        ASSERT_NE(lists.getLayerMgr(), nullptr);
        // The layer manager exists at every version, but below 3160 layer 1 answers off because
        // its state is not read.
        EXPECT_EQ(lists.getLayerMgr()->isLayerOn(1), version >= 3160 ? 1 : 0);
        const auto& pictures = docs.document->getSketchBitmaps();
        // Two planes are written and one picture is expected: the plane with the null picture is
        // read past and dropped. The mode 4 checked below therefore belongs to the first plane,
        // and the 5 of the null one must not turn up.
        ASSERT_EQ(pictures.size(), version >= 3605 ? 1u : 0u);
        if (!pictures.empty()) {
            EXPECT_EQ(pictures[0]->getTextureRenderMode(), version >= 4262 ? 4 : 1);
            ASSERT_NE(pictures[0]->iGetData(), nullptr);
            EXPECT_EQ(pictures[0]->iGetData()->getBitmapDataSize(), 3);
        }
        // Models and their per-view tables start at 1861. Below that the embedded part set above
        // leaves no trace, and the checks after this point would ask for entries that do not
        // exist.
        if (version < 1861) {
            EXPECT_EQ(lists.getNumModels(), 0);
            continue;
        }
        // From 1861 to 1890 the entry exists without its second value, which then answers its
        // default of -1.
        EXPECT_EQ(lists.getViewValue2(0), version >= 1891 ? 2 : -1);
        EXPECT_EQ(lists.getViewNameSet(1).size(), version >= 2068 ? 2u : 0u);
        EXPECT_EQ(lists.getViewIdList(1).size(), version >= 2319 ? 2u : 0u);
        ASSERT_EQ(lists.getNumModels(), 1);
        ASSERT_NE(lists.getModel(0), nullptr);
        // The static_cast on the next line does no check of its own, so the type has to be
        // asserted first.
        ASSERT_EQ(lists.getModel(0)->GetType(), CDisplayListsBase::PartDisplayList);
        EXPECT_EQ(static_cast<CPartDisplayLists*>(lists.getModel(0))->getPartTessData().getNumBodies(), 1);
        EXPECT_EQ(lists.getModelPath(0), CString(u"embedded.kvtprt"));
        // An embedded model points back to the drawing's document that holds it, not to a document
        // of its own.
        EXPECT_EQ(lists.getModel(0)->getDisplayListDoc(), docs.document.get());
    }
}

TEST(DrawingDocument, TheLastSheetNamedActiveWinsCaseSensitively) {
    struct Case {
        std::vector<std::u16string> names;
        int active;
        std::vector<std::u16string> after;
    };
    // The mark is the exact ending "-Active", hyphen and capital included, and it is cut off every
    // sheet that has it. With "A-Active", "B-Active" and "C" the active index is set to 0, then to
    // 1, and stays there. A name that is nothing but the mark becomes empty and still makes its
    // sheet active; -1 means that no sheet was marked.
    const std::vector<Case> cases = {
        {{u"Sheet1", u"Sheet2-Active"}, 1, {u"Sheet1", u"Sheet2"}},
        {{u"Sheet1", u"Sheet2-active"}, -1, {u"Sheet1", u"Sheet2-active"}},
        {{u"A-Active", u"B-Active", u"C"}, 1, {u"A", u"B", u"C"}},
        {{u"-Active"}, 0, {u""}},
        {{u"Active"}, -1, {u"Active"}},
    };
    for (const Case& c : cases) {
        DrawingDocumentFields f = fixtures::SampleDrawing(8000);
        f.sheets.clear();
        for (const std::u16string& name : c.names) {
            f.sheets.emplace_back();
            f.sheets.back().name = name;
        }
        Drawings docs;
        ASSERT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
        EXPECT_EQ(docs.lists().getActiveSheet(), c.active);
        for (std::size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(docs.lists().getSheet(static_cast<int>(i))->name, CString(c.after[i].c_str()));
    }
}

TEST(DrawingDocument, ViewsAndVBListsBucketsMustAgree) {
    // `buckets` lists bucket ids in stream order, 0 for a null one, and bucket n belongs to view
    // n. `hasItems` has one flag for each of the sample's two views, and `vbLists` false leaves
    // the stream out altogether.
    struct Case {
        const char* what;
        std::vector<fixtures::BucketId> buckets;
        std::vector<std::uint32_t> hasItems;
        bool vbLists;
        QMXDLReader_FileLoadResult result;
    };
    const std::vector<Case> cases = {
        {"a bucket per view", {1, 2}, {1, 1}, true, QMXDLReader_FileLoad_OK},
        {"a view with items beyond the buckets", {1}, {1, 1}, true, QMXDLReader_FileLoad_ReadError},
        {"a view without items beyond the buckets", {1}, {1, 0}, true, QMXDLReader_FileLoad_OK},
        {"a bucket whose view says it has no items", {1, 2}, {1, 0}, true, QMXDLReader_FileLoad_ReadError},
        {"a null bucket whose view has items", {1, 0}, {1, 1}, true, QMXDLReader_FileLoad_ReadError},
        {"no VBLists, no items", {}, {0, 0}, false, QMXDLReader_FileLoad_OK},
        {"no VBLists, items", {}, {0, 1}, false, QMXDLReader_FileLoad_ReadError},
        {"buckets beyond the views", {1, 2, 3, 4}, {1, 1}, true, QMXDLReader_FileLoad_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingDocumentFields f = fixtures::SampleDrawing(8000);
        // Ids 3 and 4 are defined here for the case that lists more buckets than there are views.
        f.buckets[3] = fixtures::BucketWithPoly(1, 2);
        f.buckets[4] = fixtures::BucketWithPoly(1, 2);
        f.vbBuckets = c.buckets;
        f.vbLists = c.vbLists;
        for (std::size_t i = 0; i < f.views.size(); ++i) f.views[i].hasItems = c.hasItems[i];
        // The model tables hold one entry per bucket, so their length has to follow the case: four
        // entries for four buckets though there are two views, and none when there are no buckets.
        f.models.entries.resize(c.buckets.size());
        Drawings docs;
        const QMXDLReader_FileLoadResult r = docs.read(f);
        EXPECT_EQ(r, c.result);
        // After a failed read there may be no drawing lists to look at, so the case ends here.
        if (r != QMXDLReader_FileLoad_OK) continue;
        for (int i = 0; i < docs.lists().getNumViews(); ++i) {
            const bool hasBucket = docs.lists().getView(i)->getBucket() != nullptr;
            EXPECT_EQ(hasBucket, c.hasItems[static_cast<std::size_t>(i)] != 0);
        }
        // One table entry per bucket; a view without one answers defaults.
        EXPECT_EQ(docs.lists().getNumViewEntries(), static_cast<int>(c.buckets.size()));
        // Index 5 lies beyond the longest table of the cases, which has four entries, and -1 lies
        // before the first. Both must give defaults instead of reading outside the table.
        EXPECT_EQ(docs.lists().getViewValue1(5), 0);
        EXPECT_EQ(docs.lists().getViewValue2(5), -1);
        EXPECT_TRUE(docs.lists().getViewNameSet(5).empty());
        EXPECT_TRUE(docs.lists().getViewIdList(-1).empty());
    }
}

// A zip or compound drawing whose "DisplayLists" stands at the root, with
// no "Contents" over which "VBLists" could be opened.
TEST(DrawingDocument, ADrawingWithoutContentsCannotOpenVBLists) {
    for (Container container : {Container::compound, Container::zip}) {
        DocumentBuilder doc = DocumentBuilder::Standard(8000, 8000);
        // A reference, so that the erase below changes the builder's own list of storages and not
        // a copy of it.
        auto& storages = doc.root().storages;
        std::erase_if(storages, [](const fixtures::DocStorage& s) { return s.name == u"Contents"; });
        doc.root().stream(u"DisplayLists", fixtures::DrawingDisplayListsStream(8000, fixtures::SampleDrawing(8000)));
        Drawings docs;
        // The answer differs from that of a drawing which has "Contents" but lacks "VBLists":
        // there, views with items give a read error, while here the storage itself cannot be
        // opened.
        EXPECT_EQ(docs.read(docs.write(doc, container)), QMXDLReader_FileLoad_CannotOpenStorage);
    }
}

TEST(DrawingDocument, AnEmptyDrawingIsEmpty) {
    DrawingDocumentFields f = fixtures::SampleDrawing(8000);
    // There are two ways to be empty: the lists are marked as not present, or, as in the second
    // half, they are present but hold neither sheets nor views.
    f.present = 0;
    Drawings docs;
    EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_EmptyDocument);
    f = fixtures::SampleDrawing(8000);
    f.sheets.clear();
    f.views.clear();
    // The table entries and the buckets go together with the views, so that the streams still
    // agree and the read ends as empty, not as an error.
    f.models.entries.clear();
    f.vbBuckets.clear();
    EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_EmptyDocument);
}

// Counts of sheets, views and VBLists buckets far beyond the data end in
// the archive's end, not in tables made from them.
TEST(DrawingDocument, HugeCountsAreReadErrors) {
    for (int version : {3945, 8000}) {
        for (int which = 0; which < 2; ++which) {
            DrawingDocumentFields f = fixtures::SampleDrawing(version);
            // The two values cover both signs of a 32-bit count: 0xFFFFFFFF is -1 when taken as
            // signed, and 0x7FFFFFFF is the largest positive number.
            if (which == 0) f.sheetCount = 0xFFFFFFFFu;
            else f.viewCount = 0x7FFFFFFFu;
            Drawings docs;
            EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_ReadError) << version << " " << which;
        }
    }
}

// Cut anywhere, a drawing answers 6 (or, cut before its first byte, 7) and
// frees everything it read; so do huge counts.
TEST(DrawingDocument, DamagedDrawingsAnswerReadErrors) {
    for (int version : {3945, 8000}) {
        SCOPED_TRACE(version);
        ModelRefFields part;
        part.path = u"embedded.kvtprt";
        part.part = fixtures::SmallPart(2, 1);
        part.visual = 1;
        // The assembly nests a part and a shaded record inside the drawing, so that some cuts fall
        // where several levels of half-read objects have to be freed.
        ModelRefFields assembly;
        assembly.isPart = 0;
        assembly.path = u"embedded.kvtasm";
        assembly.parts[1] = fixtures::SmallPart(1, 1);
        fixtures::ShadedRecordFields record;
        record.part = 1;
        record.header.visual = 1;
        assembly.records[1] = record;
        assembly.topLevel = {1};
        const DrawingDocumentFields f = fixtures::SampleDrawing(version, {part, assembly});
        const Bytes main = fixtures::DrawingDisplayListsStream(version, f);
        const Bytes vbLists = fixtures::DrawingVBListsStream(version, f);
        // Shared by all reads of this version, so each damaged drawing also replaces the document
        // left by the read before it.
        Drawings docs;
        const auto readWith = [&](const Bytes& displayLists, const Bytes& buckets) {
            DocumentBuilder doc = DocumentBuilder::Standard(8000, static_cast<std::uint32_t>(version));
            doc.displayLists(displayLists);
            if (version >= kVBLists) doc.contentsStream(u"VBLists", buckets);
            return docs.read(docs.write(doc, Container::zip));
        };
        // The uncut streams must read well first; otherwise the errors expected below would say
        // nothing about the cuts.
        ASSERT_EQ(readWith(main, vbLists), QMXDLReader_FileLoad_OK);
        ASSERT_EQ(docs.lists().getNumModels(), 2);
        // The added 1 keeps the step above zero for short streams and limits the loop to 97 cuts.
        // A stream of 9700 bytes is cut every 101 bytes, one of 50 bytes at every byte.
        const std::size_t step = main.size() / 97 + 1;
        for (std::size_t cut = 0; cut < main.size(); cut += step) {
            const QMXDLReader_FileLoadResult r = readWith(Bytes(main.begin(), main.begin() + cut), vbLists);
            EXPECT_EQ(r, QMXDLReader_FileLoad_ReadError) << cut << " of " << main.size();
        }
        if (version < kVBLists) continue;
        const std::size_t vbStep = vbLists.size() / 97 + 1;
        for (std::size_t cut = 0; cut < vbLists.size(); cut += vbStep) {
            const QMXDLReader_FileLoadResult r = readWith(main, Bytes(vbLists.begin(), vbLists.begin() + cut));
            EXPECT_EQ(r, QMXDLReader_FileLoad_ReadError) << cut << " of " << vbLists.size();
        }
        // Counts far beyond the data.
        Bytes huge = vbLists;
        // The stream begins with its bucket count, so these four bytes turn the count into
        // 0xFFFFFFFF and leave the data behind it as it was.
        huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
        EXPECT_EQ(readWith(main, huge), QMXDLReader_FileLoad_ReadError);
    }
}

// A perspective view of scale 1 over a box whose sphere is centred at
// (1, 0, 0) with radius 1, under the identity: d = 2, e = 2, the camera
// centre c = (1, 0, 3). A point p turns half about z to (-x, -y, z), is
// projected from the eye (-1, 0, 3) onto the plane 2 in front of it
// (q = 2 / (z - 3)), and moves by (2, 0, 0):
//   (0, 0.5, 0.25) -> (3/11, 4/11, 0.25); (1, 1.5, 1.25) -> (1, 12/7, 1.25).
// Lists 1 to 11 move, list 12 does not.
TEST(DrawingView, PreApplyTransformsBakesThePerspectiveIn) {
    DrawingDocumentFields f = fixtures::SampleDrawing(8000);
    f.buckets[1] = fixtures::BucketWithPoly(1, 2);
    // The fixture's lists count from 0 and getList() counts from 1: index 10 is list 11, the last
    // that moves, and index 11 is list 12, the first that does not.
    f.buckets[1].bucket.lists[10].push_back(fixtures::SamplePoly(2));
    f.buckets[1].bucket.lists[11].push_back(fixtures::SamplePoly(2));
    f.views[0].perspectiveScale = 1.0;
    f.views[0].box.sphCenter = {1, 0, 0};
    f.views[0].box.sphRadius = 1.0;
    f.views[0].box.low = {0, -1, -1};
    f.views[0].box.high = {2, 1, 1};
    Drawings docs;
    ASSERT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
    CDrwgDisplayLists::uiView_c& view = *docs.lists().getView(0);
    // Not a perspective view: nothing changes.
    EXPECT_FALSE(docs.lists().getView(1)->PreApplyTransforms());
    EXPECT_EQ(docs.lists().getView(1)->getPerspectiveScale(), -1.0);

    ASSERT_TRUE(view.PreApplyTransforms());
    // The scale drops from 1 to 0 and the view's transform becomes the identity, because both are
    // now contained in the points. This is also what makes the second call below return false.
    EXPECT_EQ(view.getPerspectiveScale(), 0.0);
    EXPECT_TRUE(view.getViewXform().isIdentity());
    // For the first point, q = 2 / (0.25 - 3) = -8/11 and the half turn gives (0, -0.5, 0.25).
    // From the eye, x = -1 + 1 * q = -19/11 and y = -0.5 * q = 4/11; adding 2 to x gives 3/11. For
    // the second, q = -8/7, so x = -1 + 0 * q + 2 = 1 and y = -1.5 * q = 12/7. The z values stay.
    const struct {
        int list;
        double want[2][3];
    } lists[] = {
        {1, {{3.0 / 11, 4.0 / 11, 0.25}, {1, 12.0 / 7, 1.25}}},
        {11, {{3.0 / 11, 4.0 / 11, 0.25}, {1, 12.0 / 7, 1.25}}},
        {12, {{0, 0.5, 0.25}, {1, 1.5, 1.25}}},
    };
    for (const auto& c : lists) {
        SCOPED_TRACE(c.list);
        const gcBucketPoly_c& poly = *Graphics(docs.lists(), 0).getList(c.list).ElementAt(0);
        ASSERT_EQ(poly.getPointCount(), 2);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(poly.getPointList()[k].x(), c.want[k][0], 1e-12);
            EXPECT_NEAR(poly.getPointList()[k].y(), c.want[k][1], 1e-12);
            EXPECT_NEAR(poly.getPointList()[k].z(), c.want[k][2], 1e-12);
        }
    }
    // Any transform over the same lists.
    const mgXform_c shift(mgUnitVector_c::zAxis(), mgUnitVector_c::xAxis(), mgVector_c(1, 2, 3));
    // The shift adds 2 to y in list 1 and, like the baking, passes over list 12, whose point keeps
    // its exact 0.5.
    CDrwgDisplayLists::uiView_c::ApplyTransform(*view.getBucket()->getBucket(), shift);
    EXPECT_NEAR(Graphics(docs.lists(), 0).getList(1).ElementAt(0)->getPointList()[0].y(), 4.0 / 11 + 2, 1e-12);
    EXPECT_EQ(Graphics(docs.lists(), 0).getList(12).ElementAt(0)->getPointList()[0].y(), 0.5);
    // Takes the shift back, so that the last check can compare with the baked 3/11 again.
    CDrwgDisplayLists::uiView_c::ApplyTransform(*view.getBucket()->getBucket(), shift.inverse());
    // Baked once: a second call changes nothing.
    EXPECT_FALSE(view.PreApplyTransforms());
    EXPECT_NEAR(Graphics(docs.lists(), 0).getList(1).ElementAt(0)->getPointList()[0].x(), 3.0 / 11, 1e-12);
}

TEST(DrawingView, ABucketIsShadableWhenItAndEverySubBucketAre) {
    struct Case {
        const char* what;
        int list;  // of the view's own polyline
        std::vector<fixtures::BucketId> subBuckets;
        bool shadable;
    };
    // A bucket needs lines of its own: with none it is not shadable, even though nothing speaks
    // against it. Sub-buckets can spoil the answer but not mend it. With list 5 and sub-buckets 3
    // and 4, bucket 3 passes and bucket 4, which has a line in list 6, makes the whole false; a
    // null sub-bucket does the same.
    const std::vector<Case> cases = {
        {"shaded lines only", 5, {}, true},
        {"wire lines", 6, {}, false},
        {"no lines at all", 0, {}, false},
        {"a shadable sub-bucket", 5, {3}, true},
        {"a sub-bucket with wire lines", 5, {3, 4}, false},
        {"a null sub-bucket", 5, {0}, false},
        {"shadable sub-buckets under a wire bucket", 6, {3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingDocumentFields f = fixtures::SampleDrawing(8000);
        // Bucket 1 is the one view 0 shows. List 0 in a case means no polyline, so the bucket is
        // then left with empty fields.
        f.buckets[1] = c.list ? fixtures::BucketWithPoly(c.list, 2) : fixtures::ViewBucketFields{};
        f.buckets[1].subBuckets = c.subBuckets;
        f.buckets[3] = fixtures::BucketWithPoly(5, 2);
        f.buckets[4] = fixtures::BucketWithPoly(6, 2);
        Drawings docs;
        ASSERT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
        EXPECT_EQ(docs.lists().getView(0)->is_shadable_bucket(), c.shadable);
    }
}

}  // namespace
}  // namespace qmdl
