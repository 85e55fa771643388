// Part documents read through the document reader, compound files and zip
// containers, plain and "__ZLB": the container's records on both sides of
// their version gates compared with what the builder wrote, the edge cases
// of the restore, cut streams, back-references that must not be taken
// twice, and the release of shared visual properties (the sanitizer preset
// shows a double delete or a leak).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appearance/visual_properties.h"
#include "display/tessellation/body_tess_data.h"
#include "display/items/dyn_list.h"
#include "display/tessellation/face_tess_data.h"
#include "display/styles/line_font_mgr.h"
#include "display/sketch_bitmap.h"
#include "document/assm_display_lists.h"
#include "document/disp_lists_doc.h"
#include "document/part_display_lists.h"
#include "document/version_history.h"
#include "fixtures/display_records.h"
#include "fixtures/part_document.h"
#include "framework/archive.h"
#include "scene/scene.h"
#include "storage/open_storage_manager.h"
#include "support/part_document_checks.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::DocumentBuilder;
using fixtures::Element;
using fixtures::NamedTransformFields;
using fixtures::PartDocumentFields;
using fixtures::ReferenceWriter;
using fixtures::SetRecordFields;
using fixtures::StreamForm;
using test::Container;
using test::ExpectRich;
using test::Form;
using test::Rich;


// Writes and reads documents; the storage must be closed after every read.
class PartDocuments {
public:
    std::string write(const DocumentBuilder& doc, Container container, const std::string& name = "part.kvtprt") {
        const std::string path = m_dir.file(name);
        test::WriteDocument(doc, container, path);
        return path;
    }

    QMXDLReader_FileLoadResult read(const std::string& path) { return test::ReadDocumentClosed(document, path); }

    // Zip containers unless asked: the compound-file writer syncs every file
    // to disk, which the many documents of a table need not wait for.
    QMXDLReader_FileLoadResult read(const PartDocumentFields& f, Container container = Container::zip,
                                    const std::string& name = "part.kvtprt") {
        return read(write(fixtures::PartDocument(f), container, name));
    }

    const CPartDisplayLists& part() const { return *document->getPartDisplayLists(); }

    std::unique_ptr<CDispListsDoc> document;

private:
    fixtures::TempDir m_dir;
};


class PartFormTest : public ::testing::TestWithParam<Form> {
protected:
    PartDocuments docs;
};

TEST_P(PartFormTest, RichPartReadsBackObjectByObject) {
    PartDocumentFields f = Rich(8000);
    f.form = GetParam().stream;
    ASSERT_EQ(docs.read(f, GetParam().container), QMXDLReader_FileLoad_OK);
    ExpectRich(*docs.document, f, 8000);
}

TEST_P(PartFormTest, SamplePartReadsBack) {
    PartDocumentFields f = fixtures::SamplePart();
    f.form = GetParam().stream;
    ASSERT_EQ(docs.read(f, GetParam().container), QMXDLReader_FileLoad_OK);
    const uoTempPartTessData_c& model = docs.part().getPartTessData();
    ASSERT_EQ(model.getNumBodies(), 3);
    EXPECT_EQ(model.getBody(0)->GetSize(), 6);
    EXPECT_EQ(model.getBody(1)->GetSize(), 3);
    EXPECT_EQ(model.getBody(1)->getBodyVizProp(-1)->getColor(), 0x0000FF00u);
    EXPECT_EQ(docs.part().getBBox().high().x(), 0.17);
    ASSERT_EQ(docs.document->getSketchBitmaps().size(), 1u);
    EXPECT_EQ(docs.document->getSketchBitmaps()[0]->iGetData()->getBitmapDataSize(), 12);
    EXPECT_EQ(docs.document->getVersionHistory()->getNumStates(), 3);
}

INSTANTIATE_TEST_SUITE_P(Forms, PartFormTest, test::EveryForm(),
                         [](const auto& info) { return test::FormName(info.param); });

TEST(PartRestore, EveryGateOnBothSides) {
    // The container's gates, and those of the part's holders.
    PartDocuments docs;
    for (const int v : test::PartGateVersions()) {
        SCOPED_TRACE(v);
        const PartDocumentFields f = Rich(v);
        ASSERT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
        ExpectRich(*docs.document, f, v);
    }
}

