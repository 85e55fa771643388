// Zip-container documents through the storage interface: written, read back
// and updated, the node compressions, version nodes, child storages and
// commits that fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "fixtures/compound_document.h"
#include "fixtures/compressed_streams.h"
#include "fixtures/zip_image.h"
#include "storage/file_lock_bytes.h"
#include "storage/file_storage.h"
#include "storage/zip/zip_container.h"
#include "storage/zip/zip_storage_node.h"
#include "storage/zip_storage.h"
#if QMDL_HAVE_STORMLIB
#include "fixtures/stormlib_oracle.h"
#include "framework/string_array.h"
#endif

namespace qmdl {
namespace {

using fixtures::Bytes;

CString U(const std::string& text) { return CString::FromUtf8(text); }

// The storages are made by the factory, which chooses the kind from the file. A test therefore
// ends its storage, by scope or reset, before it opens the document again to see what was
// committed.
class ZipDocument : public ::testing::Test {
protected:
    void SetUp() override {
        m_doc = m_dir.file("part.kvtprt");
    }
    void TearDown() override {
        // The tables of the containers outlive the storages, so they are dropped between tests.
        CZipStorageNodesBoosterCleaner_c cleaner(CZipStorageNodesBoosterCleaner_c::atConstruction, nullptr, 1);
    }

    // An empty path stands for the fixture's own document. With isStoring 1 the file need not
    // exist yet.
    std::unique_ptr<suFileStorage> Open(int isStoring, const std::string& path = {}) {
        return std::unique_ptr<suFileStorage>(suFileStorage::createStorage(
            U(path.empty() ? m_doc : path), isStoring, nullptr, nullptr, 0, 1, nullptr, nullptr));
    }

    // The order matters: the storage is attached first so that the stream lands in it, and the
    // stream is released before its storage. A null storage writes to the root. The data stays
    // pending until the test calls Commit, and the compression applies to the stream alone.
    static void Write(suFileStorage& s, const char16_t* storage, const char16_t* stream, const Bytes& data,
                      suStorageCompression_e compression = suCompressionNone) {
        if (storage) {
            ASSERT_EQ(s.attachToNode(1, CString(storage), 0, suCompressionNone), 1);
        }
        ASSERT_EQ(s.attachToNode(1, CString(stream), 1, compression), 1);
        s.getArchive()->Write(data.data(), static_cast<UINT>(data.size()));
        EXPECT_EQ(s.releaseStream(), 1);
        if (storage) {
            EXPECT_EQ(s.releaseChildStorage(), 1);
        }
    }

    // Attaching a storage for reading answers 1 even if it is missing, and the stream is then
    // looked up in the root. The check on the storage therefore does not prove that it exists.
    static Bytes Read(suFileStorage& s, const char16_t* storage, const char16_t* stream) {
        if (storage) {
            EXPECT_EQ(s.attachToNode(0, CString(storage), 0, suCompressionNone), 1);
        }
        // No ASSERT here, since the function returns a value: a missing stream is recorded as a
        // failure and read as empty.
        if (s.attachToNode(0, CString(stream), 1, suCompressionNone) != 1) {
            ADD_FAILURE() << "no stream " << CString(stream).ToUtf8();
            return {};
        }
        // The archive can be had only while a stream is attached, so it is drained before the
        // release.
        const Bytes out = fixtures::DrainArchive(s.getArchive());
        s.releaseStream();
        if (storage) s.releaseChildStorage();
        return out;
    }

