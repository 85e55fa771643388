// Decoding speed of the compressed node streams.
//
// BM_BlockStreamThroughArchive reads a 256 MiB "__ZLB" stream through the
// framework's archive over a reading compressed file (decoding on the pool's
// worker) and reports, for the same blocks decoded in the same run:
//   vs_zlib        bare zlib uncompress time / our time (target >= 2.5)
//   vs_libdeflate  bare libdeflate time / our time      (target >= 0.9)
// BM_Blast* decode StormLib-imploded data and report vs_explode: StormLib's
// explode time / ours on the same data (target >= 1.0).
#include <benchmark/benchmark.h>

#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/compressed_streams.h"
#include "framework/archive.h"
#include "storage/compression/block_codec.h"
#include "storage/compression/compressed_file.h"
#include "storage/compression/decompression_pool.h"
#include "storage/compression/implode_decoder.h"
#ifdef QMDL_HAVE_STORMLIB
#include "fixtures/stormlib_oracle.h"
#endif

namespace qmdl {
namespace {

using fixtures::Bytes;
using Clock = std::chrono::steady_clock;

// Exactly this many decoded bytes are expected by the length checks below, so Stream() must build
// a stream that decodes to the same count.
constexpr std::size_t kStreamBytes = 256u << 20;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Shortest of several timings, since outside disturbance can lengthen a run but not shorten it. f
// is called again for each run, so it must leave things ready to be repeated. With runs at 0 the
// starting value 1e9 comes back.
template <class F>
double Best(int runs, F f) {
    double best = 1e9;
    for (int k = 0; k < runs; ++k) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, Seconds(t0));
    }
    return best;
}

// An encoded stream with an index of its blocks, so that the bare decoders can go straight to the
// zlib data without parsing headers while timed. Offsets, unlike pointers, stay valid when the
// struct is moved.
struct BlockStream {
    Bytes stream;
    struct Block {
        std::size_t offset;  // of the zlib data
        // Decoded length, then encoded length, as the block's header gives them.
        DWORD u, c;
    };
    std::vector<Block> blocks;
};

// 64 MiB of document-like data encoded once; its blocks repeated four times
// make the 256 MiB stream (encoding at level 9 is slow to set up).
const BlockStream& Stream() {
    // Built on the first call and shared afterwards. The benchmarks call Stream() ahead of their
    // timing loops, which keeps the slow encoding out of the results.
    static const BlockStream s = [] {
        constexpr int kRepeats = 4;
        // kRepeats must divide kStreamBytes: 256 MiB / 4 is 64 MiB, and four copies give the full
        // length again.
        const Bytes plain = fixtures::SampleDocumentBytes(kStreamBytes / kRepeats, 42);
        // One context for both callbacks: in and pos feed the encoder, out collects what it
        // writes.
        struct Io {
            const Bytes* in;
            std::size_t pos;
            Bytes out;
        } io{&plain, 0, {}};
        CPStreamCodec codec;
        codec.encode(
            [](unsigned char* dest, unsigned* count, void* context) -> unsigned {
                auto* s = static_cast<Io*>(context);
                // Once pos reaches the end this gives 0, which tells the encoder that the input is
                // finished.
                const std::size_t n = std::min<std::size_t>(*count, s->in->size() - s->pos);
                std::memcpy(dest, s->in->data() + s->pos, n);
                s->pos += n;
                return static_cast<unsigned>(n);
            },
            [](const unsigned char* data, unsigned* length, void* context) -> int {
                auto* s = static_cast<Io*>(context);
                s->out.insert(s->out.end(), data, data + *length);
                return 0;
            },
            &io);
        // Signature, the blocks kRepeats times, the terminator.
        BlockStream out;
        // Cuts off the 16 bytes in front and the 8-byte terminator. What is left is whole blocks
        // with their headers, which can be repeated back to back; a terminator left in between
        // would end the walk below after the first copy.
        const Bytes blocks(io.out.begin() + 16, io.out.end() - 8);
        out.stream.assign(io.out.begin(), io.out.begin() + 16);
        for (int k = 0; k < kRepeats; ++k) out.stream.insert(out.stream.end(), blocks.begin(), blocks.end());
        out.stream.insert(out.stream.end(), 8, 0);
        // Hops from header to header. The first is at 16, so its data starts at 24; if c is 1000,
        // the next header is at 16 + 8 + 1000 = 1024.
        for (std::size_t at = 16;;) {
            const DWORD u = fixtures::LoadLE32(out.stream.data() + at);
            const DWORD c = fixtures::LoadLE32(out.stream.data() + at + 4);
            // The eight zero bytes appended above read as u == 0. This is the loop's sole exit,
            // and it comes before the push so that the terminator is not listed as a block.
            if (u == 0) break;
            out.blocks.push_back({at + 8, u, c});
            at += 8 + c;
        }
        return out;
    }();
    return s;
}

