// Zip storage nodes over real container files: the name table, children,
// pending streams and commit, and commits that fail.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "fixtures/zip_image.h"
#include "framework/cstring.h"
#include "framework/string_array.h"
#include "platform/utf_conversion.h"
#include "storage/file_lock_bytes.h"
#include "storage/zip/zip_container.h"
#include "storage/zip/zip_storage_node.h"

namespace qmdl {
namespace {

using fixtures::Bytes;

// Writes a container with the given entries.
void WriteContainer(const std::string& path, const std::map<std::string, Bytes>& entries) {
    // Goes through the archive directly, without a ZipStorage, so a test starts from a file that
    // the code under test did not write. An ASSERT here only leaves this helper: the calling test
    // carries on after a failure.
    const auto a = fixtures::OpenArchive(Utf8ToUtf16(path));
    ASSERT_EQ(a->open(kvtModeWrite), kvtOK);
    for (const auto& [name, data] : entries) ASSERT_EQ(a->writeEntry(Utf8ToUtf16(name), data), kvtOK);
    ASSERT_EQ(a->close(), kvtOK);
}

// Reads the file through a fresh archive and not through a node, so the result shows what is on
// disk whatever a node or the table cache believes. The checks are EXPECT because gtest's ASSERT
// macros need a function that returns void. The map drops the order of the entries, and of two
// entries with one name only the last would show.
std::map<std::string, Bytes> ReadContainer(const std::string& path) {
    const auto a = fixtures::OpenArchive(Utf8ToUtf16(path));
    std::vector<std::u16string> names;
    EXPECT_EQ(a->enumEntries(names), kvtOK);
    std::map<std::string, Bytes> out;
    for (const auto& name : names) {
        std::vector<BYTE> bytes;
        EXPECT_EQ(a->readEntry(name, bytes), kvtOK);
        out[Utf16ToUtf8(name)] = bytes;
    }
    return out;
}

// The tests hand the returned object to openZipStream or createZipStream and never release it
// themselves. It is not rewound after the write.
suStreamFile* StreamOf(const Bytes& data) {
    auto* file = new suStreamFile(1);
    file->Write(data.data(), static_cast<UINT>(data.size()));
    return file;
}

// The name is resolved against the node: the root takes "Contents/New" where the Contents node
// takes "DisplayLists". There is no seek before the read, so openZipStream has to leave the file
// at its start.
Bytes ReadStream(ZipStorage& node, const CString& name) {
    suStreamFile file(1);
    EXPECT_EQ(node.openZipStream(name, &file, ZipStorage::read), ZipStorage::done);
    Bytes out(static_cast<std::size_t>(file.GetLength()));
    // An empty vector may give a null data pointer, so an empty stream is not read at all.
    if (!out.empty()) {
        EXPECT_EQ(file.Read(out.data(), static_cast<UINT>(out.size())), out.size());
    }
    return out;
}

// The lock bytes of a document, one reference, released with the object.
class LockBytes {
public:
    // The tests that commit pass 1 for isStoring, those that only read pass 0.
    LockBytes(const std::string& path, int isStoring) : m_bytes(new suFileLockBytes) {
        EXPECT_EQ(m_bytes->Init(CString(path.c_str()), isStoring, 0), S_OK);
    }
    // Gives back the reference that new created. The tests declare this object before the
    // ZipStorage that uses it, so it is destroyed after the node.
    ~LockBytes() { m_bytes->Release(); }
    suFileLockBytes* get() const { return m_bytes; }

private:
    suFileLockBytes* m_bytes;
};

// Each test works in a directory of its own. SetUp only forms the path: the container does not
// exist until the test writes it.
class ZipNodes : public ::testing::Test {
protected:
    void SetUp() override {
        m_doc = m_dir.file("part.kvtprt");
    }
    void TearDown() override {
        // The table cache is shared by the whole process and outlives the nodes. A null path with
        // a last argument of 1 drops the cache object itself, so the next test starts without
        // tables.
        CZipStorageNodesBoosterCleaner_c cleaner(CZipStorageNodesBoosterCleaner_c::atConstruction, nullptr, 1);
    }

