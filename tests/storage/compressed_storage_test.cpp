// Compressed nodes of compound-file documents: "__ZLB" block streams and
// "__Zip" implode data, read and written through the storage's archive.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "fixtures/compound_document.h"
#include "fixtures/compressed_streams.h"
#include "storage/compression/compressed_stream_exception.h"
#include "storage/structured_storage.h"
#if QMDL_HAVE_STORMLIB
#include "fixtures/stormlib_oracle.h"
#include "support/storage_reads.h"
#endif

namespace qmdl {
namespace {

using fixtures::Bytes;

CString U(const std::string& text) { return CString::FromUtf8(text); }

Bytes Drain(CArchive* archive) { return fixtures::DrainArchive(archive); }

// Each test writes a compound file into its own temporary directory and opens it through the
// storage. The directory is a member and the storages are locals of the tests, so a storage is
// closed before the directory goes.
class CompressedNodes : public ::testing::Test {
protected:
    // Writes the whole file anew before opening it, so no storage from an earlier call may still
    // be open on the path. isStoring is 0 for reading and 1 for writing.
    std::unique_ptr<suStructuredStorage> Open(const std::vector<fixtures::NodeSpec>& nodes, int isStoring = 0) {
        fixtures::WriteCompoundFile(Path(), nodes);
        return Reopen(isStoring);
    }
    // Opens what is already on disk without touching it, which lets a test read back what it has
    // just stored.
    std::unique_ptr<suStructuredStorage> Reopen(int isStoring = 0) {
        return std::make_unique<suStructuredStorage>(U(Path()), isStoring, nullptr, nullptr, 0, 1);
    }
    std::string Path() const { return m_dir.file("doc.kvtprt"); }
    fixtures::TempDir m_dir;
};

TEST_F(CompressedNodes, AZlbNodeIsReadThroughTheCompressedFileEvenBesideThePlainNode) {
    // Three full blocks of 1 MiB and a last one of 12345 bytes, so reading has to cross block
    // borders.
    const Bytes data = fixtures::SampleDocumentBytes(3 * 1048576 + 12345, 4);
    auto storage = Open({{"Contents/DisplayLists", {9, 9, 9, 9}},
                         {"Contents/DisplayLists__ZLB", fixtures::PythonBlockStream(data)}});
    // The path is walked one step at a time: the third argument is 0 for the storage "Contents"
    // and 1 for the stream in it, and the second name is looked up within the first.
    ASSERT_EQ(storage->attachToNode(0, CString(u"Contents"), 0, suCompressionNone), 1);
    ASSERT_EQ(storage->attachToNode(0, CString(u"DisplayLists"), 1, suCompressionNone), 1);
    // The caller named the plain node and asked for no compression, yet the flag says ZLB: the
    // node with the suffix wins over the plain one beside it.
    EXPECT_EQ(storage->getNodeCompressionFlag(), suCompressionZLB);
    EXPECT_EQ(storage->getCompressionFlag(), suCompressionZLB);
    EXPECT_TRUE(storage->isNodeZLBCompressed());
    EXPECT_THROW(storage->getUncompressedStreamSize(), CFileException) << "the decoded length is not known";
    EXPECT_EQ(Drain(storage->getArchive()), data);
    EXPECT_EQ(storage->releaseStream(), 1);
    // The flag describes the attached node only and falls back to none on release.
    EXPECT_EQ(storage->getNodeCompressionFlag(), suCompressionNone);
    // The plain node is still there, and reads once the "__ZLB" one is gone.
    storage.reset();
    // The reset above must come first. In a plain assignment Open would rewrite the file while the
    // old storage still held it, since the right side is evaluated before the old pointer is
    // dropped.
    storage = Open({{"Contents/DisplayLists", {9, 9, 9, 9}}});
    ASSERT_EQ(storage->attachToNode(0, CString(u"Contents"), 0, suCompressionNone), 1);
    ASSERT_EQ(storage->attachToNode(0, CString(u"DisplayLists"), 1, suCompressionNone), 1);
    EXPECT_EQ(Drain(storage->getArchive()), (Bytes{9, 9, 9, 9}));
}

// Ten bytes of 2 MiB are read before each release, so most of the stream is still undecoded at
// that point. Three rounds show that the storage can attach the same node again and that each read
// starts from the beginning.
TEST_F(CompressedNodes, ReleasingAfterTheFirstBytesEndsTheReadQuietly) {
    const Bytes data = fixtures::SampleDocumentBytes(2 * 1048576, 5);
    auto storage = Open({{"X__ZLB", fixtures::PythonBlockStream(data)}, {"Y", {1}}});
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(storage->attachToNode(0, CString(u"X"), 1, suCompressionNone), 1);
        BYTE head[10];
        EXPECT_EQ(storage->getArchive()->Read(head, sizeof head), sizeof head);
        EXPECT_EQ(Bytes(head, head + 10), Bytes(data.begin(), data.begin() + 10));
        EXPECT_EQ(storage->releaseStream(), 1);
    }
    // Attaching another stream releases a compressed one first.
    ASSERT_EQ(storage->attachToNode(0, CString(u"X"), 1, suCompressionNone), 1);
    // No releaseStream comes before this call; attaching has to end the unfinished read of X by
    // itself.
    ASSERT_EQ(storage->attachToNode(0, CString(u"Y"), 1, suCompressionNone), 1);
    EXPECT_EQ(Drain(storage->getArchive()), Bytes{1});
}

#if QMDL_HAVE_STORMLIB
// The node is again found by its plain name, X; here the "__Zip" suffix selects the implode
// decoder, and both flags and the query report it.
TEST_F(CompressedNodes, AZipNodeIsImplodeData) {
    const Bytes data = fixtures::SampleDocumentBytes(50000, 6);
    auto storage = Open({{"X__Zip", fixtures::StormImplode(data, fixtures::ImplodeLiterals::binary, 4096)}});
    ASSERT_EQ(storage->attachToNode(0, CString(u"X"), 1, suCompressionNone), 1);
    EXPECT_EQ(storage->getNodeCompressionFlag(), suCompressionZip);
    EXPECT_TRUE(storage->isNodeZipCompressed());
    EXPECT_EQ(storage->getCompressionFlag(), suCompressionZip);
    EXPECT_EQ(Drain(storage->getArchive()), data);
    EXPECT_EQ(storage->releaseStream(), 1);
}
#endif

TEST_F(CompressedNodes, DamagedCompressedNodesEndInTheFileException) {
    const Bytes good = fixtures::PythonBlockStream(fixtures::SampleDocumentBytes(100000, 7));
    Bytes cut(good.begin(), good.begin() + good.size() / 2);
    Bytes flipped = good;
    // Byte 40 lies behind the 16 bytes of signature and the 8 of the block header, so it is byte
    // 16 of the first block's data. The sizes in the header stay intact and only decoding can
    // notice the change.
    flipped[40] ^= 0x55;
    const std::vector<std::pair<const char*, fixtures::NodeSpec>> cases = {
        {"cut in half", {"X__ZLB", cut}},
        {"a flipped byte", {"X__ZLB", flipped}},
        {"the signature and nothing more", {"X__ZLB", Bytes(good.begin(), good.begin() + 16)}},
        {"a block header past the limits", {"X__ZLB", fixtures::Concat({Bytes(good.begin(), good.begin() + 16),
                                                                   fixtures::FromHex("FFFFFFFF FFFFFFFF")})}},
        {"neither format", {"X__ZLB", fixtures::Pattern(3000, 8)}},
        {"implode data that is not", {"X__Zip", fixtures::Pattern(3000, 9)}},
    };
    // Depending on the damage, an exception may come out of reading or out of the release, and as
    // either of two types. An exception of another type would escape the catches and fail the
    // test.
    for (const auto& [label, node] : cases) {
        SCOPED_TRACE(label);
        auto storage = Open({node});
        ASSERT_EQ(storage->attachToNode(0, CString(u"X"), 1, suCompressionNone), 1);
        try {
            Drain(storage->getArchive());
            storage->releaseStream();
        } catch (const CFileException&) {
        } catch (const CArchiveException&) {
        }
        // Once the attempt is over no stream is attached, so asking for the archive throws instead
        // of handing out the old one.
        EXPECT_THROW(storage->getArchive(), CArchiveException) << "released either way";
    }
}

TEST_F(CompressedNodes, AWrittenZlbNodeIsTheBlockFormatAndTheNextPlainStreamIsKept) {
    const Bytes data = fixtures::SampleDocumentBytes(2 * 1048576 + 777, 10);
    auto storage = Open({{"Contents/DisplayLists", {1, 2, 3}}}, 1);
    ASSERT_EQ(storage->attachToNode(1, CString(u"Contents"), 0, suCompressionNone), 1);
    // When writing, the compression is chosen by this argument; when reading, it is found from the
    // name of the node.
    ASSERT_EQ(storage->attachToNode(1, CString(u"DisplayLists"), 1, suCompressionZLB), 1);
    EXPECT_EQ(storage->getNodeCompressionFlag(), suCompressionZLB);
    storage->getArchive()->Write(data.data(), static_cast<UINT>(data.size()));
    EXPECT_EQ(storage->releaseStream(), 1);
    EXPECT_EQ(storage->getNodeCompressionFlag(), suCompressionNone) << "reset after the compressed write";
    // Only the stream was released, so "Contents" is still the current storage and the new stream
    // lands in it without attaching it again.
    ASSERT_EQ(storage->attachToNode(1, CString(u"CMgrHdr2"), 1, suCompressionNone), 1);
    *storage->getArchive() << DWORD{0x01020304};
    EXPECT_EQ(storage->releaseStream(), 1);
    // The order matters: the streams are released, then the child storage, then the root is
    // committed, and the storage is closed before the file is read back.
    storage->releaseChildStorage();
    ASSERT_EQ(storage->Commit(commitRoot, STGC_DEFAULT), S_OK);
    storage.reset();

    auto nodes = test::ReadCompoundFile(Path());
    EXPECT_EQ(nodes.count("Contents/DisplayLists"), 0u) << "the plain form went";
    // The DWORD 0x01020304 is stored low byte first. These four bytes alone also show that the
    // compression of the previous stream did not carry over.
    EXPECT_EQ(nodes["Contents/CMgrHdr2"], fixtures::FromHex("04030201"));
    EXPECT_EQ(fixtures::PythonDecodeBlockStream(nodes["Contents/DisplayLists__ZLB"]), data);
    storage = Reopen();
    ASSERT_EQ(storage->attachToNode(0, CString(u"Contents"), 0, suCompressionNone), 1);
    ASSERT_EQ(storage->attachToNode(0, CString(u"DisplayLists"), 1, suCompressionNone), 1);
    EXPECT_EQ(Drain(storage->getArchive()), data);
}

// Neither block calls releaseStream: the first leaves almost all of 3 MiB unread, the second
// leaves 1000 written bytes unfinished and uncommitted. The destructor has to end both without
// hanging or throwing.
TEST_F(CompressedNodes, AStorageDeletedWithAttachedCompressedStreamsReleasesThem) {
    const Bytes data = fixtures::SampleDocumentBytes(3 * 1048576, 11);
    fixtures::WriteCompoundFile(Path(), {{"X__ZLB", fixtures::PythonBlockStream(data)}});
    {
        auto storage = Reopen();
        ASSERT_EQ(storage->attachToNode(0, CString(u"X"), 1, suCompressionNone), 1);
        BYTE head[3];
        storage->getArchive()->Read(head, sizeof head);
    }
    {
        auto storage = Reopen(1);
        ASSERT_EQ(storage->attachToNode(1, CString(u"W"), 1, suCompressionZLB), 1);
        storage->getArchive()->Write(data.data(), 1000);
    }
}

}  // namespace
}  // namespace qmdl