    fixtures::TempDir m_dir;
    std::string m_doc;
};

TEST_F(ZipDocument, WrittenReadBackAndUpdated) {
    const Bytes lists = fixtures::SampleDocumentBytes(1500000, 3);
    const Bytes header = fixtures::Pattern(3000, 4);
    {
        auto s = Open(1);
        ASSERT_EQ(s->isZipStorage(), 1);
        ASSERT_EQ(s->isValid(), 1);
        EXPECT_EQ(s->writeVersion(8000), 1);
        Write(*s, u"_MO_VERSION_8000", u"History", Bytes(20, 'h'));
        // The test supplies the encoded bytes and the suffixed name itself, because the storage
        // writes a stream plain even when it is given a compression. Reading later asks for
        // "DisplayLists" and gets the decoded data.
        Write(*s, u"Contents", u"DisplayLists__ZLB", fixtures::PythonBlockStream(lists));
        Write(*s, u"Contents", u"CMgrHdr2", header);
        Write(*s, nullptr, u"AuxiliaryHeader", Bytes(5, 'a'));
        EXPECT_EQ(s->Commit(commitTop, 0), S_OK);
    }
    EXPECT_EQ(fixtures::WorkingCopiesIn(m_dir.path()), 0u);
    EXPECT_EQ(ZipStorage::isZipFile(U(m_doc)), 1);
    {
        auto s = Open(0);
        ASSERT_EQ(s->isZipStorage(), 1);
        // The number comes from the name of the version node, "_MO_VERSION_8000".
        EXPECT_EQ(s->loadVersion(), 8000u);
        // This document was given no such version, which reads as 0.
        EXPECT_EQ(s->loadDLVersion(), 0u);
        EXPECT_EQ(Read(*s, u"Contents", u"DisplayLists"), lists);  // through the block decoder
        EXPECT_EQ(Read(*s, u"Contents", u"CMgrHdr2"), header);
        EXPECT_EQ(Read(*s, nullptr, u"AuxiliaryHeader"), Bytes(5, 'a'));
        EXPECT_EQ(Read(*s, u"_MO_VERSION_8000", u"History"), Bytes(20, 'h'));
    }
    {
        // An update replaces one stream, adds one and moves the version on.
        auto s = Open(1);
        Write(*s, u"Contents", u"CMgrHdr2", Bytes(7, 'n'));
        Write(*s, u"Contents", u"New", Bytes(9, 'w'));
        // Moving the version on removes the old version node with its History, so the new node
        // gets a History of its own afterwards.
        EXPECT_EQ(s->writeVersion(8001), 1);
        Write(*s, u"_MO_VERSION_8001", u"History", Bytes(21, 'h'));
        // The first commit went to commitTop, this one goes to commitRoot; both write the root's
        // pending changes to the file.
        EXPECT_EQ(s->Commit(commitRoot, 0), S_OK);
        // The same storage reads what it committed.
        EXPECT_EQ(s->loadVersion(), 8001u);
        EXPECT_EQ(Read(*s, u"Contents", u"New"), Bytes(9, 'w'));
    }
    auto s = Open(0);
    EXPECT_EQ(s->loadVersion(), 8001u);
    EXPECT_EQ(Read(*s, u"Contents", u"CMgrHdr2"), Bytes(7, 'n'));
    EXPECT_EQ(Read(*s, u"Contents", u"New"), Bytes(9, 'w'));
    EXPECT_EQ(Read(*s, u"Contents", u"DisplayLists"), lists);
    EXPECT_EQ(s->attachToNode(0, CString(u"_MO_VERSION_8000"), 0, suCompressionNone), 1);
    // Attaching answers 1 for a missing storage too, so only the null child shows that the node is
    // gone.
    EXPECT_EQ(s->getChildZipStorage(), nullptr) << "the old version node is gone";
}

// A container built from the layout, with the given entries.
void WriteContainerFile(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries,
                        std::size_t index = 321) {
    // Laid out byte by byte and not written by the archive, so that a test controls the stored
    // names and can place encoded or invalid data under any of them.
    std::vector<fixtures::ZipImageEntry> images;
    for (const auto& [name, data] : entries) images.push_back(fixtures::StoredEntry(fixtures::NibbleSwapped(name), data));
    // The header signature and the three record signatures must come from the same index, because
    // a container uses them as a set.
    const auto& t = kContainerSignatureTriples[index];
    ASSERT_TRUE(fixtures::WriteFileBytes(
        path, fixtures::Concat({fixtures::ContainerHeader(kContainerSignatures[index], 4),
                            fixtures::BuildZipImage(images, {t.local, t.central, t.end})})));
}

TEST_F(ZipDocument, NodeCompressionsAndAttachRules) {
    WriteContainerFile(m_doc, {{"X", Bytes(3, 'p')},
                               {"X__ZLB", fixtures::PythonBlockStream(Bytes(10, 'z'))},
                               {"Y__ZLB", fixtures::PythonBlockStream(Bytes(11, 'y'))},
                               {"Y__Zip", Bytes(4, 0)},
                               {"_MO_VERSION_7000/H", Bytes(1)}});
    {
        auto s = Open(0);
        EXPECT_EQ(s->loadVersion(), 7000u);
        // The plain name first: X is read plain beside X__ZLB.
        EXPECT_EQ(s->isNodeCompressed(CString(u"X")), suCompressionNone);
        EXPECT_EQ(Read(*s, nullptr, u"X"), Bytes(3, 'p'));
        // Y has no plain entry but both suffixed ones, and __ZLB is taken before __Zip. The four
        // zero bytes of Y__Zip could not give the eleven bytes read below.
        EXPECT_EQ(s->isNodeCompressed(CString(u"Y")), suCompressionZLB);
        EXPECT_EQ(Read(*s, nullptr, u"Y"), Bytes(11, 'y'));
        // A missing node has a value of its own and is not reported as uncompressed.
        EXPECT_EQ(s->isNodeCompressed(CString(u"Z")), suCompressionNodeMissing);
        EXPECT_EQ(s->attachToNode(0, CString(u"Z"), 1, suCompressionNone), 0);
        // A missing storage attaches nothing, and streams come from the root.
        EXPECT_EQ(s->attachToNode(0, CString(u"Absent"), 0, suCompressionNone), 1);
        EXPECT_EQ(s->getChildZipStorage(), nullptr);
        // No child was attached, so there is nothing to release and the answer is 0.
        EXPECT_EQ(s->releaseChildStorage(), 0);
        EXPECT_EQ(s->attachToNode(0, CString(u"X"), 1, suCompressionNone), 1);
        EXPECT_NE(s->getOleStreamFile(), nullptr);
        // Both accessors give the same stream file, one through the base class and one through the
        // zip storage.
        EXPECT_EQ(static_cast<suZipStorage&>(*s).getsuStreamFile(), s->getOleStreamFile());
        EXPECT_EQ(s->releaseStream(), 1);
        EXPECT_EQ(s->releaseStream(), 0);
    }
    {
        // Writing Y with a compression destroys Y__ZLB and Y__Zip and writes Y plain.
        auto s = Open(1);
        Write(*s, nullptr, u"Y", Bytes(2, 'q'), suCompressionZLB);
        // Destroying an absent node counts as success here, while ZipStorage::destroyElement
        // answers notFound for the same case.
        EXPECT_EQ(s->destroyNode(CString(u"Absent")), 1);
        EXPECT_EQ(s->Commit(commitTop, 0), S_OK);
    }
    CStringArray names;
    auto s = Open(0);
    ASSERT_EQ(s->getRootZipStorage()->enumElements(names), ZipStorage::done);
    std::vector<std::u16string> listed;
    for (const auto& n : names) listed.push_back(n.str());
    // Entries are listed by their whole path, and the folder "_MO_VERSION_7000" has no line of its
    // own. X__ZLB is still there because the write to Y removed only the variants of Y.
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"X", u"X__ZLB", u"Y", u"_MO_VERSION_7000/H"}));
    EXPECT_EQ(Read(*s, nullptr, u"Y"), Bytes(2, 'q'));
}

