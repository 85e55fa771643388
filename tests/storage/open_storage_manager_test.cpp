/*
 * Tests QMDLSTGOpenManger, which keeps open suFileStorage objects by file and by thread. open
 * returns the storage registered for the calling thread or makes one, GetFile only looks it up,
 * and close and closeall drop what the calling thread holds. Different spellings of a path lead to
 * the same storage when they name one file. The later tests run several threads through one
 * manager, first in step at a barrier and then freely, to show that no thread sees or loses
 * another's storage.
 */
#include "storage/open_storage_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/compound_document.h"
#include "fixtures/compressed_streams.h"
#include "fixtures/document_builder.h"
#include "fixtures/zip_image.h"
#include "storage/file_storage.h"

namespace qmdl {
namespace {

using fixtures::Bytes;

CString U(const std::string& text) { return CString::FromUtf8(text); }

class OpenStorageManager : public ::testing::Test {
protected:
    // Writes a compound file and returns its path; a file already there is replaced. By default it
    // holds just an empty Contents storage, which is enough for open to accept it.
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
        // Constructing a manager makes it the one that Get returns, and destroying it brings back
        // the one before.
        QMDLSTGOpenManger local;
        EXPECT_EQ(QMDLSTGOpenManger::Get(), &local);
    }
    EXPECT_EQ(QMDLSTGOpenManger::Get(), global);
}

TEST_F(OpenStorageManager, KeepsOneStoragePerFile) {
    namespace fs = std::filesystem;
    const std::string path = Document("gear.kvtprt");
    // Needs a file system that tells upper from lower case; otherwise this would write over
    // gear.kvtprt and both names would be one file.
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
    // Drops the file's storage whichever spelling it was opened by, so storage must not be used
    // after this; other belongs to a different file and stays.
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
        // Contents is attached as a storage (0) and then DisplayLists inside it as a stream (1).
        // The release below goes the other way round, stream first.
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
    // open returns null because the storage is not valid, but the plain storage it made stays
    // registered and GetFile still hands it out. Callers of GetFile therefore have to check
    // isValid.
    EXPECT_EQ(manager.open(U(path)), nullptr);
    suFileStorage* plain = manager.GetFile(U(path));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->isValid(), 0);
    // Once the file is a document, the next open replaces the plain storage.
    Document("notes.kvtprt");
    // From here on plain may no longer be used, as this open puts a new storage in its place.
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
    // createStorage throws a COleException for such a file. open turns that into null, and as no
    // object came of it GetFile finds nothing, unlike the case of an unknown kind.
    EXPECT_EQ(manager.open(U(path)), nullptr);
    EXPECT_EQ(manager.GetFile(U(path)), nullptr) << "nothing was made to register";
    EXPECT_EQ(manager.open(U(m_dir.file("missing.kvtprt"))), nullptr);
    EXPECT_EQ(manager.open(CString()), nullptr);
}

TEST_F(OpenStorageManager, CloseAndCloseAll) {
    QMDLSTGOpenManger manager;
    // Closing a file that was never opened does nothing, and so does closeall on an empty manager
    // at the end.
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
    // add hands the valid storage over to the manager, so the test does not delete it. The invalid
    // one is refused and stays with its unique_ptr; if add kept it too, it would have two owners.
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
        // Each row gets a new name, since the manager lives through the loop and would answer for
        // a used path with the storage of the earlier row.
        const std::string path = Document("doc" + std::to_string(k++) + ".kvtprt", c.nodes);
        // Even the row whose stream has bytes gives false here: the query looks at storages that
        // are open and does not open one.
        EXPECT_FALSE(manager.is_ostrel_embedded(U(path))) << "not open";
        ASSERT_NE(manager.open(U(path)), nullptr);
        EXPECT_EQ(manager.is_ostrel_embedded(U(path)), c.expected);
    }
}

