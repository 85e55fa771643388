// Block-format streams decoded on several threads: whatever the number of
// threads, the reader gets the same bytes in the same order and the same
// answer as from one thread, for whole streams and for every kind of
// damage; the helpers end with the stream, also when the reader stops early
// or the pool shuts down under it.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "codec_harness.h"
#include "deadline.h"
#include "fixtures/bytes.h"
#include "fixtures/compressed_streams.h"
#include "fixtures/document_builder.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "storage/compression/block_codec.h"
#include "storage/compression/compressed_file.h"
#include "storage/compression/compressed_stream_exception.h"
#include "storage/compression/decompression_pool.h"
#include "storage/stream_decode_limit.h"

namespace qmdl::test {
namespace {

using fixtures::Bytes;

// Also the block size of the test stream, so the plain bytes 0 to 1048575 form its first block.
constexpr std::size_t kMiB = 0x100000;

// Five blocks and a bit of document-like data, some of it barely
// compressible, so that blocks inflate at different speeds.
const Bytes& Plain();

// Its block-format stream, encoded once.
const Bytes& Good() {
    static const Bytes good = fixtures::ZlbStream(Plain(), kMiB, 1);
    return good;
}

const Bytes& Plain() {
    // 3 MiB of document data, then 2 MiB + 4321 pseudo-random bytes: 5247201 bytes, which make
    // five full blocks and a sixth of 4321 bytes. The seeds are fixed, so the offsets and sizes
    // the tests rely on stay the same from run to run.
    static const Bytes plain = [] {
        Bytes out = fixtures::SampleDocumentBytes(3 * kMiB, 7);
        std::uint32_t x = 12345;
        for (std::size_t k = 0; k < 2 * kMiB + 4321; ++k) {
            x = x * 1103515245u + 12345u;
            out.push_back(static_cast<std::uint8_t>(x >> 24));
        }
        return out;
    }();
    return plain;
}

// Where each block's header starts in a block-format stream.
std::vector<std::size_t> BlockOffsets(const Bytes& s) {
    std::vector<std::size_t> out;
    // A 16-byte stream header comes first; each block then has two little-endian lengths, plain
    // and compressed, before its data. A block at 16 with 500 compressed bytes puts the next
    // header at 16 + 8 + 500 = 524. The bound also ends the walk in a stream that has lost its
    // terminator, the header with both lengths 0.
    for (std::size_t at = 16; at + 8 <= s.size();) {
        const std::uint32_t u = fixtures::LoadLE32(s.data() + at), c = fixtures::LoadLE32(s.data() + at + 4);
        if (u == 0 && c == 0) break;
        out.push_back(at);
        at += 8 + c;
    }
    return out;
}

// The stream is passed by value, so each damage works on a copy of its own and the shared good
// stream stays whole.
struct Damage {
    const char* name;
    std::function<Bytes(Bytes)> apply;
};

// Order and names both matter to the tests: one picks entry 2 by its index, and another expects
// success only for the entry named "whole". Block numbers count from 0, so inBlock(5) is the sixth
// and last block.
std::vector<Damage> Damages() {
    auto inBlock = [](std::size_t k) {
        return [k](Bytes s) {
            const std::size_t at = BlockOffsets(s).at(k);
            // Changes a byte halfway into the compressed data and leaves the header alone, so the
            // blocks after it can still be located. With 1000 compressed bytes, that is the byte
            // 508 past the block's start.
            s[at + 8 + fixtures::LoadLE32(s.data() + at + 4) / 2] ^= 0x5A;
            return s;
        };
    };
    auto header = [](std::size_t k, std::uint32_t u) {
        return [k, u](Bytes s) {
            const std::size_t at = BlockOffsets(s).at(k);
            // Overwrites only the plain length, lowest byte first: 0x100001 is stored as 01 00 10
            // 00, one more than a block of 1 MiB. The compressed length after it is kept.
            for (int b = 0; b < 4; ++b) s[at + b] = static_cast<std::uint8_t>(u >> (8 * b));
            return s;
        };
    };
    return {
        {"whole", [](Bytes s) { return s; }},
        {"second block does not inflate", inBlock(1)},
        {"fourth block does not inflate", inBlock(3)},
        {"last block does not inflate", inBlock(5)},
        {"a header past the limits", header(4, 0x100001)},
        {"a header claiming a longer block", header(2, 0x0FFFFF)},
        {"data cut inside the fifth block", [](Bytes s) {
             // Keeps the block's 8-byte header and 92 bytes of its data.
             s.resize(BlockOffsets(s).at(4) + 100);
             return s;
         }},
        {"no terminator", [](Bytes s) {
             // Drops only the terminator. All six blocks are still there, yet the test expects the
             // stream to count as damaged.
             s.resize(s.size() - 8);
             return s;
         }},
    };
}

// Decodes a stream with output through the callback alone or also in place through a lender. Both
// ways end in the same sink, so its bytes show the order in which the decoder handed them over.
DecodeRun Decode(const Bytes& stream, int threads, std::size_t piece, bool inPlace) {
    Feed feed{&stream, piece};
    Sink sink;
    struct Lender : CPBlockSink {
        Sink* sink;
        Bytes room = Bytes(kMiB);
        // There is one buffer for all blocks, so a block has to be published before the next is
        // lent. A request above 1 MiB gets null.
        BYTE* lend(DWORD n) override { return n <= room.size() ? room.data() : nullptr; }
        void publish(DWORD n) override { Sink::Out(sink, room.data(), n); }
    } lender;
    // The pointer has no initial value and publish uses it, so it must be set before decoding
    // starts.
    lender.sink = &sink;
    CPStreamCodec codec;
    codec.setDecodingThreads(threads);
    const int rc = codec.decode(Feed::In, &feed, Sink::Out, &sink, static_cast<LONG>(piece),
                                inPlace ? &lender : nullptr);
    // The list of output piece sizes is left empty; the tests here compare only result and bytes.
    return {rc, std::move(sink.out), {}, feed.calls};
}

TEST(ParallelDecoding, EveryThreadCountGivesWhatOneThreadGives) {
    const Bytes good = Good();
    // The damages address blocks up to index 5, so the stream must have exactly these six.
    ASSERT_EQ(BlockOffsets(good).size(), 6u);
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.name);
        const Bytes stream = d.apply(good);
        for (const bool inPlace : {true, false}) {
            // The reference always reads pieces of 1 MiB. Runs that do not decode in place use
            // 70000 bytes instead, so they also show that the input's division into pieces does
            // not matter.
            const DecodeRun one = Decode(stream, 1, kMiB, inPlace);
            if (std::string(d.name) == "whole") {
                EXPECT_EQ(one.result, kStreamDecoded);
                EXPECT_TRUE(one.out == Plain());
            } else {
                EXPECT_EQ(one.result, kStreamBlocksDamaged);
                EXPECT_TRUE(std::equal(one.out.begin(), one.out.end(), Plain().begin()));
            }
            // Input pieces of a block, or of less than one.
            const std::size_t piece = inPlace ? kMiB : 70000;
            // 2 and 3 threads must share the six blocks out among them; 16 are more than there are
            // blocks.
            for (const int threads : {2, 3, 16}) {
                SCOPED_TRACE(std::to_string(threads) + " threads, pieces of " + std::to_string(piece));
                const DecodeRun many = Decode(stream, threads, piece, inPlace);
                EXPECT_EQ(many.result, one.result);
                EXPECT_EQ(many.out.size(), one.out.size());
                EXPECT_TRUE(many.out == one.out);
            }
        }
    }
}