TEST_F(ZipDocument, CommitTargetsAndTheAttachedChild) {
    auto s = Open(1);
    // Values on either side of the valid targets are refused, and the storage stays usable: the
    // rest of the test works on it.
    EXPECT_EQ(s->Commit(static_cast<commitTarget>(3), 0), STG_E_INVALIDPARAMETER);
    EXPECT_EQ(s->Commit(static_cast<commitTarget>(-1), 0), STG_E_INVALIDPARAMETER);
    ASSERT_EQ(s->attachToNode(1, CString(u"Contents"), 0, suCompressionNone), 1);
    ASSERT_NE(s->getChildZipStorage(), nullptr);
    ASSERT_EQ(s->attachToNode(1, CString(u"S"), 1, suCompressionNone), 1);
    s->getArchive()->Write("abc", 3);
    ASSERT_EQ(s->releaseStream(), 1);
    EXPECT_EQ(s->Commit(commitTop, 0), S_OK);
    // A commit of the top detaches the child, so the storage has to be attached again before
    // anything else is read from or written to it.
    EXPECT_EQ(s->getChildZipStorage(), nullptr);
    EXPECT_EQ(s->releaseChildStorage(), 0);
    EXPECT_EQ(Read(*s, u"Contents", u"S"), (Bytes{'a', 'b', 'c'}));
    // A child commits alone as well.
    ASSERT_EQ(s->attachToNode(1, CString(u"Contents"), 0, suCompressionNone), 1);
    ASSERT_EQ(s->attachToNode(1, CString(u"T"), 1, suCompressionNone), 1);
    s->getArchive()->Write("de", 2);
    ASSERT_EQ(s->releaseStream(), 1);
    // Unlike commitTop, this keeps the child attached, which is why U can be attached below
    // without attaching Contents again.
    EXPECT_EQ(s->Commit(commitChild, 0), S_OK);
    // A stream still attached (here in the child, which stays attached after
    // its own commit) is released and committed with the rest.
    ASSERT_EQ(s->attachToNode(1, CString(u"U"), 1, suCompressionNone), 1);
    s->getArchive()->Write("fg", 2);
    EXPECT_EQ(s->Commit(commitTop, 0), S_OK);
    // The commit released the stream, and without an attached stream there is no archive to
    // return.
    EXPECT_THROW(s->getArchive(), CArchiveException);
    s.reset();
    // The temporary storage lives until the end of the full expression, so it is still open while
    // Read works on it.
    EXPECT_EQ(Read(*Open(0), u"Contents", u"T"), (Bytes{'d', 'e'}));
    EXPECT_EQ(Read(*Open(0), u"Contents", u"U"), (Bytes{'f', 'g'}));
}

