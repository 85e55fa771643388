// A host that reads hostile files all day.
//
// BM_FailedOpens: ReadFile of a part of about 0.5 MB whose object array
// holds 12,000 lists of DWORD arrays inside an array, cut at its end by an
// object of no known class, opened 1,000 times in a row. Reports
//   opens_per_s     failed opens per second
//   vs_whole        their time over that of opening the same part uncut
//                   (the baseline, measured beside it)
//   rss_growth_MB   resident memory after the 1,000 opens (the heap's free
//                   memory given back) less that before them (target ~0)
//   file_MB         the document's size
//
// BM_TextureBomb/<kept>: ReadFile of a part of a few megabytes whose user
// texture, a compressed stream, decodes to 2 GiB. /0 under the default
// limit of 1 GiB (the texture is refused); /1 with the limit raised to
// 4 GiB (the texture is kept). Reports peak_MB, the peak resident growth
// during the open; decoded_MB; peak_vs_decoded (target for /1 about 1, never
// 2: no two whole copies); kept.
//
// BM_CompressedNodeBomb: a "__ZLB" node of 4 MB that decodes to 4 GiB of
// zeros, read through its compressed file until it ends or fails. Reports
//   limited_s         the read under the default limit of 1 GiB (it stops)
//   whole_s           the same node read whole, the limit raised to 8 GiB
//                     (the baseline, measured beside it)
//   limited_vs_whole  their ratio (target about 1/4: decoding stops at the
//                     limit)
//   limited_GB, whole_GB  the bytes each read delivered
//   node_MB           the node's size
//
// The documents are written once into $TMPDIR (or /tmp) and kept there.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "process_memory.h"
#include "api/reader.h"
#include "document/disp_lists_doc.h"
#include "fixtures/archive_writer.h"
#include "fixtures/bytes.h"
#include "fixtures/document_builder.h"
#include "fixtures/part_document.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "storage/compression/compressed_file.h"
#include "storage/compression/decompression_pool.h"
#include "storage/stream_decode_limit.h"