TEST(PartRestore, WithoutADisplayListVersionTheFileVersionGates) {
    PartDocumentFields f = Rich(3000);
    f.fileVersion = 3000;
    f.dlVersion = 0;
    PartDocuments docs;
    ASSERT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
    ExpectRich(*docs.document, Rich(3000), 3000);
}

// The edge cases of the restore that stop early or read little.
TEST(PartRestore, EarlyEndsAndSmallCases) {
    PartDocuments docs;
    {
        SCOPED_TRACE("first DWORD 0: an empty container");
        PartDocumentFields f = Rich(8000);
        f.lists.present = 0;
        EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_EmptyDocument);
        EXPECT_TRUE(docs.part().IsEmpty());
        EXPECT_TRUE(docs.document->getSketchBitmaps().empty());
    }
    {
        SCOPED_TRACE("sets without a model");
        PartDocumentFields f = Rich(8000);
        f.lists.hasModel = 0;
        EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
        EXPECT_FALSE(docs.part().IsEmpty());
        EXPECT_EQ(docs.part().getSetObjects().GetSize(), 2);
        EXPECT_EQ(docs.part().getPartTessData().getNumBodies(), 0);
        EXPECT_EQ(docs.part().getVisualProperties(), nullptr);
        EXPECT_EQ(docs.part().getObjectArray(), nullptr);
        EXPECT_TRUE(docs.document->getSketchBitmaps().empty());
    }
    {
        SCOPED_TRACE("neither sets nor bodies: nothing restored");
        PartDocumentFields f = Rich(8000);
        f.lists.sets.clear();
        f.part.bodies.clear();
        EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_EmptyDocument);
    }
    {
        SCOPED_TRACE("no object array, no visual properties");
        PartDocumentFields f = Rich(8000);
        f.lists.objectArray = nullptr;
        f.modelVisual = 0;
        EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
        EXPECT_EQ(docs.part().getObjectArray(), nullptr);
        EXPECT_EQ(docs.part().getVisualProperties(), nullptr);
    }
    for (const std::uint32_t kind : {0u, 2u, 3u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(kind);
        PartDocumentFields f = Rich(8000);
        f.lists.sceneKind = kind;
        // Kinds other than 1 and 2 read no scene record.
        if (kind != 2) f.lists.scene = nullptr;
        EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
        EXPECT_EQ(docs.part().getScene() != nullptr, kind == 2);
        if (kind == 2) {
            EXPECT_EQ(docs.part().getScene()->isSpherical(), 1);
        }
    }
    {
        SCOPED_TRACE("a set flag below 2375 leaves the flag false");
        PartDocumentFields f = Rich(2374);
        for (SetRecordFields& s : f.lists.sets) s.setFlag = 1;
        EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
        EXPECT_FALSE(docs.document->getSetFlag());
    }
    {
        SCOPED_TRACE("the last set's flag counts");
        PartDocumentFields f = Rich(8000);
        f.lists.sets[0].setFlag = 1;
        f.lists.sets[1].setFlag = 0;
        EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
        EXPECT_FALSE(docs.document->getSetFlag());
    }
    {
        SCOPED_TRACE("a list-B picture whose product is not positive has no bytes");
        PartDocumentFields f = Rich(8000);
        f.lists.listB[0].bytesPerRow = -12;
        f.lists.listB[0].pictureBytes.clear();
        EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
        EXPECT_TRUE(docs.document->getNamedTransforms(moNamedTransformRecord::listB).records[0].pictureBytes.empty());
        EXPECT_EQ(docs.document->getNamedTransforms(moNamedTransformRecord::listB).records[0].bytesPerRow, -12);
    }
    {
        SCOPED_TRACE("a picture whose pixel stream is missing");
        PartDocumentFields f = Rich(8000);
        f.pixelStreams.erase(f.pixelStreams.begin());
        EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
        ASSERT_EQ(docs.document->getSketchBitmaps().size(), 2u);
        EXPECT_EQ(docs.document->getSketchBitmaps()[0]->iGetData()->getBitmapDataSize(), 0);
        EXPECT_EQ(docs.document->getSketchBitmaps()[1]->iGetData()->getBitmapDataSize(), 6);
    }
}