TEST_F(ZipDocument, ArchivesServeTheStoragesDocument) {
    // One plain stream in a child and one compressed stream in the root: both ways of reading must
    // give the archive the document.
    WriteContainerFile(m_doc, {{"Contents/X", Bytes(3, 'x')}, {"Y__ZLB", fixtures::PythonBlockStream(Bytes(4, 'y'))}});
    CDocument document;
    std::unique_ptr<suFileStorage> s(
        suFileStorage::createStorage(U(m_doc), 0, &document, nullptr, 0, 1, nullptr, nullptr));
    ASSERT_EQ(s->attachToNode(0, CString(u"Contents"), 0, suCompressionNone), 1);
    ASSERT_EQ(s->attachToNode(0, CString(u"X"), 1, suCompressionNone), 1);
    EXPECT_EQ(s->getArchive()->m_pDocument, &document);
    // The archive carries the path of the container, not the name of the stream.
    EXPECT_EQ(s->getArchive()->m_strFileName, U(m_doc));
    EXPECT_EQ(s->releaseStream(), 1);
    EXPECT_EQ(s->releaseChildStorage(), 1);
    ASSERT_EQ(s->attachToNode(0, CString(u"Y"), 1, suCompressionNone), 1);
    // The compressed stream is decoded on the way, and its archive must still point to the same
    // document.
    EXPECT_EQ(s->getArchive()->m_pDocument, &document);
    EXPECT_EQ(fixtures::DrainArchive(s->getArchive()), Bytes(4, 'y'));
}

