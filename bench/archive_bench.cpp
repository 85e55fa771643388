// Reading a 64 MiB archive from memory, against memcpy of the same bytes.
// Each benchmark reports `vs_memcpy`: memcpy's time over the archive's time
// for the same bytes, measured in the same run (1.0 = as fast as memcpy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "fixtures/archive_writer.h"
#include "framework/archive.h"
#include "memcpy_baseline.h"

namespace qmdl {
namespace {

// 64u << 20 is 67,108,864 bytes. The builders test the size before adding a unit, so an archive
// can end slightly above its limit.
constexpr std::size_t kArchiveBytes = 64u << 20;

class BenchRecord : public CObject {
    DECLARE_SERIAL(BenchRecord)

public:
    void Serialize(CArchive& ar) override { ar >> value; }
    DWORD value = 0;
};
IMPLEMENT_SERIAL(BenchRecord, CObject, VERSIONABLE_SCHEMA | 1)

template <class ReadAll>
void RunArchive(benchmark::State& state, const fixtures::Bytes& bytes, ReadAll readAll) {
    double best = 1e9;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load, 65536);
        readAll(ar);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["vs_memcpy"] = MemcpySeconds(bytes) / best;
}

const fixtures::Bytes& BlockArchive(std::size_t& blocks) {
    // The initializer of bytes fills count, so count is copied to blocks only after bytes exists.
    // Later calls skip the build and return the same pair.
    static std::size_t count = 0;
    static const fixtures::Bytes bytes = [] {
        // DWORD arrays of 64 Ki elements, each followed by a wide string.
        fixtures::ArchiveWriter w;
        std::uint32_t k = 0;
        while (w.size() < kArchiveBytes) {
            w.count(65536);
            for (int i = 0; i < 65536; ++i) w.u32(k++);
            w.wstr(std::u16string(4000, u'x'));
            ++count;
        }
        return w.bytes();
    }();
    blocks = count;
    return bytes;
}

void BM_BlockReads(benchmark::State& state) {
    std::size_t blocks = 0;
    const auto& bytes = BlockArchive(blocks);
    RunArchive(state, bytes, [&](CArchive& ar) {
        // Declared outside the loop so that one vector and one string serve all blocks. The reads
        // follow the writer's order: count, elements, string.
        std::vector<DWORD> values;
        CString text;
        for (std::size_t b = 0; b < blocks; ++b) {
            ar.ReadArray(values, ar.ReadCount());
            ar >> text;
            benchmark::DoNotOptimize(values.data());
        }
    });
}
BENCHMARK(BM_BlockReads)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PrimitivesOneByOne(benchmark::State& state) {
    // Static because the benchmark function may be entered several times while the iteration count
    // is being settled, and the fill should happen once.
    static const fixtures::Bytes bytes(kArchiveBytes, 0x5A);
    RunArchive(state, bytes, [&](CArchive& ar) {
        DWORD sum = 0;
        // 67,108,864 / 4 gives 16,777,216 separate extractions. The sum gives every value a use,
        // so the loop can't be optimized away.
        for (std::size_t k = 0; k < bytes.size() / 4; ++k) {
            DWORD d;
            ar >> d;
            sum += d;
        }
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_PrimitivesOneByOne)->Unit(benchmark::kMillisecond)->MinTime(1.0);

const fixtures::Bytes& ObjectArchive(std::size_t& objects) {
    static std::size_t count = 0;
    static const fixtures::Bytes bytes = [] {
        // A new object, then a back-reference to it: 6 + 2 bytes a pair.
        fixtures::ArchiveWriter w;
        while (w.size() < kArchiveBytes / 4) {
            // The index identifies the new object for the reference that follows, and also serves
            // as the record's four-byte value.
            const auto index = w.object("BenchRecord");
            w.u32(index);
            w.ref(index);
            count += 2;
        }
        return w.bytes();
    }();
    objects = count;
    return bytes;
}

void BM_ObjectsWithBackReferences(benchmark::State& state) {
    std::size_t objects = 0;
    const auto& bytes = ObjectArchive(objects);
    RunArchive(state, bytes, [&](CArchive& ar) {
        // objects counts new objects and back-references alike, so each pair takes two ReadObject
        // calls and adds two to objects_per_s.
        for (std::size_t k = 0; k < objects; ++k) benchmark::DoNotOptimize(ar.ReadObject(nullptr, CArchive::Take::none));
    });
    state.counters["objects_per_s"] =
        benchmark::Counter(static_cast<double>(objects) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ObjectsWithBackReferences)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace qmdl

BENCHMARK_MAIN();
