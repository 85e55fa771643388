// Restoring a synthetic part of 100,000 faces of 50 vertices each (five
// strips of ten, with codes and per-face visual properties) from a memory
// archive: /1 every face with visual properties of its own, /0 every face
// referring to the model's by back-reference. Reported, each measured in the
// same run:
//  - vs_memcpy: memcpy's time over the restore's time for the same bytes
//    (1.0 = as fast as memcpy), both writing into memory they used before;
//  - vs_memcpy_fresh: the same for the first restore, on memory the heap
//    has just had from the system, against memcpy into fresh pages;
//  - allocs_per_face: heap allocations of one restore over the faces;
//  - peak_rss_vs_arrays: the resident memory that one restore adds at its
//    peak over the bytes of the face arrays it reads;
//  - teardown_vs_restore: deleting the part over restoring it.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/tessellation/part_tess_data.h"
#include "fixtures/part_tessellation.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/file.h"

#include "allocation_counter.h"

namespace qmdl {
namespace {

constexpr int kVersion = 8000;
constexpr int kBodies = 100;
constexpr int kFacesPerBody = 1000;
constexpr int kFaces = kBodies * kFacesPerBody;
constexpr int kStrips = 5;
constexpr int kPerStrip = 10;

struct Synthetic {
    fixtures::Bytes bytes;
    std::size_t arrayBytes = 0;  // element bytes of the face arrays
};

Synthetic Build(bool distinctVisuals) {
    {
        Synthetic s;
        fixtures::ArchiveWriter w;
        fixtures::PartTessellationWriter writer(w, kVersion);
        writer.setDefaultVisual(fixtures::PlainVisual(0x808080));
        w.object("uoTempPartTessData_c");
        w.count(kBodies);
        fixtures::VisId next = 2;
        for (int b = 0; b < kBodies; ++b) {
            fixtures::PartFields one =
                fixtures::SyntheticPart(1, kFacesPerBody, kStrips, kPerStrip, distinctVisuals, next);
            next += kFacesPerBody;
            for (const auto& face : one.bodies[0].fields.faces) {
                const auto& r = face.fields.record;
                s.arrayBytes += r.stripLengths.elements.size() + r.vertices.elements.size() +
                                r.normals.elements.size() + r.vertexCodes.elements.size() +
                                r.codeCounts.elements.size() + r.byteFlags.elements.size();
            }
            writer.writeBody(one.bodies[0].fields);
        }
        fixtures::PartFields fields;
        fields.displayStates = {{-1, 1}};
        writer.writePartFields(fields);
        s.bytes = w.bytes();
        return s;
    }
}

const Synthetic& Part(bool distinctVisuals) {
    static const Synthetic distinct = Build(true);
    static const Synthetic shared = Build(false);
    return distinctVisuals ? distinct : shared;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Into pages the process has never touched, as the first restore writes.
double FreshMemcpySeconds(const fixtures::Bytes& bytes) {
    double best = 1e9;
    for (int k = 0; k < 3; ++k) {
        void* sink = mmap(nullptr, bytes.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (sink == MAP_FAILED) return 0;
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(sink, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(sink);
        benchmark::ClobberMemory();
        best = std::min(best, Seconds(t0));
        munmap(sink, bytes.size());
    }
    return best;
}

double MemcpySeconds(const fixtures::Bytes& bytes) {
    std::vector<std::uint8_t> sink(bytes.size());
    double best = 1e9;
    for (int k = 0; k < 5; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(sink.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(sink.data());
        benchmark::ClobberMemory();
        best = std::min(best, Seconds(t0));
    }
    return best;
}

std::unique_ptr<uoTempPartTessData_c> Restore(const fixtures::Bytes& bytes) {
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load, 65536);
    moArchiveHelperObject_c helper(&ar);
    helper.setVersion(kVersion);
    return std::unique_ptr<uoTempPartTessData_c>(
        static_cast<uoTempPartTessData_c*>(ar.ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
}

// The kibibytes of a /proc/self/status line ("VmRSS", "VmHWM").
double StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr);
    return 0;
}

// Resets the peak resident size to the current one.
bool ResetPeakRss() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

void BM_RestorePart(benchmark::State& state) {
    const Synthetic& part = Part(state.range(0) != 0);
    // One restore measured for memory: allocations and the peak it adds.
    malloc_trim(0);
    const bool peakKnown = ResetPeakRss();
    const double rssBefore = StatusKiB("VmRSS");
    const std::size_t allocsBefore = g_allocations.load();
    const auto cold = std::chrono::steady_clock::now();
    auto first = Restore(part.bytes);
    const double coldRestore = Seconds(cold);
    const std::size_t allocs = g_allocations.load() - allocsBefore;
    const double peak = StatusKiB("VmHWM");
    first.reset();

    double bestRestore = 1e9;
    double bestTeardown = 1e9;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto restored = Restore(part.bytes);
        bestRestore = std::min(bestRestore, Seconds(t0));
        benchmark::DoNotOptimize(restored.get());
        t0 = std::chrono::steady_clock::now();
        restored.reset();
        bestTeardown = std::min(bestTeardown, Seconds(t0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * part.bytes.size()));
    state.counters["archive_MiB"] = static_cast<double>(part.bytes.size()) / (1 << 20);
    state.counters["restore_ms"] = bestRestore * 1e3;
    state.counters["teardown_ms"] = bestTeardown * 1e3;
    state.counters["vs_memcpy"] = MemcpySeconds(part.bytes) / bestRestore;
    state.counters["vs_memcpy_fresh"] = FreshMemcpySeconds(part.bytes) / coldRestore;
    state.counters["teardown_vs_restore"] = bestTeardown / bestRestore;
    state.counters["allocs_per_face"] = static_cast<double>(allocs) / kFaces;
    if (peakKnown)
        state.counters["peak_rss_vs_arrays"] = (peak - rssBefore) * 1024.0 / static_cast<double>(part.arrayBytes);
}
BENCHMARK(BM_RestorePart)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace qmdl

int main(int argc, char** argv) {
    // The warm restores write into what the last teardown freed, as the
    // memcpy they are measured against writes into a block it used before:
    // the heap keeps its free top instead of trimming it at each free (the
    // first restore, measured against memcpy into fresh pages, follows an
    // explicit trim).
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