namespace qmdl {
namespace {

using Clock = std::chrono::steady_clock;
using fixtures::ArchiveWriter;

constexpr int kOpens = 1000;
constexpr int kLists = 12000;
constexpr std::size_t kBombBytes = std::size_t{2} << 30;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }


std::string Folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string NestedPart(bool cut) {
    const std::string path = Folder() + (cut ? "/qmdl-bench-nested-cut.kvtprt" : "/qmdl-bench-nested.kvtprt");
    if (Exists(path)) return path;
    fixtures::PartDocumentFields f = fixtures::SamplePart();
    f.form = fixtures::StreamForm::plain;
    f.lists.objectArray = [cut](ArchiveWriter& w) {
        w.count(1);
        w.object("CObArray", 0);
        w.count(kLists + 1);
        for (int i = 0; i < kLists; ++i) {
            w.object("CObList", 0);
            w.count(1);
            w.object("su_CDWordArray", 1);
            w.count(8);
            for (int k = 0; k < 8; ++k) w.u32(static_cast<std::uint32_t>(i + k));
        }
        if (cut) w.object("qmdlNoSuchClass");
        else w.null();
    };
    fixtures::PartDocument(f).writeCompoundFile(path);
    return path;
}

std::string BombPart() {
    const std::string path = Folder() + "/qmdl-bench-texture-bomb.kvtprt";
    if (Exists(path)) return path;
    auto doc = fixtures::PartDocument(fixtures::SamplePart());
    doc.textureNames({u"bomb.png"});
    doc.texture(0, fixtures::Bytes(kBombBytes, 0), fixtures::StreamForm::zlb);
    doc.writeCompoundFile(path);
    return path;
}

QMXDLReader_FileLoadResult Open(const std::string& path) {
    CDispListsDoc doc;
    DWORD version = 0;
    return doc.ReadFile(CString(path.c_str()), version);
}

void BM_FailedOpens(benchmark::State& state) {
    const std::string cut = NestedPart(true);
    const std::string whole = NestedPart(false);
    if (Open(cut) != QMXDLReader_FileLoad_ReadError || Open(whole) != QMXDLReader_FileLoad_OK) std::abort();
    double failed = 0, baseline = 0, growth = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const long before = StatusKb("VmRSS:");
        auto t0 = Clock::now();
        for (int i = 0; i < kOpens; ++i) Open(cut);
        failed = Seconds(t0);
        malloc_trim(0);
        growth = static_cast<double>(StatusKb("VmRSS:") - before) * 1024.0;
        t0 = Clock::now();
        for (int i = 0; i < kOpens / 10; ++i) Open(whole);
        baseline = Seconds(t0) * 10;
    }
    struct stat st;
    stat(cut.c_str(), &st);
    state.counters["opens_per_s"] = kOpens / failed;
    state.counters["vs_whole"] = failed / baseline;
    state.counters["rss_growth_MB"] = growth / 1e6;
    state.counters["file_MB"] = static_cast<double>(st.st_size) / 1e6;
}
BENCHMARK(BM_FailedOpens)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_TextureBomb(benchmark::State& state) {
    const std::string path = BombPart();
    const bool kept = state.range(0) == 1;
    suSetStreamDecodeLimit(kept ? ULONGLONG{4} << 30 : 0);
    double peak = 0;
    std::size_t textures = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        auto doc = std::make_unique<CDispListsDoc>();
        DWORD version = 0;
        if (doc->ReadFile(CString(path.c_str()), version) != QMXDLReader_FileLoad_OK) std::abort();
        peak = static_cast<double>(StatusKb("VmHWM:") - before) * 1024.0;
        textures = doc->getUserTextures().size();
    }
    suSetStreamDecodeLimit(0);
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["decoded_MB"] = static_cast<double>(kBombBytes) / 1e6;
    state.counters["peak_vs_decoded"] = peak / static_cast<double>(kBombBytes);
    state.counters["kept"] = static_cast<double>(textures);
}
BENCHMARK(BM_TextureBomb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Signature, `blocks` copies of one block of 1 MiB of zeros, terminator.
fixtures::Bytes ZeroBlocks(std::size_t blocks) {
    const fixtures::Bytes one = fixtures::ZlbStream(fixtures::Bytes(0x100000, 0));
    const std::size_t signature = 16, terminator = 8;
    fixtures::Bytes out(one.begin(), one.begin() + signature);
    for (std::size_t k = 0; k < blocks; ++k) out.insert(out.end(), one.begin() + signature, one.end() - terminator);
    out.insert(out.end(), one.end() - terminator, one.end());
    return out;
}

// Bytes delivered until the end or the stream's failure.
ULONGLONG ReadNode(const fixtures::Bytes& stream) {
    CMemFile node(stream.data(), stream.size());
    suCompressedFile_c file(&node, 0, suCompressionZLB);
    std::vector<BYTE> piece(0x100000);
    ULONGLONG total = 0;
    try {
        for (;;) {
            const UINT n = file.Read(piece.data(), static_cast<UINT>(piece.size()));
            total += n;
            if (n < piece.size()) break;
        }
        file.Close();
    } catch (const CFileException&) {
    }
    return total;
}

void BM_CompressedNodeBomb(benchmark::State& state) {
    const fixtures::Bytes stream = ZeroBlocks(4096);
    double limited = 0, whole = 0;
    ULONGLONG limitedBytes = 0, wholeBytes = 0;
    for (auto _ : state) {
        suSetStreamDecodeLimit(0);
        auto t0 = Clock::now();
        limitedBytes = ReadNode(stream);
        limited = Seconds(t0);
        suSetStreamDecodeLimit(ULONGLONG{8} << 30);
        t0 = Clock::now();
        wholeBytes = ReadNode(stream);
        whole = Seconds(t0);
    }
    suSetStreamDecodeLimit(0);
    state.counters["limited_s"] = limited;
    state.counters["whole_s"] = whole;
    state.counters["limited_vs_whole"] = limited / whole;
    state.counters["limited_GB"] = static_cast<double>(limitedBytes) / double(1 << 30);
    state.counters["whole_GB"] = static_cast<double>(wholeBytes) / double(1 << 30);
    state.counters["node_MB"] = static_cast<double>(stream.size()) / 1e6;
}
BENCHMARK(BM_CompressedNodeBomb)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace qmdl

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qmdl::DecompressThreadPoolMgr::shutDownDecompressThreadPool();
    return 0;
}
