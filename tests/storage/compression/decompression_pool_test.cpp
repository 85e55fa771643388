#include "storage/compression/decompression_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "foundation/sync_wrappers.h"
#include "deadline.h"

namespace qmdl::test {
namespace {

// Records where it ran; waits for a release when asked to.
struct Probe {
    suEvent_c started{FALSE, TRUE};
    suEvent_c release{FALSE, TRUE};
    suEvent_c done{FALSE, TRUE};
    std::atomic<DWORD> thread{0};
};

class ProbeJob : public DecompressJob {
public:
    ProbeJob(Probe& probe, bool hold) : m_probe(probe), m_hold(hold) {}
    void run() noexcept override {
        m_probe.thread.store(GetCurrentThreadId());
        m_probe.started.SetEvent();
        if (m_hold) m_probe.release.Lock(INFINITE);
        m_probe.done.SetEvent();
    }

private:
    Probe& m_probe;
    bool m_hold;
};

TEST(DecompressionPool, ABusyWorkerSendsTheNextJobToAThreadOfItsOwn) {
    DecompressThreadPoolMgr* pool = DecompressThreadPoolMgr::getOrCreate();
    Probe first, second;
    EXPECT_EQ(pool->submit(std::make_unique<ProbeJob>(first, true)), 1);
    first.started.Lock(INFINITE);
    EXPECT_EQ(pool->submit(std::make_unique<ProbeJob>(second, false)), 1);
    second.done.Lock(INFINITE);
    first.release.SetEvent();
    first.done.Lock(INFINITE);
    EXPECT_NE(first.thread.load(), second.thread.load());
    EXPECT_NE(first.thread.load(), GetCurrentThreadId());
    DecompressThreadPoolMgr::shutDownDecompressThreadPool();
}

// Holds its thread until the pool abandons it.
class ParkedJob : public DecompressJob {
public:
    explicit ParkedJob(Probe& probe) : m_probe(probe) {}
    void run() noexcept override {
        m_probe.thread.store(GetCurrentThreadId());
        m_probe.started.SetEvent();
        m_probe.release.Lock(INFINITE);
        m_probe.done.SetEvent();
    }
    void abandon() noexcept override { m_probe.release.SetEvent(); }

private:
    Probe& m_probe;
};

// The threads of this process that the system still runs.
std::size_t SystemThreads() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

TEST(DecompressionPool, ShutDownAbandonsRunningJobsAndJoinsEveryThread) {
    // A pool once made and gone first: a sanitizer starts threads of its own
    // with the first thread of the program.
    Probe first;
    ASSERT_EQ(DecompressThreadPoolMgr::getOrCreate()->submit(std::make_unique<ProbeJob>(first, false)), 1);
    first.done.Lock(INFINITE);
    DecompressThreadPoolMgr::shutDownDecompressThreadPool();
    const std::size_t before = SystemThreads();
    Probe onWorker, onItsOwn;
    DecompressThreadPoolMgr* pool = DecompressThreadPoolMgr::getOrCreate();
    ASSERT_EQ(pool->submit(std::make_unique<ParkedJob>(onWorker)), 1);
    onWorker.started.Lock(INFINITE);
    ASSERT_EQ(pool->submit(std::make_unique<ParkedJob>(onItsOwn)), 1);
    onItsOwn.started.Lock(INFINITE);
    EXPECT_NE(onWorker.thread.load(), onItsOwn.thread.load());
    WithDeadline("the pool's shutdown", std::chrono::seconds(10),
                 [] { DecompressThreadPoolMgr::shutDownDecompressThreadPool(); });
    EXPECT_EQ(onWorker.done.Lock(0), TRUE);
    EXPECT_EQ(onItsOwn.done.Lock(0), TRUE);
    EXPECT_EQ(SystemThreads(), before) << "a thread of the pool still runs";
}

TEST(DecompressionPool, ShutDownIsCleanAndRepeatable) {
    DecompressThreadPoolMgr::shutDownDecompressThreadPool();  // none: nothing to do
    DecompressThreadPoolMgr* pool = DecompressThreadPoolMgr::getOrCreate();
    EXPECT_EQ(DecompressThreadPoolMgr::getOrCreate(), pool);
    // The idle worker is woken and leaves without running anything.
    DecompressThreadPoolMgr::shutDownDecompressThreadPool();
    DecompressThreadPoolMgr::shutDownDecompressThreadPool();
    // A new pool runs jobs again.
    Probe probe;
    EXPECT_EQ(DecompressThreadPoolMgr::getOrCreate()->submit(std::make_unique<ProbeJob>(probe, false)), 1);
    probe.done.Lock(INFINITE);
    DecompressThreadPoolMgr::shutDownDecompressThreadPool();
}

}  // namespace
}  // namespace qmdl::test
