/*
 * Drives the compressed file classes from both sides: a test reads or writes plain bytes while a
 * job on another thread decodes from, or encodes to, an in-memory node file. That node file can be
 * told to fail and records its reading thread, its position and its closing, so the tests can see
 * what the job did. Expected bytes come from streams made and decoded by independent fixtures, not
 * only from round trips. Much of the checking is about where a failure surfaces, in Read, Write or
 * Close, and about the node being closed whatever happened. Thread count and decode limit are
 * settings outside the file objects, so tests that change them put them back.
 */
#include "storage/compression/compressed_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "fixtures/archive_writer.h"
#include "fixtures/compressed_streams.h"
#include "framework/archive.h"
#include "platform/kernel.h"
#include "storage/compression/block_codec.h"
#include "storage/compression/compressed_stream_exception.h"
#include "storage/compression/decompression_pool.h"
#include "storage/stream_decode_limit.h"
#ifdef QMDL_HAVE_STORMLIB
#include "fixtures/stormlib_oracle.h"
#endif
#include "deadline.h"

namespace qmdl::test {
using namespace fixtures;
namespace {

// Also the plain data held by one full block of these streams, so sizes in the tests translate to
// blocks: 6 * kMiB of data makes six.
constexpr std::size_t kMiB = 0x100000;

// The node's stream file: records which thread reads it, fails on request
// and knows whether it was closed.
class ProbeFile : public CMemFile {
public:
    using CMemFile::CMemFile;
    enum class Failure { none, file, archive, memory };

    // Reads are counted only while a failure is set. With failOnRead 2 the first read succeeds and
    // the second and all later ones throw, before any byte is taken, so the position stays where
    // the last good read left it.
    UINT Read(void* buffer, UINT count) override {
        readerThread.store(GetCurrentThreadId());
        if (failure != Failure::none && ++reads >= failOnRead) {
            if (failure == Failure::file) AfxThrowFileException(CFileException::hardIO);
            if (failure == Failure::archive) AfxThrowArchiveException(CArchiveException::genericException);
            throw std::bad_alloc();
        }
        return CMemFile::Read(buffer, count);
    }
    void Write(const void* buffer, UINT count) override {
        if (failWrites) AfxThrowFileException(CFileException::diskFull);
        CMemFile::Write(buffer, count);
    }
    // CMemFile::Close is left out on purpose of the tests' needs: the stored bytes must stay
    // reachable through Data() and Size() after closing. The flag is set before the throw, so a
    // Close that fails still counts as a Close that was called.
    void Close() override {
        closed = true;
        if (failClose) AfxThrowFileException(CFileException::hardIO);
    }
    ULONGLONG position() const { return GetPosition(); }

