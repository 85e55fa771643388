/*
 * Checks the implode decoder from two sides. Fixed hex streams pin down its result codes and how
 * much input it asks for; with QMDL_HAVE_STORMLIB defined, streams written by StormLib must also
 * decode back to their source. BlastBytes feeds a stream in pieces of a chosen size and answers a
 * DecodeRun with the result, the output, the output piece sizes and the number of reads. The test
 * of a refusing callback passes Feed and Sink to blast directly, since it has to set when the sink
 * stops.
 */
#include "storage/compression/implode_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "codec_harness.h"
#include "fixtures/compressed_streams.h"
#ifdef QMDL_HAVE_STORMLIB
#include "fixtures/stormlib_oracle.h"
#endif

namespace qmdl::test {
using namespace fixtures;
namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Blast, ReferenceVector) {
    const DecodeRun run = BlastBytes(FromHex("00 04 82 24 25 8F 80 7F"));
    EXPECT_EQ(run.result, kBlastDone);
    EXPECT_TRUE(run.out == Text("AIAIAIAIAIAIA"));
    // Fed a byte at a time, input is asked for only as the codes need it.
    const DecodeRun bytewise = BlastBytes(FromHex("00 04 82 24 25 8F 80 7F"), 1);
    EXPECT_EQ(bytewise.result, kBlastDone);
    EXPECT_TRUE(bytewise.out == Text("AIAIAIAIAIAIA"));
    // Eight one-byte reads for an eight-byte stream: the decoder stops at the end code without
    // another read to learn that the input is over.
    EXPECT_EQ(bytewise.reads, 8);
}

TEST(Blast, NothingAfterTheEndCodeIsAskedFor) {
    const Bytes stream = FromHex("00 04 82 24 25 8F 80 7F FF FF");
    // The first piece of 8 bytes closes with the end code, so touching FF FF would take a second
    // read.
    const DecodeRun whole = BlastBytes(stream, 8);
    EXPECT_EQ(whole.result, kBlastDone);
    EXPECT_EQ(whole.reads, 1);
}

// The name is more than a label: the size check below looks for "after one byte" in it to expect
// one byte of output instead of none.
struct Edge {
    const char* name;
    const char* hex;
    int result;
};

TEST(Blast, HeaderAndWindowFailures) {
    // The lone "02" must fail on its literal mode, not for want of input, so that byte is judged
    // before the second is asked for.
    const std::vector<Edge> cases = {
        {"literal mode 2", "02 04 00 00", kBlastBadLiteralMode},
        {"literal mode 2, nothing more", "02", kBlastBadLiteralMode},
        {"dictionary code 7", "00 07 00 00", kBlastBadDictionarySize},
        {"dictionary code 3", "01 03 00 00", kBlastBadDictionarySize},
        {"empty input", "", kBlastInputEnded},
        {"header only", "00 04", kBlastInputEnded},
        // match flag, length 3 (code 11), distance high part 0 (code 11), four
        // low bits 0: distance 1 with no output yet.
        {"distance 1 at the start", "00 04 1F 00", kBlastDistanceTooFar},
        // a literal 'A', then a match of distance 2 when one byte is out.
        {"distance 2 after one byte", "00 04 82 7E 00", kBlastDistanceTooFar},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeRun run = BlastBytes(FromHex(c.hex));
        EXPECT_EQ(run.result, c.result);
        // Only the failure after a literal has a byte to pass on.
        EXPECT_EQ(run.out.size(), std::string(c.name).find("after one byte") != std::string::npos ? 1u : 0u);
    }
}

#ifdef QMDL_HAVE_STORMLIB

