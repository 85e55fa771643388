/*
 * Checks suFileStorage at three levels: the base class itself, which answers node calls with
 * failure, the scope objects that release or delete a storage, and the createStorage factory. The
 * factory tests run on a fixture that makes a folder, a compound file and a text file anew for
 * each test. createStorage picks the kind from what the path names and, for a missing file, from
 * the storing flag and the wanted type; KindOf turns the result into a value the table can
 * compare.
 */
#include "storage/file_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "fixtures/compound_document.h"
#include "platform/cfb/storage_entry_points.h"
#include "storage/structured_storage.h"
#include "support/storage_reads.h"

namespace qmdl {
namespace {

using fixtures::Bytes;

enum class Kind { plain, compound, zip };

Kind KindOf(suFileStorage& storage) {
    if (storage.isStructuredStorage()) return Kind::compound;
    if (storage.isZipStorage()) return Kind::zip;
    return Kind::plain;
}

// Feeds both the kind and the valid column of the zip rows, so the two change together.
constexpr Kind kZipKind = Kind::zip;

TEST(PlainStorage, AnswersEveryNodeOperationWithFailure) {
    suFileStorage storage(CString(u"/no/where.kvtprt"), nullptr);
    const CString name(u"Contents");
    EXPECT_EQ(storage.isValid(), 0);
    EXPECT_EQ(storage.isStructuredStorage(), 0);
    EXPECT_EQ(storage.isZipStorage(), 0);
    EXPECT_EQ(storage.attachToNode(0, name, 0, suCompressionNone), 0);
    EXPECT_EQ(storage.attachToNode(1, name, 1, suCompressionZLB), 0);
    EXPECT_EQ(storage.releaseStream(), 0);
    EXPECT_EQ(storage.releaseChildStorage(), 0);
    EXPECT_EQ(storage.destroyNode(name), 0);
    EXPECT_EQ(storage.renameNode(name, CString(u"x")), 0);
    EXPECT_EQ(storage.Commit(commitRoot, 0), STG_E_UNIMPLEMENTEDFUNCTION);
    EXPECT_EQ(storage.isNodeCompressed(name), suCompressionNodeMissing);
    EXPECT_EQ(storage.getCompressionFlag(), suCompressionNodeMissing);
    EXPECT_EQ(storage.getNodeCompressionFlag(), suCompressionNodeMissing);
    EXPECT_FALSE(storage.isNodeMissing());
    EXPECT_EQ(storage.getRootStorage(), nullptr);
    EXPECT_EQ(storage.getOleStreamFile(), nullptr);
    EXPECT_EQ(storage.getException(), nullptr);
    EXPECT_EQ(storage.loadVersion(), 0u);
    EXPECT_EQ(storage.loadDLVersion(), 0u);
    EXPECT_EQ(storage.writeVersion(8000), 0);
    EXPECT_EQ(storage.getUncompressedStreamSize(), 0u);
    EXPECT_EQ(storage.getStorageName(), CString(u"/no/where.kvtprt"));
    // The try block is written out because the test looks into the exception, which EXPECT_THROW
    // alone would not allow; ADD_FAILURE covers the case of no throw.
    try {
        storage.getArchive();
        ADD_FAILURE() << "getArchive without a stream";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::genericException);
        EXPECT_TRUE(e.m_strFileName.IsEmpty());
    }
}

TEST(StorageDefaults, StartAsTheLibraryLeavesThem) {
    EXPECT_EQ(suFileStorage::getDefaultCompression(), suCompressionDefault);
    suFileStorage::setDefaultCompression(suCompressionZLB);
    EXPECT_EQ(suFileStorage::getDefaultCompression(), suCompressionZLB);
    // The default is static and shared by the whole process, so it is put back for tests that run
    // afterwards.
    suFileStorage::setDefaultCompression(suCompressionDefault);
    EXPECT_EQ(suFileStorage::getStreamCompression(), 0);
}

// Records the calls that scope objects make.
class RecordingStorage : public suFileStorage {
public:
    // Keeps a reference to the caller's log, so the log must outlive the storage, whose destructor
    // writes to it as well.
    explicit RecordingStorage(std::vector<std::string>& log) : m_log(log) {}
    ~RecordingStorage() override { m_log.push_back("deleted"); }
    int releaseStream() override {
        m_log.push_back("stream");
        return 1;
    }
    int releaseChildStorage() override {
        m_log.push_back("child");
        return 1;
    }

private:
    std::vector<std::string>& m_log;
};

TEST(StorageScopes, ReleaseInOrderAndDoNothingForNull) {
    std::vector<std::string> log;
    RecordingStorage storage(log);
    { suFileStorage::EnsureCleanupStream scope(&storage); }
    EXPECT_EQ(log, (std::vector<std::string>{"stream"}));
    log.clear();
    { suFileStorage::EnsureCleanupStreamAndChildStorage scope(&storage); }
    // The stream goes before the child storage that contains it; the reverse order would take the
    // storage away from under an attached stream.
    EXPECT_EQ(log, (std::vector<std::string>{"stream", "child"}));
    log.clear();
    {
        suFileStorage::EnsureCleanupStream none(nullptr);
        suFileStorage::EnsureCleanupStreamAndChildStorage alsoNone(nullptr);
        suStorageCleaner noStorage(nullptr);
    }
    EXPECT_TRUE(log.empty());
}

TEST(StorageScopes, TheCleanerDeletesItsStorageOnce) {
    std::vector<std::string> log;
    {
        suStorageCleaner first(new RecordingStorage(log));
        // The move has to empty first: both cleaners run their destructors at the end of the
        // block, and a pointer left in first would be deleted twice.
        suStorageCleaner moved(std::move(first));
        EXPECT_EQ(first.get(), nullptr);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"deleted"}));
}