// A stream of version 2000 that ends just before the textured-plane count:
// no pictures and no error, since nothing else is read at that version.
TEST(PartRestore, StreamEndingBeforeTheTexturedPlaneCount) {
    PartDocumentFields f = Rich(2000);
    f.lists.planes.clear();
    Bytes stream = fixtures::PartDisplayListsStream(2000, f);
    // The count is the last DWORD at this version.
    ASSERT_EQ(std::vector<std::uint8_t>(stream.end() - 4, stream.end()), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    stream.resize(stream.size() - 4);
    PartDocuments docs;
    for (const StreamForm form : {StreamForm::plain, StreamForm::zlb}) {
        auto doc = DocumentBuilder::Standard(8000, 2000);
        doc.displayLists(stream, form);
        EXPECT_EQ(docs.read(docs.write(doc, Container::compound)), QMXDLReader_FileLoad_OK);
        EXPECT_TRUE(docs.document->getSketchBitmaps().empty());
        EXPECT_EQ(docs.part().getPartTessData().getNumBodies(), 3);
    }
    // From 4590 a DWORD follows, so the same end fails there.
    PartDocumentFields g = Rich(4590);
    g.lists.planes.clear();
    Bytes late = fixtures::PartDisplayListsStream(4590, g);
    late.resize(late.size() - 4 - 4 - 4);  // the scene kind, the DWORD, the count
    auto doc = DocumentBuilder::Standard(8000, 4590);
    doc.displayLists(late);
    EXPECT_EQ(docs.read(docs.write(doc, Container::compound)), QMXDLReader_FileLoad_ReadError);
}

// The offset of the first occurrence of needle in hay from `from` on.
std::size_t Find(const Bytes& hay, const Bytes& needle, std::size_t from = 0) {
    const auto at = std::search(hay.begin() + static_cast<std::ptrdiff_t>(std::min(from, hay.size())), hay.end(),
                                needle.begin(), needle.end());
    EXPECT_NE(at, hay.end());
    return static_cast<std::size_t>(at - hay.begin());
}

template <class T>
Bytes BytesOf(const std::vector<T>& v) {
    Bytes out(v.size() * sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), v.data(), out.size());
    return out;
}

Bytes FloatBytes(const std::vector<float>& v) { return BytesOf(v); }

// A text as the archive stores its characters.
Bytes TextBytes(std::u16string_view text) {
    Bytes out;
    for (const char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

TEST(PartRestore, CutStreamsFailWithReadError) {
    const PartDocumentFields f = Rich(8000);
    const Bytes whole = fixtures::PartDisplayListsStream(8000, f);
    // Places worth naming, found by their bytes.
    const std::size_t face = Find(whole, FloatBytes({2 * 0.001f, 3 * 0.001f, 4 * 0.001f}));
    const std::size_t picture = Find(whole, {0, 5, 10, 15, 20, 25});
    // The first face's arrays, each an element size, step, mode and count
    // before its elements; its strip lengths and code counts are {3, 3}.
    const Bytes twoThrees = BytesOf<std::int32_t>({4, 16, 1, 2, 3, 3});
    const std::size_t lengths = Find(whole, twoThrees);
    const std::size_t normals = Find(whole, FloatBytes({0, 0, 1, 0, 0, 1}), face);
    const std::size_t codes = Find(whole, BytesOf<std::int32_t>({2024, 7, 7, 2016}), face);
    const std::size_t codeCounts = Find(whole, twoThrees, codes);
    const std::size_t setObject = Find(whole, TextBytes(u"first set"));
    const std::size_t listC = Find(whole, TextBytes(u"named 5"));
    const std::size_t lineFont = Find(whole, TextBytes(u"DASHED"));
    const std::size_t secondPicture = Find(whole, TextBytes(u"Pixels_2"));
    const std::size_t scene = Find(whole, BytesOf<double>({10, 10, 10}), secondPicture);
    struct Cut {
        const char* name;
        std::size_t at;
    } cuts[] = {
        {"nothing at all", 0},
        {"inside the present flag", 2},
        {"inside the box", 4 + 4 + 40},
        {"inside the line-font manager", lineFont + 3},
        {"inside a list-B picture", picture + 3},
        {"inside list C", listC + 1},
        {"inside a set object", setObject + 4},
        {"inside a face's strip lengths", lengths + 16 + 5},
        {"inside a face's vertex array", face + 5},
        {"inside a face's normals", normals + 9},
        {"inside a face's codes", codes + 6},
        {"inside a face's code counts", codeCounts + 16 + 1},
        {"inside a face's byte flags", codeCounts + 24 + 16 + 1},
        {"inside a textured plane's picture", secondPicture + 2},
        {"inside the scene", scene + 12},
        {"the last byte", whole.size() - 1},
    };
    PartDocuments docs;
    auto check = [&](const char* name, std::size_t at) {
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(at));
        for (const StreamForm form : {StreamForm::plain, StreamForm::zlb}) {
            auto doc = fixtures::PartDocument(f);
            doc.root().storage(u"Contents").streams.clear();
            doc.displayLists(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at)), form);
            EXPECT_EQ(docs.read(docs.write(doc, Container::zip)), QMXDLReader_FileLoad_ReadError);
        }
    };
    for (const Cut& c : cuts) check(c.name, c.at);
    // And every 97th byte of the rest.
    for (std::size_t at = 1; at < whole.size(); at += 97) check("evenly", at);
}