    // Atomic because the job's thread stores it while the test's thread may load it. The plain
    // switches below are set before the compressed file is constructed.
    std::atomic<DWORD> readerThread{0};
    Failure failure = Failure::none;
    int failOnRead = 0;
    int reads = 0;
    bool failWrites = false;
    bool failClose = false;
    bool closed = false;
};

// Data that does not compress, so that the node takes several pieces.
Bytes Noise(std::size_t size, std::uint32_t seed) {
    // The same seed gives the same bytes, so a test can compare what it reads with the original.
    // The seed must not be 0: the shifts and xors would keep it at 0 and yield a run of zeros,
    // which compresses very well.
    Bytes out(size);
    for (auto& b : out) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        b = static_cast<std::uint8_t>(seed);
    }
    return out;
}

// A read shorter than `piece` is taken as the end. Data of exactly 131072 bytes therefore takes
// three reads at the default size: two full ones and one that answers 0. Exceptions from Read pass
// through to the caller.
Bytes ReadAll(CFile& file, UINT piece = 65536) {
    Bytes out;
    Bytes buf(piece);
    for (;;) {
        const UINT n = file.Read(buf.data(), piece);
        out.insert(out.end(), buf.begin(), buf.begin() + n);
        if (n < piece) return out;
    }
}

// Appends what the file delivers to `got` until its end or a codec failure;
// answers the failure's code, 0 for none.
int ReadUntilFailure(CFile& file, Bytes& got) {
    // Bytes are appended after each successful read, so `got` keeps everything delivered before
    // the failure, after whatever the caller had put there. Exceptions of other types are not
    // caught here.
    try {
        for (Bytes piece(65536);;) {
            const UINT n = file.Read(piece.data(), 65536);
            got.insert(got.end(), piece.begin(), piece.begin() + n);
            if (n < 65536) return 0;
        }
    } catch (const suCompressedStreamException& e) {
        return e.m_code;
    }
}

// What a display-list archive holds, over 3 MiB: counts, strings, arrays.
struct Document {
    Bytes plain;
    std::size_t records = 0;
};
Document MakeDocument() {
    ArchiveWriter w;
    Document d;
    // The size is a lower bound, as the last record is always written whole.
    while (w.size() < 3 * kMiB + 54321) {
        // Each field follows from the record's number, so the reader can recompute it without a
        // stored copy: record 3 holds 3, "Face3", 1.5 and the sample bytes of seed 3, preceded by
        // their count.
        w.u32(static_cast<std::uint32_t>(d.records)).nstr("Face" + std::to_string(d.records)).f64(d.records * 0.5);
        const Bytes noise = SampleDocumentBytes(200, static_cast<unsigned>(d.records));
        w.count(static_cast<std::uint32_t>(noise.size())).raw(noise);
        ++d.records;
    }
    d.plain = w.bytes();
    return d;
}

TEST(CompressedFile, AnArchiveReadsThroughItWhileTheWorkerDecodesAhead) {
    const Document doc = MakeDocument();
    ProbeFile node(PythonBlockStream(doc.plain));
    suCompressedFile_c file(&node, 0, suCompressionZLB);
    {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 65536);
        for (std::size_t k = 0; k < doc.records; ++k) {
            DWORD index;
            CString name;
            double half;
            ar >> index;
            // An assertion that ends the test, because after a wrong index the following string
            // lengths and counts would be read from the wrong places.
            ASSERT_EQ(index, k);
            ar >> name >> half;
            EXPECT_EQ(name, CString(("Face" + std::to_string(k)).c_str()));
            EXPECT_EQ(half, k * 0.5);
            std::vector<BYTE> noise;
            ar.ReadArray(noise, ar.ReadCount());
            EXPECT_TRUE(noise == SampleDocumentBytes(200, static_cast<unsigned>(k)));
        }
        BYTE extra;
        // The records must use up the stream exactly: one more byte asked for at this point gets
        // none.
        EXPECT_EQ(ar.Read(&extra, 1), 0u);
    }
    // Shows that the node was read by a worker and not inside the test's own calls to Read.
    EXPECT_NE(node.readerThread.load(), GetCurrentThreadId());
    EXPECT_NO_THROW(file.Close());
    EXPECT_TRUE(node.closed);
}

TEST(CompressedFile, TwoStreamsReadAtOnce) {
    const Bytes a = SampleDocumentBytes(3 * kMiB, 1);
    const Bytes b = SampleDocumentBytes(2 * kMiB + 17, 2);
    ProbeFile nodeA(PythonBlockStream(a));
    ProbeFile nodeB(PythonBlockStream(b));
    suCompressedFile_c fileA(&nodeA, 0, suCompressionZLB);
    suCompressedFile_c fileB(&nodeB, 0, suCompressionZLB);
    Bytes gotA, gotB;
    Bytes buf(40000);
    // The reads alternate so that both streams are open and partly read together. Neither size
    // divides its data: the 79th read of the first stream returns 25728 bytes and the 63rd of the
    // second 30523, and those short answers end the loop.
    for (bool moreA = true, moreB = true; moreA || moreB;) {
        if (moreA) {
            const UINT n = fileA.Read(buf.data(), 40000);
            gotA.insert(gotA.end(), buf.begin(), buf.begin() + n);
            moreA = n == 40000;
        }
        if (moreB) {
            const UINT n = fileB.Read(buf.data(), 33333);
            gotB.insert(gotB.end(), buf.begin(), buf.begin() + n);
            moreB = n == 33333;
        }
    }
    EXPECT_TRUE(gotA == a);
    EXPECT_TRUE(gotB == b);
    // The first job still held the pool's worker: the second ran elsewhere.
    EXPECT_NE(nodeA.readerThread.load(), nodeB.readerThread.load());
    EXPECT_NO_THROW(fileA.Close());
    EXPECT_NO_THROW(fileB.Close());
}