TEST_F(ZipDocument, FailedCommitAnswersFailureAndKeepsTheDocument) {
    std::filesystem::create_directory(m_dir.file("a"));
    const std::string doc = m_dir.file("a/part.kvtprt");
    {
        auto s = Open(1, doc);
        Write(*s, u"Contents", u"Keep", Bytes(4, 'k'));
        // The first commit creates the document, so the second one has something to lose.
        ASSERT_EQ(s->Commit(commitTop, 0), S_OK);
    }
    const Bytes original = fixtures::ReadFileBytes(doc);
    {
        auto s = Open(1, doc);
        // The same length as the committed data but another letter, so even a write in place would
        // change the bytes compared at the end.
        Write(*s, u"Contents", u"Keep", Bytes(4, 'x'));
        std::filesystem::rename(m_dir.file("a"), m_dir.file("b"));
        // The storage interface turns the node's error into an HRESULT; the caller does not see
        // the node's own code.
        EXPECT_EQ(s->Commit(commitTop, 0), STG_E_UNKNOWN);
    }
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir.file("b/part.kvtprt")), original);
}

TEST_F(ZipDocument, DamagedEntriesAnswerFailure) {
    auto crc = fixtures::StoredEntry(fixtures::NibbleSwapped("Crc"), Bytes(30, 'c'));
    // One flipped bit makes the stored checksum disagree with the thirty bytes, which are
    // themselves intact.
    crc.crc ^= 1;
    auto huge = fixtures::StoredEntry(fixtures::NibbleSwapped("Huge"), Bytes(30, 'h'));
    // The entry claims 4,026,531,840 bytes of content but holds thirty.
    huge.uncompressedSize = 0xF0000000u;
    const auto& t = kContainerSignatureTriples[77];
    ASSERT_TRUE(fixtures::WriteFileBytes(m_doc, fixtures::Concat({fixtures::ContainerHeader(kContainerSignatures[77], 4),
                                                          fixtures::BuildZipImage({crc, huge}, {t.local, t.central, t.end})})));
    auto s = Open(0);
    // Damage in an entry does not spoil the container: it opens as a zip storage, and each damaged
    // entry fails when it is attached.
    ASSERT_EQ(s->isZipStorage(), 1);
    EXPECT_EQ(s->attachToNode(0, CString(u"Crc"), 1, suCompressionNone), 0);
    EXPECT_EQ(s->attachToNode(0, CString(u"Huge"), 1, suCompressionNone), 0);
    // A failed attach leaves no stream behind, so asking for the archive throws.
    EXPECT_THROW(s->getArchive(), CArchiveException);
}

TEST_F(ZipDocument, ChildStorageOverAnOpenNode) {
    WriteContainerFile(m_doc, {{"VBLists/Bucket", Bytes(6, 'b')}});
    auto s = Open(0);
    ZipStorage* node = nullptr;
    ASSERT_EQ(s->getRootZipStorage()->openZipNode(CString(u"VBLists"), ZipStorage::read, &node), ZipStorage::done);
    {
        // This overload works on a node that is already open instead of a path. The storage is
        // marked as shared and leaves the node to whoever opened it, so two storages can use it
        // one after the other.
        std::unique_ptr<suFileStorage> child(suFileStorage::createStorage(nullptr, nullptr, node));
        ASSERT_EQ(child->isZipStorage(), 1);
        EXPECT_EQ(child->isSharedStorage(), 1);
        // Without a document the storage goes by the path of the container; with one, as below, by
        // the document's path.
        EXPECT_EQ(child->getStorageName(), U(m_doc));
        EXPECT_EQ(Read(*child, nullptr, u"Bucket"), Bytes(6, 'b'));
    }
    CDocument document;
    document.SetPathName(CString(u"C:\\models\\part.kvtprt"));
    std::unique_ptr<suFileStorage> child(suFileStorage::createStorage(nullptr, &document, node));
    EXPECT_EQ(child->getStorageName(), CString(u"C:\\models\\part.kvtprt"));
    // The storage works on the node and has to go before it.
    child.reset();
    delete node;  // shared: the child storages left it alone
}