// An input that fails after some pieces: the blocks read before the failure
// are handed on, then the failure ends decoding, as on one thread.
// The pieces of an input that fails.
constexpr std::size_t kPiece = 400000;

TEST(ParallelDecoding, AnInputFailureComesAfterTheBlocksReadBeforeIt) {
    const Bytes& stream = Good();
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        struct FailingFeed {
            const Bytes* data;
            std::size_t pos = 0;
            int answers = 0;
            static unsigned In(void* context, const unsigned char** out) {
                auto* f = static_cast<FailingFeed*>(context);
                // The sixth call throws, after five pieces or 2000000 bytes have been delivered.
                if (++f->answers > 5) throw CFileException(CFileException::hardIO);
                const std::size_t n = std::min<std::size_t>(kPiece, f->data->size() - f->pos);
                *out = f->data->data() + f->pos;
                f->pos += n;
                return static_cast<unsigned>(n);
            }
        } feed{&stream};
        Sink sink;
        CPStreamCodec codec;
        codec.setDecodingThreads(threads);
        // The callback's exception does not leave decode: the codec answers kStreamInterrupted and
        // keeps the exception for the caller to rethrow.
        EXPECT_EQ(codec.decode(FailingFeed::In, &feed, Sink::Out, &sink, static_cast<LONG>(kPiece)), kStreamInterrupted);
        ASSERT_TRUE(codec.caughtException());
        EXPECT_THROW(std::rethrow_exception(codec.caughtException()), CFileException);
        // Every block that lies wholly in the five pieces delivered.
        std::size_t whole = 0;
        // Adding a full 1 MiB per block is right only while the short sixth block is not reached.
        // The two assertions below make sure of that, and that at least two blocks arrived before
        // the failure.
        for (const std::size_t at : BlockOffsets(stream))
            if (at + 8 + fixtures::LoadLE32(stream.data() + at + 4) <= 5 * kPiece) whole += kMiB;
        ASSERT_GT(whole, kMiB);
        ASSERT_LT(whole, Plain().size());
        EXPECT_EQ(sink.out.size(), whole);
        EXPECT_TRUE(std::equal(sink.out.begin(), sink.out.end(), Plain().begin()));
    }
}

