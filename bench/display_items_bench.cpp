// Display-item lists of 1,000,000 mixed items against a std::vector of the
// same records, measured in the same run:
//  - add_vs_vector: the vector's time to push the records over the list's
//    AddTail time (1.0 = as fast; the target is at least 0.5);
//  - walk_vs_vector: the vector's walk time over the list's (target 0.8);
//  - list_bytes_per_item, vector_bytes_per_item: heap bytes that each holds
//    per item; overhead_bytes_per_item: the list's bytes beyond the items'
//    own sizes (node links, abandoned block tails, block links);
//  - removeall_ms and its ratio to destroying the vector.
// "Fixed" mixes only records without variable parts; "Mixed" adds polylines
// and strings, whose points and characters the list copies into the node
// and the vector holds in containers of their own.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "display/items/display_item.h"
#include "display/items/dyn_list.h"
#include "display/items/geometric_items.h"
#include "display/items/item_reading.h"
#include "display/items/text_items.h"

namespace qmdl {
namespace {

// Both sources, all four loops over the indices and the per-item counters use this one count, so a
// change here keeps them in step.
constexpr std::size_t kItems = 1'000'000;

// The vector's records: the fixed records by value, the variable ones with
// their parts in standard containers.
struct VectorPolyline {
    std::vector<mgPoint_c> points;
    int value1;
};
// Holds the characters without the terminator that the display record's charCount includes.
struct VectorString {
    std::u16string text;
};
using VectorRecord = std::variant<uoDisplayPoint_c, uoDisplayLine_c, uoDisplayArc_c, uoDisplayLine3D_c,
                                  uoDisplayDirection_c, uoDisplayFrame_c, VectorPolyline, VectorString>;
// The type is kept beside the variant, as the list's items carry one, although walkVector picks
// the record by the variant's own index.
struct VectorItem {
    int type;
    VectorRecord record;
};

// Loose items to add, made once.
class Source {
public:
    // The kinds take turns by i % kinds. With 8 kinds there are 125,000 of each; with 6, the first
    // four get 166,667 items and the last two 166,666. The index also serves as the x coordinate,
    // so records of a kind differ.
    explicit Source(bool withVariableParts) : m_items(new uoDisplayItem_c[kItems]) {
        const int kinds = withVariableParts ? 8 : 6;
        for (std::size_t i = 0; i < kItems; ++i) make(m_items[i], static_cast<int>(i % kinds), static_cast<double>(i));
    }
    // The index is not checked and must stay below kItems.
    const uoDisplayItem_c& operator[](std::size_t i) const { return m_items[i]; }

private:
    // The selector is a position in the rotation, not the item type: 1 makes type 4, for example.
    // Type and record must be set as a pair, because toVector and walkList choose their casts from
    // the type alone.
    static void make(uoDisplayItem_c& item, int which, double x) {
        switch (which) {
        case 0:
            item.type = 1;
            item.data = new uoDisplayPoint_c{{x, 1, 2}, 1, 0};
            break;
        case 1:
            item.type = 4;
            item.data = new uoDisplayLine_c{{x, 0, 0}, {x, 1, 0}, 1};
            break;
        case 2:
            item.type = 2;
            item.data = new uoDisplayArc_c{{x, 0, 0}, {x, 1, 0}, {x, -1, 0}, {0, 0, 1}, 3, 0};
            break;
        case 3:
            item.type = 100;
            item.data = new uoDisplayLine3D_c{{x, 0, 0}, {x, 0, 1}, 99};
            break;
        case 4:
            item.type = 30;
            item.data = new uoDisplayDirection_c{{x, 0, 0}, 0};
            break;
        case 5:
            item.type = 28;
            item.data = new uoDisplayFrame_c{{x, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1};
            break;
        case 6: {
            auto* r = new uoDisplayPolyline_c;
            // Must equal the length of the array allocated next: toVector copies this many points
            // and walkList reads the one at pointCount - 1.
            r->pointCount = 4;
            r->points = new mgPoint_c[4]{{x, 0, 0}, {x, 1, 0}, {x, 1, 1}, {x, 0, 1}};
            item.type = 5;
            item.data = r;
            break;
        }
        default: {
            auto* r = new uoDisplayString_c;
            // The label has eight characters. With libstdc++, whose in-string buffer holds seven
            // char16_t, the vector's copy of it needs a heap block of its own.
            r->text = uoNewText(CString(u"label 12"), r->charCount);
            item.type = 11;
            item.data = r;
            break;
        }
        }
    }

    std::unique_ptr<uoDisplayItem_c[]> m_items;
};

// Copies the record's contents, so the result shares no points or characters with the source item.
// Any type without a case is read as a string, which holds because Source makes only type 11
// besides the listed ones.
VectorItem toVector(const uoDisplayItem_c& item) {
    switch (item.type) {
    case 1:
        return {1, *item.record<uoDisplayPoint_c>()};
    case 4:
        return {4, *item.record<uoDisplayLine_c>()};
    case 2:
        return {2, *item.record<uoDisplayArc_c>()};
    case 100:
        return {100, *item.record<uoDisplayLine3D_c>()};
    case 30:
        return {30, *item.record<uoDisplayDirection_c>()};
    case 28:
        return {28, *item.record<uoDisplayFrame_c>()};
    case 5: {
        const auto* r = item.record<uoDisplayPolyline_c>();
        return {5, VectorPolyline{{r->points, r->points + r->pointCount}, r->value1}};
    }
    default: {
        const auto* r = item.record<uoDisplayString_c>();
        // The count includes the terminator, so one is taken off; an empty count of 0 would turn
        // into a huge length here.
        return {11, VectorString{std::u16string(r->text, static_cast<std::size_t>(r->charCount - 1))}};
    }
    }
}

// The walks read one value of every item, by kind.
double walkList(const suDynList& list) {
    double sum = 0;
    for (const uoDisplayItem_c& item : list) {
        switch (item.type) {
        case 1:
            sum += item.record<uoDisplayPoint_c>()->position.x();
            break;
        case 4:
            sum += item.record<uoDisplayLine_c>()->end.y();
            break;
        case 2:
            sum += item.record<uoDisplayArc_c>()->start.y();
            break;
        case 100:
            sum += item.record<uoDisplayLine3D_c>()->end.z();
            break;
        case 30:
            sum += item.record<uoDisplayDirection_c>()->direction.x();
            break;
        case 28:
            sum += item.record<uoDisplayFrame_c>()->origin.x();
            break;
        case 5: {
            const auto* r = item.record<uoDisplayPolyline_c>();
            // Needs at least one point. Source's polylines have four, so this reads index 3, whose
            // z is 1.
            sum += r->points[r->pointCount - 1].z();
            break;
        }
        default:
            sum += item.record<uoDisplayString_c>()->text[0];
            break;
        }
    }
    return sum;
}

// The sum is held by reference, which lets the const call operators add to the caller's total.
// std::visit compiles only if every alternative of VectorRecord is accepted, so a new record kind
// needs an overload here.
struct VectorWalker {
    double& sum;
    void operator()(const uoDisplayPoint_c& r) const { sum += r.position.x(); }
    void operator()(const uoDisplayLine_c& r) const { sum += r.end.y(); }
    void operator()(const uoDisplayArc_c& r) const { sum += r.start.y(); }
    void operator()(const uoDisplayLine3D_c& r) const { sum += r.end.z(); }
    void operator()(const uoDisplayDirection_c& r) const { sum += r.direction.x(); }
    void operator()(const uoDisplayFrame_c& r) const { sum += r.origin.x(); }
    void operator()(const VectorPolyline& r) const { sum += r.points.back().z(); }
    void operator()(const VectorString& r) const { sum += r.text[0]; }
};

double walkVector(const std::vector<VectorItem>& items) {
    double sum = 0;
    for (const VectorItem& item : items) std::visit(VectorWalker{sum}, item.record);
    return sum;
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }
// Bytes in use from the heap, mapped chunks included (large vectors are mapped).
std::size_t heapBytes() {
    // These totals count malloc's chunks, so headers and rounding are part of the bytes per item
    // on both sides.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void RunLists(benchmark::State& state, bool withVariableParts) {
    // Built on the first call, whichever benchmark that is, and kept until exit. Both exist before
    // the first heap reading, so their records are not counted as the list's or the vector's.
    static const Source fixed(false);
    static const Source mixed(true);
    const Source& source = withVariableParts ? mixed : fixed;
    // Times are in seconds and the smallest of the iterations is kept; the large start value gives
    // way to the first measurement.
    double listAdd = 1e9, listWalk = 1e9, listFree = 1e9, vectorAdd = 1e9, vectorWalk = 1e9, vectorFree = 1e9;
    double listBytes = 0, vectorBytes = 0, payload = 0;
    for (auto _ : state) {
        {
            // Read before the list object is made, so the growth includes the object itself.
            const std::size_t before = heapBytes();
            auto t0 = Clock::now();
            auto list = std::make_unique<suDynList>();
            for (std::size_t i = 0; i < kItems; ++i) list->AddTail(source[i]);
            listAdd = std::min(listAdd, seconds(t0));
            listBytes = static_cast<double>(heapBytes() - before);
            // Reset for each iteration, since the sum must cover one list only to be comparable
            // with listBytes.
            payload = 0;
            for (const uoDisplayItem_c& item : *list) payload += static_cast<double>(item.getSize());
            t0 = Clock::now();
            // Without this the compiler could drop the walk, as its sum is not used.
            benchmark::DoNotOptimize(walkList(*list));
            listWalk = std::min(listWalk, seconds(t0));
            t0 = Clock::now();
            list->RemoveAll();
            listFree = std::min(listFree, seconds(t0));
        }
        {
            const std::size_t before = heapBytes();
            auto t0 = Clock::now();
            // Nothing is reserved, so the add time includes the regrowth and the byte count the
            // spare capacity. Where capacity doubles, a million items end in room for 1,048,576.
            auto items = std::make_unique<std::vector<VectorItem>>();
            for (std::size_t i = 0; i < kItems; ++i) items->push_back(toVector(source[i]));
            vectorAdd = std::min(vectorAdd, seconds(t0));
            vectorBytes = static_cast<double>(heapBytes() - before);
            t0 = Clock::now();
            benchmark::DoNotOptimize(walkVector(*items));
            vectorWalk = std::min(vectorWalk, seconds(t0));
            t0 = Clock::now();
            // Destroys the records with their inner containers, then the buffer and the vector
            // object.
            items.reset();
            vectorFree = std::min(vectorFree, seconds(t0));
        }
    }
    const double n = static_cast<double>(kItems);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kItems));
    // The vector's time is on top, so a larger ratio favours the list: 40 ms against 50 ms gives
    // 0.8.
    state.counters["add_vs_vector"] = vectorAdd / listAdd;
    state.counters["walk_vs_vector"] = vectorWalk / listWalk;
    state.counters["list_add_ms"] = listAdd * 1e3;
    state.counters["list_walk_ms"] = listWalk * 1e3;
    state.counters["list_bytes_per_item"] = listBytes / n;
    state.counters["vector_bytes_per_item"] = vectorBytes / n;
    // For example, 100 MB of heap growth for 90 MB of item sizes gives 10 bytes per item.
    state.counters["overhead_bytes_per_item"] = (listBytes - payload) / n;
    state.counters["removeall_ms"] = listFree * 1e3;
    state.counters["removeall_vs_vector"] = vectorFree / listFree;
}

void BM_FixedItems(benchmark::State& state) { RunLists(state, false); }
void BM_MixedItems(benchmark::State& state) { RunLists(state, true); }

// An iteration builds, walks and frees both containers, so the library's own time column covers
// the two together; the counters tell them apart.
BENCHMARK(BM_FixedItems)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MixedItems)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace qmdl

BENCHMARK_MAIN();