TEST_F(ZipDocument, FilesThatAreNotContainersAreNoZipStorages) {
    const std::string zip = m_dir.file("plain.zip");
    ASSERT_TRUE(fixtures::WriteFileBytes(zip, fixtures::BuildZipImage({fixtures::StoredEntry("a", Bytes(1))})));
    // A valid zip with neither the container header nor container record signatures is handled as
    // some other kind of storage.
    EXPECT_EQ(Open(0, zip)->isZipStorage(), 0);
    const std::string future = m_dir.file("future.kvtprt");
    // Only a header, made with 5 where the containers that open in these tests have 4. The storage
    // is then not valid, and the probe reports a future version.
    ASSERT_TRUE(fixtures::WriteFileBytes(future, fixtures::ContainerHeader(kContainerSignatures[5], 5)));
    EXPECT_EQ(Open(0, future)->isValid(), 0);
    EXPECT_EQ(ZipStorage::isFutureVersionZipFile(U(future)), 1);
}

// A container's compressed entries all go to the block-format decoder,
// whatever their suffix: the block format by its signature, else implode
// data, else a zlib chain.
TEST_F(ZipDocument, CompressedEntriesOfEitherSuffixReadAsBlockNodes) {
    const Bytes data = fixtures::SampleDocumentBytes(30000, 11);
    // The chain is made of two parts, so the decoder must carry on after the first 15000 bytes;
    // stopping there would give only half of the data.
    const Bytes half(data.begin(), data.begin() + 15000);
    const Bytes rest(data.begin() + 15000, data.end());
    const Bytes chain = fixtures::PythonZlibChain({half, rest});
    const Bytes blocks = fixtures::PythonBlockStream(data);
    // The suffix decides which compression is reported, while the bytes decide how they are
    // decoded. The table crosses both suffixes with both formats, so two of the four cases have a
    // suffix that does not match the content.
    const struct {
        const char* entry;
        const Bytes& bytes;
        suStorageCompression_e compression;
    } cases[] = {
        {"X__Zip", chain, suCompressionZip},
        {"X__Zip", blocks, suCompressionZip},
        {"X__ZLB", chain, suCompressionZLB},
        {"X__ZLB", blocks, suCompressionZLB},
    };
    for (const auto& c : cases) {
        // The member is a reference, so comparing addresses tells which of the two byte strings
        // this case uses.
        SCOPED_TRACE(std::string(c.entry) + (&c.bytes == &chain ? " chain" : " blocks"));
        WriteContainerFile(m_doc, {{c.entry, c.bytes}});
        auto s = Open(0);
        EXPECT_EQ(s->isNodeCompressed(CString(u"X")), c.compression);
        EXPECT_EQ(Read(*s, nullptr, u"X"), data);
        // The next turn writes another container to the same path, so the storage is closed first
        // and then the cached table is dropped. Between the second and third cases the entry
        // changes from X__Zip to X__ZLB.
        s.reset();
        CZipStorageNodesBoosterCleaner_c cleaner(CZipStorageNodesBoosterCleaner_c::atConstruction, nullptr, 1);
    }
}

#if QMDL_HAVE_STORMLIB
// Covers the remaining branch of the decoder, data that is neither in the block format nor a zlib
// chain. StormLib produces the input, so the test is built only where that library is available.
TEST_F(ZipDocument, ZipNodesAreImplodeData) {
    const Bytes data = fixtures::SampleDocumentBytes(40000, 6);
    WriteContainerFile(m_doc, {{"X__Zip", fixtures::StormImplode(data, fixtures::ImplodeLiterals::binary, 4096)}});
    auto s = Open(0);
    EXPECT_EQ(s->isNodeCompressed(CString(u"X")), suCompressionZip);
    EXPECT_EQ(Read(*s, nullptr, u"X"), data);
}
#endif

}  // namespace
}  // namespace qmdl
