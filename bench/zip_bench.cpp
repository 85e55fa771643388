// The zip container on real files, each benchmark against a baseline run in
// the same program:
// - the index of a container of 10,000 entries, against a bare walk of its
//   central directory with the zip core (vs_walk: walk time over index time);
// - the index of a container of 100,000 entries, against the same index
//   parsed from the central directory already in memory (memory_ratio: index
//   time over parse time; 1.0 = the file costs nothing);
// - nodeExists over the names of that container, against the same look-ups
//   in a std::unordered_set of the names (vs_hash_set);
// - reading a 64 MiB entry, against zlib's raw inflate of the same deflate
//   data in memory (vs_inflate: inflate time over our time; 1.0 = as fast);
// - a storage commit that replaces one small stream in a 200 MB container,
//   against copying the file (vs_copy) and copying it to disk for good
//   (vs_copy_sync).
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "fixtures/zip_image.h"
#include "framework/cstring.h"
#include "platform/utf_conversion.h"
#include "platform/win32_file.h"
#include "storage/file_lock_bytes.h"
#include "storage/file_storage.h"
#include "storage/zip/zip_container.h"
#include "storage/zip/zip_storage_node.h"

namespace qmdl {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

using fixtures::OpenArchive;

// Every container and copy goes into this one directory. It is a function-local static, so it is
// created on first use and the paths handed out stay usable for the whole run.
fixtures::TempDir& Folder() {
    static fixtures::TempDir dir;
    return dir;
}

// Writes the named container through the archive class under test, entries in the order given, and
// returns its full path. Each failing step aborts, so no benchmark can measure a half-written
// container.
std::u16string WriteContainer(const std::string& name, const std::vector<std::pair<std::u16string, fixtures::Bytes>>& entries) {
    const std::u16string path = Utf8ToUtf16(Folder().file(name));
    auto a = OpenArchive(path);
    if (a->open(kvtModeWrite) != kvtOK) std::abort();
    for (const auto& [entry, data] : entries)
        if (a->writeEntry(entry, data) != kvtOK) std::abort();
    if (a->close() != kvtOK) std::abort();
    return path;
}

// Text-like data that deflate at level 1 shrinks about four times.
fixtures::Bytes Compressible(std::size_t size) {
    fixtures::Bytes out(size);
    // One noise byte is used per eight output bytes. The largest index is (size - 1) / 8, which
    // size / 8 + 1 bytes cover, even for size 0.
    const fixtures::Bytes noise = fixtures::Pattern(size / 8 + 1, 77);
    static const char words[] = "vertex normal face edge loop body tessellation display list component ";
    // Seven bytes of text, then one of noise. The text index k * 7 / 8 runs 0, 0, 1, 2, 3, 4, 5
    // for k = 0 to 6, and k = 8 gives 7, so the output starts "vvertex", noise, "nnormal", noise.
    // The modulus leaves out the terminating zero of words.
    for (std::size_t k = 0; k < size; ++k)
        out[k] = (k % 8 == 7) ? noise[k / 8] : static_cast<std::uint8_t>(words[(k * 7 / 8) % (sizeof words - 1)]);
    return out;
}

// ---------------------------------------------------------------------------

// A container of count entries of 16 bytes, ten streams to a node.
std::u16string ManyEntries(const std::string& file, int count, const char* format) {
    std::vector<std::pair<std::u16string, fixtures::Bytes>> entries;
    char name[64];
    for (int k = 0; k < count; ++k) {
        // The format must take two ints, the node and the stream. With the ten-thousand format, k
        // = 1234 becomes Contents/Node_0123/Stream_4, and its 16 bytes all hold 1234 mod 256 =
        // 210.
        std::snprintf(name, sizeof name, format, k / 10, k % 10);
        entries.emplace_back(Utf8ToUtf16(name), fixtures::Bytes(16, static_cast<std::uint8_t>(k)));
    }
    return WriteContainer(file, entries);
}

// The library calls a benchmark function several times while it settles the iteration count. The
// static keeps the container from being written again each time, and lets the index and look-up
// benchmarks share it.
const std::u16string& TenThousand() {
    static const std::u16string path = ManyEntries("ten-thousand.kvtasm", 10000, "Contents/Node_%04d/Stream_%d");
    return path;
}

double BareWalkSeconds(const std::u16string& path) {
    BYTE header[8];
    kvtWin32FileSystem().readStart(path, header, 8);
    // The first four bytes are packed with the first one highest: 1, 2, 3, 4 give 0x01020304. The
    // casts come before the shifts so that a byte of 0x80 or more is not shifted into the sign bit
    // of an int.
    const DWORD sig = static_cast<DWORD>(header[0]) << 24 | static_cast<DWORD>(header[1]) << 16 |
                      static_cast<DWORD>(header[2]) << 8 | header[3];
    const kvtSignatureTriple* triple = sigMapGenerator::getSigMap().find(sig);
    kvtArchiveIo io(kvtWin32FileSystem(), sig, 4);
    // The signature look-up above stays outside the timing, while opening the container and
    // visiting its entries count. The elapsed time is taken before uf goes out of scope, so
    // closing is not counted either.
    const auto t0 = Clock::now();
    unzFilePtr uf(unzOpen2(path, &io, triple->local, triple->central, triple->end));
    int count = 0;
    char name[512];
    for (int err = unzGoToFirstFile(uf.get()); err == UNZ_OK; err = unzGoToNextFile(uf.get())) {
        unz_file_info info;
        unzGetCurrentFileInfo(uf.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0);
        ++count;
    }
    benchmark::DoNotOptimize(count);
    return Seconds(t0);
}

void BM_IndexOf10000Entries(benchmark::State& state) {
    const std::u16string& path = TenThousand();
    double best = 1e9, bestWalk = 1e9;
    for (auto _ : state) {
        // Walk and index alternate within an iteration, and each keeps its own minimum, so a
        // disturbance in one round does not spoil the ratio. The time the library prints covers
        // both; the counters are the figures to read.
        bestWalk = std::min(bestWalk, BareWalkSeconds(path));
        const auto t0 = Clock::now();
        auto a = OpenArchive(path);
        benchmark::DoNotOptimize(a.get());
        best = std::min(best, Seconds(t0));
    }
    // Baseline over measured time, so higher is better: a walk of 4 ms against an index of 5 ms
    // gives 0.8.
    state.counters["vs_walk"] = bestWalk / best;
    state.counters["index_ms"] = best * 1e3;
}
BENCHMARK(BM_IndexOf10000Entries)->Unit(benchmark::kMillisecond)->MinTime(1.0);

const std::u16string& HundredThousand() {
    static const std::u16string path =
        ManyEntries("hundred-thousand.kvtasm", 100000, "Contents/Node_%05d/Stream_%d");
    return path;
}

// Little-endian reads without a bounds check: the caller makes sure that at + 1 lies inside the
// buffer, or at + 3 for Le32. Bytes 34 12 give 0x1234.
std::uint32_t Le16(const fixtures::Bytes& b, std::size_t at) { return b[at] | static_cast<std::uint32_t>(b[at + 1]) << 8; }
std::uint32_t Le32(const fixtures::Bytes& b, std::size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

// What an index needs at least once the file's bytes are in memory: the end
// record (the container writes no comment, so it ends the file), then each
// central record's fields and name, decoded and entered in a sorted map of
// the entry states, as the container keeps them.
using MemoryIndex = std::map<std::u16string, unz_entry_state>;

// Fills index from the whole container in file, aborting on a malformed record. The caller passes
// an empty index and at least 22 bytes, because the end record is looked for exactly 22 bytes
// before the end.
void ParseIndexInMemory(const fixtures::Bytes& file, MemoryIndex& index) {
    constexpr std::size_t kHeader = 8;
    const fixtures::ZipTriple triple = fixtures::TripleOf(fixtures::SignatureIndexOf(file));
    const std::size_t end = file.size() - 22;
    if (Le32(file, end) != triple.end) std::abort();
    const std::uint32_t count = Le16(file, end + 10);
    // Offsets stored in the container count from behind its 8-byte header, so a stored 100 means
    // byte 108 of the file. pos_in_central_dir below takes the 8 off again to stay in the stored
    // form.
    std::size_t at = kHeader + Le32(file, end + 16);
    // The count field holds at most 0xFFFF: the directory's extent ends the walk.
    for (std::uint32_t k = 0; at < end; ++k) {
        // The 46 fixed bytes must fit before the end record ahead of any field being read. The
        // check on next below does the same for the variable part before the name is viewed.
        if (at + 46 > end || Le32(file, at) != triple.central) std::abort();
        unz_entry_state state;
        state.num_file = k;
        state.pos_in_central_dir = at - kHeader;
        unz_file_info& info = state.cur_file_info;
        info.version = Le16(file, at + 4);
        info.version_needed = Le16(file, at + 6);
        info.flag = Le16(file, at + 8);
        info.compression_method = Le16(file, at + 10);
        info.dosDate = Le32(file, at + 12);
        info.crc = Le32(file, at + 16);
        info.compressed_size = Le32(file, at + 20);
        info.uncompressed_size = Le32(file, at + 24);
        info.size_filename = Le16(file, at + 28);
        info.size_file_extra = Le16(file, at + 30);
        info.size_file_comment = Le16(file, at + 32);
        info.disk_num_start = Le16(file, at + 34);
        info.internal_fa = Le16(file, at + 36);
        info.external_fa = Le32(file, at + 38);
        state.offset_curfile = Le32(file, at + 42);
        state.current_file_ok = true;
        // Name, extra field and comment follow the fixed part in that order. A 28-byte name with
        // neither of the others moves at by 74 bytes.
        const std::size_t next = at + 46 + info.size_filename + info.size_file_extra + info.size_file_comment;
        if (next > end) std::abort();
        const std::string_view name(reinterpret_cast<const char*>(file.data()) + at + 46, info.size_filename);
        // emplace keeps the first of two equal names, so a duplicate leaves the map smaller than
        // the number of records.
        index.emplace(decodeEntryName(name, 4), state);
        at = next;
    }
    // 0xFFFF in the 16-bit field stands for "this many or more", as with 100,000 entries, so the
    // comparison is made just for smaller counts. There it also catches duplicate names.
    if (count != 0xFFFF && count != index.size()) std::abort();
}

fixtures::Bytes FileBytes(const std::u16string& path) {
    std::FILE* f = std::fopen(Utf16ToUtf8(path).c_str(), "rb");
    if (!f) std::abort();
    fixtures::Bytes bytes;
    std::uint8_t piece[65536];
    for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;) bytes.insert(bytes.end(), piece, piece + n);
    std::fclose(f);
    return bytes;
}

void BM_IndexOf100000Entries(benchmark::State& state) {
    const std::u16string& path = HundredThousand();
    // Read once before the loop, so the parse baseline pays for no file access.
    const fixtures::Bytes bytes = FileBytes(path);
    double best = 1e9, bestParse = 1e9;
    for (auto _ : state) {
        // Both indexes are freed outside the timings.
        MemoryIndex index;
        auto t0 = Clock::now();
        ParseIndexInMemory(bytes, index);
        benchmark::DoNotOptimize(index);
        bestParse = std::min(bestParse, Seconds(t0));
        t0 = Clock::now();
        auto a = OpenArchive(path);
        benchmark::DoNotOptimize(a.get());
        best = std::min(best, Seconds(t0));
    }
    // Measured time over baseline, the other way round from vs_walk: 30 ms against a parse of 20
    // ms gives 1.5, and lower is better.
    state.counters["memory_ratio"] = best / bestParse;
    state.counters["index_ms"] = best * 1e3;
    state.counters["parse_ms"] = bestParse * 1e3;
}
BENCHMARK(BM_IndexOf100000Entries)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every entry name, every folder, and as many names that are not there.
std::vector<CString> LookupNames() {
    std::vector<CString> names;
    char name[64];
    for (int k = 0; k < 10000; ++k) {
        std::snprintf(name, sizeof name, "Contents/Node_%04d/Stream_%d", k / 10, k % 10);
        names.emplace_back(name);
        std::snprintf(name, sizeof name, "Contents/Node_%04d/Absent_%d", k / 10, k % 10);
        names.emplace_back(name);
        // Each node is named once, at its first stream. That makes 10,000 streams, 10,000 absent
        // names and 1,000 nodes, 21,000 in all. The nodes have no entry of their own in the
        // container; they exist just as prefixes of the stream names.
        if (k % 10 == 0) {
            std::snprintf(name, sizeof name, "Contents/Node_%04d", k / 10);
            names.emplace_back(name);
        }
    }
    return names;
}

void BM_NodeExistsIn10000Entries(benchmark::State& state) {
    const std::u16string& path = TenThousand();
    const std::vector<CString> names = LookupNames();
    std::unordered_set<std::u16string> set;
    // The set holds the names that must be found, nodes included: 11,000 of the 21,000.
    for (const auto& n : names)
        if (n.Find(u"Absent") < 0) set.insert(n.str());
    auto* bytes = new suFileLockBytes;
    bytes->Init(CString(path), 0, 0);
    {
        // The inner block destroys root before bytes is released below, since root was built on
        // that object.
        ZipStorage root(CString(path), bytes);
        double best = 1e9, bestSet = 1e9;
        for (auto _ : state) {
            auto t0 = Clock::now();
            std::size_t found = 0;
            for (const auto& n : names) found += set.count(n.str());
            benchmark::DoNotOptimize(found);
            bestSet = std::min(bestSet, Seconds(t0));
            t0 = Clock::now();
            found = 0;
            for (const auto& n : names) found += root.nodeExists(n, nullptr, 0) ? 1 : 0;
            benchmark::DoNotOptimize(found);
            best = std::min(best, Seconds(t0));
            // Checked after the time is taken. Both sides must find the same 11,000 names,
            // otherwise the ratio would compare different work.
            if (found != set.size()) std::abort();
        }
        state.counters["ns_per_lookup"] = best * 1e9 / static_cast<double>(names.size());
        state.counters["vs_hash_set"] = bestSet / best;
    }
    bytes->Release();
}
BENCHMARK(BM_NodeExistsIn10000Entries)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---------------------------------------------------------------------------

constexpr std::size_t kBigEntry = 64u << 20;

const fixtures::Bytes& BigData() {
    static const fixtures::Bytes data = Compressible(kBigEntry);
    return data;
}

// Negative window bits select raw deflate without a zlib header or trailer, and InflateSeconds
// must pass the same -15. The output has deflateBound bytes, which lets a single call with
// Z_FINISH complete; it is then cut to total_out.
fixtures::Bytes RawDeflate(const fixtures::Bytes& data) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, 0);
    fixtures::Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// out must already have the full size of the plain data: the inflate is a single call, and