std::vector<Bytes> SampleInputs() {
    Bytes binary(70000);
    std::uint32_t x = 12345;
    for (auto& b : binary) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of this kind of generator repeat after short
        // periods.
        b = static_cast<std::uint8_t>(x >> 24);
    }
    std::string text;
    while (text.size() < 150000) text += "The quick brown fox jumps over the lazy dog. Display list 42; face 7. ";
    return {Text("A"), Text("AIAIAIAIAIAIA"), Bytes(20000, 0), binary, Text(text), SampleDocumentBytes(300000, 3)};
}

TEST(Blast, DecodesWhatStormLibImplodes) {
    for (const Bytes& data : SampleInputs()) {
        for (ImplodeLiterals literals : {ImplodeLiterals::binary, ImplodeLiterals::ascii}) {
            for (unsigned dict : {1024u, 2048u, 4096u}) {
                SCOPED_TRACE(testing::Message() << data.size() << " bytes, literals "
                                                << static_cast<unsigned>(literals) << ", dictionary " << dict);
                const Bytes imploded = StormImplode(data, literals, dict);
                ASSERT_GE(imploded.size(), 2u);
                // Pieces of one byte split codes at each byte boundary; the last size hands over
                // the whole stream in one read.
                for (std::size_t piece : {std::size_t{2048}, std::size_t{1}, imploded.size()}) {
                    const DecodeRun run = BlastBytes(imploded, piece);
                    EXPECT_EQ(run.result, kBlastDone);
                    EXPECT_TRUE(run.out == data);
                    // Output comes in full pieces of 4096 bytes whatever the dictionary size; only
                    // the last may be shorter.
                    for (std::size_t k = 0; k + 1 < run.pieces.size(); ++k) EXPECT_EQ(run.pieces[k], 4096u);
                }
            }
        }
    }
}

TEST(Blast, DecodesWhatSCompImplodeWrites) {
    for (const Bytes& data : SampleInputs()) {
        const Bytes imploded = StormSCompImplode(data);
        ASSERT_GE(imploded.size(), 2u);
        const DecodeRun run = BlastBytes(imploded);
        EXPECT_EQ(run.result, kBlastDone);
        EXPECT_TRUE(run.out == data);
    }
}

TEST(Blast, InputThatEndsEarlyDeliversWhatCameAndAnswers2) {
    const Bytes data = SampleDocumentBytes(50000, 11);
    const Bytes imploded = StormImplode(data, ImplodeLiterals::ascii, 4096);
    for (std::size_t keep : {std::size_t{3}, imploded.size() / 2, imploded.size() - 1}) {
        const DecodeRun run = BlastBytes(Bytes(imploded.begin(), imploded.begin() + static_cast<std::ptrdiff_t>(keep)));
        EXPECT_EQ(run.result, kBlastInputEnded);
        // Guards the comparison below, which walks data for as long as the output lasts.
        ASSERT_LE(run.out.size(), data.size());
        EXPECT_TRUE(std::equal(run.out.begin(), run.out.end(), data.begin()));
    }
}

TEST(Blast, AnOutputCallbackThatSaysStopEndsDecoding) {
    const Bytes data = SampleDocumentBytes(50000, 2);
    const Bytes imploded = StormImplode(data, ImplodeLiterals::binary, 2048);
    Feed feed{&imploded, 2048};
    Sink sink;
    sink.stopAt = 2;
    sink.answer = 1;
    EXPECT_EQ(blast(Feed::In, &feed, Sink::Out, &sink), kBlastOutputStopped);
    // stopAt counts from 0 and the refused piece is recorded too: pieces 0, 1 and 2 make three.
    EXPECT_EQ(sink.pieces.size(), 3u);
    // A refusal of the last piece turns success into 1.
    const Bytes small = StormImplode(Text("hello"), ImplodeLiterals::binary, 1024);
    Feed smallFeed{&small, 2048};
    Sink refusing;
    refusing.stopAt = 0;
    refusing.answer = 1;
    EXPECT_EQ(blast(Feed::In, &smallFeed, Sink::Out, &refusing), kBlastOutputStopped);
}

#endif

}  // namespace
}  // namespace qmdl::test
