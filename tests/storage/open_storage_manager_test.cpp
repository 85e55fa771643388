#include "storage/open_storage_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "fixtures/bytes.h"
#include "fixtures/compound_document.h"
#include "fixtures/document_builder.h"
#include "storage/file_storage.h"

namespace qmdl {
namespace {

using fixtures::Bytes;

CString U(const std::string& text) { return CString::FromUtf8(text); }

class OpenStorageManager : public ::testing::Test {
protected:
    std::string Document(const std::string& name, const std::vector<fixtures::NodeSpec>& nodes = {{"Contents/", {}}}) {
        const std::string path = m_dir.file(name);
        fixtures::WriteCompoundFile(path, nodes);
        return path;
    }
    fixtures::TempDir m_dir;
};

TEST_F(OpenStorageManager, TheLibrarysManagerIsTheSingletonAndALocalOneStandsInWhileItLives) {
    QMDLSTGOpenManger* global = QMDLSTGOpenManger::Get();
    ASSERT_NE(global, nullptr);
    {
        QMDLSTGOpenManger local;
        EXPECT_EQ(QMDLSTGOpenManger::Get(), &local);
    }
    EXPECT_EQ(QMDLSTGOpenManger::Get(), global);
}

TEST_F(OpenStorageManager, KeepsOneStoragePerFile) {
    namespace fs = std::filesystem;
    const std::string path = Document("gear.kvtprt");
    const std::string upper = Document("Gear.kvtprt");
    fs::create_symlink(path, m_dir.file("link.kvtprt"));
    QMDLSTGOpenManger manager;
    suFileStorage* storage = manager.open(U(path));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->isValid(), 1);
    EXPECT_EQ(manager.open(U(path)), storage);
    EXPECT_EQ(manager.open(U(m_dir.path() + "/./gear.kvtprt")), storage) << "another spelling of the path";
    EXPECT_EQ(manager.open(U(m_dir.file("link.kvtprt"))), storage) << "a link to the file";
    EXPECT_EQ(manager.GetFile(U(m_dir.file("link.kvtprt"))), storage);
    suFileStorage* other = manager.open(U(upper));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, storage) << "letter case makes another file here";
    manager.close(U(path));
    EXPECT_EQ(manager.GetFile(U(path)), nullptr);
    EXPECT_EQ(manager.GetFile(U(upper)), other);
}

// A document named in the Windows form (what documents store for the models
// they reference) opens through every file access of its kind, keeps the
// name it was given, and is the one storage of its file for the host form.
TEST_F(OpenStorageManager, OpensADocumentByItsWindowsPathThroughEveryKind) {
    struct Case {
        const char* file;
        bool zip;
    };
    const Case cases[] = {{"compound.kvtprt", false}, {"container.kvtprt", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = m_dir.file(c.file);
        auto doc = fixtures::DocumentBuilder::Standard(8000, 8000);
        doc.displayLists({1, 2, 3});
        if (c.zip)
            doc.writeZipContainer(path, fixtures::LibraryZipFormat());
        else
            doc.writeCompoundFile(path);
        std::string windows = path;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        QMDLSTGOpenManger manager;
        suFileStorage* storage = manager.open(U(windows));
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(storage->isZipStorage(), c.zip ? 1 : 0);
        EXPECT_EQ(storage->getStorageName(), U(windows));
        ASSERT_EQ(storage->attachToNode(0, CString(u"Contents"), 0, suCompressionNone), 1);
        ASSERT_EQ(storage->attachToNode(0, CString(u"DisplayLists"), 1, suCompressionNone), 1);
        EXPECT_EQ(storage->getUncompressedStreamSize(), 3u);
        storage->releaseStream();
        storage->releaseChildStorage();
        EXPECT_EQ(manager.open(U(path)), storage) << "the host form names the same file";
        EXPECT_EQ(manager.GetFile(U(path)), storage);
    }
}

TEST_F(OpenStorageManager, AFileOfNoKnownKindStaysRegisteredAsAPlainStorage) {
    const std::string path = m_dir.file("notes.kvtprt");
    ASSERT_TRUE(fixtures::WriteFileBytes(path, Bytes{'h', 'i'}));
    QMDLSTGOpenManger manager;
    EXPECT_EQ(manager.open(U(path)), nullptr);
    suFileStorage* plain = manager.GetFile(U(path));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->isValid(), 0);
    // Once the file is a document, the next open replaces the plain storage.
    Document("notes.kvtprt");
    suFileStorage* storage = manager.open(U(path));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->isValid(), 1);
    EXPECT_EQ(manager.GetFile(U(path)), storage);
}

TEST_F(OpenStorageManager, OpenNeverThrows) {
    Bytes damaged = fixtures::FromHex("D0CF11E0A1B11AE1");
    damaged.resize(700, 0x5A);
    const std::string path = m_dir.file("damaged.kvtprt");
    ASSERT_TRUE(fixtures::WriteFileBytes(path, damaged));
    QMDLSTGOpenManger manager;
    EXPECT_EQ(manager.open(U(path)), nullptr);
    EXPECT_EQ(manager.GetFile(U(path)), nullptr) << "nothing was made to register";
    EXPECT_EQ(manager.open(U(m_dir.file("missing.kvtprt"))), nullptr);
    EXPECT_EQ(manager.open(CString()), nullptr);
}

TEST_F(OpenStorageManager, CloseAndCloseAll) {
    QMDLSTGOpenManger manager;
    manager.close(U(m_dir.file("never.kvtprt")));
    const std::string a = Document("a.kvtprt"), b = Document("b.kvtasm");
    ASSERT_NE(manager.open(U(a)), nullptr);
    ASSERT_NE(manager.open(U(b)), nullptr);
    manager.closeall();
    EXPECT_EQ(manager.GetFile(U(a)), nullptr);
    EXPECT_EQ(manager.GetFile(U(b)), nullptr);
    manager.closeall();
}

TEST_F(OpenStorageManager, AddRegistersOnlyValidStorages) {
    QMDLSTGOpenManger manager;
    const std::string a = Document("a.kvtprt");
    suFileStorage* valid = suFileStorage::createStorage(U(a), 0, nullptr, nullptr, 0, 1, nullptr, nullptr);
    manager.add(U(a), valid);
    EXPECT_EQ(manager.GetFile(U(a)), valid);
    EXPECT_EQ(manager.open(U(a)), valid);
    std::unique_ptr<suFileStorage> invalid(new suFileStorage(U(m_dir.file("x")), nullptr));
    manager.add(U(m_dir.file("x")), invalid.get());
    manager.add(U(m_dir.file("y")), nullptr);
    EXPECT_EQ(manager.GetFile(U(m_dir.file("x"))), nullptr);
}

TEST_F(OpenStorageManager, IsOstrelEmbedded) {
    struct Case {
        const char* label;
        std::vector<fixtures::NodeSpec> nodes;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"a stream with bytes", {{"Contents/Ostrel", {1, 2}}}, true},
        {"an empty stream", {{"Contents/Ostrel", {}}}, false},
        {"no stream", {{"Contents/DisplayLists", {1}}}, false},
        {"no Contents", {{"Ostrel", {1}}}, false},
    };
    QMDLSTGOpenManger manager;
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = Document("doc" + std::to_string(k++) + ".kvtprt", c.nodes);
        EXPECT_FALSE(manager.is_ostrel_embedded(U(path))) << "not open";
        ASSERT_NE(manager.open(U(path)), nullptr);
        EXPECT_EQ(manager.is_ostrel_embedded(U(path)), c.expected);
    }
}

}  // namespace
}  // namespace qmdl