// anything but Z_STREAM_END aborts. Setting up and freeing the inflate state is part of the time.
double InflateSeconds(const fixtures::Bytes& deflated, std::vector<std::uint8_t>& out) {
    const auto t0 = Clock::now();
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
    return Seconds(t0);
}

// The baseline runs in every iteration too, so that both see the same machine.
void BM_Read64MiBEntry(benchmark::State& state) {
    static const std::u16string path = WriteContainer("big-entry.kvtprt", {{u"Contents/DisplayLists__ZLB", BigData()}});
    const fixtures::Bytes deflated = RawDeflate(BigData());
    // The vector fills its bytes with zeros, so its pages are in memory before the first inflate
    // is timed.
    std::vector<std::uint8_t> plain(kBigEntry);
    // Opened once outside the loop, so building the index does not count towards the read.
    auto a = OpenArchive(path);
    double best = 1e9, bestInflate = 1e9;
    std::vector<BYTE> bytes;  // its memory serves every read
    for (auto _ : state) {
        bestInflate = std::min(bestInflate, InflateSeconds(deflated, plain));
        const auto t0 = Clock::now();
        if (a->readEntry(u"Contents/DisplayLists__ZLB", bytes) != kvtOK || bytes.size() != kBigEntry) std::abort();
        benchmark::DoNotOptimize(bytes.data());
        best = std::min(best, Seconds(t0));
    }
    state.counters["vs_inflate"] = bestInflate / best;
    state.counters["read_ms"] = best * 1e3;
}
BENCHMARK(BM_Read64MiBEntry)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---------------------------------------------------------------------------

