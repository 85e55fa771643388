// The cost of loading and unloading the library, as a host that loads it as
// a plug-in pays it, against baselines measured in the same run:
//  - Load/qmdlreader: dlopen and dlclose of the library (its globals built
//    and destroyed, its classes registered); vs_empty is the same cycle of a
//    library holding one global and nothing else over it;
//  - LoadAndRead: a cycle that also reads the sample part (block-compressed
//    display lists, so the decompression pool starts and is joined);
//    vs_read_loaded is one read of the same part in a library kept loaded
//    over the cycle (the share of a one-document session spent starting and
//    stopping the library is 1 - vs_read_loaded).
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "api/api_string.h"
#include "api/reader.h"

namespace qmdl {
namespace {

constexpr const char* kLibrary = QMDL_LIBRARY;
constexpr const char* kBaseline = QMDL_BASELINE_LIBRARY;
constexpr const char* kPart = QMDL_SAMPLE_DOCUMENT;

double SecondsOf(void (*cycle)(), int rounds) {
    double best = 1e30;
    for (int r = 0; r < 5; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) cycle();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best / rounds;
}

void* Load(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) std::abort();
    return library;
}

void CycleBaseline() { dlclose(Load(kBaseline)); }

void CycleLibrary() { dlclose(Load(kLibrary)); }

int ReadWith(void* library) {
    auto create = reinterpret_cast<QMXIDLReader* (*)()>(dlsym(library, "_ZN4qmdl12QMXIDLReader14CreateDLReaderEv"));
    auto destroy =
        reinterpret_cast<void (*)(QMXIDLReader*)>(dlsym(library, "_ZN4qmdl12QMXIDLReader15DestroyDLReaderEPS0_"));
    auto makePath = reinterpret_cast<void (*)(void*, const char*)>(dlsym(library, "_ZN4qmdl14QMXDLAPIStringC1EPKc"));
    auto dropPath = reinterpret_cast<void (*)(void*)>(dlsym(library, "_ZN4qmdl14QMXDLAPIStringD1Ev"));
    if (!create || !destroy || !makePath || !dropPath) std::abort();
    QMXIDLReader* reader = create();
    alignas(QMXDLAPIString) unsigned char path[sizeof(QMXDLAPIString)];
    makePath(path, kPart);
    QMXIDLDocument* opened = nullptr;
    const int result = static_cast<int>(reader->OpenFile(*reinterpret_cast<QMXDLAPIString*>(path), &opened));
    dropPath(path);
    destroy(reader);
    return result;
}

void CycleLibraryAndRead() {
    void* library = Load(kLibrary);
    if (ReadWith(library) != 0) std::abort();
    dlclose(library);
}

void* g_kept = nullptr;
void ReadKept() {
    if (ReadWith(g_kept) != 0) std::abort();
}

void BM_Load(benchmark::State& state) {
    for (auto _ : state) CycleLibrary();
    state.counters["vs_empty"] = SecondsOf(&CycleBaseline, 200) / SecondsOf(&CycleLibrary, 200);
}
BENCHMARK(BM_Load)->Name("Load/qmdlreader")->Unit(benchmark::kMicrosecond);

void BM_LoadAndRead(benchmark::State& state) {
    for (auto _ : state) CycleLibraryAndRead();
    g_kept = Load(kLibrary);
    const double kept = SecondsOf(&ReadKept, 50);
    dlclose(g_kept);
    state.counters["vs_read_loaded"] = kept / SecondsOf(&CycleLibraryAndRead, 50);
}
BENCHMARK(BM_LoadAndRead)->Name("LoadAndRead")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qmdl

BENCHMARK_MAIN();