    fixtures::TempDir m_dir;
    std::string m_doc;
};

// Each entry covers a case: a stream directly in a node, one in a nested node, a name with a
// leading slash, a folder called Contents that is not at the top, and a version node. The sizes
// all differ, so a mix-up of two streams shows in the comparison.
const std::map<std::string, Bytes> kDocument = {
    {"Contents/DisplayLists", Bytes(50, 'd')},
    {"Contents/Sub/Data", Bytes(60, 's')},
    {"/Rooted", Bytes(5, 'r')},
    {"x/Contents/y", Bytes(7, 'y')},
    {"_MO_VERSION_8000/Marker", Bytes(1, 'v')},
};

// Folders have no entries of their own in the container; the table derives them from the entry
// paths. "x/Contents/y" gives the nodes "x" and "x/Contents" and the stream "x/Contents/y", and in
// this way four of the five entries make nine names.
TEST_F(ZipNodes, NameTableHoldsFoldersAsNodesAndEntriesAsStreams) {
    WriteContainer(m_doc, kDocument);
    LockBytes bytes(m_doc, 0);
    ZipStorage root(CString(m_doc.c_str()), bytes.get());
    const auto table = root.nodesTable();
    ASSERT_TRUE(table);
    // Copied into an ordered map so that one comparison catches missing names, extra names and
    // wrong values alike.
    std::map<std::u16string, int> seen;
    for (const auto& [name, value] : *table) seen[name.str()] = value;
    const std::map<std::u16string, int> expected = {
        {u"Contents", 1}, {u"Contents/Sub", 1}, {u"Contents/DisplayLists", 0}, {u"Contents/Sub/Data", 0},
        {u"x", 1}, {u"x/Contents", 1}, {u"x/Contents/y", 0}, {u"_MO_VERSION_8000", 1},
        {u"_MO_VERSION_8000/Marker", 0}};
    EXPECT_EQ(seen, expected);  // "/Rooted" adds nothing

    CString full;
    // The full name tells the two kinds apart: a node comes back with a trailing slash, a stream
    // without one.
    EXPECT_TRUE(root.nodeExists(u"Contents", &full, 0));
    EXPECT_EQ(full, u"Contents/");
    EXPECT_TRUE(root.nodeExists(u"Contents/DisplayLists", &full, 0));
    EXPECT_EQ(full, u"Contents/DisplayLists");
    // The last argument of 1 lets pending streams count as well. Nothing is pending here, so the
    // name is absent either way.
    EXPECT_FALSE(root.nodeExists(u"Absent", &full, 1));
}

TEST_F(ZipNodes, ChildFindsItsStreamsByShortName) {
    WriteContainer(m_doc, kDocument);
    LockBytes bytes(m_doc, 0);
    ZipStorage root(CString(m_doc.c_str()), bytes.get());
    ZipStorage* child = nullptr;
    // From here on names are relative to the child, which puts its own path in front of them:
    // "Sub" opened from "Contents" becomes "Contents/Sub".
    ASSERT_EQ(root.openZipNode(u"Contents", ZipStorage::read, &child), ZipStorage::done);
    EXPECT_EQ(child->getNodeName(), u"Contents");
    EXPECT_EQ(child->getZipFileName(), CString(m_doc.c_str()));
    CString full;
    EXPECT_TRUE(child->nodeExists(u"DisplayLists", &full, 0));
    EXPECT_EQ(full, u"Contents/DisplayLists");
    EXPECT_EQ(ReadStream(*child, u"DisplayLists"), Bytes(50, 'd'));
    ZipStorage* sub = nullptr;
    ASSERT_EQ(child->openZipNode(u"Sub", ZipStorage::read, &sub), ZipStorage::done);
    EXPECT_EQ(sub->getNodeName(), u"Contents/Sub");
    EXPECT_EQ(ReadStream(*sub, u"Data"), Bytes(60, 's'));
    CStringArray names;
    EXPECT_EQ(child->enumElements(names), ZipStorage::done);
    // DisplayLists and the one name from Sub. The entry "x/Contents/y" does not count, since its
    // Contents lies under "x".
    EXPECT_EQ(names.GetSize(), 2);
    suStreamFile missing(1);
    // An absent name fails differently by mode: entryReadFailed for a read, notFound for a write.
    // Opening for write therefore never adds a stream; that takes createZipStream. The node must
    // not keep the file it refused, because it is a local of this test.
    EXPECT_EQ(child->openZipStream(u"Absent", &missing, ZipStorage::read), ZipStorage::entryReadFailed);
    EXPECT_EQ(child->openZipStream(u"Absent", &missing, ZipStorage::write), ZipStorage::notFound);
    // The stream exists, so the answer can only come from the mode, which is neither read nor
    // write.
    EXPECT_EQ(child->openZipStream(u"DisplayLists", &missing, static_cast<ZipStorage::openMode>(2)),
              ZipStorage::badMode);
    // The opened nodes are deleted here by hand, the inner one first and both before the root and
    // the lock bytes go.
    delete sub;
    delete child;
}

TEST_F(ZipNodes, CommitWritesAddsReplacesAndDestroys) {
    WriteContainer(m_doc, kDocument);
    LockBytes bytes(m_doc, 1);
    ZipStorage root(CString(m_doc.c_str()), bytes.get());
    ZipStorage* contents = nullptr;
    ASSERT_EQ(root.openZipNode(u"Contents", ZipStorage::write, &contents), ZipStorage::done);
    // Written twice before the commit: the last stream file wins.
    ASSERT_EQ(contents->openZipStream(u"DisplayLists", StreamOf(Bytes(3, '1')), ZipStorage::write), ZipStorage::done);
    ASSERT_EQ(contents->openZipStream(u"DisplayLists", StreamOf(Bytes(4, '2')), ZipStorage::write), ZipStorage::done);
    // New is not in the container, so it has to be created and not opened for write.
    ASSERT_EQ(contents->createZipStream(u"New", StreamOf(Bytes(5, 'n'))), ZipStorage::done);
    // The last argument decides between the two answers: with 1 a stream waiting for the commit
    // counts, with 0 only the table of the file on disk does.
    EXPECT_TRUE(contents->nodeExists(u"Contents/New", nullptr, 1));  // pending
    EXPECT_FALSE(contents->nodeExists(u"Contents/New", nullptr, 0));
    // Destroying a node takes everything below it, here the single stream "Contents/Sub/Data".
    ASSERT_EQ(contents->destroyElement(u"Sub"), ZipStorage::done);
    EXPECT_EQ(root.destroyElement(u"_MO_VERSION_8000/Marker"), ZipStorage::done);
    // Refused at once and without effect on the rest: the commit that follows still succeeds.
    EXPECT_EQ(root.destroyElement(u"Absent"), ZipStorage::notFound);
    // One commit on the root writes the changes made through the child together with the root's
    // own; the child is not committed separately.
    EXPECT_EQ(root.commit(), ZipStorage::done);

    // Built from kDocument, so entries that nobody touched must survive as well. That includes
    // "/Rooted", which the name table leaves out: the commit may not rewrite the file from the
    // table alone.
    std::map<std::string, Bytes> expected = kDocument;
    expected["Contents/DisplayLists"] = Bytes(4, '2');
    expected["Contents/New"] = Bytes(5, 'n');
    expected.erase("Contents/Sub/Data");
    expected.erase("_MO_VERSION_8000/Marker");
    EXPECT_EQ(ReadContainer(m_doc), expected);  // "x/Contents/y" stays: a drop goes by prefix
    // The table follows the new file at once; the same node commits again.
    EXPECT_TRUE(root.nodeExists(u"Contents/New", nullptr, 0));
    EXPECT_FALSE(root.nodeExists(u"Contents/Sub", nullptr, 0));
    EXPECT_EQ(ReadStream(root, u"Contents/New"), Bytes(5, 'n'));
    ASSERT_EQ(root.createZipStream(u"Second", StreamOf(Bytes(2, 's'))), ZipStorage::done);
    EXPECT_EQ(root.commit(), ZipStorage::done);
    EXPECT_EQ(ReadContainer(m_doc).at("Second"), Bytes(2, 's'));
    // A commit must leave no working copy behind in the document's directory, on the first run or
    // on a repeated one.
    EXPECT_EQ(fixtures::WorkingCopiesIn(m_dir.path()), 0u);
}

TEST_F(ZipNodes, DestroyComparesWholePathComponents) {
    // "b" lies inside "ab/b/" at 1 as well as at 3: only the whole component counts.
    WriteContainer(m_doc, {{"ab/b/x", Bytes(1, 'x')}, {"ab/bb", Bytes(1, 'b')}, {"ab/c/b", Bytes(1, 'c')}});
    LockBytes bytes(m_doc, 1);
    ZipStorage root(CString(m_doc.c_str()), bytes.get());
    ZipStorage* ab = nullptr;
    ASSERT_EQ(root.openZipNode(u"ab", ZipStorage::write, &ab), ZipStorage::done);
    ASSERT_EQ(ab->destroyElement(u"b"), ZipStorage::done);
    ASSERT_EQ(root.commit(), ZipStorage::done);
    // The child destroys "ab/b/". "ab/b/x" begins with that and goes. "ab/bb" shares only "ab/b"
    // and stays, as does "ab/c/b", whose last component is "b" but under another folder.
    EXPECT_EQ(ReadContainer(m_doc),
              (std::map<std::string, Bytes>{{"ab/bb", Bytes(1, 'b')}, {"ab/c/b", Bytes(1, 'c')}}));
}

TEST_F(ZipNodes, ReferenceCountsAndUnsupportedOperations) {
    WriteContainer(m_doc, kDocument);
    LockBytes bytes(m_doc, 0);
    auto* root = new ZipStorage(CString(m_doc.c_str()), bytes.get());
    // A new node counts from 0, not 1. AddRef makes it 1, the first Release brings it back to 0
    // and leaves the node alive, and a Release at 0 deletes it. Both releases return 0, so the
    // return value does not tell whether the node still exists.
    EXPECT_EQ(root->AddRef(), 1);
    EXPECT_EQ(root->Release(), 0);  // alive
    EXPECT_EQ(root->renameElement(u"Contents", u"Other"), ZipStorage::notSupported);
    EXPECT_EQ(root->copyTo(nullptr), ZipStorage::notSupported);
    EXPECT_EQ(root->revert(), ZipStorage::notSupported);
    zipFileStat st;
    EXPECT_EQ(root->stat(&st), ZipStorage::done);
    EXPECT_EQ(*st.zipFileName, CString(m_doc.c_str()));
    // Goes with the lock bytes, which were opened with isStoring 0.
    EXPECT_EQ(st.readOnly, 1);
    EXPECT_EQ(root->Release(), 0);  // deleted
}

TEST_F(ZipNodes, FailedCommitKeepsTheDocument) {
    // The document gets a folder of its own that can be renamed later, while the temporary
    // directory itself stays where it is.
    std::filesystem::create_directory(m_dir.file("a"));
    const std::string doc = m_dir.file("a/part.kvtprt");
    WriteContainer(doc, kDocument);
    const Bytes original = fixtures::ReadFileBytes(doc);
    {
        LockBytes bytes(doc, 1);
        ZipStorage root(CString(doc.c_str()), bytes.get());
        ASSERT_EQ(root.createZipStream(u"Contents/New", StreamOf(Bytes(5, 'n'))), ZipStorage::done);
        // The node still has the path under "a", which now leads nowhere, so the commit cannot
        // open the document for update.
        std::filesystem::rename(m_dir.file("a"), m_dir.file("b"));
        EXPECT_EQ(root.commit(), ZipStorage::notOpenedForUpdate);
    }
    // Compares the raw file and not its entries, so even a rewrite with equal content would show.
    // It runs after the block has let go of the node and its lock bytes.
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir.file("b/part.kvtprt")), original);
}