// A storage keeps the attached nodes of one reader: another thread opening
// the same file gets a storage of its own, and neither thread's close or
// closeall reaches the other's.
TEST_F(OpenStorageManager, EachThreadHasAStorageOfItsOwn) {
    const std::string path = Document("gear.kvtprt");
    QMDLSTGOpenManger manager;
    suFileStorage* mine = manager.open(U(path));
    ASSERT_NE(mine, nullptr);
    suFileStorage* theirs = nullptr;
    // Both lookups start as mine, so the nulls expected below can only come from the thread's own
    // calls.
    suFileStorage* seenBeforeOpen = mine;
    suFileStorage* seenAfterClose = mine;
    std::thread([&] {
        seenBeforeOpen = manager.GetFile(U(path));
        theirs = manager.open(U(path));
        EXPECT_EQ(manager.open(U(path)), theirs) << "on one thread the file keeps its storage";
        manager.close(U(path));
        seenAfterClose = manager.GetFile(U(path));
        // Opened again so that closeall has something of this thread's to drop.
        ASSERT_NE(manager.open(U(path)), nullptr);
        manager.closeall();
    }).join();
    EXPECT_EQ(seenBeforeOpen, nullptr) << "another thread's storage is not handed out";
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(seenAfterClose, nullptr);
    EXPECT_EQ(manager.GetFile(U(path)), mine) << "the other thread's close and closeall leave it";
    EXPECT_EQ(mine->isValid(), 1);
    ASSERT_EQ(mine->attachToNode(0, CString(u"Contents"), 0, suCompressionNone), 1);
    mine->releaseChildStorage();
}

// Whichever thread closes all of its storages, those that the other
// threads registered stay theirs (each thread takes its turn, so the
// closing thread's place in the manager's order does not matter).
TEST_F(OpenStorageManager, CloseAllOnOneThreadLeavesTheOtherThreads) {
    constexpr int kThreads = 3;
    const std::string path = Document("gear.kvtprt");
    QMDLSTGOpenManger manager;
    std::barrier step(kThreads);
    std::atomic<int> kept{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int closing = 0; closing < kThreads; ++closing) {
                suFileStorage* mine = manager.open(U(path));
                // Four waits divide a round: everyone has opened before one thread closes, that
                // closeall is done before the others look, the looking is done before everyone
                // clears up, and all is cleared before the next round opens. A thread that left
                // the loop early would leave the rest waiting for ever.
                step.arrive_and_wait();
                if (t == closing) manager.closeall();
                step.arrive_and_wait();
                if (t != closing && mine && manager.GetFile(U(path)) == mine) ++kept;
                step.arrive_and_wait();
                manager.closeall();
                step.arrive_and_wait();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // In each of the 3 rounds the 2 threads that did not close keep their storage, so the count is
    // 3 * 2 = 6.
    EXPECT_EQ(kept.load(), kThreads * (kThreads - 1));
}

// A thumbnailing or indexing service: eight threads open one file again and
// again through the one manager, attach its nodes, read the display lists
// whole and close it, all at once; every read gets the bytes written.
class SameFileOnManyThreads
    : public ::testing::TestWithParam<std::tuple<bool, fixtures::StreamForm>> {};

TEST_P(SameFileOnManyThreads, EveryReadGetsTheWholeStream) {
    constexpr int kThreads = 8;
    constexpr int kOpens = 200;
    const auto [zip, form] = GetParam();
    const fixtures::TempDir dir;
    const std::string path = dir.file("shared.kvtprt");
    const Bytes data = fixtures::SampleDocumentBytes(100000, 7);
    auto doc = fixtures::DocumentBuilder::Standard(8000, 8000);
    doc.displayLists(data, form);
    if (zip)
        doc.writeZipContainer(path, fixtures::LibraryZipFormat());
    else
        doc.writeCompoundFile(path);
    QMDLSTGOpenManger* manager = QMDLSTGOpenManger::Get();
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kOpens; ++i) {
                suFileStorage* storage = manager->open(U(path));
                // A failed open is not reported here; it leaves good one short, and the total of 8
                // * 200 = 1600 at the end shows it. Failed attaches and wrong bytes count the same
                // way.
                if (!storage) continue;
                bool same = false;
                if (storage->attachToNode(0, CString(u"Contents"), 0, suCompressionNone) &&
                    storage->attachToNode(0, CString(u"DisplayLists"), 1, suCompressionNone)) {
                    same = fixtures::DrainArchive(storage->getArchive()) == data;
                    storage->releaseStream();
                }
                storage->releaseChildStorage();
                // Drops this thread's storage, so the next pass has to open the file anew while
                // other threads may be reading it.
                manager->close(U(path));
                if (same) ++good;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(good.load(), kThreads * kOpens);
    EXPECT_EQ(manager->GetFile(U(path)), nullptr);
}

// Two containers times two stream forms make four runs, named for example zip_zlb and
// compound_plain. The names have to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Forms, SameFileOnManyThreads,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(fixtures::StreamForm::plain, fixtures::StreamForm::zlb)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "zip" : "compound") +
                                    (std::get<1>(info.param) == fixtures::StreamForm::zlb ? "_zlb" : "_plain");
                         });

}  // namespace
}  // namespace qmdl
