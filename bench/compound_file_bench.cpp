// Compound-file reading speed against libgsf's reader on the same files in
// the same run, and against plain reads of the same bytes; and the cost of
// opening and enumerating storages of growing size.
//
// The libgsf benchmarks time both readers in every iteration (in turns, so
// that neither always meets a warmer cache) and report "ratio", our time over
// libgsf's: below 1 we are faster.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "framework/cstring.h"
#include "platform/cfb/storage_entry_points.h"
#include "platform/utf_conversion.h"

// After the storage header: glib defines TRUE and FALSE as macros.
#include <gsf/gsf.h>

// The baseline reads with plain read(); <fcntl.h> comes after the storage
// header, whose LOCK_WRITE it would otherwise shadow with a macro.
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace qmdl;

constexpr std::size_t kStreamBytes = std::size_t{64} << 20;
// Size of the buffer for the bulk reads by both readers, and of the pieces in which WriteStream
// writes.
constexpr std::size_t kPiece = std::size_t{64} << 10;
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kOpenMode = STGM_READ | STGM_TRANSACTED | STGM_NOSNAPSHOT;  // as documents are opened
// Structured storage requires child storages and streams to be opened with exclusive sharing,
// whatever mode the root was opened in.
constexpr DWORD kChildMode = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Made on first use and kept until the program ends, so the cached paths below stay usable for all
// benchmarks.
fixtures::TempDir& Folder() {
    static fixtures::TempDir dir;
    return dir;
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Creates a compound file with the given sector size, 512 or 4096 here. The root is transacted:
// what is written under it reaches the file when the caller commits. The caller also releases the
// returned pointer.
IStorage* CreateFile(const std::string& path, ULONG sectorSize) {
    STGOPTIONS options;
    options.ulSectorSize = sectorSize;
    IStorage* root = nullptr;
    StgCreateStorageEx(Utf8ToUtf16(path).c_str(), kRW | STGM_CREATE | STGM_TRANSACTED, STGFMT_DOCFILE, 0, &options,
                       nullptr, IID_IStorage, reinterpret_cast<void**>(&root));
    return root;
}

void WriteStream(IStorage* storage, const std::u16string& name, const fixtures::Bytes& data) {
    IStream* s = nullptr;
    storage->CreateStream(name.c_str(), kRW, 0, 0, &s);
    // The last piece is cut to what is left: 150,000 bytes go out as 65,536, 65,536 and 18,928.
    // Empty data leaves an empty stream.
    for (std::size_t done = 0; done < data.size(); done += kPiece)
        s->Write(data.data() + done, static_cast<ULONG>(std::min(kPiece, data.size() - done)), nullptr);
    s->Release();
}

// What a reader of every stream must have seen.
struct Corpus {
    // Serves both as the expected contents of a file and as a reader's tally. A tally leaves path
    // empty.
    std::string path;
    std::size_t streams = 0;
    std::uint64_t bytes = 0;
};

// 20,000 streams of 1 to 8 KiB in 50 storages: about half of them live in
// the mini stream.
const Corpus& SmallStreams(ULONG sectorSize) {
    // Map entries do not move when others are added, so references returned earlier stay valid.
    static std::map<ULONG, Corpus> corpora;
    Corpus& c = corpora[sectorSize];
    // A path that is set marks the corpus as already built for this sector size.
    if (!c.path.empty()) return c;
    c.path = Folder().file("small" + std::to_string(sectorSize) + ".cfb");
    IStorage* root = CreateFile(c.path, sectorSize);
    // Fixed start for a linear congruential generator that wraps at 32 bits, so both sector sizes
    // get the same sequence of stream sizes.
    std::uint32_t x = 7;
    for (int s = 0; s < 50; ++s) {
        IStorage* storage = nullptr;
        root->CreateStorage(Utf8ToUtf16("Config-" + std::to_string(s)).c_str(), kRW, 0, 0, &storage);
        for (int k = 0; k < 400; ++k) {
            x = x * 1103515245u + 12345u;
            // The low bits of such a generator repeat quickly, so they are shifted out. The
            // remainder is 0 to 7168, giving 1024 to 8192 bytes; the first x is 3429651764, which
            // makes a stream of 6409.
            const std::size_t size = 1024 + (x >> 8) % (7 * 1024 + 1);
            WriteStream(storage, Utf8ToUtf16("Body-" + std::to_string(k) + "-tess"), fixtures::Pattern(size, x));
            ++c.streams;
            c.bytes += size;
        }
        storage->Release();
    }
    // Releasing a transacted root without committing would discard all the streams.
    root->Commit(STGC_DEFAULT);
    root->Release();
    return c;
}

const Corpus& LargeStream() {
    static const Corpus c = [] {
        // The expected tally is written down directly: one stream of 256 MiB, which Check later
        // compares with what was read.
        Corpus made{Folder().file("large256.cfb"), 1, std::uint64_t{256} << 20};
        IStorage* root = CreateFile(made.path, 512);
        WriteStream(root, u"DisplayLists", fixtures::Pattern(static_cast<std::size_t>(made.bytes), 5));
        root->Commit(STGC_DEFAULT);
        root->Release();
        return made;
    }();
    return c;
}

// Every stream under storage, read whole in pieces of buffer's size.
void ReadTreeOurs(IStorage* storage, std::vector<BYTE>& buffer, Corpus& seen) {
    IEnumSTATSTG* e = nullptr;
    storage->EnumElements(0, nullptr, 0, &e);
    STATSTG st{};
    // Next gives S_OK while it delivers the one element asked for and S_FALSE at the end.
    while (e->Next(1, &st, nullptr) == S_OK) {
        if (st.type == STGTY_STORAGE) {
            IStorage* sub = nullptr;
            // A child that cannot be opened is passed over; the tally then falls short and Check
            // reports it.
            if (SUCCEEDED(storage->OpenStorage(st.pwcsName, nullptr, kChildMode, nullptr, 0, &sub))) {
                // The same buffer serves all levels, as its contents are not needed after a read.
                ReadTreeOurs(sub, buffer, seen);
                sub->Release();
            }
        } else {
            IStream* s = nullptr;
            if (SUCCEEDED(storage->OpenStream(st.pwcsName, nullptr, kChildMode, 0, &s))) {
                // Counted on opening, so that an empty stream counts too.
                ++seen.streams;
                // got starts at 1 just to enter the loop; a read that delivers nothing ends it.
                for (ULONG got = 1; got > 0;) {
                    if (FAILED(s->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &got))) break;
                    seen.bytes += got;
                }
                s->Release();
            }
        }
        // The enumerator allocates the name and leaves freeing it to the caller, for storages and
        // streams alike.
        CoTaskMemFree(st.pwcsName);
    }
    e->Release();
}