// A model cut short after a body of another class: the container's release
// must not take that object for a body (the sanitizer preset shows the
// wrong downcast).
TEST(PartRestore, AModelCutAfterAForeignBodyIsReleasedSafely) {
    PartDocumentFields f = Rich(8000);
    f.part.bodies[1].form = Element<fixtures::BodyFields>::Form::foreign;
    f.part.bodies[2].fields.faces[1].form = Element<fixtures::FaceFields>::Form::foreign;
    const Bytes whole = fixtures::PartDisplayListsStream(8000, f);
    const std::size_t foreignBody = Find(whole, {'n', 0, 'o', 0, 't', 0, ' ', 0, 'a', 0, ' ', 0, 'b', 0});
    PartDocuments docs;
    for (const std::size_t past : {std::size_t{20}, std::size_t{600}, std::size_t{2000}}) {
        SCOPED_TRACE(past);
        auto doc = DocumentBuilder::Standard(8000, 8000);
        doc.displayLists(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(foreignBody + past)));
        EXPECT_EQ(docs.read(docs.write(doc, Container::zip)), QMXDLReader_FileLoad_ReadError);
        // The container's own release pass, as a drawing adopting it does.
        suCollectedObjects collected;
        docs.document->getPartDisplayLists()->getVisPropsForDelete(collected);
        collected.deleteAll();
        docs.document.reset();
    }
}

// The save history is read before the display lists, and its failures do
// not stop the read: a history cut anywhere, or holding another class,
// leaves the document without a history and the result as it was.
TEST(PartRestore, DamagedHistoriesLeaveNoHistoryAndTheResultAsItWas) {
    const PartDocumentFields f = Rich(8000);
    const Bytes whole = fixtures::HistoryStream(*f.history);
    PartDocuments docs;
    auto withHistory = [&](const Bytes& history) {
        auto doc = fixtures::PartDocument(f);
        fixtures::DocStorage& node = doc.root().storage(u"_MO_VERSION_8000");
        node.streams.clear();
        node.stream(u"History", history);
        return doc;
    };
    for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(docs.read(docs.write(withHistory(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))),
                                       Container::zip)),
                  QMXDLReader_FileLoad_OK);
        EXPECT_EQ(docs.document->getVersionHistory(), nullptr);
        EXPECT_EQ(docs.part().getPartTessData().getNumBodies(), 3);
    }
    ArchiveWriter foreign;
    fixtures::WriteNodeNameObject(foreign, u"not a history");
    EXPECT_EQ(docs.read(docs.write(withHistory(foreign.bytes()), Container::zip)), QMXDLReader_FileLoad_OK);
    EXPECT_EQ(docs.document->getVersionHistory(), nullptr);
    // The whole one, and with a top-level "AuxiliaryHeader" its code 999.
    EXPECT_EQ(docs.read(docs.write(withHistory(whole), Container::zip)), QMXDLReader_FileLoad_OK);
    ASSERT_NE(docs.document->getVersionHistory(), nullptr);
    EXPECT_EQ(docs.document->getVersionHistory()->getHistoryCode(), f.history->historyCode);
    PartDocumentFields g = f;
    g.auxiliaryHeader = true;
    EXPECT_EQ(docs.read(g), QMXDLReader_FileLoad_OK);
    EXPECT_EQ(docs.document->getVersionHistory()->getHistoryCode(), 999u);
    // Below file version 376 no history is read.
    PartDocumentFields old = Rich(3000);
    old.fileVersion = 375;
    EXPECT_EQ(docs.read(old), QMXDLReader_FileLoad_OK);
    EXPECT_EQ(docs.document->getVersionHistory(), nullptr);
}

