// Reading a large part document: CDispListsDoc::ReadFile of a part of
// 100,000 faces of 50 vertices each (two strips of 25), about 150 MB of
// display lists, stored as "DisplayLists__ZLB" and as a plain stream in
// compound files.
//
// Each ReadFile is timed warm (the heap reuses what the previous document
// freed, as in a host that opens documents one after another) and cold (the
// heap's free memory given back to the system first: every page of the
// model is new, as in a host's first document).
//
// BM_ReadFileZlb reports, against libdeflate decoding the same blocks alone
// on one thread in the same run:
//   vs_decode      warm ReadFile time / the decode alone (target <= 1.25)
//   cold_vs_decode the same for a cold ReadFile
//   peak_vs_arrays the peak resident growth during a cold ReadFile / the
//                  restored model's array bytes           (target <= 1.3)
// and the parts of the time: open_ms (the storage opened and closed),
// decode_ms (our stream read through the archive, nothing restored),
// teardown_ms (the document deleted).
// BM_ReadFilePlain reports vs_read: ReadFile of the plain document / read()
// of its file; stream_ms, the stream read through the storage's archive
// with nothing restored, and restore_ms, the ReadFile time beyond that.
// BM_ReadFileZlbThreads/N: the compressed document with its blocks inflated
// on N threads, against the same one-thread decode (goal <= 0.6 at N = 4).
//
// BM_AssemblyReadFile/<depth>: ReadFile of an assembly of 10,000 components
// over 100 distinct parts, flat (depth 1) and strung into chains 1,000 deep;
// reports us_per_component, and for the nested run nested_vs_flat, its time
// per component over the flat run's measured beside it (target within 1.5).
//
// BM_BucketPolylines/<warm>: gcBucket_c::restore of a bucket of 1,000,000
// polylines of 2 to 8 points from a memory archive, against reading the same
// floats as one block into fresh memory through the same archive: vs_block
// (the block's time over the bucket's, target at least 0.3),
// ns_per_polyline and block_ns_per_polyline (the block's time per
// polyline's floats), allocs_per_polyline (the point arrays only: no
// scratch per polyline) and bytes_vs_block (what the list holds, its
// elements and point arrays of doubles, over the block's bytes). /0 reads
// into memory fresh from the system (the heap trimmed before each read), /1
// with freed memory kept by the process, as a host that reads document
// after document has it.
//
// BM_DrawingItems: ReadFile of a drawing whose sheet holds 200,000 line
// items, against the same item list read alone from a memory archive:
// vs_list (the list's time over the drawing's; the drawing's records
// around the items should cost little), ns_per_item.
// BM_DrawingReferencedParts/N: ReadFile of a drawing referencing N part
// files beside it (N = 1, 10, 50), each read through a document of its own:
// ms_per_model, and per_model_vs_1 (its time per model over the time per
// model of a one-model drawing measured beside it; target within 1.3).
// BM_PreApplyTransforms: the perspective bake of a view of 1,000,000 points
// against the same three maps (view transform, camera, shift) applied to
// the same points in a bare loop: vs_bare (the loop's time over the bake's,
// target at least 0.7).
//
// The documents are written once into $TMPDIR (or /tmp) and kept there.
#include <benchmark/benchmark.h>

#include <libdeflate.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "process_memory.h"
#include "display/buckets/bucket.h"
#include "display/items/dyn_list.h"
#include "display/assembly/view_bucket.h"
#include "document/disp_lists_doc.h"
#include "document/drwg_display_lists.h"
#include "document/part_display_lists.h"
#include "fixtures/assembly_document.h"
#include "fixtures/drawing_document.h"
#include "fixtures/versioned_archive.h"
#include "foundation/geometry/xform.h"
#include "fixtures/bucket_records.h"
#include "fixtures/bytes.h"
#include "fixtures/part_document.h"
#include "foundation/dynamic_array.h"
#include "foundation/geometry/vector.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "storage/compression/decompression_pool.h"
#include "storage/file_storage.h"
#include "storage/open_storage_manager.h"

// Last: it defines LOCK_WRITE, a name the storage interfaces use.
#include <fcntl.h>