TEST(CompressedFile, ReadsPastTheEndAnswerFewerThenNothing) {
    const Bytes data = SampleDocumentBytes(5000);
    ProbeFile node(PythonBlockStream(data));
    suCompressedFile_c file(&node, 0, suCompressionZLB);
    Bytes buf(8000);
    EXPECT_EQ(file.Read(buf.data(), 8000), 5000u);
    EXPECT_EQ(file.Read(buf.data(), 8000), 0u);
    // The position is expected to stay 0 even though 5000 bytes were delivered, so it cannot be
    // used to measure progress. Length and seeking are refused with an exception.
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_THROW(file.GetLength(), CFileException);
    EXPECT_THROW(file.Seek(0, CFile::begin), CFileException);
    file.Close();
}

TEST(CompressedFile, ClosedEarlyStopsTheJobWithoutError) {
    // Far more than the ten bytes read below, so that Close meets a job with most of its work
    // still ahead.
    const Bytes data = SampleDocumentBytes(6 * kMiB, 3);
    const Bytes stream = PythonBlockStream(data);
    ProbeFile node(stream);
    {
        suCompressedFile_c file(&node, 0, suCompressionZLB);
        Bytes head(10);
        ASSERT_EQ(file.Read(head.data(), 10), 10u);
        EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin()));
        EXPECT_NO_THROW(file.Close());
        EXPECT_TRUE(node.closed);
        // The job stopped: it has not read the whole node.
        EXPECT_LT(node.position(), node.GetLength());
        // Reading after Close is expected to answer 0 bytes, not to throw.
        EXPECT_EQ(file.Read(head.data(), 10), 0u);
    }
    // Destroyed without Close, also early.
    ProbeFile other(stream);
    { suCompressedFile_c file(&other, 0, suCompressionZLB); }
    EXPECT_TRUE(other.closed);
}

// In either decoding mode (the pool's worker alone, or with helper threads
// inflating blocks in parallel).
class PoolShutDown : public ::testing::TestWithParam<int> {
protected:
    // Runs before the test body opens a file, so the whole decode uses the chosen number of
    // threads. TearDown goes back to 1, as the setting would otherwise carry over into later
    // tests.
    void SetUp() override { DecompressThreadPoolMgr::setDecodingThreads(GetParam()); }
    void TearDown() override { DecompressThreadPoolMgr::setDecodingThreads(1); }
};