const std::u16string& BigContainer() {
    static const std::u16string path = [] {
        std::vector<std::pair<std::u16string, fixtures::Bytes>> entries;
        // 100 entries of 2 MiB are 209,715,200 bytes, each from a seed of its own. Contents/Small
        // is the stream that the commit benchmark replaces.
        for (int k = 0; k < 100; ++k)
            entries.emplace_back(Utf8ToUtf16("Contents/Part_" + std::to_string(k)),
                                 fixtures::Pattern(2u << 20, static_cast<std::uint32_t>(k)));
        entries.emplace_back(u"Contents/Small", fixtures::Bytes(100, 's'));
        return WriteContainer("two-hundred.kvtasm", entries);
    }();
    return path;
}

// Time to copy the container, with sync also the time to open the copy again and flush it to disk.
// The copy is deleted after the clock is read, so every call creates the file anew.
double CopySeconds(const std::u16string& from, bool sync) {
    const std::u16string to = Utf8ToUtf16(Folder().file("copy.bin"));
    const auto t0 = Clock::now();
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) std::abort();
    if (sync) {
        HANDLE h = CreateFileW(to.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        FlushFileBuffers(h);
        CloseHandle(h);
    }
    const double seconds = Seconds(t0);
    DeleteFileW(to.c_str());
    return seconds;
}