#include "allocation_counter.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using Clock = std::chrono::steady_clock;

constexpr int kBodies = 100;
constexpr int kFacesPerBody = 1000;
constexpr int kStrips = 2;
constexpr int kPerStrip = 25;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string Folder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/qmdl-document-bench";
}

// A face of a gently curved patch: vertices on a grid, quantised as a CAD
// tessellator's output is, normals from the surface.
fixtures::FaceRecordFields PatchFace(int face) {
    fixtures::FaceRecordFields f;
    const int n = kStrips * kPerStrip;
    std::vector<float> vertices(static_cast<std::size_t>(n) * 3), normals(vertices.size());
    const double x0 = (face % 317) * 0.01, y0 = (face / 317) * 0.01;
    for (int s = 0; s < kStrips; ++s)
        for (int i = 0; i < kPerStrip; ++i) {
            const std::size_t k = static_cast<std::size_t>(s * kPerStrip + i) * 3;
            const double x = x0 + (i / 2) * 0.0008, y = y0 + (s + i % 2) * 0.005;
            const double z = 0.02 * std::sin(x * 9.0) * std::cos(y * 7.0);
            vertices[k] = std::round(x * 1e6) / 1e6f;
            vertices[k + 1] = std::round(y * 1e6) / 1e6f;
            vertices[k + 2] = static_cast<float>(std::round(z * 1e6) / 1e6);
            const double nx = -0.18 * std::cos(x * 9.0) * std::cos(y * 7.0);
            const double ny = 0.14 * std::sin(x * 9.0) * std::sin(y * 7.0);
            const double len = std::sqrt(nx * nx + ny * ny + 1.0);
            normals[k] = static_cast<float>(nx / len);
            normals[k + 1] = static_cast<float>(ny / len);
            normals[k + 2] = static_cast<float>(1.0 / len);
        }
    std::vector<std::int32_t> codes(static_cast<std::size_t>(n), 7);
    for (int s = 0; s < kStrips; ++s) codes[static_cast<std::size_t>(s * kPerStrip)] = s % 2 ? 2016 : 2024;
    f.stripLengths = fixtures::IntArray(std::vector<std::int32_t>(kStrips, kPerStrip));
    f.vertices = fixtures::FloatArray(vertices);
    f.normals = fixtures::FloatArray(normals);
    f.vertexCodes = fixtures::IntArray(codes);
    f.codeCounts = fixtures::IntArray(std::vector<std::int32_t>(kStrips, kPerStrip));
    f.byteFlags = fixtures::RawArray(1, kStrips);
    f.hasSamples = 0;
    f.samples.clear();
    return f;
}

// The bytes of the model's arrays as the builder writes them: what the
// restored model holds in its dynamic arrays.
std::size_t ArrayBytesPerFace() {
    const fixtures::FaceRecordFields f = PatchFace(0);
    std::size_t n = 0;
    for (const fixtures::DynArrayFields* a : {&f.stripLengths, &f.vertices, &f.normals, &f.vertexCodes, &f.codeCounts,
                                              &f.byteFlags, &f.arrayF})
        n += a->elements.size();
    return n;
}

Bytes LargePartStream() {
    ArchiveWriter w;
    fixtures::PartTessellationWriter part(w, 8000);
    part.setDefaultVisual(fixtures::PlainVisual(0x00808080));
    fixtures::ModelListsFields lists;
    lists.box = fixtures::BoxAround({0, 0, 0}, {4, 4, 0.1});
    lists.sets = {fixtures::SetRecordFields{}};
    lists.visualProperties = [&](ArchiveWriter&) { part.writeVisual(1); };
    lists.modelData = [&](ArchiveWriter& out) {
        // Body by body, so that the fields of one body are held at a time.
        out.count(kBodies);
        for (int b = 0; b < kBodies; ++b) {
            fixtures::BodyFields body;
            body.vizProps = {{-1, 1}};
            body.propInfos = {{-1, {fixtures::Element<fixtures::PropInfoFields>::Form::object, {1}, 0}}};
            for (int i = 0; i < kFacesPerBody; ++i) {
                fixtures::Element<fixtures::FaceFields> face;
                face.fields.record = PatchFace(b * kFacesPerBody + i);
                face.fields.vizProps = {{-1, 2 + (i % 8)}};
                face.fields.vizPropModes = {{-1, 0}};
                body.faces.push_back(std::move(face));
            }
            part.writeBody(body);
        }
        fixtures::PartFields fields;
        fields.displayStates = {{-1, 1}};
        part.writePartFields(fields);
    };
    WriteModelDisplayLists(w, 8000, lists);
    return w.bytes();
}