// The peak resident size of the process, in bytes.
long long PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

// Counts and sizes from the file far beyond what the stream holds end with
// the data as a read error; nothing is reserved or zero-filled for them.
TEST(PartRestore, HugeCountsAndSizesEndWithTheData) {
    struct Case {
        const char* name;
        std::function<void(PartDocumentFields&)> change;
    } cases[] = {
        // 2 GiB: negative as a 32-bit product.
        {"a picture of 65536 x 32768 bytes",
         [](PartDocumentFields& f) { f.lists.listB[0].bytesPerRow = 65536, f.lists.listB[0].height = 32768; }},
        // 4 GiB: 0 as a 32-bit product.
        {"a picture of 65536 x 65536 bytes",
         [](PartDocumentFields& f) { f.lists.listB[0].bytesPerRow = 65536, f.lists.listB[0].height = 65536; }},
        {"a picture of INT_MAX x INT_MAX bytes",
         [](PartDocumentFields& f) { f.lists.listB[0].bytesPerRow = f.lists.listB[0].height = 0x7FFFFFFF; }},
        {"a point count of 2^32 - 1", [](PartDocumentFields& f) { f.lists.listC[1].storedPointCount = 0xFFFFFFFF; }},
        {"a set count of 2^32 - 1", [](PartDocumentFields& f) { f.lists.setCount = 0xFFFFFFFF; }},
    };
    PartDocuments docs;
    const long long before = PeakResidentBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartDocumentFields f = Rich(8000);
        c.change(f);
        EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_ReadError);
    }
    // Far below any of the sizes claimed.
    EXPECT_LT(PeakResidentBytes() - before, 256ll << 20);
}

TEST(PartRestore, CutPixelStreamsAndCompressedBytesFailWithReadError) {
    PartDocuments docs;
    {
        SCOPED_TRACE("a pixel stream shorter than its count");
        PartDocumentFields f = Rich(8000);
        Bytes& pixels = f.pixelStreams[1].second;
        pixels.resize(pixels.size() - 1);
        EXPECT_EQ(docs.read(f), QMXDLReader_FileLoad_ReadError);
    }
    {
        SCOPED_TRACE("compressed display lists cut inside a block");
        PartDocumentFields f = Rich(8000);
        auto doc = fixtures::PartDocument(f);
        for (fixtures::DocStream& s : doc.root().storage(u"Contents").streams)
            if (s.name == u"DisplayLists") {
                s.name = u"DisplayLists__ZLB";
                s.data = fixtures::ZlbStream(s.data);
                s.data.resize(s.data.size() / 2);
            }
        EXPECT_EQ(docs.read(docs.write(doc, Container::compound)), QMXDLReader_FileLoad_ReadError);
    }
}