TEST_P(PoolShutDown, MidReadEndsTheReadWithAnException) {
    // Six blocks: the job decodes what its ring holds and then waits for
    // room that this reader does not make.
    const Bytes data = Noise(6 * kMiB, 21);
    const Bytes stream = PythonBlockStream(data);
    ProbeFile node(stream);
    suCompressedFile_c file(&node, 0, suCompressionZLB);
    Bytes got(100);
    // Getting these bytes proves that the job is running and has decoded something before the pool
    // is shut down.
    ASSERT_EQ(file.Read(got.data(), 100), 100u);
    // A shutdown that waited for a reader to make room would hang, as this thread does no reading
    // meanwhile; the deadline turns such a hang into a failure.
    WithDeadline("the pool's shutdown under a reader", std::chrono::seconds(20),
                 [] { DecompressThreadPoolMgr::shutDownDecompressThreadPool(); });
    // What was decoded before is delivered; then the reader learns that
    // the rest will not come, instead of seeing an early end.
    EXPECT_EQ(ReadUntilFailure(file, got), kStreamInterrupted);
    EXPECT_LT(got.size(), data.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    // The interruption was already reported by Read, so Close is expected to stay quiet, and still
    // to close the node.
    EXPECT_NO_THROW(file.Close());
    EXPECT_TRUE(node.closed);
    // A new pool serves the next reader.
    ProbeFile again(stream);
    suCompressedFile_c next(&again, 0, suCompressionZLB);
    EXPECT_TRUE(ReadAll(next) == data);
    EXPECT_NO_THROW(next.Close());
}

// The generator names the variants by their thread count, so a failing run shows 1 or 4 instead of
// a parameter index.
INSTANTIATE_TEST_SUITE_P(DecodingThreads, PoolShutDown, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

struct CodecFailure {
    const char* name;
    Bytes node;
    suStorageCompression_e compression;
    int code;
};

TEST(CompressedFile, CodecFailuresReachTheCallerFromClose) {
    const Bytes good = SampleDocumentBytes(3000, 5);
    const Bytes stream = PythonBlockStream(good);
    Bytes damaged = Bytes(stream.begin(), stream.end() - 8);  // cut the terminator
    Bytes badBlock = stream;
    // The first block's packed data begins at byte 24, after the 16-byte signature and two 4-byte
    // sizes. Byte 30 is thus inside the packed data, and both sizes stay intact.
    badBlock[30] ^= 0xFF;
    std::vector<CodecFailure> cases = {
        {"stream cut before the terminator", damaged, suCompressionZLB, kStreamBlocksDamaged},
        {"block that does not inflate", badBlock, suCompressionZLB, kStreamBlocksDamaged},
        {"a header claiming gigabytes", FromHex("23 1D D5 71 DA 81 48 A2 A8 58 98 B2 1B 89 EF 99 FF FF FF FF FF FF FF 7F"),
         suCompressionZLB, kStreamBlocksDamaged},
        {"legacy data that is neither form", FromHex("05 00 03 00 01 02 03"), suCompressionZLB,
         kStreamLegacyDamaged},
        {"DCL header damaged", FromHex("02 04 00 00"), suCompressionZip, -1},
        {"DCL dictionary code", FromHex("00 09 00 00"), suCompressionZip, -2},
        {"DCL cut short", FromHex("00 04 82 24 25"), suCompressionZip, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeFile node(c.node);
        suCompressedFile_c file(&node, 0, c.compression);
        // These failures show up in Read only as an early end: an exception here would leave the
        // loop and fail the test. The reason is available from Close alone, which is why callers
        // must not skip it.
        ReadAll(file);  // to the end: the job has finished
        try {
            file.Close();
            ADD_FAILURE() << "Close did not throw";
        } catch (const suCompressedStreamException& e) {
            EXPECT_EQ(e.m_code, c.code);
            EXPECT_EQ(e.m_cause, CFileException::genericException);
            EXPECT_EQ(e.m_lOsError, -1);
        }
        EXPECT_TRUE(node.closed);
    }
}

TEST(CompressedFile, DamagedBlocksAreNeverDelivered) {
    const Bytes first = SampleDocumentBytes(kMiB, 6);
    // The first part fills one block exactly, so the 1000 bytes form a block of their own and the
    // damage cannot touch the first.
    Bytes stream = PythonBlockStream(Concat({first, SampleDocumentBytes(1000, 7)}));
    stream[stream.size() - 30] ^= 0x55;  // inside the second block
    ProbeFile node(stream);
    suCompressedFile_c file(&node, 0, suCompressionZLB);
    // Delivery must stop on the block boundary: all of the first block, and not one byte of the
    // second, although part of it might still inflate.
    EXPECT_TRUE(ReadAll(file) == first);
    EXPECT_THROW(file.Close(), suCompressedStreamException);
}

TEST(CompressedFile, AFileExceptionWhileReadingTheNodeBecomesCode4) {
    ProbeFile node(PythonBlockStream(Noise(3 * kMiB, 8)));
    node.failure = ProbeFile::Failure::file;
    // The first read of the node succeeds and the second throws on the job's thread.
    node.failOnRead = 2;
    suCompressedFile_c file(&node, 0, suCompressionZLB);
    // As with damaged data, the reader sees just a shorter file; the exception does not cross over
    // as itself, and Close reports it as a codec failure with code 4.
    ReadAll(file);
    try {
        file.Close();
        ADD_FAILURE() << "Close did not throw";
    } catch (const suCompressedStreamException& e) {
        EXPECT_EQ(e.m_code, 4);
    }
}

TEST(CompressedFile, OtherExceptionsOfTheJobComeFromRead) {
    for (auto failure : {ProbeFile::Failure::archive, ProbeFile::Failure::memory}) {
        const Bytes data = Noise(3 * kMiB, 9);
        ProbeFile node(PythonBlockStream(data));
        node.failure = failure;
        node.failOnRead = 3;  // two pieces hold the first block; the third fails
        suCompressedFile_c file(&node, 0, suCompressionZLB);
        Bytes buf(4096);
        std::size_t delivered = 0;
        bool thrown = false;
        try {
            for (;;) {
                const UINT n = file.Read(buf.data(), 4096);
                // Compared piece by piece, so that every byte handed out before the exception is
                // known to be right, wherever the exception comes.
                ASSERT_TRUE(std::equal(buf.begin(), buf.begin() + n, data.begin() + delivered));
                delivered += n;
                // Reaching an ordinary end leaves `thrown` false, which fails the test below: here
                // Read itself has to raise the job's exception.
                if (n < 4096) break;
            }
        } catch (const CArchiveException&) {
            // Only the type that was injected counts. An archive exception in the memory round
            // would set this to false.
            thrown = failure == ProbeFile::Failure::archive;
        } catch (const CMemoryException&) {
            thrown = failure == ProbeFile::Failure::memory;
        }
        EXPECT_TRUE(thrown);
        // The block decoded before the failure must reach the reader first; the exception may not
        // overtake it.
        EXPECT_GT(delivered, 0u);
        // Thrown once: Close has nothing more to say.
        EXPECT_NO_THROW(file.Close());
    }
}

// Every form of compressed node stops decoding at the stream decode limit:
// the reader gets the bytes before it (never beyond the limit), then the
// codec's failure, from Read and again from Close. At the limit it reads
// whole.
TEST(CompressedFile, StreamsStopDecodingAtTheDecodeLimit) {
    // Restores both settings however the test is left, including by an exception, since they would
    // otherwise act on the tests that follow.
    struct Restore {
        ~Restore() {
            suSetStreamDecodeLimit(0);
            DecompressThreadPoolMgr::setDecodingThreads(1);
        }
    } restore;
    const Bytes noise = Noise(6 * kMiB, 31);
    std::vector<Bytes> records;
    Bytes chained;
    for (unsigned k = 0; k < 30; ++k) {
        records.push_back(SampleDocumentBytes(20000, 40 + k));
        chained.insert(chained.end(), records.back().begin(), records.back().end());
    }
    struct Case {
        const char* name;
        // A reference, for two reasons: the large inputs are not copied, and the address tells
        // below which cases use the noise. The vectors must therefore outlive `cases`.
        const Bytes& data;
        Bytes node;
        suStorageCompression_e compression;
        int threads;
        std::size_t limit;
    };
    // The limits fall inside a unit of the data, not on its edge: 2 * kMiB + 5 is five bytes into
    // the third block, kMiB / 2 is within the first, and 250000 is within the thirteenth
    // 20000-byte record of the chain.
    std::vector<Case> cases = {
        {"blocks", noise, PythonBlockStream(noise), suCompressionZLB, 1, 2 * kMiB + 5},
        {"blocks on four threads", noise, PythonBlockStream(noise), suCompressionZLB, 4, 2 * kMiB + 5},
        {"blocks, the zip kind", noise, PythonBlockStream(noise), suCompressionNodeMissing, 1, kMiB / 2},
        {"a zlib chain", chained, PythonZlibChain(records), suCompressionZLB, 1, 250000},
    };
#ifdef QMDL_HAVE_STORMLIB
    const Bytes text = SampleDocumentBytes(600000, 12);
    cases.push_back({"implode data as a legacy form", text, StormImplode(text, ImplodeLiterals::ascii, 4096),
                     suCompressionNodeMissing, 1, 250000});
    cases.push_back({"a DCL node", text, StormImplode(text, ImplodeLiterals::ascii, 4096), suCompressionZip, 1,
                     250000});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are made before the file is constructed, so that no part of the decode
        // runs under those of the previous case.
        DecompressThreadPoolMgr::setDecodingThreads(c.threads);
        suSetStreamDecodeLimit(c.limit);
        ProbeFile node(c.node);
        suCompressedFile_c file(&node, 0, c.compression);
        Bytes got;
        EXPECT_EQ(ReadUntilFailure(file, got), kStreamTooLarge);
        // Only an upper bound: how much arrives before the limit stops the decoding may differ
        // between the forms. What does arrive must be a true beginning of the data.
        EXPECT_LE(got.size(), c.limit);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), c.data.begin()));
        try {
            file.Close();
            ADD_FAILURE() << "Close did not throw";
        } catch (const suCompressedStreamException& e) {
            EXPECT_EQ(e.m_code, kStreamTooLarge);
        }
        EXPECT_TRUE(node.closed);
        // Noise hardly shrinks, so the position in the node is comparable with the amount decoded.
        // With a limit of 2 MiB + 5 the job may have read up to 4 MiB + 5 of a node of about 6
        // MiB. With helper threads this bound is not checked.
        if (&c.data == &noise && c.threads == 1) {
            // Its input is read a block ahead at most.
            EXPECT_LE(node.position(), c.limit + 2 * kMiB) << "the job stopped reading its input";
        }

        // The limit is inclusive: data of exactly this size must come through whole, with no
        // exception from Read or Close.
        suSetStreamDecodeLimit(c.data.size());
        ProbeFile whole(c.node);
        suCompressedFile_c all(&whole, 0, c.compression);
        EXPECT_TRUE(ReadAll(all) == c.data);
        EXPECT_NO_THROW(all.Close());
    }
}