// ---------------------------------------------------------------------------
// The kinds that createStorage chooses.

struct FactoryCase {
    const char* label;
    std::string path;       // relative to the case folder; "" for none
    // Of the values used, only 1 lets a missing file be created; 2 gives a plain storage, as 0
    // does.
    int isStoring;
    int wantedType;         // -1: no wanted type
    Kind kind;
    int valid;
    bool createsFile;       // the path holds a compound file afterwards
};

class CreateStorageKinds : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir.file("folder"));
        fixtures::WriteCompoundFile(m_dir.file("doc.kvtprt"), {{"Contents/DisplayLists", Bytes{1, 2, 3}}});
        ASSERT_TRUE(fixtures::WriteFileBytes(m_dir.file("notes.txt"), fixtures::FromHex("48656c6c6f")));
    }
    // An empty relative path stays empty; joined to the folder it would no longer be the empty
    // path that two rows are about.
    std::string Full(const std::string& relative) const { return relative.empty() ? "" : m_dir.file(relative); }
    fixtures::TempDir m_dir;
};

TEST_F(CreateStorageKinds, FollowTheFileThatThePathNames) {
    // What already exists wins over the request: doc.kvtprt stays compound although zip is wanted,
    // and notes.txt stays plain. The wanted type counts only for a missing file with flag 1, where
    // no wanted type means zip. The rows share one folder, so each row that may create a file has
    // a name of its own; a file left by an earlier row would be treated as existing.
    const FactoryCase cases[] = {
        {"empty path", "", 0, -1, Kind::plain, 0, false},
        {"empty path, storing", "", 1, 0, Kind::plain, 0, false},
        {"folder", "folder", 0, -1, Kind::plain, 0, false},
        {"folder, storing", "folder", 1, 0, Kind::plain, 0, false},
        {"compound file", "doc.kvtprt", 0, -1, Kind::compound, 1, true},
        {"compound file, storing", "doc.kvtprt", 1, 1, Kind::compound, 1, true},
        {"other file", "notes.txt", 0, -1, Kind::plain, 0, false},
        {"other file, storing", "notes.txt", 1, 0, Kind::plain, 0, false},
        {"missing file", "missing.kvtprt", 0, -1, Kind::plain, 0, false},
        {"missing file, storing flag 2", "missing.kvtprt", 2, 0, Kind::plain, 0, false},
        {"missing file, storing, no wanted type", "new-a.kvtprt", 1, -1, kZipKind, kZipKind == Kind::zip, false},
        {"missing file, storing, wanted zip", "new-b.kvtprt", 1, 1, kZipKind, kZipKind == Kind::zip, false},
        {"missing file, storing, wanted compound", "new-c.kvtprt", 1, 0, Kind::compound, 1, true},
        {"missing file, storing, wanted unknown", "new-d.kvtprt", 1, 7, Kind::plain, 0, false},
    };
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The default type never decides: createStorage sets it to zip first.
        suFileStorage::setDefaultStorageType(suStorageTypeStructured);
        suStorageType_e wanted = static_cast<suStorageType_e>(c.wantedType);
        const CString path = CString::FromUtf8(Full(c.path));
        std::unique_ptr<suFileStorage> storage(
            suFileStorage::createStorage(path, c.isStoring, nullptr, nullptr, 0, 1, nullptr,
                                         c.wantedType < 0 ? nullptr : &wanted));
        ASSERT_TRUE(storage);
        EXPECT_EQ(KindOf(*storage), c.kind);
        EXPECT_EQ(storage->isValid(), c.valid);
        EXPECT_EQ(storage->getStorageName(), path);
        EXPECT_EQ(suFileStorage::getDefaultStorageType(), suStorageTypeZip);
        EXPECT_EQ(static_cast<int>(wanted), c.wantedType) << "the wanted type is read, never written";
        // The storage is deleted before the path is examined, so the check sees the file as it is
        // left on disk and not while it is held open.
        storage.reset();
        if (!c.path.empty()) {
            EXPECT_EQ(StgIsStorageFile(CString::FromUtf8(Full(c.path))) == S_OK, c.createsFile);
        }
    }
}