// A file may point any reference back at an object read before. What is
// taken twice fails the read cleanly; what is shared on purpose is deleted
// once; a class that this reader does not know yet fails with result 6.
TEST(PartRestore, BackReferencesAndForeignClasses) {
    // A reference to the object whose index remember() noted while writing.
    auto refTo = [](const std::shared_ptr<std::uint32_t>& index) {
        return ReferenceWriter([index](ArchiveWriter& w) { w.ref(*index); });
    };
    // Writes a new object and notes the index the writer gave it.
    using ObjectWriter = std::function<std::uint32_t(ArchiveWriter&)>;
    auto remember = [](const std::shared_ptr<std::uint32_t>& index, ObjectWriter write) {
        return ReferenceWriter([index, write](ArchiveWriter& w) { *index = write(w); });
    };
    PartDocuments docs;
    auto run = [&](const char* name, const std::function<void(PartDocumentFields&)>& change,
                   QMXDLReader_FileLoadResult expected) {
        SCOPED_TRACE(name);
        PartDocumentFields f = Rich(8000);
        change(f);
        EXPECT_EQ(docs.read(f), expected);
        docs.document.reset();
    };
    const ObjectWriter nodeName = [](ArchiveWriter& w) { return fixtures::WriteNodeNameObject(w, u"object"); };
    const auto picture = [](const char16_t* stream) {
        return ObjectWriter([stream](ArchiveWriter& w) {
            return fixtures::WriteSketchBitmapObject(w, 8000, fixtures::PictureOf(stream, 2, 1));
        });
    };

    run("a set object read and dropped by a later reference", [&](PartDocumentFields& f) {
        // The scene's unkept object is looked at and dropped: no second owner.
        auto index = std::make_shared<std::uint32_t>(0);
        f.lists.sets[0].setObject = remember(index, nodeName);
        f.lists.scene = [index](ArchiveWriter& w) {
            fixtures::SceneValues scene = fixtures::distinctScene(1);
            scene.unkeptObject = fixtures::BackReference(*index);
            fixtures::encodeScene(w, scene, 8000);
        };
    }, QMXDLReader_FileLoad_OK);
    run("a second set owning the first set's object", [&](PartDocumentFields& f) {
        auto index = std::make_shared<std::uint32_t>(0);
        f.lists.sets[0].setObject = remember(index, nodeName);
        f.lists.sets[1].setObject = refTo(index);
    }, QMXDLReader_FileLoad_ReadError);
    run("a textured plane owning a set's picture", [&](PartDocumentFields& f) {
        auto index = std::make_shared<std::uint32_t>(0);
        f.lists.sets[0].setObject = remember(index, picture(u"Pixels_1"));
        f.lists.planes[0].picture = refTo(index);
    }, QMXDLReader_FileLoad_ReadError);
    run("a second plane owning the first plane's picture", [&](PartDocumentFields& f) {
        auto index = std::make_shared<std::uint32_t>(0);
        f.lists.planes[0].picture = remember(index, picture(u"Pixels_1"));
        f.lists.planes[2].picture = refTo(index);
    }, QMXDLReader_FileLoad_ReadError);
    run("an array element owning a set object", [&](PartDocumentFields& f) {
        auto index = std::make_shared<std::uint32_t>(0);
        f.lists.sets[0].setObject = remember(index, nodeName);
        f.lists.objectArray = [index](ArchiveWriter& w) { w.count(1).ref(*index); };
    }, QMXDLReader_FileLoad_ReadError);
    run("an array element owning the line-font manager", [&](PartDocumentFields& f) {
        auto index = std::make_shared<std::uint32_t>(0);
        f.lists.lineFontMgr = remember(index, [](ArchiveWriter& w) {
            return fixtures::WriteLineFontMgrObject(w, 8000, {});
        });
        f.lists.objectArray = [index](ArchiveWriter& w) { w.count(1).ref(*index); };
    }, QMXDLReader_FileLoad_ReadError);
    run("a set object owning the dropped view environment", [&](PartDocumentFields& f) {
        auto index = std::make_shared<std::uint32_t>(0);
        f.lists.userModelEnv = remember(index, [](ArchiveWriter& w) {
            return fixtures::WriteUserModelEnvObject(w, 8000, fixtures::DefaultUserModelEnv());
        });
        f.lists.sets[1].setObject = refTo(index);
    }, QMXDLReader_FileLoad_OK);
    run("shared visual properties naming a set's own object", [&](PartDocumentFields& f) {
        auto index = std::make_shared<std::uint32_t>(0);
        f.lists.sets[0].setObject = remember(index, [](ArchiveWriter& w) {
            return fixtures::writeVisualObject(w, fixtures::PlainVisual(0x77), 8000);
        });
        f.visualReference = refTo(index);
    }, QMXDLReader_FileLoad_ReadError);
    // Classes of drawings and OLE items that this reader does not know, and
    // known ones of assemblies whose records the data then lacks: each fails
    // the read cleanly.
    for (const char* cls : {"CRectItem", "CBaseRectItem", "CEditBomItem", "moConfigurationHeader_c", "CDispListsDoc",
                            "uiViewBucket_c", "uoTempAssemblyWFRDataArray_c", "uoTempAssemblySHDDataArray_c"}) {
        run(cls, [cls](PartDocumentFields& f) {
            f.lists.sets[1].setObject = [cls](ArchiveWriter& w) { w.object(cls); };
        }, QMXDLReader_FileLoad_ReadError);
        run(cls, [cls](PartDocumentFields& f) {
            f.lists.objectArray = [cls](ArchiveWriter& w) { w.count(1).object(cls); };
        }, QMXDLReader_FileLoad_ReadError);
    }
}

