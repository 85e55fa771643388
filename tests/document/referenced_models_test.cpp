// The models a drawing references: external part and assembly files beside
// the drawing are read through documents of their own and adopted, in every
// form of both files; what is missing, damaged, a drawing, the drawing
// itself, or outside the drawing's folder without the host's leave gives a
// null entry and leaves the drawing readable; the kind a file has wins over
// the kind the drawing says; a failed nested read leaves nothing open.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "appearance/visual_properties.h"
#include "display/assembly/assembly_shd_data.h"
#include "display/tessellation/part_tess_data.h"
#include "document/assm_display_lists.h"
#include "document/disp_lists_doc.h"
#include "document/drwg_display_lists.h"
#include "document/host_callbacks.h"
#include "document/part_display_lists.h"
#include "fixtures/assembly_document.h"
#include "fixtures/drawing_document.h"
#include "fixtures/part_document.h"
#include "storage/open_storage_manager.h"
#include "support/part_document_checks.h"

namespace qmdl {
namespace {

namespace fs = std::filesystem;

using fixtures::DrawingDocumentFields;
using fixtures::ModelRefFields;
using fixtures::StreamForm;

using test::Container;

// A model the drawing names; external ones are files, embedded ones copies.
ModelRefFields Model(const std::u16string& path, bool isPart, bool external) {
    ModelRefFields m;
    m.isPart = isPart ? 1 : 0;
    m.path = path;
    m.external = external ? 1 : 0;
    m.visual = 1;
    if (isPart) {
        m.part = fixtures::SmallPart(3, 1);
    } else {
        const int id = static_cast<int>(path.size()) * 10;
        m.parts[id] = fixtures::SmallPart(1, 1);
        fixtures::ShadedRecordFields record;
        record.part = id;
        record.header.visual = 1;
        m.records[id] = record;
        m.topLevel = {id};
    }
    return m;
}

class ReferencedModels {
public:
    std::string file(const std::string& name) const { return m_dir.file(name); }
    void writePart(const std::string& name, Container container = Container::zip,
                   StreamForm form = StreamForm::plain) const {
        fixtures::PartDocumentFields part = fixtures::SamplePart();
        part.form = form;
        test::WriteDocument(fixtures::PartDocument(part), container, file(name));
    }
    void writeAssembly(const std::string& name, Container container = Container::zip,
                       StreamForm form = StreamForm::plain) const {
        fixtures::AssemblyDocumentFields assembly = fixtures::SampleAssembly();
        assembly.form = form;
        test::WriteDocument(fixtures::AssemblyDocument(assembly), container, file(name));
    }
    QMXDLReader_FileLoadResult readDrawing(const std::vector<ModelRefFields>& models, int version = 8000,
                                           Container container = Container::zip, StreamForm form = StreamForm::plain,
                                           const std::string& name = "plan.kvtdrw") {
        DrawingDocumentFields f = fixtures::SampleDrawing(version, models);
        f.form = form;
        const std::string path = file(name);
        test::WriteDocument(fixtures::DrawingDocument(f), container, path);
        document = std::make_unique<CDispListsDoc>();
        DWORD fileVersion = 0;
        const QMXDLReader_FileLoadResult r = document->ReadFile(CString(path.c_str()), fileVersion);
        EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(path.c_str())), nullptr);
        return r;
    }
    const CDrwgDisplayLists& lists() const { return *document->getDrawingDisplayLists(); }
    const CDisplayListsBase* model(int i) const { return lists().getModel(i); }

    std::unique_ptr<CDispListsDoc> document;

private:
    fixtures::TempDir m_dir;
};

int Bodies(const CDisplayListsBase* lists) {
    return static_cast<const CPartDisplayLists*>(lists)->getPartTessData().getNumBodies();
}

int Records(const CDisplayListsBase* lists) {
    return static_cast<const CAssmDisplayLists*>(lists)->getAssemblyData().GetSize();
}

class ExternalModelsTest : public ::testing::TestWithParam<std::tuple<Container, StreamForm, int>> {};