TEST_F(ZipNodes, CommitOnAWorkingCopyReplacesTheRealDocument) {
    const std::string copy = m_dir.file("copy.kvtprt");
    WriteContainer(m_doc, kDocument);
    std::filesystem::copy_file(m_doc, copy);
    // Kept as a plain pointer and not in a LockBytes: the test passes it to the node and does not
    // release it itself.
    auto* realBytes = new suFileLockBytes;
    ASSERT_EQ(realBytes->Init(CString(m_doc.c_str()), 1, 0), S_OK);
    LockBytes bytes(copy, 1);
    ZipStorage root(CString(copy.c_str()), bytes.get());
    // With a real path set, a commit has two stages: the changes go into the working copy, then
    // the copy takes the place of the real document.
    root.setRealPath(CString(m_doc.c_str()));
    root.setRealZipLockBytes(realBytes);
    ASSERT_EQ(root.createZipStream(u"Contents/New", StreamOf(Bytes(5, 'n'))), ZipStorage::done);
    EXPECT_EQ(root.commit(), ZipStorage::done);
    // After success the node has moved to the real document. Its real path is cleared, the working
    // copy is deleted, and later reads come from the real file.
    EXPECT_EQ(root.getZipFileName(), CString(m_doc.c_str()));
    EXPECT_TRUE(root.getRealPath().IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(ReadContainer(m_doc).at("Contents/New"), Bytes(5, 'n'));
    EXPECT_EQ(ReadStream(root, u"Contents/New"), Bytes(5, 'n'));
}

TEST_F(ZipNodes, FailedCopyToTheRealDocumentIsReported) {
    const std::string copy = m_dir.file("copy.kvtprt");
    WriteContainer(copy, kDocument);
    LockBytes bytes(copy, 1);
    ZipStorage root(CString(copy.c_str()), bytes.get());
    const std::string real = m_dir.file("gone/part.kvtprt");  // its folder does not exist
    root.setRealPath(CString(real.c_str()));
    ASSERT_EQ(root.createZipStream(u"Contents/New", StreamOf(Bytes(5, 'n'))), ZipStorage::done);
    // The same answer as for a commit that wrote nothing, but here the first stage succeeded and
    // the new stream is in the working copy. The real path, which stays set, shows that the second
    // stage is still outstanding.
    EXPECT_EQ(root.commit(), ZipStorage::notOpenedForUpdate);
    // The node stays on the committed working copy.
    EXPECT_EQ(root.getZipFileName(), CString(copy.c_str()));
    EXPECT_EQ(root.getRealPath(), CString(real.c_str()));
    EXPECT_EQ(ReadContainer(copy).at("Contents/New"), Bytes(5, 'n'));
}

TEST_F(ZipNodes, CleanersEmptyTheCache) {
    WriteContainer(m_doc, kDocument);
    LockBytes bytes(m_doc, 0);
    ZipStorage root(CString(m_doc.c_str()), bytes.get());
    ASSERT_TRUE(root.nodeExists(u"Contents", nullptr, 0));
    const CString path(m_doc.c_str());
    // The argument false asks for the existing cache without making one, so an empty result means
    // there is none.
    ASSERT_TRUE(suZipNodesCache::getCache(false));
    EXPECT_TRUE(suZipNodesCache::getCache(false)->lookup(path));
    {
        // Bound to destruction and to one path, the cleaner does nothing until its scope ends: the
        // table is still there inside the block and gone after it.
        CZipStorageNodesBoosterCleaner_c cleaner(CZipStorageNodesBoosterCleaner_c::atDestruction, &path, 0);
        EXPECT_TRUE(suZipNodesCache::getCache(false)->lookup(path));
    }
    EXPECT_FALSE(suZipNodesCache::getCache(false)->lookup(path));
    // A dropped table is no error for the node: the next lookup builds it again.
    EXPECT_TRUE(root.nodeExists(u"Contents", nullptr, 0));
    { CZipStorageNodesBoosterCleaner_c cleaner; }
    // The default cleaner empties the cache but leaves the cache object, which is why it can still
    // be dereferenced here.
    EXPECT_FALSE(suZipNodesCache::getCache(false)->lookup(path));
    { CZipStorageNodesBoosterCleaner_c cleaner(CZipStorageNodesBoosterCleaner_c::atConstruction, nullptr, 1); }
    EXPECT_FALSE(suZipNodesCache::getCache(false));
    EXPECT_TRUE(root.nodeExists(u"Contents", nullptr, 0));  // a new cache
}

// A host that reads many containers keeps the tables of the latest only; an
// older one is rebuilt when its container is read again.
TEST_F(ZipNodes, TheCacheKeepsTheLatestTables) {
    std::vector<std::string> docs;
    // Runs up to and including kMaxTables, which makes one document more than the cache holds, so
    // exactly one table has to go. The checks further down use docs[3], so the bound must be at
    // least 3.
    for (std::size_t i = 0; i <= suZipNodesCache::kMaxTables; ++i) {
        docs.push_back(m_dir.file("doc" + std::to_string(i) + ".kvtprt"));
        WriteContainer(docs.back(), kDocument);
        LockBytes bytes(docs.back(), 0);
        ZipStorage root(CString(docs.back().c_str()), bytes.get());
        // This lookup puts the table into the cache. The node and the lock bytes end with each
        // turn, while the table stays under its path.
        ASSERT_TRUE(root.nodeExists(u"Contents", nullptr, 0));
    }
    const auto cache = suZipNodesCache::getCache(false);
    ASSERT_TRUE(cache);
    EXPECT_FALSE(cache->lookup(CString(docs.front().c_str()))) << "the oldest table went";
    for (std::size_t i = 1; i < docs.size(); ++i) EXPECT_TRUE(cache->lookup(CString(docs[i].c_str()))) << i;

    LockBytes bytes(docs.front(), 0);
    ZipStorage again(CString(docs.front().c_str()), bytes.get());
    EXPECT_TRUE(again.nodeExists(u"Contents", nullptr, 0));
    EXPECT_FALSE(again.nodeExists(u"Nothing", nullptr, 0));
    EXPECT_TRUE(cache->lookup(CString(docs.front().c_str())));
    // The lookups above ran in the order the tables were made, so docs[1] is next to go whether or
    // not a lookup counts as use.
    EXPECT_FALSE(cache->lookup(CString(docs[1].c_str()))) << "and then the next oldest";

    // A removed path leaves the order too: the cache fills up to its bound again.
    cache->remove(CString(docs[2].c_str()));
    const std::string extra = m_dir.file("extra.kvtprt");
    WriteContainer(extra, kDocument);
    LockBytes extraBytes(extra, 0);
    ZipStorage extraRoot(CString(extra.c_str()), extraBytes.get());
    ASSERT_TRUE(extraRoot.nodeExists(u"Contents", nullptr, 0));
    // The cache was full, remove took one table out and extra put one in, so nothing needs to go.
    // Were docs[2] still counted, docs[3], now the oldest, would have been dropped.
    EXPECT_TRUE(cache->lookup(CString(docs[3].c_str())));
}

TEST_F(ZipNodes, LookupsKeepTheCacheThatACleanerDropsOnAnotherThread) {
    WriteContainer(m_doc, kDocument);
    LockBytes bytes(m_doc, 0);
    ZipStorage root(CString(m_doc.c_str()), bytes.get());
    std::atomic<bool> stop{false};
    // The thread uses stop by reference, so it has to be joined before this function ends.
    std::thread cleaner([&] {
        while (!stop.load()) {
            CZipStorageNodesBoosterCleaner_c dropAll(CZipStorageNodesBoosterCleaner_c::atConstruction, nullptr, 1);
        }
    });
    // Misses are counted and not asserted in the loop: an early return would destroy a thread that
    // was never joined, which terminates the program.
    int missed = 0;
    for (int k = 0; k < 3000; ++k)
        if (!root.nodeExists(u"Contents", nullptr, 0)) ++missed;
    stop.store(true);
    cleaner.join();
    // The cache may vanish between any two steps of a lookup. Each one must keep what it is using
    // alive, or build the table again, and still find the name.
    EXPECT_EQ(missed, 0);
}

TEST_F(ZipNodes, Probes) {
    WriteContainer(m_doc, kDocument);
    EXPECT_EQ(ZipStorage::isZipFile(CString(m_doc.c_str())), 1);
    EXPECT_EQ(ZipStorage::getZipFileType(CString(m_doc.c_str())), 3);
    EXPECT_EQ(ZipStorage::isFutureVersionZipFile(CString(m_doc.c_str())), 0);
    const std::string other = m_dir.file("other.bin");
    ASSERT_TRUE(fixtures::WriteFileBytes(other, Bytes(100, 1)));
    EXPECT_EQ(ZipStorage::isZipFile(CString(other.c_str())), 0);
    // A hundred bytes that are no container at all also answer 1 here, so this result does not
    // show that the file is a container.
    EXPECT_EQ(ZipStorage::isFutureVersionZipFile(CString(other.c_str())), 1);
}

}  // namespace
}  // namespace qmdl