double BareZlibSeconds(const BlockStream& s, int runs) {
    // Kept between calls, so allocating it is not part of a timed run. Blocks are decoded over one
    // another, and none may decode to more than kBlockSize.
    static Bytes out(kBlockSize);
    return Best(runs, [&] {
        for (const auto& b : s.blocks) {
            // uncompress takes the room available here and overwrites it with the length produced,
            // so it is set anew for each block.
            uLongf length = b.u;
            ::uncompress(out.data(), &length, s.stream.data() + b.offset, b.c);
            benchmark::DoNotOptimize(out.data());
        }
    });
}

double BareLibdeflateSeconds(const BlockStream& s, int runs) {
    static Bytes out(kBlockSize);
    // One decompressor serves all blocks and runs; allocating and freeing it stay outside the
    // timing.
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    const double t = Best(runs, [&] {
        for (const auto& b : s.blocks) {
            // With no place given for the actual length, libdeflate accepts a block only if it
            // decodes to exactly b.u bytes.
            libdeflate_zlib_decompress(d, s.stream.data() + b.offset, b.c, out.data(), b.u, nullptr);
            benchmark::DoNotOptimize(out.data());
        }
    });
    libdeflate_free_decompressor(d);
    return t;
}

// Times one full pass, including setting up the file and archive and closing the file. The
// caller's buffer sets the size of the reads, and total receives the number of bytes delivered.
double ThroughArchiveSeconds(const BlockStream& s, Bytes& buffer, std::size_t* total) {
    const auto t0 = Clock::now();
    CMemFile node(s.stream.data(), s.stream.size());
    suCompressedFile_c file(&node, 0, suCompressionZLB);
    // The archive is destroyed after file.Close() has run, so its destructor is told not to flush.
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 65536);
    const auto piece = static_cast<UINT>(buffer.size());
    *total = 0;
    // A short read is counted as it comes; a read of 0 bytes ends the stream.
    for (UINT n; (n = ar.Read(buffer.data(), piece)) > 0;) *total += n;
    file.Close();
    return Seconds(t0);
}

// The baselines run between our runs, so that a busy machine slows both
// alike; each side keeps its best time.
void BM_BlockStreamThroughArchive(benchmark::State& state) {
    const BlockStream& s = Stream();
    // The benchmark's argument is the read size: 4096 or 65536 bytes.
    Bytes buffer(static_cast<std::size_t>(state.range(0)));
    double best = 1e9, libdeflate = 1e9, zlib = 1e9;
    std::size_t total = 0;
    int k = 0;
    for (auto _ : state) {
        best = std::min(best, ThroughArchiveSeconds(s, buffer, &total));
        // The baselines keep their own time, so the framework's clock is stopped to leave them out
        // of the reported figure.
        state.PauseTiming();
        libdeflate = std::min(libdeflate, BareLibdeflateSeconds(s, 1));
        // zlib is the slow one and runs in one iteration of four: with 12 iterations, in numbers
        // 0, 4 and 8. Starting at 0 ensures that it has a real time even after a single iteration.
        if (k++ % 4 == 0) zlib = std::min(zlib, BareZlibSeconds(s, 1));
        state.ResumeTiming();
    }
    if (total != kStreamBytes) state.SkipWithError("wrong length");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
    // Baseline over ours, so higher is better: 1.0 s for zlib against 0.4 s here gives 2.5.
    state.counters["vs_zlib"] = zlib / best;
    state.counters["vs_libdeflate"] = libdeflate / best;
}
// Real time is needed because the decoding happens on the pool's worker, whose work this thread's
// CPU time would miss.
BENCHMARK(BM_BlockStreamThroughArchive)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(12)->UseRealTime();

// The stream codec alone on this thread, its blocks decoded in place into
// one buffer: what the worker costs beyond libdeflate.
void BM_StreamCodecDecodeOnly(benchmark::State& state) {
    const BlockStream& s = Stream();
    // Lends the same buffer for each block and merely counts what is published, so a block is
    // overwritten by the next one and no copying of output is timed.
    struct Room : CPBlockSink {
        Bytes bytes = Bytes(kBlockSize);
        std::size_t total = 0;
        BYTE* lend(DWORD) override { return bytes.data(); }
        void publish(DWORD n) override { total += n; }
    } room;
    struct Input {
        const Bytes* stream;
        std::size_t pos;
        Bytes piece = Bytes(kBlockSize);
    } input{&s.stream, 0};
    double best = 1e9, libdeflate = 1e9;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Without rewinding, the second iteration would find the input used up and decode nothing.
        input.pos = 0;
        room.total = 0;
        CPStreamCodec codec;
        // As the job reads its node: 1 MiB pieces copied out of the file.
        codec.decode(
            [](void* context, const unsigned char** data) -> unsigned {
                auto* in = static_cast<Input*>(context);
                const std::size_t n = std::min<std::size_t>(kBlockSize, in->stream->size() - in->pos);
                std::memcpy(in->piece.data(), in->stream->data() + in->pos, n);
                in->pos += n;
                *data = in->piece.data();
                return static_cast<unsigned>(n);
            },
            &input, [](void*, const unsigned char*, unsigned) { return 0; }, nullptr, static_cast<LONG>(kBlockSize),
            &room);
        best = std::min(best, Seconds(t0));
        state.PauseTiming();
        libdeflate = std::min(libdeflate, BareLibdeflateSeconds(s, 1));
        state.ResumeTiming();
    }
    // The plain output callback counts nothing, so the total is right only if the blocks went
    // through the sink.
    if (room.total != kStreamBytes) state.SkipWithError("wrong length");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
    state.counters["vs_libdeflate"] = libdeflate / best;
}
BENCHMARK(BM_StreamCodecDecodeOnly)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

