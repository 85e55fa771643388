// A host that reads on many threads, each with a reader of its own: eight
// threads open the sample part 50 times each, all of them the one file, and
// then each its own copy of it, in the same run.
//
// BM_SameFileOnManyThreads/<form> reports:
//   same_vs_different  opens per second of the one file / of the copies
//                      (1 when one file's readers never wait for each other)
//   same_opens_per_s, different_opens_per_s
// Forms: 0 compound file, 1 compound file with "__ZLB" display lists,
// 2 zip container, 3 zip container with "__ZLB" display lists.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api/reader.h"
#include "fixtures/bytes.h"
#include "fixtures/document_builder.h"
#include "fixtures/part_document.h"

namespace {

using namespace qmdl;

constexpr int kThreads = 8;
constexpr int kOpens = 50;

void Write(const std::string& path, int form) {
    fixtures::PartDocumentFields fields = fixtures::SamplePart();
    fields.form = form % 2 ? fixtures::StreamForm::zlb : fixtures::StreamForm::plain;
    const fixtures::DocumentBuilder doc = fixtures::PartDocument(fields);
    if (form >= 2)
        doc.writeZipContainer(path, fixtures::LibraryZipFormat());
    else
        doc.writeCompoundFile(path);
}

// Seconds for every thread to open its path kOpens times; a failed open
// stops the benchmark.
double OpenOnEveryThread(const std::vector<std::string>& paths, benchmark::State& state) {
    std::vector<int> failed(paths.size(), 0);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < paths.size(); ++t) {
        threads.emplace_back([&, t] {
            QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
            for (int i = 0; i < kOpens; ++i) {
                QMXIDLDocument* document = nullptr;
                if (reader->OpenFile(QMXDLAPIString(paths[t].c_str()), &document) != QMXDLReader_FileLoad_OK)
                    ++failed[t];
                benchmark::DoNotOptimize(document);
            }
            QMXIDLReader::DestroyDLReader(reader);
        });
    }
    for (std::thread& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int f : failed)
        if (f) state.SkipWithError("an open failed");
    return seconds;
}

void BM_SameFileOnManyThreads(benchmark::State& state) {
    const int form = static_cast<int>(state.range(0));
    const fixtures::TempDir dir;
    std::vector<std::string> same(kThreads, dir.file("shared.kvtprt"));
    Write(same[0], form);
    std::vector<std::string> different;
    for (int t = 0; t < kThreads; ++t) {
        different.push_back(dir.file("copy" + std::to_string(t) + ".kvtprt"));
        Write(different.back(), form);
    }
    double sameSeconds = 0, differentSeconds = 0;
    for (auto _ : state) {
        sameSeconds += OpenOnEveryThread(same, state);
        differentSeconds += OpenOnEveryThread(different, state);
    }
    const double opens = static_cast<double>(state.iterations()) * kThreads * kOpens;
    state.counters["same_opens_per_s"] = opens / sameSeconds;
    state.counters["different_opens_per_s"] = opens / differentSeconds;
    state.counters["same_vs_different"] = differentSeconds / sameSeconds;
}
BENCHMARK(BM_SameFileOnManyThreads)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
