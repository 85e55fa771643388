// Reading a "__ZLB" node while its job decodes on another thread. A table of
// block sizes from 1 byte to 1 MiB (every block but the last is 1 MiB in a
// well-formed node; damaged or hostile writers cut them shorter), with the
// last block whole or shorter, x read sizes from 1 byte to 8 MiB, x the two
// ways of reading (the compressed file's own Read, and the framework's
// archive over it), x the job on the pool's worker or on a thread of its
// own; so every case runs twice, each under a deadline, so that a reader and
// a job waiting on each other fail the test in seconds instead of blocking
// it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "fixtures/document_builder.h"
#include "framework/archive.h"
#include "storage/compression/compressed_file.h"
#include "storage/compression/decompression_pool.h"
#include "deadline.h"

namespace qmdl::test {
using namespace fixtures;
namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// A case that takes longer than this hangs (the slowest, under the
// sanitizers, takes well under a second).
constexpr auto kDeadline = std::chrono::seconds(10);

// Sizes around the pieces the decoder hands over (2048 bytes), the ring
// (two 1 MiB blocks) and its quarter, and blocks that do and do not divide
// the ring, so that blocks decode in place and through the write callback.
constexpr std::size_t kBlockSizes[] = {1, 1000, 2048, 4096, 65536, 300000, 700 * kKiB, kMiB - 1, kMiB};
constexpr std::size_t kReadSizes[] = {1,        4095,           65536,    700 * kKiB, kMiB,
                                      1500 * kKiB, 2 * kMiB, 3 * kMiB, 8 * kMiB};

enum class Path { fileRead, archive };
enum class Runner { worker, oneOffThread };

// Past the ring and past the first read: 8 MiB for reads of 8 MiB, 5 MiB
// for reads of 1 to 3 MiB, 3 MiB below, 2.5 MiB for reads of one byte; at
// most 4096 blocks (tiny blocks cost their headers). A short last block is a
// third of a block and one byte more.
std::size_t StreamLength(std::size_t block, bool shortLast, std::size_t piece) {
    const std::size_t target = piece == 1 ? 5 * kMiB / 2 : piece < kMiB ? 3 * kMiB : piece < 8 * kMiB ? 5 * kMiB : 8 * kMiB;
    const std::size_t whole = std::min<std::size_t>(target / block, 4096);
    return whole * block + (shortLast ? block / 3 + 1 : 0);
}

// Bytes without repeats, so that a byte out of place shows.
const Bytes& Plain() {
    static const Bytes plain = [] {
        Bytes out(9 * kMiB);
        std::uint32_t x = 2463534242u;
        for (BYTE& b : out) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<BYTE>(x >> 24);
        }
        return out;
    }();
    return plain;
}

// The node's stored bytes, built once. The blocks' zlib data is stored
// rather than compressed (level 0): the same layout, built and inflated at
// the speed of a copy, which keeps the table fast.
constexpr int kStoredLevel = 0;
const Bytes& Node(std::size_t block, bool shortLast, std::size_t length) {
    static std::map<std::tuple<std::size_t, bool, std::size_t>, Bytes> built;
    Bytes& node = built[{block, shortLast, length}];
    if (node.empty()) {
        const Bytes& plain = Plain();
        node = ZlbStream(Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(length)), block, kStoredLevel);
    }
    return node;
}

// Reads the whole node in reads of `piece` bytes and checks every byte;
// answers "" or what went wrong.
std::string ReadCase(const Bytes& node, std::size_t length, std::size_t piece, Path path) {
    CMemFile nodeFile(const_cast<BYTE*>(node.data()), node.size());
    suCompressedFile_c file(&nodeFile, 0, suCompressionZLB);
    std::unique_ptr<CArchive> ar;
    if (path == Path::archive) ar = std::make_unique<CArchive>(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    const Bytes& plain = Plain();
    Bytes buffer(piece);
    std::size_t done = 0;
    for (;;) {
        const UINT n = ar ? ar->Read(buffer.data(), static_cast<UINT>(piece))
                          : file.Read(buffer.data(), static_cast<UINT>(piece));
        if (n > piece || done + n > length) return "more bytes than the node holds";
        if (std::memcmp(buffer.data(), plain.data() + done, n) != 0)
            return "wrong bytes within " + std::to_string(done) + ".." + std::to_string(done + n);
        done += n;
        if (n < piece) break;
    }
    if (done != length) return "ended at " + std::to_string(done) + " of " + std::to_string(length);
    ar.reset();
    file.Close();
    return {};
}

// Keeps the pool's worker busy: a node larger than the ring, never read, so
// that its job waits for room until the file is closed.
class BusyWorker {
public:
    BusyWorker()
        : m_node(const_cast<BYTE*>(Node(kMiB, false, 3 * kMiB).data()), Node(kMiB, false, 3 * kMiB).size()),
          m_file(&m_node, 0, suCompressionZLB) {}

private:
    CMemFile m_node;
    suCompressedFile_c m_file;
};

class ThreadedRead : public ::testing::TestWithParam<std::size_t> {};

// Each case runs twice: once with the job on the pool's worker, once on a
// thread of its own while the worker is kept busy.
TEST_P(ThreadedRead, EveryByteArrivesWhateverTheBlockAndReadSizes) {
    const std::size_t block = GetParam();
    for (const Runner runner : {Runner::worker, Runner::oneOffThread}) {
        // A fresh pool, so that the worker is idle, or kept busy.
        DecompressThreadPoolMgr::shutDownDecompressThreadPool();
        std::unique_ptr<BusyWorker> busy;
        if (runner == Runner::oneOffThread) busy = std::make_unique<BusyWorker>();
        for (const bool shortLast : {false, true}) {
            if (shortLast && block == 1) continue;  // no block is shorter than 1 byte
            for (const std::size_t piece : kReadSizes) {
                const std::size_t length = StreamLength(block, shortLast, piece);
                const Bytes& node = Node(block, shortLast, length);
                for (const Path path : {Path::fileRead, Path::archive}) {
                    const std::string what =
                        "block " + std::to_string(block) + (shortLast ? " (last shorter)" : "") + ", reads of " +
                        std::to_string(piece) + (path == Path::archive ? " through the archive" : " by Read") +
                        (runner == Runner::worker ? ", on the worker" : ", on a one-off thread");
                    EXPECT_EQ(WithDeadline(what, kDeadline, [&] { return ReadCase(node, length, piece, path); }), "")
                        << what;
                }
            }
        }
    }
    DecompressThreadPoolMgr::shutDownDecompressThreadPool();
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, ThreadedRead, ::testing::ValuesIn(kBlockSizes));

}  // namespace
}  // namespace qmdl::test