void BM_CommitOneSmallStreamIn200MB(benchmark::State& state) {
    const std::u16string& path = BigContainer();
    double best = 1e9, bestCopy = 1e9, bestSync = 1e9;
    std::uint8_t round = 0;
    for (auto _ : state) {
        bestCopy = std::min(bestCopy, CopySeconds(path, false));
        bestSync = std::min(bestSync, CopySeconds(path, true));
        // Opened after both copies and before the clock starts. It is destroyed at the end of the
        // iteration, so no storage is open on the container while the next round copies it.
        std::unique_ptr<suFileStorage> storage(
            suFileStorage::createStorage(CString(path), 1, nullptr, nullptr, 0, 0, nullptr, nullptr));
        const auto t0 = Clock::now();
        if (storage->attachToNode(1, CString(u"Contents"), 0, suCompressionNone) != 1) std::abort();
        if (storage->attachToNode(1, CString(u"Small"), 1, suCompressionNone) != 1) std::abort();
        // The fill byte is 1, 2, 3 over the three rounds, so each commit writes content that
        // differs from the original 's' bytes and from the round before.
        const fixtures::Bytes data(100, ++round);
        storage->getArchive()->Write(data.data(), static_cast<UINT>(data.size()));
        // The stream is released before the child storage that holds it, the reverse of the attach
        // order, and both before the commit at the top.
        storage->releaseStream();
        storage->releaseChildStorage();
        if (storage->Commit(commitTop, 0) != S_OK) std::abort();
        best = std::min(best, Seconds(t0));
    }
    state.counters["vs_copy"] = bestCopy / best;
    state.counters["commit_ms"] = best * 1e3;
    state.counters["copy_ms"] = bestCopy * 1e3;
    state.counters["vs_copy_sync"] = bestSync / best;
}
// The count is fixed because one round copies some 200 MB twice besides the commit.
BENCHMARK(BM_CommitOneSmallStreamIn200MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qmdl

BENCHMARK_MAIN();