// The sample part has three bodies and the sample assembly four records;
// the embedded copies three bodies and one record: the files win.
TEST_P(ExternalModelsTest, FilesBesideTheDrawingAreAdopted) {
    const auto [container, form, version] = GetParam();
    ReferencedModels docs;
    docs.writePart("bracket.kvtprt", container, form);
    docs.writeAssembly("frame.kvtasm", container, form);
    const std::vector<ModelRefFields> models = {
        Model(u"C:\\work\\bracket.kvtprt", true, true),
        Model(u"frame.kvtasm", false, true),
        Model(u"inline.kvtprt", true, false),
        Model(u"missing.kvtprt", true, true),
    };
    ASSERT_EQ(docs.readDrawing(models, version, container, form), QMXDLReader_FileLoad_OK);
    ASSERT_EQ(docs.lists().getNumModels(), 4);
    ASSERT_NE(docs.model(0), nullptr);
    EXPECT_EQ(docs.model(0)->GetType(), CDisplayListsBase::PartDisplayList);
    EXPECT_EQ(Bodies(docs.model(0)), 3);
    ASSERT_NE(docs.model(1), nullptr);
    EXPECT_EQ(docs.model(1)->GetType(), CDisplayListsBase::AssemblyDisplayList);
    EXPECT_EQ(Records(docs.model(1)), 4);
    ASSERT_NE(docs.model(2), nullptr);
    EXPECT_EQ(Bodies(docs.model(2)), 1);
    EXPECT_EQ(docs.model(3), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(docs.model(i)->getDisplayListDoc(), docs.document.get());
    EXPECT_EQ(docs.lists().getModelPath(0), CString(u"C:\\work\\bracket.kvtprt"));
    // Nothing of the nested reads stays open.
    EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(docs.file("bracket.kvtprt").c_str())), nullptr);
    EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(docs.file("frame.kvtasm").c_str())), nullptr);
    // The records after the section are read in their place.
    EXPECT_EQ(docs.lists().getViewValue2(1), 2);
    EXPECT_EQ(docs.lists().getActiveSheet(), 1);
}

INSTANTIATE_TEST_SUITE_P(Forms, ExternalModelsTest,
                         ::testing::Combine(::testing::Values(Container::compound, Container::zip),
                                            ::testing::Values(StreamForm::plain, StreamForm::zlb),
                                            ::testing::Values(3945, 8000)));