// If the file does not open, the tally stays at zero, which Check shows as a mismatch.
Corpus ReadAllOurs(const std::string& path, std::vector<BYTE>& buffer) {
    Corpus seen;
    IStorage* root = nullptr;
    if (FAILED(StgOpenStorage(Utf8ToUtf16(path).c_str(), nullptr, kOpenMode, nullptr, 0, &root))) return seen;
    ReadTreeOurs(root, buffer, seen);
    root->Release();
    return seen;
}

void ReadTreeGsf(GsfInfile* storage, std::vector<BYTE>& buffer, Corpus& seen) {
    const int count = gsf_infile_num_children(storage);
    for (int k = 0; k < count; ++k) {
        GsfInput* child = gsf_infile_child_by_index(storage, k);
        if (!child) continue;
        // libgsf gives -1 for a plain stream. An empty storage gives 0 and must still be treated
        // as a storage, hence >= 0.
        if (gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            ReadTreeGsf(GSF_INFILE(child), buffer, seen);
        } else {
            ++seen.streams;
            for (gsf_off_t left = gsf_input_remaining(child); left > 0;) {
                // gsf_input_read delivers the full length asked for or fails, so the last request
                // is cut to what remains.
                const auto n = static_cast<std::size_t>(std::min<gsf_off_t>(left, static_cast<gsf_off_t>(buffer.size())));
                if (!gsf_input_read(child, n, buffer.data())) break;
                seen.bytes += n;
                left -= static_cast<gsf_off_t>(n);
            }
        }
        // gsf_infile_child_by_index returned a reference of our own, which is dropped here for
        // storages and streams alike.
        g_object_unref(child);
    }
}

