/*
 * Runs the stream codec in both directions, and the raw codecs and byte buffer apart from it.
 * Input comes from Python builders or is pieced together by hand, is handed to the decoder in
 * answers of a chosen size, and the result code, the output and its division into pieces are
 * compared. A block stream is a 16-byte signature, blocks led by two 32-bit sizes, and a header of
 * zeros as terminator. Input without the signature takes the legacy path, as DCL data or as a
 * chain of records with 16-bit sizes.
 */
#include "storage/compression/block_codec.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

#include "fixtures/compressed_streams.h"
#include "framework/exceptions.h"
#include "storage/compression/buffered_source.h"
#include "storage/compression/byte_buffer.h"
#include "storage/compression/raw_codec.h"
#ifdef QMDL_HAVE_STORMLIB
#include "fixtures/stormlib_oracle.h"
#endif
#include "codec_harness.h"

namespace qmdl::test {
using namespace fixtures;
namespace {

// The most uncompressed data that one block may hold; 0x100001 is refused below.
constexpr std::size_t kMiB = 0x100000;

// A block header: the uncompressed size u, then the compressed size c, each low byte first.
// Header(1, 9) gives 01 00 00 00 09 00 00 00, and Header(0, 0) is the terminator.
Bytes Header(std::uint32_t u, std::uint32_t c) {
    Bytes h(8);
    for (int k = 0; k < 4; ++k) {
        h[k] = static_cast<std::uint8_t>(u >> (8 * k));
        h[4 + k] = static_cast<std::uint8_t>(c >> (8 * k));
    }
    return h;
}
Bytes Signature() { return Bytes(std::begin(kBlockStreamSignature), std::end(kBlockStreamSignature)); }
// Does not check its range: from + n must not exceed the size of b.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// The other tests trust these builders, so their output is first held against bytes written out by
// hand.
TEST(BlockCodec, TheFixtureBuildersFollowTheLayout) {
    EXPECT_EQ(ToHex(PythonBlockStream({})), "23 1D D5 71 DA 81 48 A2 A8 58 98 B2 1B 89 EF 99 00 00 00 00 00 00 00 00");
    EXPECT_EQ(ToHex(PythonZlibChain({})), "00 00 00 00");
    const Bytes one = PythonBlockStream({'A'});
    ASSERT_EQ(one.size(), 16u + 8u + 9u + 8u);  // zlib: 2 header bytes, 3 of data, 4 of check
    // The sizes 1 and 9 as 32-bit numbers, followed by the two zlib header bytes that begin the
    // data.
    EXPECT_EQ(ToHex(Slice(one, 16, 10)), "01 00 00 00 09 00 00 00 78 DA");
    const Bytes chain = PythonZlibChain({{'A', 'B'}});
    // A chain record has 16-bit sizes instead: 2 bytes of text, then 0x0A for 10 bytes of zlib
    // data.
    EXPECT_EQ(ToHex(Slice(chain, 0, 6)), "02 00 0A 00 78 DA");
}

TEST(BlockCodec, DecodesStreamsThatPythonBuildsFromTheLayout) {
    // The sizes cover no block at all, one partial block, exactly one full block, a second block
    // of a single byte, and four blocks.
    for (std::size_t size : {std::size_t{0}, std::size_t{5000}, kMiB, kMiB + 1, 3 * kMiB + 12345}) {
        SCOPED_TRACE(size);
        const Bytes data = SampleDocumentBytes(size, static_cast<unsigned>(size));
        const Bytes stream = PythonBlockStream(data);
        // The input as the compressed file delivers it, and in odd pieces.
        for (std::size_t piece : {kMiB, std::size_t{777}}) {
            // With answers of 777 bytes the data of a block is spread over many calls, so the
            // decoder has to gather it before inflating.
            const DecodeRun run = DecodeStream(stream, piece);
            EXPECT_EQ(run.result, kStreamDecoded);
            EXPECT_TRUE(run.out == data);
        }
    }
}

TEST(BlockCodec, OutputLeavesInPiecesOf2048PerBlock) {
    const Bytes data = SampleDocumentBytes(kMiB + 5000);
    const DecodeRun run = DecodeStream(PythonBlockStream(data));
    ASSERT_EQ(run.result, kStreamDecoded);
    // The full block gives 1048576 / 2048 = 512 pieces. The second block of 5000 bytes gives two
    // more of 2048 and a rest of 904.
    ASSERT_EQ(run.pieces.size(), 512u + 3u);
    EXPECT_EQ(run.pieces[511], 2048u);
    EXPECT_EQ(run.pieces[512], 2048u);
    EXPECT_EQ(run.pieces[513], 2048u);
    EXPECT_EQ(run.pieces[514], 904u);
}

// Blocks decode in place where the sink lends room, through the write
// callback where it does not; a damaged block is never published.
TEST(BlockCodec, BlocksDecodeInPlaceWhereRoomIsLent) {
    // A sink that lends its buffer on odd requests and declines on even ones, so a single stream
    // goes through both output routes.
    struct LendingSink : CPBlockSink {
        Sink* sink;
        Bytes room;
        int asked = 0;
        // asked is raised before the test, so blocks 1 and 3 get room while blocks 2 and 4 are
        // answered with null.
        BYTE* lend(DWORD n) override {
            room.resize(n);
            return ++asked % 2 ? room.data() : nullptr;
        }
        // Published blocks go to the same Sink as the write callback fills, so its output shows
        // whether the two routes keep the blocks in order.
        void publish(DWORD n) override { Sink::Out(sink, room.data(), n); }
    };
    const Bytes data = SampleDocumentBytes(3 * kMiB + 500, 21);
    Bytes stream = PythonBlockStream(data);
    Sink sink;
    LendingSink lending;
    lending.sink = &sink;
    Feed feed{&stream, kMiB};
    CPStreamCodec codec;
    EXPECT_EQ(codec.decode(Feed::In, &feed, Sink::Out, &sink, static_cast<LONG>(kMiB), &lending), kStreamDecoded);
    // Three full blocks and one of 500 bytes: the decoder asks once for each block, also after
    // being declined.
    EXPECT_EQ(lending.asked, 4);
    EXPECT_TRUE(sink.out == data);

    // Damage the third block, which is lent room.
    std::size_t at = 16;
    // Steps over two blocks from behind the signature. The compressed size stands 4 bytes into a
    // header, and 8 more bytes cover the header itself, so at ends on the header of the third
    // block.
    for (int k = 0; k < 2; ++k) at += 8 + LoadLE32(stream.data() + at + 4);
    stream[at + 8 + 1000] ^= 0x5A;
    Sink damaged;
    lending.sink = &damaged;
    // The count must start again from 0 so that the third block falls on an odd request and is
    // lent room, as in the first run.
    lending.asked = 0;
    Feed again{&stream, kMiB};
    EXPECT_EQ(codec.decode(Feed::In, &again, Sink::Out, &damaged, static_cast<LONG>(kMiB), &lending),
              kStreamBlocksDamaged);
    // Exactly two blocks arrive. The third may have been partly written into the lent room, but
    // without publish none of it reaches the output.
    EXPECT_TRUE(damaged.out == Bytes(data.begin(), data.begin() + 2 * kMiB));
}

TEST(BlockCodec, EmptyDataEncodesToSignatureAndTerminator) {
    const EncodeRun run = EncodeBytes({});
    EXPECT_EQ(ToHex(run.out), "23 1D D5 71 DA 81 48 A2 A8 58 98 B2 1B 89 EF 99 00 00 00 00 00 00 00 00");
    // The signature and the terminator leave as separate writes, with nothing between them.
    EXPECT_EQ(run.writes, (std::vector<unsigned>{16, 8}));
    const DecodeRun decoded = DecodeStream(run.out);
    EXPECT_EQ(decoded.result, kStreamDecoded);
    // Empty data means no call of the write callback, not one call with a length of 0.
    EXPECT_TRUE(decoded.pieces.empty());
}

// Python reads our encoder's output block by block and checks the layout.
TEST(BlockCodec, EncoderOutputDecodesWithPythonBlockByBlock) {
    for (std::size_t size : {std::size_t{10}, kMiB, kMiB + 1, 2 * kMiB + 999}) {
        SCOPED_TRACE(size);
        const Bytes data = SampleDocumentBytes(size, 7);
        const EncodeRun run = EncodeBytes(data);
        // The first write is the signature and the last the terminator, so the loop leaves both
        // out. Everything between them must respect the 2048-byte limit.
        for (std::size_t k = 1; k + 1 < run.writes.size(); ++k) EXPECT_LE(run.writes[k], 2048u);
        const Bytes checked = PythonDecodeBlockStream(run.out);
        EXPECT_TRUE(checked == data);
    }
}

// The border case of the block size: a full block must not be followed by an empty one before the
// terminator.
TEST(BlockCodec, ExactlyOneMebibyteGivesOneBlockAndTheTerminator) {
    const EncodeRun run = EncodeBytes(Bytes(kMiB, 0x41));
    // Guards the two reads below, which need the first 24 bytes of the output.
    ASSERT_GT(run.out.size(), 24u + 8u);
    EXPECT_EQ(LoadLE32(run.out.data() + 16), kMiB);
    const std::uint32_t c = LoadLE32(run.out.data() + 20);
    // Signature, one header, its c bytes of data and the terminator account for the whole length,
    // so there is no room for a second block.
    EXPECT_EQ(run.out.size(), 16u + 8u + c + 8u);
}

// One row of a damage table. delivered is what must already have been passed on when the decoder
// gives up.
struct BadStream {
    const char* name;
    Bytes stream;
    int result;
    Bytes delivered;
};

// Nearly every case puts an intact block before the damage. That block must come out whole and
// nothing of the damaged one may follow it; the last case has no good block and so delivers
// nothing.
TEST(BlockCodec, DamagedStreamsFailAfterTheBlocksBeforeTheDamage) {
    const Bytes first = SampleDocumentBytes(3000, 3);
    const Bytes good = PythonBlockStream(first);
    const Bytes goodBlocks = Slice(good, 0, good.size() - 8);  // without the terminator
    const Bytes z = PythonZlibCompress(Bytes(100, 0x55));
    Bytes corrupt = z;
    corrupt[z.size() / 2] ^= 0xFF;
    Bytes badCheck = z;
    badCheck.back() ^= 1;  // the Adler-32 check
    // Writes the true compressed size but lets the caller claim any u. block(101, z) thus promises
    // one byte more than the 100 that z inflates to, and block(99, z) one byte less.
    const auto block = [](std::uint32_t u, const Bytes& data) {
        return Concat({Header(u, static_cast<std::uint32_t>(data.size())), data});
    };
    // The first two rows go one past the limits, 0x100000 for u and 0x200000 for c. Where a
    // terminator follows the damage, the failure cannot be put down to a missing end.
    const std::vector<BadStream> cases = {
        {"u past the limit", Concat({goodBlocks, Header(0x100001, 10), Bytes(10)}), kStreamBlocksDamaged, first},
        {"c past the limit", Concat({goodBlocks, Header(100, 0x200001), Bytes(100)}), kStreamBlocksDamaged, first},
        {"claims of gigabytes", Concat({goodBlocks, Header(0xFFFFFFFF, 0xFFFFFFFF)}), kStreamBlocksDamaged, first},
        {"u zero, c not", Concat({goodBlocks, Header(0, 5), Bytes(5), Header(0, 0)}), kStreamBlocksDamaged, first},
        {"c zero, u not", Concat({goodBlocks, Header(5, 0), Header(0, 0)}), kStreamBlocksDamaged, first},
        {"does not inflate", Concat({goodBlocks, block(100, corrupt), Header(0, 0)}), kStreamBlocksDamaged, first},
        {"bad check value", Concat({goodBlocks, block(100, badCheck), Header(0, 0)}), kStreamBlocksDamaged, first},
        {"inflates short of u", Concat({goodBlocks, block(101, z), Header(0, 0)}), kStreamBlocksDamaged, first},
        {"inflates past u", Concat({goodBlocks, block(99, z), Header(0, 0)}), kStreamBlocksDamaged, first},
        {"data cut short", Concat({goodBlocks, Slice(block(100, z), 0, 8 + z.size() - 3)}), kStreamBlocksDamaged,
         first},
        {"header cut short", Concat({goodBlocks, Bytes(5)}), kStreamBlocksDamaged, first},
        {"no terminator", goodBlocks, kStreamBlocksDamaged, first},
        {"first block damaged", Concat({Signature(), block(100, corrupt), Header(0, 0)}), kStreamBlocksDamaged, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers of 3 bytes split the signature and the block headers, which the decoder must
        // handle with the same outcome.
        for (std::size_t piece : {kMiB, std::size_t{3}}) {
            const DecodeRun run = DecodeStream(c.stream, piece);
            EXPECT_EQ(run.result, c.result);
            EXPECT_TRUE(run.out == c.delivered) << run.out.size() << " bytes";
        }
    }
}

// Many blocks of zeros: a tiny input that decodes to far more. The stream
// decodes whole, and each block is still checked against its limits.
TEST(BlockCodec, HighlyCompressedBlocksDecodeOneBlockAtATime) {
    const Bytes zeros = PythonZlibCompress(Bytes(kMiB, 0));
    Bytes stream = Signature();
    for (int k = 0; k < 64; ++k) stream = Concat({stream, Header(kMiB, static_cast<std::uint32_t>(zeros.size())), zeros});
    stream = Concat({stream, Header(0, 0)});
    // Fewer than 80000 bytes stand for 64 MiB, more than 800 times as much.
    ASSERT_LT(stream.size(), 80000u);
    // Keeps a running total and one flag instead of the output, so the test need not hold 64 MiB
    // itself.
    struct Count {
        std::size_t bytes = 0;
        bool zero = true;
    } count;
    Feed feed{&stream, kMiB};
    CPStreamCodec codec;
    // The callback is a plain function pointer, so the lambda captures nothing and reaches count
    // through the context argument. Answering 0 lets decoding go on.
    const int rc = codec.decode(
        Feed::In, &feed,
        [](void* context, const unsigned char* data, unsigned length) {
            auto* c = static_cast<Count*>(context);
            c->bytes += length;
            for (unsigned k = 0; k < length; ++k) c->zero &= data[k] == 0;
            return 0;
        },
        &count, static_cast<LONG>(kMiB));
    EXPECT_EQ(rc, kStreamDecoded);
    EXPECT_EQ(count.bytes, 64 * kMiB);
    EXPECT_TRUE(count.zero);
}

TEST(BlockCodec, LegacyChainDecodes) {
    const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    const Bytes chain = PythonZlibChain({hello});
    ASSERT_GT(chain[0], 1);  // not a DCL header: the chain is tried at once
    const DecodeRun run = DecodeStream(chain);
    EXPECT_EQ(run.result, kStreamDecoded);
    EXPECT_TRUE(run.out == hello);

    // Several records, a stream longer than one output piece.
    std::vector<Bytes> pieces;
    Bytes all;
    // The records hold 1000, 1700, 2400, 3100 and 3800 bytes, 12000 in all.
    for (int k = 0; k < 5; ++k) {
        pieces.push_back(SampleDocumentBytes(1000 + 700 * k, k));
        all = Concat({all, pieces.back()});
    }
    const DecodeRun many = DecodeStream(PythonZlibChain(pieces), 100);
    EXPECT_EQ(many.result, kStreamDecoded);
    EXPECT_TRUE(many.out == all);
    // In a chain the pieces run across the borders of the records: 12000 bytes make five pieces of
    // 2048 and a last one of 1760. Blocks, in contrast, are divided one by one.
    for (std::size_t k = 0; k + 1 < many.pieces.size(); ++k) EXPECT_EQ(many.pieces[k], 2048u);
}

TEST(BlockCodec, ChainWhoseFirstBytesLookLikeADclHeaderIsTriedAfterDcl) {
    // a = 0x0400: the first bytes are 00 04, a valid DCL header.
    const Bytes data = SampleDocumentBytes(0x400, 9);
    const Bytes chain = PythonZlibChain({data});
    ASSERT_EQ(chain[0], 0x00);
    ASSERT_EQ(chain[1], 0x04);
    // The DCL attempt comes first and fails. It must pass nothing on, or its bytes would stand
    // before those of the chain and the comparison below would fail.
    const DecodeRun run = DecodeStream(chain);
    EXPECT_EQ(run.result, kStreamDecoded);
    EXPECT_TRUE(run.out == data);
}

// Fewer than 16 bytes cannot hold the signature. What was read while looking for it must be given
// to the legacy path, which otherwise would miss the start of its data.
TEST(BlockCodec, ShortStreamsTakeTheLegacyPathFromTheirOwnBytes) {
    EXPECT_EQ(DecodeStream(Bytes(4, 0)).result, kStreamDecoded);       // just the end record
    EXPECT_EQ(DecodeStream(Bytes(15, 0)).result, kStreamLegacyDamaged);  // bytes after the end record
    // Even 15 correct bytes of the signature do not make a block stream, so the failure reported
    // is the legacy one.
    EXPECT_EQ(DecodeStream(Slice(Signature(), 0, 15)).result, kStreamLegacyDamaged);
    EXPECT_EQ(DecodeStream({}).result, kStreamLegacyDamaged);
}

TEST(BlockCodec, DamagedChainsFailAfterTheRecordsBeforeTheDamage) {
    const Bytes a = SampleDocumentBytes(300, 1);
    const Bytes good = PythonZlibChain({a});
    // Takes off the four zero bytes of the end record, so that damaged records can be appended.
    const Bytes goodRecords = Slice(good, 0, good.size() - 4);
    const Bytes z = PythonZlibCompress(Bytes(50, 7));
    Bytes corrupt = z;
    // Byte 3 lies behind the two zlib header bytes, so the compressed data is damaged and not the
    // header.
    corrupt[3] ^= 0xFF;
    // n is the claimed uncompressed size, while the compressed size is the real one. Both are cut
    // to 16 bits, so data must stay below 65536 bytes.
    const auto record = [](std::uint16_t n, const Bytes& data) {
        Bytes r = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                   static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(data.size() >> 8)};
        return Concat({r, data});
    };
    // Bytes(4) is an end record of zeros. It follows some of the damaged records so that only the
    // damage can cause the failure.
    const std::vector<BadStream> cases = {
        {"no end record (endless chain)", goodRecords, kStreamLegacyDamaged, a},
        {"bytes after the end record", Concat({good, Bytes{1, 2, 3}}), kStreamLegacyDamaged, a},
        {"a zero, b not", Concat({goodRecords, record(0, z)}), kStreamLegacyDamaged, a},
        {"record past the end", Concat({goodRecords, Slice(record(50, z), 0, 4 + z.size() - 1)}),
         kStreamLegacyDamaged, a},
        {"does not inflate", Concat({goodRecords, record(50, corrupt), Bytes(4)}), kStreamLegacyDamaged, a},
        {"claims more than it inflates to", Concat({goodRecords, record(0xFFFF, z), Bytes(4)}),
         kStreamLegacyDamaged, a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeRun run = DecodeStream(c.stream);
        EXPECT_EQ(run.result, c.result);
        EXPECT_TRUE(run.out == c.delivered) << run.out.size() << " bytes";
    }
}

#ifdef QMDL_HAVE_STORMLIB
TEST(BlockCodec, LegacyDclStreamsDecode) {
    // Small output, and output past what is held at once (decoded twice).
    for (std::size_t size : {std::size_t{5000}, 3 * kMiB + 17}) {
        SCOPED_TRACE(size);
        const Bytes data = SampleDocumentBytes(size, 4);
        const Bytes imploded = StormImplode(data, ImplodeLiterals::binary, 4096);
        const DecodeRun run = DecodeStream(imploded, 65536);
        EXPECT_EQ(run.result, kStreamDecoded);
        EXPECT_TRUE(run.out == data);
        // An assertion stops at the first wrong piece; the larger size has 1537 of them.
        for (std::size_t k = 0; k + 1 < run.pieces.size(); ++k) ASSERT_EQ(run.pieces[k], 2048u);
    }
    // A DCL stream cut short is no chain either: a failure, nothing passed on.
    const Bytes imploded = StormImplode(SampleDocumentBytes(5000, 4), ImplodeLiterals::ascii, 1024);
    const DecodeRun cut = DecodeStream(Slice(imploded, 0, imploded.size() - 2));
    EXPECT_EQ(cut.result, kStreamLegacyDamaged);
    EXPECT_TRUE(cut.out.empty());
}
#endif

TEST(BlockCodec, AShortAnswerEndsTheInput) {
    const Bytes stream = PythonBlockStream(SampleDocumentBytes(10000));
    // Full answers of 4096 and a short last one: no call after the short one.
    const DecodeRun run = DecodeStream(stream, 4096);
    EXPECT_EQ(run.result, kStreamDecoded);
    // The full answers and one more. A stream of 9000 bytes would take two answers of 4096 and one
    // of 808, three calls; a length that is a multiple of 4096 would end with an empty answer
    // instead.
    EXPECT_EQ(run.reads, static_cast<int>(stream.size() / 4096 + 1));
}

TEST(BlockCodec, AnEmptyAnswerEndsTheInputWhateverTheFullAnswer) {
    const Bytes stream = PythonZlibChain({SampleDocumentBytes(1000)});
    // Neither 0 nor -1 is a length that a full answer could have, so a non-empty answer must not
    // be taken for the last one, and only an empty one ends the input.
    for (LONG fullAnswer : {0, -1}) {
        Feed feed{&stream, 100};
        Sink sink;
        CPStreamCodec codec;
        EXPECT_EQ(codec.decode(Feed::In, &feed, Sink::Out, &sink, fullAnswer), kStreamDecoded);
        EXPECT_EQ(sink.out.size(), 1000u);
        // Truncated block data must not spin on empty answers either.
        const Bytes cut = Slice(PythonBlockStream(SampleDocumentBytes(5000)), 0, 100);
        Feed cutFeed{&cut, 10};
        EXPECT_EQ(codec.decode(Feed::In, &cutFeed, Sink::Out, &sink, fullAnswer), kStreamBlocksDamaged);
        // 100 bytes in tens take ten calls and an eleventh gets the empty answer. The limit of 12
        // leaves one call to spare, and a decoder that kept asking would pass it.
        EXPECT_LE(cutFeed.calls, 12);
    }
}

// An exception thrown by the read callback does not leave decode. It is caught and stored, and the
// result code sets it apart from damaged data.
TEST(BlockCodec, AnExceptionOfTheInputEndsDecodingAndIsKept) {
    CPStreamCodec codec;
    Sink sink;
    const int rc = codec.decode([](void*, const unsigned char**) -> unsigned { throw CFileException(CFileException::hardIO); },
                                nullptr, Sink::Out, &sink, 1024);
    EXPECT_EQ(rc, kStreamInterrupted);
    // Must be an assertion, because rethrowing a null exception_ptr is undefined.
    ASSERT_TRUE(codec.caughtException());
    try {
        std::rethrow_exception(codec.caughtException());
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::hardIO);
    }
}

// Both codecs go through the same three calls, since either may serve behind the common interface:
// good data, a flipped bit, and a wrong expected length.
TEST(RawCodec, LibDeflateAndZlibAgreeAndRefuseTheSameDamage) {
    const Bytes data = SampleDocumentBytes(200000, 5);
    const Bytes z = PythonZlibCompress(data);
    CPRawCodecZLib zlib;
    CPRawCodecLibDeflate deflate;
    for (CPRawCodec* codec : {static_cast<CPRawCodec*>(&zlib), static_cast<CPRawCodec*>(&deflate)}) {
        Bytes out(data.size());
        // The length goes in by address and the codec may change it, so it is set again before
        // each call.
        DWORD length = static_cast<DWORD>(out.size());
        EXPECT_TRUE(codec->uncompress(out.data(), &length, z.data(), static_cast<DWORD>(z.size())));
        EXPECT_TRUE(out == data);
        Bytes corrupt = z;
        corrupt[100] ^= 0x20;
        length = static_cast<DWORD>(out.size());
        EXPECT_FALSE(codec->uncompress(out.data(), &length, corrupt.data(), static_cast<DWORD>(corrupt.size())));
        // Asks for one byte more than the data inflates to. Producing less than the stated length
        // is a failure, not a short success.
        length = static_cast<DWORD>(out.size() + 1);
        Bytes bigger(out.size() + 1);
        EXPECT_FALSE(codec->uncompress(bigger.data(), &length, z.data(), static_cast<DWORD>(z.size())));
    }
}

// Appends 4 MiB one byte at a time and counts how often the data changes its address.
TEST(ByteBuffer, GrowsGeometrically) {
    CPByteBuffer buffer;
    EXPECT_EQ(buffer.capacity(), CPByteBuffer::kInitialCapacity);
    int moves = 0;
    const BYTE* where = buffer.data();
    for (int k = 0; k < 4 * 1024 * 1024; ++k) {
        const BYTE b = static_cast<BYTE>(k);
        buffer.append(&b, 1);
        if (buffer.data() != where) {
            ++moves;
            where = buffer.data();
        }
    }
    // Growth by a factor needs few moves: eight doublings multiply the capacity by 256. Growth by
    // a fixed small step would need far more for 4194304 appends.
    EXPECT_LE(moves, 8);
    EXPECT_EQ(buffer.size(), 4u * 1024 * 1024);
    // Each byte holds the low 8 bits of its index, here 57, so a wrong value would show that a
    // move lost or shifted the contents.
    EXPECT_EQ(*buffer.at(12345), static_cast<BYTE>(12345));
    buffer.resize(10);
    EXPECT_EQ(buffer.size(), 10u);
    // Shrinking keeps the bytes in front: index 9 is the last one left and still holds 9.
    EXPECT_EQ(*buffer.at(9), 9);
}

}  // namespace
}  // namespace qmdl::test
