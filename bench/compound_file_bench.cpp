// Compound-file reading speed against plain reads of the same bytes, and the
// cost of opening and enumerating storages of growing size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "framework/cstring.h"
#include "platform/cfb/storage_entry_points.h"
#include "platform/utf_conversion.h"

// The baseline reads with plain read(); <fcntl.h> comes after the storage
// header, whose LOCK_WRITE it would otherwise shadow with a macro.
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace qmdl;

constexpr std::size_t kStreamBytes = std::size_t{64} << 20;
constexpr std::size_t kPiece = std::size_t{64} << 10;
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

fixtures::TempDir& Folder() {
    static fixtures::TempDir dir;
    return dir;
}

// A compound file holding one 64 MiB stream, and a plain file of the same bytes.
const std::pair<std::string, std::string>& LargeFiles() {
    static const auto files = [] {
        const std::string cfb = Folder().file("large.cfb"), plain = Folder().file("large.bin");
        const fixtures::Bytes data = fixtures::Pattern(kStreamBytes, 42);
        fixtures::WriteFileBytes(plain, data);
        IStorage* root = nullptr;
        StgCreateDocfile(Utf8ToUtf16(cfb).c_str(), kRW | STGM_CREATE, 0, &root);
        IStream* s = nullptr;
        root->CreateStream(u"DisplayLists", kRW, 0, 0, &s);
        s->Write(data.data(), static_cast<ULONG>(data.size()), nullptr);
        s->Release();
        root->Release();
        return std::make_pair(cfb, plain);
    }();
    return files;
}

double PlainRead(const std::string& path, std::vector<BYTE>& buffer) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(total);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double StreamRead(const std::string& path, std::vector<BYTE>& buffer) {
    const auto start = std::chrono::steady_clock::now();
    IStorage* root = nullptr;
    StgOpenStorage(Utf8ToUtf16(path).c_str(), nullptr, STGM_READ | STGM_TRANSACTED | STGM_NOSNAPSHOT, nullptr, 0, &root);
    IStream* s = nullptr;
    root->OpenStream(u"DisplayLists", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
    std::size_t total = 0;
    for (ULONG got = 1; got > 0;) {
        s->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &got);
        total += got;
    }
    s->Release();
    root->Release();
    benchmark::DoNotOptimize(total);
    if (total != kStreamBytes) std::fprintf(stderr, "short stream read\n");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both reads in every iteration (the plain one untimed), so that the ratio
// compares like with like.
void BM_StreamRead64MiBIn64KiB(benchmark::State& state) {
    const auto& [cfb, plain] = LargeFiles();
    std::vector<BYTE> buffer(kPiece);
    double plainSeconds = 0, streamSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plainSeconds += PlainRead(plain, buffer);
        state.ResumeTiming();
        streamSeconds += StreamRead(cfb, buffer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
    state.counters["plain_read_ratio"] = plainSeconds / streamSeconds;
}
BENCHMARK(BM_StreamRead64MiBIn64KiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

const std::string& ManyElements(int count) {
    static std::map<int, std::string> files;
    auto& path = files[count];
    if (path.empty()) {
        path = Folder().file("many" + std::to_string(count) + ".cfb");
        IStorage* root = nullptr;
        StgCreateDocfile(Utf8ToUtf16(path).c_str(), kRW | STGM_CREATE | STGM_TRANSACTED, 0, &root);
        for (int k = 0; k < count; ++k) {
            IStream* s = nullptr;
            root->CreateStream(Utf8ToUtf16("config-" + std::to_string(k) + "-tess").c_str(), kRW, 0, 0, &s);
            s->Write("data", 4, nullptr);
            s->Release();
        }
        root->Commit(STGC_DEFAULT);
        root->Release();
    }
    return path;
}

// Opening the file and fetching every element in batches of 512.
void BM_OpenAndEnumerate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string& path = ManyElements(count);
    std::vector<STATSTG> batch(512);
    for (auto _ : state) {
        IStorage* root = nullptr;
        StgOpenStorage(Utf8ToUtf16(path).c_str(), nullptr, STGM_READ | STGM_TRANSACTED, nullptr, 0, &root);
        IEnumSTATSTG* e = nullptr;
        root->EnumElements(0, nullptr, 0, &e);
        std::size_t seen = 0;
        for (ULONG got = 512; got == 512;) {
            e->Next(512, batch.data(), &got);
            for (ULONG k = 0; k < got; ++k) CoTaskMemFree(batch[k].pwcsName);
            seen += got;
        }
        e->Release();
        root->Release();
        if (seen != static_cast<std::size_t>(count)) std::fprintf(stderr, "enumerated %zu of %d\n", seen, count);
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Seconds per element: flat when the cost is linear in the count.
    state.counters["per_element"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenAndEnumerate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