Corpus ReadAllGsf(const std::string& path, std::vector<BYTE>& buffer) {
    Corpus seen;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), nullptr);
    if (!input) return seen;
    GsfInfile* root = gsf_infile_msole_new(input, nullptr);
    // The infile holds its own reference to the input. Dropping ours before the test covers the
    // case where the file was not accepted as well.
    g_object_unref(input);
    if (!root) return seen;
    ReadTreeGsf(root, buffer, seen);
    g_object_unref(root);
    return seen;
}

// Compares counts, not contents. A mismatch is printed and the benchmark goes on.
void Check(const char* who, const Corpus& expected, const Corpus& seen) {
    if (seen.streams != expected.streams || seen.bytes != expected.bytes)
        std::fprintf(stderr, "%s read %zu streams, %llu bytes of %zu, %llu\n", who, seen.streams,
                     static_cast<unsigned long long>(seen.bytes), expected.streams,
                     static_cast<unsigned long long>(expected.bytes));
}

// Reads every stream of corpus with both readers in every iteration; the
// reported time is ours.
void ReadEveryStream(benchmark::State& state, const Corpus& corpus) {
    std::vector<BYTE> buffer(kPiece);
    double ours = 0, gsf = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Fresh tallies for this iteration; otherwise the counts would add up over the iterations
        // and fail the check.
        Corpus a, b;
        double t = 0, u = 0;
        auto runOurs = [&] { t = Seconds([&] { a = ReadAllOurs(corpus.path, buffer); }); };
        auto runGsf = [&] { u = Seconds([&] { b = ReadAllGsf(corpus.path, buffer); }); };
        // The comma operator fixes the order of the two calls, and the flag flips after each pair.
        if (oursFirst) runOurs(), runGsf();
        else runGsf(), runOurs();
        oursFirst = !oursFirst;
        Check("ours", corpus, a);
        Check("libgsf", corpus, b);
        // Hands our time alone to the framework, leaving out libgsf's run and the checks.
        state.SetIterationTime(t);
        ours += t;
        gsf += u;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
    // A ratio of the summed times, so long iterations weigh more than short ones: 2 s against 4 s
    // gives 0.5.
    state.counters["ratio"] = ours / gsf;
    state.counters["gsf_ms"] = 1000 * gsf / static_cast<double>(state.iterations());
}