// Visual properties shared between a set object's part and the container's
// model are one object, collected and deleted once.
TEST(PartRestore, VisualPropertiesSharedWithASetObjectAreDeletedOnce) {
    PartDocumentFields f = Rich(8000);
    // Written in full inside the set's part (visual 1 on its display state,
    // body and face); the container and the model refer back to it.
    f.setParts = {{0, fixtures::SyntheticPart(1, 1, 1, 3, false)}};
    PartDocuments docs;
    ASSERT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
    const CPartDisplayLists& lists = docs.part();
    const auto* setPart = dynamic_cast<const uoTempPartTessData_c*>(lists.getSetObjects().GetAt(0));
    ASSERT_NE(setPart, nullptr);
    ASSERT_NE(lists.getVisualProperties(), nullptr);
    EXPECT_EQ(setPart->getModelVizProp(-1), lists.getVisualProperties());
    EXPECT_EQ(lists.getPartTessData().getModelVizProp(-1), lists.getVisualProperties());
    // Collecting gives each distinct object once; afterwards the container
    // deletes none of them.
    suCollectedObjects collected;
    docs.document->getPartDisplayLists()->getVisPropsForDelete(collected);
    const std::set<const CObject*> distinct(collected.begin(), collected.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(collected.count()));
    // The shared one and the model's six faces'.
    EXPECT_EQ(collected.count(), 1 + 6);
    EXPECT_EQ(lists.getVisualProperties(), nullptr);
    EXPECT_EQ(lists.getPartTessData().getModelVizProp(-1), nullptr);
    collected.deleteAll();
    docs.document.reset();
    // Without the call the document deletes them once itself.
    ASSERT_EQ(docs.read(f), QMXDLReader_FileLoad_OK);
}

TEST(PartRestore, AssembliesReadTheSameSetsAndRefuseAPartsModel) {
    PartDocuments docs;
    PartDocumentFields f = Rich(8000);
    f.lists.hasModel = 0;
    EXPECT_EQ(docs.read(f, Container::compound, "asm.kvtasm"), QMXDLReader_FileLoad_OK);
    ASSERT_NE(docs.document->getAssyDisplayLists(), nullptr);
    EXPECT_EQ(docs.document->getAssyDisplayLists()->getSetObjects().GetSize(), 2);
    EXPECT_EQ(docs.document->getAssyDisplayLists()->GetType(), CDisplayListsBase::AssemblyDisplayList);
    // A part's model where an assembly keeps its component records fails
    // rather than being misread.
    EXPECT_EQ(docs.read(Rich(8000), Container::compound, "asm.kvtasm"), QMXDLReader_FileLoad_ReadError);
}

TEST(PartRestore, LibraryFeaturesArePartsOnBothNameForms) {
    PartDocuments docs;
    for (const char* name : {"f.kvtlfp", "f.lfp", "f.prtdot", "f.PRT"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(docs.read(Rich(8000), Container::zip, name), QMXDLReader_FileLoad_OK);
        EXPECT_EQ(docs.part().getPartTessData().getNumBodies(), 3);
    }
}

}  // namespace
}  // namespace qmdl
