// The reader and document objects of the API over built documents.
#include "api/reader.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "document/disp_lists_doc.h"
#include "document/host_callbacks.h"
#include "fixtures/bytes.h"
#include "fixtures/document_builder.h"
#include "platform/utf_conversion.h"
#include "storage/open_storage_manager.h"

namespace qmdl {
namespace {

using fixtures::DocumentBuilder;

// Writes a document with one version in both version arguments and display lists without content.
// Such a file opens as EmptyDocument, never as OK, so tests that need a document object build it
// themselves.
std::string WriteDocument(const fixtures::TempDir& dir, const std::string& name, DWORD fileVersion = 8000) {
    DocumentBuilder doc = DocumentBuilder::Standard(fileVersion, fileVersion);
    doc.displayLists({0, 0, 0, 0});
    const std::string path = dir.file(name);
    doc.writeCompoundFile(path);
    return path;
}

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override { reader = QMXIDLReader::CreateDLReader(); }
    void TearDown() override {
        QMXIDLReader::DestroyDLReader(reader);
        // The callbacks pointer outlives a test while the host it points to is a local of the
        // test, so it is cleared before the next test opens a file.
        SetQMDL_Callbacks(nullptr);
    }

    QMXIDLReader* reader = nullptr;
    fixtures::TempDir dir;
};

TEST_F(ReaderTest, FactoryAndVersion) {
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetLatestSupportedVersion(), 8000);
    QMXIDLReader::DestroyDLReader(nullptr);
}

TEST_F(ReaderTest, FailedOpenGivesNoDocument) {
    // Starts as a non-null pointer that is never dereferenced, so the null found afterwards proves
    // that OpenFile wrote the out-parameter on failure. It is refilled before each further open.
    QMXIDLDocument* document = reinterpret_cast<QMXIDLDocument*>(&reader);
    EXPECT_EQ(reader->OpenFile(QMXDLAPIString(dir.file("missing.kvtprt").c_str()), &document),
              QMXDLReader_FileLoad_CannotOpenStorage);
    EXPECT_EQ(document, nullptr);
    // Every result of the document reader passes through unchanged.
    document = reinterpret_cast<QMXIDLDocument*>(&reader);
    EXPECT_EQ(reader->OpenFile(QMXDLAPIString(WriteDocument(dir, "m.kvtprt").c_str()), &document),
              QMXDLReader_FileLoad_EmptyDocument);
    EXPECT_EQ(document, nullptr);
    document = reinterpret_cast<QMXIDLDocument*>(&reader);
    // The content is the same as in the file before; only the extension differs, and it alone
    // makes the type unknown.
    EXPECT_EQ(reader->OpenFile(QMXDLAPIString(WriteDocument(dir, "m.kvtxyz").c_str()), &document),
              QMXDLReader_FileLoad_UnknownDocumentType);
    EXPECT_EQ(document, nullptr);
    document = reinterpret_cast<QMXIDLDocument*>(&reader);
    // 8001 is one above the latest supported version, and no host is installed that could agree to
    // open it.
    EXPECT_EQ(reader->OpenFile(QMXDLAPIString(WriteDocument(dir, "new.kvtprt", 8001).c_str()), &document),
              QMXDLReader_FileLoad_FutureVersionRefused);
    EXPECT_EQ(document, nullptr);
    // A null out-parameter is tolerated.
    EXPECT_EQ(reader->OpenFile(QMXDLAPIString(L"/nonexistent/x.kvtprt"), nullptr),
              QMXDLReader_FileLoad_CannotOpenStorage);
}

// Exceptions of any kind end the open with 6 and leave neither a document
// nor an open storage behind.
TEST_F(ReaderTest, AnyExceptionIsAReadError) {
    // Throws from two different points of an open. The two exception types share only
    // std::exception as a base, so a handler for runtime_error alone would let bad_alloc through.
    class Throwing : public QMDL_Callbacks {
    public:
        bool FutureVersion_OpenAnyway(int, int) override { throw std::runtime_error("host"); }
        void LoadExtraDataFromStorage(suFileStorage&) override { throw std::bad_alloc(); }
    } host;
    SetQMDL_Callbacks(&host);
    // The file of version 8001 reaches FutureVersion_OpenAnyway; the one of version 8000 raises no
    // version question and gets as far as LoadExtraDataFromStorage.
    for (const DWORD fileVersion : {DWORD{8001}, DWORD{8000}}) {
        const std::string path = WriteDocument(dir, "m" + std::to_string(fileVersion) + ".kvtprt", fileVersion);
        QMXIDLDocument* document = reinterpret_cast<QMXIDLDocument*>(&reader);
        EXPECT_EQ(reader->OpenFile(QMXDLAPIString(path.c_str()), &document), QMXDLReader_FileLoad_ReadError);
        EXPECT_EQ(document, nullptr);
        // Looked up under the path just opened: a storage that stayed open after the exception
        // would still be found here.
        EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(path.c_str())), nullptr);
    }
}