struct Documents {
    std::string zlb, plain;
    Bytes zlbStream;  // the "__ZLB" stream's bytes, for the bare decode
    std::size_t decodedBytes = 0;
    std::size_t arrayBytes = 0;
};

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

Bytes ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

const Documents& Docs() {
    static const Documents docs = [] {
        Documents d;
        const std::string folder = Folder();
        ::mkdir(folder.c_str(), 0755);
        d.zlb = folder + "/large-zlb.kvtprt";
        d.plain = folder + "/large-plain.kvtprt";
        const std::string zlbStreamPath = folder + "/large.zlb";
        const std::string sizePath = folder + "/large.size";
        if (!Exists(d.zlb) || !Exists(d.plain) || !Exists(zlbStreamPath) || !Exists(sizePath)) {
            std::fprintf(stderr, "writing the documents into %s (once)...\n", folder.c_str());
            const Bytes stream = LargePartStream();
            d.decodedBytes = stream.size();
            const Bytes zlb = fixtures::ZlbStream(stream);
            fixtures::WriteFileBytes(zlbStreamPath, zlb);
            auto doc = fixtures::DocumentBuilder::Standard(8000, 8000);
            doc.root().storage(u"Contents").stream(u"DisplayLists__ZLB", zlb);
            doc.writeCompoundFile(d.zlb);
            auto plain = fixtures::DocumentBuilder::Standard(8000, 8000);
            plain.displayLists(stream);
            plain.writeCompoundFile(d.plain);
            std::ofstream(sizePath) << d.decodedBytes;
        }
        std::ifstream(sizePath) >> d.decodedBytes;
        d.zlbStream = ReadWhole(zlbStreamPath);
        d.arrayBytes = ArrayBytesPerFace() * kBodies * kFacesPerBody;
        return d;
    }();
    return docs;
}

// The blocks of a "__ZLB" stream: after the 16-byte signature, each a u32
// decoded length, a u32 stored length and the zlib data; a zero length ends.
struct Block {
    std::size_t offset;
    std::uint32_t decoded, stored;
};
std::vector<Block> Blocks(const Bytes& s) {
    std::vector<Block> out;
    for (std::size_t at = 16; at + 8 <= s.size();) {
        const std::uint32_t u = fixtures::LoadLE32(s.data() + at), c = fixtures::LoadLE32(s.data() + at + 4);
        if (u == 0) break;
        out.push_back({at + 8, u, c});
        at += 8 + c;
    }
    return out;
}