// The corpus is built while the argument is evaluated, before the timing loop starts.
void BM_SmallStreamsVsGsf(benchmark::State& state) { ReadEveryStream(state, SmallStreams(512)); }
void BM_SmallStreams4096VsGsf(benchmark::State& state) { ReadEveryStream(state, SmallStreams(4096)); }
void BM_LargeStreamVsGsf(benchmark::State& state) { ReadEveryStream(state, LargeStream()); }
// UseManualTime makes the framework use the value from SetIterationTime; its own clock would
// include libgsf's reading.
BENCHMARK(BM_SmallStreamsVsGsf)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SmallStreams4096VsGsf)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LargeStreamVsGsf)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A compound file holding one 64 MiB stream, and a plain file of the same bytes.
const std::pair<std::string, std::string>& LargeFiles() {
    static const auto files = [] {
        const std::string cfb = Folder().file("large.cfb"), plain = Folder().file("large.bin");
        const fixtures::Bytes data = fixtures::Pattern(kStreamBytes, 42);
        fixtures::WriteFileBytes(plain, data);
        IStorage* root = nullptr;
        // Opened without STGM_TRANSACTED, so the stream is written directly and no commit is
        // needed before the release.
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

// Opening and closing are timed here, as StreamRead times them for the compound file.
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
    StgOpenStorage(Utf8ToUtf16(path).c_str(), nullptr, kOpenMode, nullptr, 0, &root);
    IStream* s = nullptr;
    root->OpenStream(u"DisplayLists", nullptr, kChildMode, 0, &s);
    // Counts what the reads deliver, so that a stream which ends early is reported below instead
    // of passing as a fast read.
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
    // Both files are made here, on the first call, before the loop begins.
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
    // Plain over stream, the other way round from "ratio" above: 1 means as fast as a plain read,
    // 0.5 means twice as slow.
    state.counters["plain_read_ratio"] = plainSeconds / streamSeconds;
}
BENCHMARK(BM_StreamRead64MiBIn64KiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Returns the path of a file with count small streams directly in the root, made on the first
// request for that count. The reference stays valid when files for other counts are added.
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
        // One commit after all the streams are created writes them out together.
        root->Commit(STGC_DEFAULT);
        root->Release();
    }
    return path;
}

// Opens the file and fetches every element in batches of 512.
void OpenAndEnumerate(const std::string& path, int count, std::vector<STATSTG>& batch) {
    IStorage* root = nullptr;
    StgOpenStorage(Utf8ToUtf16(path).c_str(), nullptr, kOpenMode, nullptr, 0, &root);
    IEnumSTATSTG* e = nullptr;
    root->EnumElements(0, nullptr, 0, &e);
    std::size_t seen = 0;
    // A batch that is not full ends the loop: 1000 elements come as 512 and 488. A count divisible
    // by 512 would take one more call, which delivers none.
    for (ULONG got = 512; got == 512;) {
        // batch must have room for the 512 entries requested.
        e->Next(512, batch.data(), &got);
        // Just the first got entries were filled by this call; those after them may still hold
        // pointers freed in an earlier round.
        for (ULONG k = 0; k < got; ++k) CoTaskMemFree(batch[k].pwcsName);
        seen += got;
    }
    e->Release();
    root->Release();
    if (seen != static_cast<std::size_t>(count)) std::fprintf(stderr, "enumerated %zu of %d\n", seen, count);
}

void BM_OpenAndEnumerate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // Creates the file if needed, so that this cost stays outside the loop.
    const std::string& path = ManyElements(count);
    std::vector<STATSTG> batch(512);
    for (auto _ : state) OpenAndEnumerate(path, count, batch);
    state.SetItemsProcessed(state.iterations() * count);
    // Seconds per element: flat when the cost is linear in the count.
    state.counters["per_element"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenAndEnumerate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same 100,000 elements as one file, and as a hundred opens of a file
// of 1,000, in turns in every iteration: "growth" is the time per element
// of the large file over that of the small one (1 when linear).
void BM_OpenAndEnumerateGrowth(benchmark::State& state) {
    const std::string& small = ManyElements(1000);
    const std::string& large = ManyElements(100000);
    std::vector<STATSTG> batch(512);
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        // 100 times 1000 elements equals the count of the large file, so the two sums can be
        // divided directly. The small side also bears the cost of a hundred opens.
        smallSeconds += Seconds([&] {
            for (int k = 0; k < 100; ++k) OpenAndEnumerate(small, 1000, batch);
        });
        largeSeconds += Seconds([&] { OpenAndEnumerate(large, 100000, batch); });
    }
    state.counters["growth"] = largeSeconds / smallSeconds;
}
BENCHMARK(BM_OpenAndEnumerateGrowth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // libgsf must be initialised before the benchmarks use it, and is shut down after they have
    // finished.
    gsf_init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gsf_shutdown();
    return 0;
}