// The document object over a document reader that has read a file whose
// display lists hold nothing (the read answers 7, so the object is built here
// directly): a model's tree is built once, over no records; a drawing has
// none but has a drawing object, and only a drawing has a camera without a
// box.
TEST(DocumentObject, KindNameAndChildren) {
    fixtures::TempDir dir;
    struct Case {
        const char* name;
        bool part, assembly, drawing;
    };
    for (const Case& c : {Case{"bracket.rev.kvtprt", true, false, false}, Case{"top.kvtasm", false, true, false},
                          Case{"sheet.kvtdrw", false, false, true}}) {
        SCOPED_TRACE(c.name);
        auto doc = std::make_unique<CDispListsDoc>();
        DWORD version = 0;
        ASSERT_EQ(doc->ReadFile(CString(WriteDocument(dir, c.name, 7500).c_str()), version),
                  QMXDLReader_FileLoad_EmptyDocument);
        // The document object takes over the reader, so doc is empty from here on and everything
        // is asked of document.
        QMXDLDocument document(std::move(doc), version);
        EXPECT_EQ(document.GetVersion(), 7500u);
        EXPECT_EQ(document.IsPart(), c.part);
        EXPECT_EQ(document.IsAssembly(), c.assembly);
        EXPECT_EQ(document.IsDrawing(), c.drawing);
        // Only the last extension goes: "bracket.rev.kvtprt" gives "bracket.rev".
        const std::string base = std::string(c.name).substr(0, std::string(c.name).rfind('.'));
        EXPECT_STREQ(static_cast<const char*>(document.GetName()), base.c_str());
        QMXIDLComponentTree* tree = document.GetComponentTree();
        QMXDLAPICamera* camera = document.GetCamera();
        QMXIDLDrawing* drawing = document.GetDrawing();
        EXPECT_EQ(drawing != nullptr, c.drawing);
        if (drawing) EXPECT_EQ(drawing->GetSheetCount(), 0);
        // Each child was asked for once above; two more rounds show that the same pointers come
        // back, including the null ones.
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(document.GetComponentTree(), tree);
            EXPECT_EQ(document.GetDrawing(), drawing);
            EXPECT_EQ(document.GetAnnotations(), nullptr);
            EXPECT_EQ(document.GetCamera(), camera);
        }
        EXPECT_EQ(tree == nullptr, c.drawing);
        if (tree) {
            // An assembly has a tree as well, but without records it holds neither a part nor a
            // root component.
            EXPECT_EQ(tree->GetPart() != nullptr, c.part);
            EXPECT_EQ(tree->GetRootComponent(), nullptr);
        }
        EXPECT_EQ(camera != nullptr, c.drawing);
    }
}

TEST(DocumentObject, BaseName) {
    struct Case {
        const char16_t* path;
        const char16_t* name;
    };
    // A dot counts only after the last separator, of either kind: in "C:\work.d\bracket" the only
    // dot belongs to the folder, so the name stays whole. A dot that begins the name is kept too,
    // or ".kvtprt" would become empty.
    const Case cases[] = {
        {u"C:\\work\\bracket.rev.kvtprt", u"bracket.rev"},
        {u"C:\\work.d\\bracket", u"bracket"},
        {u"bracket", u"bracket"},
        {u".kvtprt", u".kvtprt"},
        {u"C:\\work\\.kvtprt", u".kvtprt"},
        {u"/home/u/models/bracket.kvtprt", u"bracket"},
        {u"/home/u/models.d/bracket", u"bracket"},
        {u"C:\\a/b.c\\m.x", u"m"},
        {u"", u""},
    };
    // The path is converted to UTF-8 so that a failure message can show which case it was.
    for (const Case& c : cases) EXPECT_EQ(DocumentBaseName(c.path), CString(c.name)) << Utf16ToUtf8(c.path);
}

}  // namespace
}  // namespace qmdl
