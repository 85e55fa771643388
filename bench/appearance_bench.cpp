// Restoring 100,000 visual properties, each with a material that holds a
// texture mapping, an appearance and user values, from a memory archive,
// against memcpy of the same bytes. `vs_memcpy` is memcpy's time over the
// restore's time for the same bytes, measured in the same run (1.0 = as fast
// as memcpy).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "appearance/visual_properties.h"
#include "fixtures/appearance_records.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "memcpy_baseline.h"

namespace qmdl {
namespace {

constexpr int kObjects = 100000;
constexpr int kVersion = kLatestSupportedVersion;

const fixtures::Bytes& VisualArchive() {
    static const fixtures::Bytes bytes = [] {
        fixtures::ArchiveWriter w;
        fixtures::VisualRecord r;
        for (int k = 0; k < kObjects; ++k) {
            r.faceColor = static_cast<std::uint32_t>(k) & 0xFFFFFF;
            r.material.ambient = 0.5 + k * 1e-6;
            fixtures::writeVisualObject(w, r, kVersion);
        }
        return w.bytes();
    }();
    return bytes;
}

// Each iteration restores every object; they are freed after the timed part,
// as a display list's owner frees them later. The freed memory stays with
// the process (see main), so that each iteration measures restoring rather
// than the kernel handing out fresh pages, as memcpy's warm buffer does not
// wait for them either.
void BM_RestoreVisualProperties(benchmark::State& state) {
    const auto& bytes = VisualArchive();
    std::vector<std::unique_ptr<moVisualProperties_c>> objects;
    objects.reserve(kObjects);
    double best = 1e9;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        {
            CMemFile file(bytes.data(), bytes.size());
            CArchive ar(&file, CArchive::load, 65536);
            moArchiveHelperObject_c helper(&ar);
            helper.setVersion(kVersion);
            for (int k = 0; k < kObjects; ++k) {
                moVisualProperties_c* p = nullptr;
                ar >> p;
                objects.emplace_back(p);
            }
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        objects.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["vs_memcpy"] = MemcpySeconds(bytes) / best;
    state.counters["bytes_per_object"] = static_cast<double>(bytes.size()) / kObjects;
    state.counters["objects_per_s"] = benchmark::Counter(static_cast<double>(kObjects) * state.iterations(),
                                                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RestoreVisualProperties)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace qmdl

int main(int argc, char** argv) {
    // Freed memory stays with the process between iterations.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