#ifdef QMDL_HAVE_STORMLIB
TEST(CompressedFile, ReadsDclNodes) {
    const Bytes data = SampleDocumentBytes(300000, 10);
    ProbeFile node(StormImplode(data, ImplodeLiterals::ascii, 4096));
    suCompressedFile_c file(&node, 0, suCompressionZip);
    // Reads of 1000 bytes divide the data evenly, so the end is found by an empty read after 300
    // full ones.
    EXPECT_TRUE(ReadAll(file, 1000) == data);
    EXPECT_NO_THROW(file.Close());
}
#endif

TEST(CompressedFile, StoringTenBytesWritesAWholeStream) {
    ProbeFile node;
    suCompressedFile_c file(&node, 1, suCompressionZLB);
    file.Write("0123456789", 10);
    file.Close();
    EXPECT_TRUE(node.closed);
    const Bytes stream(node.Data(), node.Data() + node.Size());
    // Pins the stored layout: a 16-byte signature, the plain size at 16, the packed size at 20,
    // the packed bytes from 24, and 8 closing bytes. Ten bytes are far less than a block, so Close
    // has to write out a partly filled one.
    EXPECT_EQ(LoadLE32(stream.data() + 16), 10u);
    EXPECT_EQ(stream.size(), 16u + 8u + LoadLE32(stream.data() + 20) + 8u);
    EXPECT_TRUE(PythonDecodeBlockStream(stream) == Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
}

TEST(CompressedFile, AnArchiveWritesThroughItAndReadsBack) {
    const Bytes data = SampleDocumentBytes(2 * kMiB + 100, 11);
    ProbeFile node;
    {
        suCompressedFile_c file(&node, 1, suCompressionZLB);
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 65536);
        for (std::size_t k = 0; k < data.size(); k += 1000)
            ar.Write(data.data() + k, static_cast<UINT>(std::min<std::size_t>(1000, data.size() - k)));
        // Must come before file.Close(): the archive keeps up to 65536 bytes in its own buffer,
        // and they have to reach the file while it still accepts writes.
        ar.Close();
        file.Close();
    }
    const Bytes stream(node.Data(), node.Data() + node.Size());
    // Checked with the independent decoder first, since an encoder and a decoder sharing the same
    // mistake would still pass the round trip below.
    EXPECT_TRUE(PythonDecodeBlockStream(stream) == data);
    ProbeFile back(stream);
    suCompressedFile_c reader(&back, 0, suCompressionZLB);
    EXPECT_TRUE(ReadAll(reader) == data);
}