TEST_F(CreateStorageKinds, AcceptsWindowsSeparators) {
    std::string path = m_dir.file("doc.kvtprt");
    // Only the last separator changes, which leaves a path that mixes both kinds.
    path[path.rfind('/')] = '\\';
    std::unique_ptr<suFileStorage> storage(
        suFileStorage::createStorage(CString::FromUtf8(path), 0, nullptr, nullptr, 0, 1, nullptr, nullptr));
    EXPECT_EQ(KindOf(*storage), Kind::compound);
    EXPECT_EQ(storage->isValid(), 1);
}

TEST_F(CreateStorageKinds, AStorageGivenIsWrappedAndBorrowed) {
    fixtures::ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(CString::FromUtf8(m_dir.file("doc.kvtprt")), nullptr, STGM_READ | STGM_TRANSACTED,
                             nullptr, 0, root.out()),
              S_OK);
    CDocument document;
    document.SetPathName(CString(u"C:\\models\\doc.kvtprt"));
    // Pass 0 gives the storage through the long form with an empty path, pass 1 through the short
    // form, which takes the name from the document. Each pass ends by deleting its storage with
    // Contents still attached, and root must survive that.
    for (int childForm = 0; childForm < 2; ++childForm) {
        std::unique_ptr<suFileStorage> storage(
            childForm ? suFileStorage::createStorage(root.get(), &document, nullptr)
                      : suFileStorage::createStorage(CString(), 0, &document, root.get(), 0, 1, nullptr, nullptr));
        EXPECT_EQ(KindOf(*storage), Kind::compound);
        EXPECT_EQ(storage->getRootStorage(), root.get());
        EXPECT_EQ(storage->getStorageAllocated(), 0);
        EXPECT_EQ(storage->modelContext(), &document);
        if (childForm) {
            EXPECT_EQ(storage->getStorageName(), document.GetPathName());
        }
        ASSERT_EQ(storage->attachToNode(0, CString(u"Contents"), 0, suCompressionNone), 1);
    }
    // Still usable: neither storage released it.
    EXPECT_EQ(test::ElementNames(root.get()), (std::vector<std::u16string>{u"Contents"}));
    // With no storage to wrap the short form returns null, unlike the path form, which returns a
    // plain storage for an empty path.
    EXPECT_EQ(suFileStorage::createStorage(nullptr, &document, nullptr), nullptr);
}

TEST_F(CreateStorageKinds, AFileThatCannotBeOpenedThrowsTheOleException) {
    // The signature of a compound file over a header that is not one.
    Bytes damaged = fixtures::FromHex("D0CF11E0A1B11AE1");
    // Eight signature bytes are followed by 592 bytes of 0xEE. The signature makes the difference
    // to notes.txt: that file gives a plain storage, while this one is taken for a compound file
    // and fails on opening.
    damaged.resize(600, 0xEE);
    ASSERT_TRUE(fixtures::WriteFileBytes(m_dir.file("damaged.kvtprt"), damaged));
    EXPECT_THROW(suFileStorage::createStorage(CString::FromUtf8(m_dir.file("damaged.kvtprt")), 0, nullptr, nullptr, 0,
                                              1, nullptr, nullptr),
                 COleException);
    // Asks for a new compound file in a folder that does not exist, so this failure comes from
    // creating, not from opening.
    suStorageType_e compound = suStorageTypeStructured;
    EXPECT_THROW(suFileStorage::createStorage(CString::FromUtf8(m_dir.file("no/such/folder.kvtprt")), 1, nullptr,
                                              nullptr, 0, 1, nullptr, &compound),
                 COleException);
}

}  // namespace
}  // namespace qmdl