// Where the stored path leads, and what is opened there.
TEST(ReferencedModels, OnlyTheCandidatesBesideAndBelowTheDrawingAreOpened) {
    fixtures::TempDir elsewhere;
    {
        fixtures::PartDocumentFields part = fixtures::SamplePart();
        fixtures::PartDocument(part).writeZipContainer(elsewhere.file("far.kvtprt"), fixtures::LibraryZipFormat());
    }
    ReferencedModels docs;
    fs::create_directories(docs.file("sub/deeper"));
    docs.writePart("sub/deeper/low.kvtprt");
    docs.writePart("beside.kvtprt");
    docs.writePart("shown.kvtdrw");
    const std::u16string far = CString(elsewhere.file("far.kvtprt").c_str()).GetString();
    const std::u16string unc = u"\\\\server\\share\\beside.kvtprt";
    struct Case {
        const char* what;
        std::u16string path;
        bool adopted;
    };
    const std::vector<Case> cases = {
        {"beside the drawing, whatever folders the path names", u"D:\\old\\place\\beside.kvtprt", true},
        {"a network path's file beside the drawing", unc, true},
        {"below the drawing's folder", u"X:\\proj\\sub\\deeper\\low.kvtprt", true},
        {"a drawing is never opened", u"shown.kvtdrw", false},
        {"an absolute path outside the folder", far, false},
        {"climbing out of the folder", u"..\\..\\far.kvtprt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(docs.readDrawing({Model(c.path, true, true)}), QMXDLReader_FileLoad_OK);
        ASSERT_EQ(docs.lists().getNumModels(), 1);
        EXPECT_EQ(docs.model(0) != nullptr, c.adopted);
    }
}

class AllowAnywhere : public QMDL_Callbacks {
public:
    bool OpenReferencedFileAnywhere(const wchar_t* drawing, const wchar_t* model) override {
        ++asked;
        lastDrawing = drawing;
        lastModel = model;
        return allow;
    }
    bool allow = true;
    int asked = 0;
    std::wstring lastDrawing, lastModel;
};

TEST(ReferencedModels, TheHostMayAllowAFileOutsideTheFolder) {
    fixtures::TempDir elsewhere;
    fixtures::PartDocument(fixtures::SamplePart())
        .writeZipContainer(elsewhere.file("far.kvtprt"), fixtures::LibraryZipFormat());
    const std::u16string far = CString(elsewhere.file("far.kvtprt").c_str()).GetString();
    ReferencedModels docs;
    AllowAnywhere host;
    SetQMDL_Callbacks(&host);
    ASSERT_EQ(docs.readDrawing({Model(far, true, true)}), QMXDLReader_FileLoad_OK);
    EXPECT_NE(docs.model(0), nullptr);
    EXPECT_EQ(host.asked, 1);
    EXPECT_EQ(host.lastModel, CString(far.c_str()).ToWide());
    EXPECT_EQ(host.lastDrawing, CString(docs.file("plan.kvtdrw").c_str()).ToWide());
    host.allow = false;
    ASSERT_EQ(docs.readDrawing({Model(far, true, true)}), QMXDLReader_FileLoad_OK);
    EXPECT_EQ(docs.model(0), nullptr);
    // A file beside the drawing is not asked about.
    host.asked = 0;
    docs.writePart("beside.kvtprt");
    ASSERT_EQ(docs.readDrawing({Model(u"beside.kvtprt", true, true)}), QMXDLReader_FileLoad_OK);
    EXPECT_NE(docs.model(0), nullptr);
    EXPECT_EQ(host.asked, 0);
    SetQMDL_Callbacks(nullptr);
}

// The drawing's own file under a part's name (a link) is not read again:
// its storage is the drawing's, open under the drawing's read.
TEST(ReferencedModels, TheDrawingItselfUnderAnotherNameIsNotOpened) {
    ReferencedModels docs;
    fs::create_symlink(docs.file("plan.kvtdrw"), docs.file("self.kvtprt"));
    fs::create_symlink(docs.file("plan.kvtdrw"), docs.file("self.kvtasm"));
    ASSERT_EQ(docs.readDrawing({Model(u"self.kvtprt", true, true), Model(u"self.kvtasm", false, true),
                                Model(u"plan.kvtdrw", true, true)}),
              QMXDLReader_FileLoad_OK);
    ASSERT_EQ(docs.lists().getNumModels(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(docs.model(i), nullptr);
}

// Drawings are never opened for a drawing, so two that name each other end.
TEST(ReferencedModels, DrawingsNamingEachOtherEnd) {
    ReferencedModels docs;
    ASSERT_EQ(docs.readDrawing({Model(u"plan.kvtdrw", true, true)}, 8000, Container::zip, StreamForm::plain,
                               "other.kvtdrw"),
              QMXDLReader_FileLoad_OK);
    ASSERT_EQ(docs.readDrawing({Model(u"other.kvtdrw", true, true)}), QMXDLReader_FileLoad_OK);
    EXPECT_EQ(docs.model(0), nullptr);
}

TEST(ReferencedModels, TheKindTheFileHasWins) {
    ReferencedModels docs;
    docs.writeAssembly("frame.kvtasm");
    docs.writePart("bracket.kvtprt");
    // Marked as a part, the file is an assembly; marked as an assembly, a
    // part. The embedded copies are read by the mark and dropped.
    ASSERT_EQ(docs.readDrawing({Model(u"frame.kvtasm", true, true), Model(u"bracket.kvtprt", false, true)}),
              QMXDLReader_FileLoad_OK);
    ASSERT_NE(docs.model(0), nullptr);
    EXPECT_EQ(docs.model(0)->GetType(), CDisplayListsBase::AssemblyDisplayList);
    EXPECT_EQ(Records(docs.model(0)), 4);
    ASSERT_NE(docs.model(1), nullptr);
    EXPECT_EQ(docs.model(1)->GetType(), CDisplayListsBase::PartDisplayList);
    EXPECT_EQ(Bodies(docs.model(1)), 3);
}

// A damaged model file gives a null entry and closes its storage, so that
// the next drawing naming it reads it afresh once it is mended.
TEST(ReferencedModels, AFailedNestedReadLeavesNothingOpen) {
    ReferencedModels docs;
    fixtures::PartDocumentFields part = fixtures::SamplePart();
    part.form = StreamForm::plain;
    fixtures::DocumentBuilder damaged = fixtures::PartDocument(part);
    auto& streams = damaged.root().storage(u"Contents").streams;
    for (fixtures::DocStream& s : streams)
        if (s.name == u"DisplayLists") s.data = {1, 0, 0, 0, 5, 0, 0, 0, 1};
    damaged.writeZipContainer(docs.file("bracket.kvtprt"), fixtures::LibraryZipFormat());
    ASSERT_EQ(docs.readDrawing({Model(u"bracket.kvtprt", true, true)}), QMXDLReader_FileLoad_OK);
    EXPECT_EQ(docs.model(0), nullptr);
    EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(docs.file("bracket.kvtprt").c_str())), nullptr);
    docs.writePart("bracket.kvtprt");
    ASSERT_EQ(docs.readDrawing({Model(u"bracket.kvtprt", true, true)}), QMXDLReader_FileLoad_OK);
    ASSERT_NE(docs.model(0), nullptr);
    EXPECT_EQ(Bodies(docs.model(0)), 3);
}

// A referenced part cut anywhere, plain or "__ZLB": the drawing always
// opens, with the model or a null entry (the sanitizer preset shows a leak
// or a double delete of what the nested read made).
TEST(ReferencedModels, DamagedModelFilesLeaveTheDrawingReadable) {
    ReferencedModels docs;
    for (StreamForm form : {StreamForm::plain, StreamForm::zlb}) {
        fixtures::PartDocumentFields part = fixtures::SamplePart();
        part.form = StreamForm::plain;
        const fixtures::Bytes whole = fixtures::PartDisplayListsStream(8000, part);
        const std::size_t step = whole.size() / 23 + 1;
        for (std::size_t cut = 0; cut < whole.size(); cut += step) {
            SCOPED_TRACE(cut);
            fixtures::DocumentBuilder doc = fixtures::PartDocument(part);
            std::erase_if(doc.root().storage(u"Contents").streams,
                          [](const fixtures::DocStream& s) { return s.name == u"DisplayLists"; });
            doc.displayLists(fixtures::Bytes(whole.begin(), whole.begin() + cut), form);
            doc.writeZipContainer(docs.file("bracket.kvtprt"), fixtures::LibraryZipFormat());
            ASSERT_EQ(docs.readDrawing({Model(u"bracket.kvtprt", true, true), Model(u"inline.kvtprt", true, false)}),
                      QMXDLReader_FileLoad_OK);
            ASSERT_EQ(docs.lists().getNumModels(), 2);
            EXPECT_NE(docs.model(1), nullptr);
            EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(docs.file("bracket.kvtprt").c_str())), nullptr);
        }
    }
}

