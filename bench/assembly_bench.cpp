// Assembly documents and graphics buckets.
//
// BM_AssemblyReadFile/<depth>: CDispListsDoc::ReadFile of an assembly of
// 10,000 components over 100 distinct parts, flat (depth 1) and strung into
// chains 1,000 deep; reports us_per_component. The nested run also reports
// nested_vs_flat, its time per component over the flat run's, measured in
// the same run (target within 1.5).
//
// BM_BucketPolylines: gcBucket_c::restore of a bucket of 1,000,000
// polylines of 2 to 8 points from a memory archive, against reading the same
// floats as one block through the same archive; reports vs_block (the
// block's time over the bucket's, target at least 0.3), ns_per_polyline and
// allocs_per_polyline (heap allocations of one restore over the polylines:
// the point arrays only, no scratch).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <climits>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "display/bucket.h"
#include "document/disp_lists_doc.h"
#include "fixtures/assembly_document.h"
#include "fixtures/bucket_records.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/file.h"

// Every heap allocation of the process, counted.
namespace {
std::atomic<std::size_t> g_allocations{0};
}
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* malloc(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

namespace qmdl {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kComponents = 10000;
constexpr int kDistinctParts = 100;
constexpr int kNestedDepth = 1000;
constexpr int kPolylines = 1000000;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string AssemblyPath(int depth) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/qmdl-assembly-bench-" + std::to_string(getpid()) + "-" +
           std::to_string(depth) + ".kvtasm";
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

double RestoreBucket(std::size_t* allocations) {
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
    double bucket = 0.0, block = 0.0;
    std::size_t allocations = 0;
    for (auto _ : state) {
        bucket += RestoreBucket(&allocations);
        block += ReadBlock();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["vs_block"] = block / bucket;
    state.counters["ns_per_polyline"] = bucket / n / kPolylines * 1e9;
    state.counters["allocs_per_polyline"] = static_cast<double>(allocations) / kPolylines;
}
BENCHMARK(BM_BucketPolylines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace qmdl

BENCHMARK_MAIN();