void BM_BareZlibUncompress(benchmark::State& state) {
    const BlockStream& s = Stream();
    for (auto _ : state) benchmark::DoNotOptimize(BareZlibSeconds(s, 3));
    // One iteration decodes the stream three times inside BareZlibSeconds, hence the factor; it
    // must match the run count passed above.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 3 * kStreamBytes));
}
BENCHMARK(BM_BareZlibUncompress)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BareLibdeflate(benchmark::State& state) {
    const BlockStream& s = Stream();
    for (auto _ : state) benchmark::DoNotOptimize(BareLibdeflateSeconds(s, 5));
    // The factor 5 must match the runs passed to BareLibdeflateSeconds.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 5 * kStreamBytes));
}
BENCHMARK(BM_BareLibdeflate)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef QMDL_HAVE_STORMLIB

constexpr std::size_t kImplodeBytes = 32u << 20;

// Both decoders get their input in pieces of 2048 bytes, as the stream codec
// gives it, and copy their output into one buffer.
struct Run {
    const Bytes* in;
    std::size_t pos = 0;
    // Not owned, and must be sized for the whole decoded data beforehand: the output callbacks
    // append at written without growing it.
    Bytes* out;
    std::size_t written = 0;
};

// Hands out a pointer into the input instead of copying. A return of 0 means the input has ended.
unsigned BlastIn(void* context, const unsigned char** data) {
    auto* r = static_cast<Run*>(context);
    const std::size_t n = std::min<std::size_t>(2048, r->in->size() - r->pos);
    *data = r->in->data() + r->pos;
    r->pos += n;
    return static_cast<unsigned>(n);
}
int BlastOut(void* context, const unsigned char* data, unsigned length) {
    auto* r = static_cast<Run*>(context);
    std::memcpy(r->out->data() + r->written, data, length);
    r->written += length;
    // blast takes a nonzero return as a failed write and stops.
    return 0;
}
unsigned int ExplodeIn(char* buf, unsigned int* size, void* param) {
    auto* r = static_cast<Run*>(param);
    // explode supplies the buffer, so its size is a further limit. With room enough, an input of
    // 5000 bytes arrives as 2048, 2048 and 904, then 0.
    const std::size_t n = std::min<std::size_t>({2048, *size, r->in->size() - r->pos});
    std::memcpy(buf, r->in->data() + r->pos, n);
    r->pos += n;
    return static_cast<unsigned int>(n);
}
void ExplodeOut(char* buf, unsigned int* size, void* param) {
    auto* r = static_cast<Run*>(param);
    std::memcpy(r->out->data() + r->written, buf, *size);
    r->written += *size;
}

void RunBlastBench(benchmark::State& state, fixtures::ImplodeLiterals literals) {
    const Bytes plain = fixtures::SampleDocumentBytes(kImplodeBytes, 7);
    const Bytes imploded = fixtures::StormImplode(plain, literals, 4096);
    Bytes out(plain.size());
    // Scratch memory for explode, allocated once so that its cost is not timed.
    std::vector<char> work(64 * 1024);
    const double exploded = Best(5, [&] {
        Run r{&imploded, 0, &out};
        ::explode(ExplodeIn, ExplodeOut, work.data(), &r);
        benchmark::DoNotOptimize(out.data());
    });
    double best = 1e9;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // A fresh Run puts both positions back to 0 for this iteration.
        Run r{&imploded, 0, &out};
        // blast must come first in the condition: r.written has its final value only after the
        // call.
        if (blast(BlastIn, &r, BlastOut, &r) != 0 || r.written != plain.size()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        best = std::min(best, Seconds(t0));
    }
    // Compared after the loop, so that checking 32 MiB does not add to the decoding time.
    if (out != plain) state.SkipWithError("wrong bytes");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
    state.counters["vs_explode"] = exploded / best;
}

void BM_BlastBinaryLiterals(benchmark::State& state) { RunBlastBench(state, fixtures::ImplodeLiterals::binary); }
void BM_BlastAsciiLiterals(benchmark::State& state) { RunBlastBench(state, fixtures::ImplodeLiterals::ascii); }
BENCHMARK(BM_BlastBinaryLiterals)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BlastAsciiLiterals)->Unit(benchmark::kMillisecond)->MinTime(1.0);

#endif

}  // namespace
}  // namespace qmdl

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the last benchmark, since reading through the compressed file uses the pool's
    // worker.
    qmdl::DecompressThreadPoolMgr::shutDownDecompressThreadPool();
    return 0;
}