// An external model's dropped copy shares visual properties with the
// models after it by back-reference: they outlive the copy.
TEST(ReferencedModels, VisualPropertiesSharedWithADroppedCopyStay) {
    ReferencedModels docs;
    docs.writePart("bracket.kvtprt");
    ASSERT_EQ(docs.readDrawing({Model(u"bracket.kvtprt", true, true), Model(u"inline.kvtprt", true, false),
                                Model(u"inline.kvtasm", false, false), Model(u"bracket.kvtprt", true, true)}),
              QMXDLReader_FileLoad_OK);
    ASSERT_EQ(docs.lists().getNumModels(), 4);
    for (int i = 0; i < 4; ++i) ASSERT_NE(docs.model(i), nullptr) << i;
    // One file named twice gives two models of their own.
    EXPECT_NE(docs.model(0), docs.model(3));
    const auto& records = static_cast<const CAssmDisplayLists*>(docs.model(2))->getAssemblyData();
    ASSERT_EQ(records.GetSize(), 1);
    ASSERT_NE(records.getRecord(0)->getHeader().getVisualProperties(), nullptr);
    EXPECT_EQ(records.getRecord(0)->getHeader().getVisualProperties()->getColor(), 0x00808080u);
}

}  // namespace
}  // namespace qmdl