TEST(CompressedFile, ExceptionsOfTheEncoderComeFromWriteOrClose) {
    ProbeFile node;
    node.failWrites = true;
    suCompressedFile_c file(&node, 1, suCompressionZLB);
    // The signature's write fails at once; a write that has to wait sees it.
    bool thrown = false;
    // Which call reports the failure depends on how far the encoder's thread has got, so both
    // outcomes are accepted. The test demands that it is reported once: after a throwing Write,
    // Close is quiet; otherwise Close must throw.
    try {
        const Bytes data(kMiB, 1);
        for (int k = 0; k < 4 && !thrown; ++k) file.Write(data.data(), static_cast<UINT>(data.size()));
    } catch (const CFileException& e) {
        thrown = e.m_cause == CFileException::diskFull;
    }
    if (thrown) {
        EXPECT_NO_THROW(file.Close());
    } else {
        EXPECT_THROW(file.Close(), CFileException);
    }
}

TEST(CompressedFile, DestructorsSwallowWhatCloseWouldThrow) {
    // Each case is closed once, where Close throws, and destroyed once
    // without Close: the destructor raises nothing (that would end the
    // program) and still ends the worker and closes the node's file.
    struct Case {
        const char* name;
        Bytes stored;
        int storing;
        suStorageCompression_e compression;
        bool failClose;
        bool failWrites;
    };
    const Case cases[] = {
        {"a DCL node that does not decode", FromHex("02 04 00 00"), 0, suCompressionZip, false, false},
        {"the node file's own Close fails", PythonBlockStream(SampleDocumentBytes(100)), 0, suCompressionZLB, true,
         false},
        {"the encoder cannot write to the node", {}, 1, suCompressionZLB, false, true},
    };
    using Make = std::unique_ptr<suCompressedFile_c> (*)(ProbeFile*, const Case&);
    // Both classes are built behind one function type and held by a pointer to the first, so each
    // case runs unchanged against either and is also destroyed through the base class.
    const struct {
        const char* name;
        Make make;
    } kinds[] = {
        {"compressing on its thread",
         [](ProbeFile* node, const Case& c) {
             return std::make_unique<suCompressedFile_c>(node, c.storing, c.compression);
         }},
        {"compressing when finished",
         [](ProbeFile* node, const Case& c) -> std::unique_ptr<suCompressedFile_c> {
             return std::make_unique<suCompressedFile2_c>(node, c.storing, c.compression);
         }},
    };
    for (const auto& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            for (const bool close : {true, false}) {
                ProbeFile node(c.stored);
                node.failClose = c.failClose;
                node.failWrites = c.failWrites;
                std::unique_ptr<suCompressedFile_c> file = kind.make(&node, c);
                // Reads to the end so that the decoding failure has already happened when the file
                // is closed or destroyed. The storing case writes nothing at all, and its failure
                // is still expected from Close.
                if (!c.storing) ReadAll(*file);
                if (close) {
                    // The codec's exception is caught as a CFileException too, so this one check
                    // covers damaged data as well as failures of the node file.
                    EXPECT_THROW(file->Close(), CFileException);
                }
                // After a Close that threw, this checks that destruction does not raise the
                // failure again; without a Close, it is the destructor that has to do the closing.
                file.reset();
                EXPECT_TRUE(node.closed);
            }
        }
    }
}