// Counts directory entries, "." and ".." included, so the number is two above the real count of
// threads and only good for comparing with another call. It is 0 if the directory cannot be
// opened.
std::size_t Threads() {
    std::size_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// The setting belongs to the whole process, so it is put back to 1 for the tests that follow.
class PoolThreads : public ::testing::Test {
protected:
    void SetUp() override { DecompressThreadPoolMgr::setDecodingThreads(4); }
    void TearDown() override { DecompressThreadPoolMgr::setDecodingThreads(1); }
};

TEST_F(PoolThreads, ACompressedFileReadsThroughTheHelpersAndTheyEndWithIt) {
    const Bytes stream = Good();
    {
        // Starts the pool's worker before the threads are counted.
        CMemFile node(stream.data(), stream.size());
        suCompressedFile_c file(&node, 0, suCompressionZLB);
        file.Close();
    }
    const std::size_t before = Threads();
    for (const bool early : {false, true}) {
        SCOPED_TRACE(early ? "closed early" : "read whole");
        CMemFile node(stream.data(), stream.size());
        suCompressedFile_c file(&node, 0, suCompressionZLB);
        Bytes got;
        Bytes piece(300000);
        for (;;) {
            const UINT n = file.Read(piece.data(), static_cast<UINT>(piece.size()));
            got.insert(got.end(), piece.begin(), piece.begin() + n);
            // A short read means the end of the stream. The early case stops after seven reads, as
            // 7 * 300000 = 2100000 is the first total above 2 MiB (2097152), with more than half
            // of the stream unread.
            if (n < piece.size() || (early && got.size() > 2 * kMiB)) break;
        }
        WithDeadline("closing", std::chrono::seconds(20), [&] { file.Close(); });
        EXPECT_TRUE(std::equal(got.begin(), got.end(), Plain().begin()));
        if (!early) {
            EXPECT_EQ(got.size(), Plain().size());
        }
        // Counted right after Close, with no waiting, so the helpers must be gone by the time it
        // returns. The deadline's own thread is already joined and does not count.
        EXPECT_EQ(Threads(), before);
    }
}

TEST_F(PoolThreads, DamageReachesTheReaderAfterTheBlocksBeforeIt) {
    Bytes stream = Good();
    stream = Damages()[2].apply(stream);  // the fourth block does not inflate
    CMemFile node(stream.data(), stream.size());
    suCompressedFile_c file(&node, 0, suCompressionZLB);
    Bytes got(8 * kMiB);
    // The buffer is larger than the whole stream, so this one read meets the damage. It returns
    // the three good blocks as a short count, and the failure comes out of Close.
    const UINT n = file.Read(got.data(), static_cast<UINT>(got.size()));
    EXPECT_EQ(n, 3 * kMiB);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, Plain().begin()));
    try {
        file.Close();
        FAIL() << "no exception";
    } catch (const suCompressedStreamException& e) {
        EXPECT_EQ(e.m_code, kStreamBlocksDamaged);
    }
}