double BareDecodeSeconds(const Bytes& s) {
    static Bytes out(1 << 20);
    static const std::vector<Block> blocks = Blocks(s);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    const auto t0 = Clock::now();
    for (const Block& b : blocks) {
        libdeflate_zlib_decompress(d, s.data() + b.offset, b.stored, out.data(), b.decoded, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    const double t = Seconds(t0);
    libdeflate_free_decompressor(d);
    return t;
}

double ReadSeconds(const std::string& path) {
    static Bytes buffer;
    const auto t0 = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    buffer.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
    return Seconds(t0);
}

// The storage opened and closed again, nothing read.
double OpenSeconds(const std::string& path) {
    const auto t0 = Clock::now();
    QMDLSTGOpenManger* manager = QMDLSTGOpenManger::Get();
    const CString name(path.c_str());
    manager->open(name);
    manager->close(name);
    return Seconds(t0);
}

// The display lists' stream through the storage's archive (decoded, for a
// compressed one), nothing restored.
double DecodeSeconds(const std::string& path, std::size_t* total) {
    const auto t0 = Clock::now();
    QMDLSTGOpenManger* manager = QMDLSTGOpenManger::Get();
    const CString name(path.c_str());
    suFileStorage* storage = manager->open(name);
    *total = 0;
    {
        const suFileStorage::EnsureCleanupStreamAndChildStorage release(storage);
        storage->attachToNode(0, u"Contents", 0, suCompressionNone);
        storage->attachToNode(0, u"DisplayLists", 1, suCompressionNone);
        static Bytes piece(65536);
        CArchive& ar = *storage->getArchive();
        for (UINT n; (n = ar.Read(piece.data(), static_cast<UINT>(piece.size()))) > 0;) *total += n;
    }
    manager->close(name);
    return Seconds(t0);
}

struct ReadResult {
    double readFile = 0, teardown = 0;
    double peakGrowth = 0;  // bytes; measured on a cold run only
};

// One ReadFile and the document's deletion. A cold run first gives the
// heap's free memory back to the system, so that every page of the model
// is a new one (a host's first document), and measures the peak resident
// growth; a warm run reuses what the last document freed (a host opening
// one document after another).
ReadResult TimedReadFile(const std::string& path, bool cold) {
    ReadResult r;
    long before = 0;
    if (cold) {
        ResetPeak();
        before = StatusKb("VmRSS:");
    }
    auto doc = std::make_unique<CDispListsDoc>();
    DWORD version = 0;
    const auto t0 = Clock::now();
    const QMXDLReader_FileLoadResult result = doc->ReadFile(CString(path.c_str()), version);
    r.readFile = Seconds(t0);
    if (cold) r.peakGrowth = static_cast<double>(StatusKb("VmHWM:") - before) * 1024.0;
    if (result != QMXDLReader_FileLoad_OK ||
        doc->getPartDisplayLists()->getPartTessData().getNumBodies() != kBodies) {
        std::fprintf(stderr, "ReadFile answered %d\n", static_cast<int>(result));
        std::abort();
    }
    const auto t1 = Clock::now();
    doc.reset();
    r.teardown = Seconds(t1);
    return r;
}

void BM_ReadFileZlb(benchmark::State& state) {
    const Documents& d = Docs();
    double best = 1e9, cold = 1e9, bare = 1e9, open = 1e9, decode = 1e9, teardown = 1e9, peak = 0;
    std::size_t total = 0;
    for (auto _ : state) {
        const ReadResult r = TimedReadFile(d.zlb, false);
        best = std::min(best, r.readFile);
        teardown = std::min(teardown, r.teardown);
        state.PauseTiming();
        const ReadResult c = TimedReadFile(d.zlb, true);
        cold = std::min(cold, c.readFile);
        peak = std::max(peak, c.peakGrowth);
        bare = std::min(bare, BareDecodeSeconds(d.zlbStream));
        open = std::min(open, OpenSeconds(d.zlb));
        decode = std::min(decode, DecodeSeconds(d.zlb, &total));
        state.ResumeTiming();
    }
    if (total != d.decodedBytes) state.SkipWithError("the decoded stream has the wrong length");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.decodedBytes));
    state.counters["vs_decode"] = best / bare;
    state.counters["cold_vs_decode"] = cold / bare;
    state.counters["peak_vs_arrays"] = peak / static_cast<double>(d.arrayBytes);
    state.counters["readfile_ms"] = best * 1e3;
    state.counters["cold_ms"] = cold * 1e3;
    state.counters["bare_decode_ms"] = bare * 1e3;
    state.counters["open_ms"] = open * 1e3;
    state.counters["decode_ms"] = decode * 1e3;
    state.counters["teardown_ms"] = teardown * 1e3;
    state.counters["array_MB"] = static_cast<double>(d.arrayBytes) / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
}
BENCHMARK(BM_ReadFileZlb)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ReadFilePlain(benchmark::State& state) {
    const Documents& d = Docs();
    double best = 1e9, cold = 1e9, read = 1e9, stream = 1e9, open = 1e9, teardown = 1e9, peak = 0;
    std::size_t total = 0;
    for (auto _ : state) {
        const ReadResult r = TimedReadFile(d.plain, false);
        best = std::min(best, r.readFile);
        teardown = std::min(teardown, r.teardown);
        state.PauseTiming();
        const ReadResult c = TimedReadFile(d.plain, true);
        cold = std::min(cold, c.readFile);
        peak = std::max(peak, c.peakGrowth);
        read = std::min(read, ReadSeconds(d.plain));
        stream = std::min(stream, DecodeSeconds(d.plain, &total));
        open = std::min(open, OpenSeconds(d.plain));
        state.ResumeTiming();
    }
    if (total != d.decodedBytes) state.SkipWithError("the stream has the wrong length");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.decodedBytes));
    state.counters["vs_read"] = best / read;
    state.counters["cold_vs_read"] = cold / read;
    state.counters["peak_vs_arrays"] = peak / static_cast<double>(d.arrayBytes);
    state.counters["readfile_ms"] = best * 1e3;
    state.counters["cold_ms"] = cold * 1e3;
    state.counters["read_ms"] = read * 1e3;
    state.counters["open_ms"] = open * 1e3;
    state.counters["stream_ms"] = stream * 1e3;
    state.counters["restore_ms"] = (best - stream) * 1e3;
    state.counters["teardown_ms"] = teardown * 1e3;
}
BENCHMARK(BM_ReadFilePlain)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same compressed document with its blocks inflated on 1, 2, 4 and 8
// threads: vs_decode is ReadFile's time over libdeflate's one-thread decode
// of the blocks (goal <= 0.6 on four threads); decode_vs_decode our stream
// read alone over the same.
void BM_ReadFileZlbThreads(benchmark::State& state) {
    const Documents& d = Docs();
    DecompressThreadPoolMgr::setDecodingThreads(static_cast<int>(state.range(0)));
    double best = 1e9, cold = 1e9, bare = 1e9, decode = 1e9;
    std::size_t total = 0;
    for (auto _ : state) {
        best = std::min(best, TimedReadFile(d.zlb, false).readFile);
        state.PauseTiming();
        cold = std::min(cold, TimedReadFile(d.zlb, true).readFile);
        bare = std::min(bare, BareDecodeSeconds(d.zlbStream));
        decode = std::min(decode, DecodeSeconds(d.zlb, &total));
        state.ResumeTiming();
    }
    DecompressThreadPoolMgr::setDecodingThreads(1);
    if (total != d.decodedBytes) state.SkipWithError("the decoded stream has the wrong length");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.decodedBytes));
    state.counters["vs_decode"] = best / bare;
    state.counters["decode_vs_decode"] = decode / bare;
    state.counters["cold_vs_decode"] = cold / bare;
    state.counters["readfile_ms"] = best * 1e3;
    state.counters["cold_ms"] = cold * 1e3;
    state.counters["decode_ms"] = decode * 1e3;
    state.counters["bare_decode_ms"] = bare * 1e3;
}
BENCHMARK(BM_ReadFileZlbThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// ---------------------------------------------------------------------------
// Assemblies and buckets

constexpr int kComponents = 10000;
constexpr int kDistinctParts = 100;
constexpr int kNestedDepth = 1000;
constexpr int kPolylines = 1000000;

std::string AssemblyPath(int depth) {
    ::mkdir(Folder().c_str(), 0755);
    return Folder() + "/assembly-" + std::to_string(depth) + ".kvtasm";
}

const std::string& AssemblyFile(int depth) {
    static std::string paths[2];
    std::string& path = paths[depth == 1 ? 0 : 1];
    if (path.empty()) {
        path = AssemblyPath(depth);
        fixtures::AssemblyDocument(fixtures::LargeAssembly(kComponents, kDistinctParts, depth)).writeCompoundFile(path);
    }
    return path;
}

double g_flatPerComponent = 0.0;

double ReadOnce(const std::string& path) {
    const auto t0 = Clock::now();
    {
        CDispListsDoc doc;
        DWORD version = 0;
        if (doc.ReadFile(CString(path.c_str()), version) != QMXDLReader_FileLoad_OK) std::abort();
    }
    return Seconds(t0);
}

void BM_AssemblyReadFile(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const std::string& path = AssemblyFile(depth);
    double total = 0.0;
    for (auto _ : state) total += ReadOnce(path);
    const double perComponent = total / static_cast<double>(state.iterations()) / kComponents;
    state.counters["us_per_component"] = perComponent * 1e6;
    if (depth == 1) {
        g_flatPerComponent = perComponent;
    } else {
        // The flat read in this same process, measured again beside it.
        const std::string& flat = AssemblyFile(1);
        double flatTotal = 0.0;
        for (int i = 0; i < 5; ++i) flatTotal += ReadOnce(flat);
        state.counters["nested_vs_flat"] = perComponent / (flatTotal / 5 / kComponents);
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_AssemblyReadFile)->Arg(1)->Arg(kNestedDepth)->Unit(benchmark::kMillisecond)->UseRealTime();

struct BucketImage {
    fixtures::Bytes bytes;
    fixtures::Bytes floats;  // the polylines' floats, one block
};

const BucketImage& Bucket() {
    static const BucketImage image = [] {
        BucketImage b;
        fixtures::ArchiveWriter w;
        fixtures::ArchiveWriter block;
        fixtures::BucketFields f;
        // List 1 is written by hand below: a million records.
        fixtures::ArchiveWriter list;
        list.i32(kPolylines);
        for (int i = 0; i < kPolylines; ++i) {
            const int n = 2 + i % 7;
            fixtures::PolyFields p;
            p.value1 = i;
            for (int k = 0; k < n; ++k) {
                const float x = 0.001f * static_cast<float>(i % 1000), y = 0.001f * static_cast<float>(k);
                p.points.push_back({x, y, 0.5});
                block.f32(x).f32(y).f32(0.5f);
            }
            fixtures::WritePoly(list, 8000, p, 3);
        }
        fixtures::WriteBucket(w, 8000, f);
        // Splice the big list in place of the empty first list (an int 0
        // after the direction, three values, the scale, the fourth value
        // and the 2D flag).
        const std::size_t at = 24 + 4 + 4 + 8 + 4 + 4;
        b.bytes.assign(w.bytes().begin(), w.bytes().begin() + static_cast<std::ptrdiff_t>(at));
        b.bytes.insert(b.bytes.end(), list.bytes().begin(), list.bytes().end());
        b.bytes.insert(b.bytes.end(), w.bytes().begin() + static_cast<std::ptrdiff_t>(at + 4), w.bytes().end());
        b.floats = block.bytes();
        return b;
    }();
    return image;
}

// The bytes a restored list holds: its elements, and each point array with
// its header.
double ListBytes(const gcBucketPolyArray& list) {
    double bytes = static_cast<double>(list.Count()) * sizeof(gcBucketPoly_c);
    for (const gcBucketPoly_c& poly : list)
        bytes += sizeof(suDynArrayHeader) + static_cast<double>(poly.getPointCount()) * sizeof(mgPoint_c);
    return bytes;
}

double RestoreBucket(std::size_t* allocations, double* bytes) {
    const BucketImage& image = Bucket();
    CMemFile file(image.bytes.data(), image.bytes.size());
    CArchive ar(&file, CArchive::load, 65536);
    moArchiveHelperObject_c helper(&ar);
    helper.setVersion(8000);
    auto bucket = std::make_unique<gcBucket_c>();
    const std::size_t before = g_allocations.load();
    const auto t0 = Clock::now();
    bucket->restore(ar);
    const double s = Seconds(t0);
    *allocations = g_allocations.load() - before;
    if (bucket->getList(1).Count() != kPolylines) std::abort();
    *bytes = ListBytes(bucket->getList(1));
    return s;
}

double ReadBlock() {
    const BucketImage& image = Bucket();
    CMemFile file(image.floats.data(), image.floats.size());
    CArchive ar(&file, CArchive::load, 65536);
    // Into fresh memory, as the polylines' points are.
    const auto t0 = Clock::now();
    std::unique_ptr<float[]> out(new float[image.floats.size() / 4]);
    ar.ReadExact(out.get(), image.floats.size());
    const double s = Seconds(t0);
    benchmark::DoNotOptimize(out.get());
    return s;
}

void BM_BucketPolylines(benchmark::State& state) {
    if (state.range(0) == 1) {
        // Warm: freed memory stays with the process for the next read, as
        // in a host that reads one document after another.
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
    }
    // Cold: the heap gives its free memory back before each read (the
    // process keeps it otherwise, see main).
    const bool cold = state.range(0) == 0;
    double bucket = 0.0, block = 0.0, bytes = 0.0;
    std::size_t allocations = 0;
    for (auto _ : state) {
        if (cold) malloc_trim(0);
        bucket += RestoreBucket(&allocations, &bytes);
        if (cold) malloc_trim(0);
        block += ReadBlock();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["vs_block"] = block / bucket;
    state.counters["ns_per_polyline"] = bucket / n / kPolylines * 1e9;
    state.counters["block_ns_per_polyline"] = block / n / kPolylines * 1e9;
    state.counters["allocs_per_polyline"] = static_cast<double>(allocations) / kPolylines;
    state.counters["bytes_vs_block"] = bytes / static_cast<double>(Bucket().floats.size());
}
BENCHMARK(BM_BucketPolylines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// ---------------------------------------------------------------------------
// Drawings

constexpr int kDrawingItems = 200000;
constexpr int kBakedPolylines = 10000;
constexpr int kPointsPerPolyline = 100;

std::string DrawingFolder() {
    const std::string folder = Folder() + "/drawings";
    ::mkdir(Folder().c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    return folder;
}

void ReadDrawing(const std::string& path, std::unique_ptr<CDispListsDoc>& doc) {
    doc = std::make_unique<CDispListsDoc>();
    DWORD version = 0;
    if (doc->ReadFile(CString(path.c_str()), version) != QMXDLReader_FileLoad_OK) std::abort();
}

const Bytes& DrawingItemBytes() {
    static const Bytes items = fixtures::LineItems(8000, kDrawingItems);
    return items;
}

const std::string& ItemsDrawing() {
    static const std::string path = [] {
        const std::string p = DrawingFolder() + "/items.kvtdrw";
        fixtures::DrawingDocumentFields f = fixtures::SampleDrawing(8000);
        f.sheets[0].items = DrawingItemBytes();
        fixtures::DrawingDocument(f).writeCompoundFile(p);
        return p;
    }();
    return path;
}

double ReadItemListAlone() {
    fixtures::VersionedArchive a(DrawingItemBytes(), 8000);
    const auto t0 = Clock::now();
    {
        suDynList list;
        list.Serialize(a.ar());
        if (list.GetCount() != kDrawingItems) std::abort();
    }
    return Seconds(t0);
}

void BM_DrawingItems(benchmark::State& state) {
    const std::string& path = ItemsDrawing();
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::unique_ptr<CDispListsDoc> doc;
        ReadDrawing(path, doc);
        doc.reset();
        total += Seconds(t0);
    }
    double alone = 0.0;
    for (int i = 0; i < 5; ++i) alone += ReadItemListAlone();
    const double perRead = total / static_cast<double>(state.iterations());
    state.counters["vs_list"] = alone / 5 / perRead;
    state.counters["ns_per_item"] = perRead / kDrawingItems * 1e9;
}
BENCHMARK(BM_DrawingItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// A drawing naming n part files beside it, in a folder of its own.
const std::string& ReferencingDrawing(int n) {
    static std::map<int, std::string> paths;
    std::string& path = paths[n];
    if (path.empty()) {
        const std::string folder = DrawingFolder() + "/refs-" + std::to_string(n);
        ::mkdir(folder.c_str(), 0755);
        std::vector<fixtures::ModelRefFields> models;
        for (int i = 0; i < n; ++i) {
            const std::string name = "part-" + std::to_string(i) + ".kvtprt";
            fixtures::PartDocumentFields part = fixtures::SamplePart();
            fixtures::PartDocument(part).writeCompoundFile(folder + "/" + name);
            fixtures::ModelRefFields m;
            m.path = std::u16string(name.begin(), name.end());
            m.external = 1;
            m.part = fixtures::SmallPart(1, 0);
            models.push_back(m);
        }
        path = folder + "/plan.kvtdrw";
        fixtures::DrawingDocument(fixtures::SampleDrawing(8000, models)).writeCompoundFile(path);
    }
    return path;
}

double ReadReferencing(int n) {
    const auto t0 = Clock::now();
    std::unique_ptr<CDispListsDoc> doc;
    ReadDrawing(ReferencingDrawing(n), doc);
    if (doc->getDrawingDisplayLists()->getNumModels() != n || !doc->getDrawingDisplayLists()->getModel(n - 1))
        std::abort();
    doc.reset();
    return Seconds(t0);
}

void BM_DrawingReferencedParts(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Written before anything is timed.
    ReferencingDrawing(n);
    ReferencingDrawing(1);
    double total = 0.0;
    for (auto _ : state) total += ReadReferencing(n);
    const double perModel = total / static_cast<double>(state.iterations()) / n;
    // The one-model drawing read beside it, as many times as it takes to
    // spend as long as the run did.
    double one = 0.0;
    int reads = 0;
    while (reads < 20 || one < total) {
        one += ReadReferencing(1);
        ++reads;
    }
    state.counters["ms_per_model"] = perModel * 1e3;
    state.counters["per_model_vs_1"] = perModel / (one / reads);
}
BENCHMARK(BM_DrawingReferencedParts)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& PerspectiveDrawing() {
    static const std::string path = [] {
        const std::string p = DrawingFolder() + "/perspective.kvtdrw";
        fixtures::DrawingDocumentFields f = fixtures::SampleDrawing(8000);
        fixtures::ViewBucketFields bucket;
        for (int i = 0; i < kBakedPolylines; ++i)
            bucket.bucket.lists[0].push_back(fixtures::SamplePoly(kPointsPerPolyline, 1.0 + i * 1e-4));
        f.buckets[1] = bucket;
        f.views[0].perspectiveScale = 1.5;
        f.views[0].viewXform.translation = {0.1, 0.2, 0.3};
        f.views[0].box.sphCenter = {1, 2, 3};
        f.views[0].box.sphRadius = 50;
        f.views[0].box.low = {-49, -48, -47};
        f.views[0].box.high = {51, 52, 53};
        fixtures::DrawingDocument(f).writeCompoundFile(p);
        return p;
    }();
    return path;
}

// The bake's three maps, built as the view builds them.
double BareLoopSeconds(const CDrwgDisplayLists::uiView_c& view) {
    std::vector<mgPoint_c> points;
    for (const gcBucketPoly_c& poly : view.getBucket()->getBucket()->getList(1))
        points.insert(points.end(), poly.getPointList(), poly.getPointList() + poly.getPointCount());
    const mgXform_c T = view.getViewXform();
    const mgBBox_c& box = view.getBox();
    mgPoint_c c = box.sphCenter();
    c *= T;
    const double d = 2.0 * box.sphRadius() * T.scaling();
    const double e = view.getPerspectiveScale() * d;
    c.set_z(c.z() + e + d / 2.0);
    mgXform_c X = mg_RotateXform(3.1415926535898, mgUnitVector_c::zAxis());
    X.addPerspectiveInfo(mgPerspInfo_c(-c.x(), -c.y(), c.z(), e));
    const mgVector_c back(2.0 * c.x(), 2.0 * c.y(), 0.0);
    const auto t0 = Clock::now();
    for (mgPoint_c& p : points) {
        p *= T;
        p *= X;
        p += back;
    }
    const double seconds = Seconds(t0);
    benchmark::DoNotOptimize(points.data());
    return seconds;
}

void BM_PreApplyTransforms(benchmark::State& state) {
    double total = 0.0, bare = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CDispListsDoc> doc;
        ReadDrawing(PerspectiveDrawing(), doc);
        CDrwgDisplayLists::uiView_c& view = *doc->getDrawingDisplayLists()->getView(0);
        bare += BareLoopSeconds(view);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        if (!view.PreApplyTransforms()) std::abort();
        total += Seconds(t0);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["vs_bare"] = bare / total;
    state.SetItemsProcessed(state.iterations() * kBakedPolylines * kPointsPerPolyline);
}
BENCHMARK(BM_PreApplyTransforms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace qmdl

int main(int argc, char** argv) {
    // A warm run reuses what the last document freed: the heap keeps its
    // free top instead of trimming it at each free (a cold run trims it
    // explicitly).
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qmdl::DecompressThreadPoolMgr::shutDownDecompressThreadPool();
    return 0;
}