TEST(CompressedFile2, TakesAnyAmountAndCompressesWhenFinished) {
    const Bytes data = SampleDocumentBytes(kMiB + 100000, 12);
    ProbeFile node;
    suCompressedFile2_c file(&node, 1, suCompressionZLB);
    EXPECT_TRUE(file.compressesAtClose());
    for (std::size_t k = 0; k < data.size(); k += 5000)
        file.Write(data.data() + k, static_cast<UINT>(std::min<std::size_t>(5000, data.size() - k)));
    // Nothing may reach the node while writing, even though more than one block has been taken in:
    // all compression waits for finishCompression.
    EXPECT_EQ(node.Size(), 0u);
    file.finishCompression();
    // Finishing ends the input: a later Write is refused with an exception instead of being
    // dropped silently.
    EXPECT_THROW(file.Write("x", 1), CFileException);
    file.Close();
    EXPECT_TRUE(PythonDecodeBlockStream(Bytes(node.Data(), node.Data() + node.Size())) == data);

    // Closed, or destroyed, without finishing: the bytes are still written.
    ProbeFile other;
    { suCompressedFile2_c unfinished(&other, 1, suCompressionZLB); unfinished.Write(data.data(), 9000); }
    EXPECT_TRUE(PythonDecodeBlockStream(Bytes(other.Data(), other.Data() + other.Size())) ==
                Bytes(data.begin(), data.begin() + 9000));
}

TEST(CompressedFile2, ReadsLikeTheFirstKind) {
    const Bytes data = SampleDocumentBytes(kMiB + 3, 13);
    ProbeFile node(PythonBlockStream(data));
    suCompressedFile2_c file(&node, 0, suCompressionZLB);
    EXPECT_TRUE(ReadAll(file) == data);
    // With a file opened for reading there is nothing to compress, and the call must leave the
    // following Close without an error.
    file.finishCompression();
    EXPECT_NO_THROW(file.Close());
}

}  // namespace
}  // namespace qmdl::test