// A stream stopped at the decode limit ends its helpers as one read whole
// does: the reader has the blocks before the limit, then the failure.
TEST_F(PoolThreads, TheDecodeLimitEndsTheHelpersWithTheStream) {
    struct Limit {
        // Three blocks fit under 3 MiB + 1 and the fourth would pass it, so exactly 3 MiB can be
        // delivered. Declared before the files, the guard outlives them, and it resets the setting
        // even if an exception ends the test.
        Limit() { suSetStreamDecodeLimit(3 * kMiB + 1); }
        ~Limit() { suSetStreamDecodeLimit(0); }
    } limit;
    const Bytes stream = Good();
    {
        CMemFile node(stream.data(), stream.size());
        suCompressedFile_c file(&node, 0, suCompressionZLB);
        file.Close();
    }
    const std::size_t before = Threads();
    CMemFile node(stream.data(), stream.size());
    suCompressedFile_c file(&node, 0, suCompressionZLB);
    Bytes got;
    int code = 0;
    try {
        // Reads of one block each take the three blocks in full, which leaves nothing for the
        // fourth: that read has to throw, and its code is kept for the check below.
        for (Bytes piece(kMiB);;) {
            const UINT n = file.Read(piece.data(), kMiB);
            got.insert(got.end(), piece.begin(), piece.begin() + n);
            if (n < kMiB) break;
        }
    } catch (const suCompressedStreamException& e) {
        code = e.m_code;
    }
    EXPECT_EQ(code, kStreamTooLarge);
    EXPECT_EQ(got.size(), 3 * kMiB);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), Plain().begin()));
    try {
        // Close must report the failure again although a read already did. WithDeadline carries
        // the exception over from its thread.
        WithDeadline("closing", std::chrono::seconds(20), [&] { file.Close(); });
        // Unlike FAIL, this does not return from the test, so the thread count below is still
        // checked.
        ADD_FAILURE() << "no exception";
    } catch (const suCompressedStreamException& e) {
        EXPECT_EQ(e.m_code, kStreamTooLarge);
    }
    EXPECT_EQ(Threads(), before);
}

TEST(ParallelDecoding, TheSettingIsClamped) {
    // Values outside 1 to 16 move to the nearer end: -5 becomes 1 and 17 becomes 16.
    for (const auto& [given, taken] : std::vector<std::pair<int, int>>{{0, 1}, {-5, 1}, {1, 1}, {4, 4}, {16, 16}, {17, 16}}) {
        DecompressThreadPoolMgr::setDecodingThreads(given);
        EXPECT_EQ(DecompressThreadPoolMgr::getDecodingThreads(), taken) << given;
    }
    DecompressThreadPoolMgr::setDecodingThreads(1);
}

}  // namespace
}  // namespace qmdl::test
