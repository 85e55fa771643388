// The annotation tree of a display-item list of 1,000,000 items, built and
// deleted, against baselines measured in the same run (the best of the
// iterations):
//  - Mixed: texts with fonts and strings, points, lines, arcs, polylines,
//    groups and tables holding a few items each;
//  - Deep: 1,000,000 groups, each inside the one before.
// Counters: tree_ms, the build and the deletion together, and its parts;
// ns_per_item; vs_walk, the tree's time over the time to walk the same list
// reading each item's type and first record field (how many walks one tree
// costs); alloc_vs_tree, the time to allocate and free one 32-byte heap
// object per annotation (the least a tree of heap objects does) over the
// tree's (1.0: as fast as bare allocation).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "api/annotation_node.h"
#include "api/document.h"
#include "display/items/dyn_list.h"
#include "fixtures/display_item_encoder.h"
#include "fixtures/versioned_archive.h"

namespace qmdl {
namespace {

using Clock = std::chrono::steady_clock;
using fixtures::ItemRecord;
using fixtures::ItemValues;

constexpr int kItems = 1'000'000;
constexpr int kVersion = 8000;

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::unique_ptr<suDynList> MakeList(bool deep) {
    const std::vector<ItemRecord> pattern = {
        {10, ItemValues().set("name", std::u16string(u"Font")), 0},
        {1, ItemValues().set("position", fixtures::Triple{1, 2, 3}), 0},
        {4, {}, 0},
        {18, ItemValues().set("text", std::u16string(u"a note")), 0},
        {11, ItemValues().set("text", std::u16string(u"second")), 0},
        {29, ItemValues().set("value1", std::int64_t{2}), 0},
        {1, {}, 0},
        {2, {}, 0},
        {17, {}, 0},
        {5, ItemValues().set("points", std::vector<fixtures::Triple>{{0, 0, 0}, {1, 1, 1}}), 0},
        {23, ItemValues().set("name", std::u16string(u"table")).set("noCells", std::int64_t{1}), 0},
        {25, {}, 0},
        {1, {}, 0},
        {17, {}, 0},
    };
    const ItemRecord group{29, ItemValues().set("value1", std::int64_t{2}), 0};
    fixtures::ArchiveWriter w;
    w.count(kItems);
    for (int i = 0; i < kItems; ++i)
        fixtures::EncodeItem(w, kVersion, deep ? group : pattern[static_cast<std::size_t>(i) % pattern.size()]);
    fixtures::VersionedArchive in(w.bytes(), kVersion);
    auto list = std::make_unique<suDynList>();
    list->Serialize(in.ar());
    return list;
}

// What a walk of the list reads: each item's type and the first bytes of
// its record.
long long Walk(const suDynList& list) {
    long long sum = 0;
    for (const uoDisplayItem_c& item : list) {
        sum += item.type;
        if (item.data) {
            int first;
            std::memcpy(&first, item.data, sizeof first);
            sum += first;
        }
    }
    return sum;
}

struct Blob {
    void* a;
    void* b;
    int c[4];
};

void Run(benchmark::State& state, bool deep) {
    const std::unique_ptr<suDynList> list = MakeList(deep);
    int annotations = 0;
    double best = 1e9, bestBuild = 0, bestDelete = 0, walk = 1e9, alloc = 1e9;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(Walk(*list));
        walk = std::min(walk, seconds(t0));

        t0 = Clock::now();
        auto root = std::make_unique<QMXDLAnnotationNode>();
        QMXDLDocument::BuildAnnotations(list.get(), root.get());
        const double build = seconds(t0);
        annotations = root->GetChildCount();
        t0 = Clock::now();
        root.reset();
        const double deletion = seconds(t0);
        if (build + deletion < best) {
            best = build + deletion;
            bestBuild = build;
            bestDelete = deletion;
        }

        t0 = Clock::now();
        std::vector<Blob*> blobs;
        blobs.reserve(kItems);
        for (int i = 0; i < kItems; ++i) blobs.push_back(new Blob{});
        benchmark::DoNotOptimize(blobs.data());
        for (Blob* b : blobs) delete b;
        alloc = std::min(alloc, seconds(t0));
    }
    state.counters["items"] = list->GetCount();
    state.counters["top_level"] = annotations;
    state.counters["tree_ms"] = best * 1e3;
    state.counters["build_ms"] = bestBuild * 1e3;
    state.counters["delete_ms"] = bestDelete * 1e3;
    state.counters["walk_ms"] = walk * 1e3;
    state.counters["ns_per_item"] = best * 1e9 / kItems;
    state.counters["vs_walk"] = best / walk;
    state.counters["alloc_vs_tree"] = alloc / best;
}

void BM_Mixed(benchmark::State& state) { Run(state, false); }
void BM_Deep(benchmark::State& state) { Run(state, true); }

BENCHMARK(BM_Mixed)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Deep)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace qmdl

BENCHMARK_MAIN();
