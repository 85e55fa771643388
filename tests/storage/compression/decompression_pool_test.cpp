#include "storage/compression/decompression_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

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

// Holds its thread until the pool abandons it; its deletion, the last
// thing its thread does for it, takes that long.
class ParkedJob : public DecompressJob {
public:
    ParkedJob(Probe& probe, std::atomic<int>& deleted, DWORD milliseconds)
        : m_probe(probe), m_deleted(deleted), m_milliseconds(milliseconds) {}
    ~ParkedJob() override {
        Sleep(m_milliseconds);
        m_deleted.fetch_add(1);
    }
    void run() noexcept override {
        m_probe.thread.store(GetCurrentThreadId());
        m_probe.started.SetEvent();
        m_probe.release.Lock(INFINITE);
        m_probe.done.SetEvent();
    }
    void abandon() noexcept override { m_probe.release.SetEvent(); }

private:
    Probe& m_probe;
    std::atomic<int>& m_deleted;
    const DWORD m_milliseconds;
};

TEST(DecompressionPool, ShutDownAbandonsRunningJobsAndJoinsEveryThread) {
    DecompressThreadPoolMgr::shutDownDecompressThreadPool();
    Probe onWorker, onItsOwn;
    std::atomic<int> deleted{0};
    DecompressThreadPoolMgr* pool = DecompressThreadPoolMgr::getOrCreate();
    ASSERT_EQ(pool->submit(std::make_unique<ParkedJob>(onWorker, deleted, 0)), 1);
    onWorker.started.Lock(INFINITE);
    // The one-off thread ends well after the worker.
    ASSERT_EQ(pool->submit(std::make_unique<ParkedJob>(onItsOwn, deleted, 50)), 1);
    onItsOwn.started.Lock(INFINITE);
    EXPECT_NE(onWorker.thread.load(), onItsOwn.thread.load());
    // The jobs wait for nobody but the pool: its shutdown ends them, and
    // returns only once both threads are through with them.
    WithDeadline("the pool's shutdown", std::chrono::seconds(10),
                 [] { DecompressThreadPoolMgr::shutDownDecompressThreadPool(); });
    EXPECT_EQ(onWorker.done.Lock(0), TRUE);
    EXPECT_EQ(onItsOwn.done.Lock(0), TRUE);
    EXPECT_EQ(deleted.load(), 2) << "a thread of the pool still runs";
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
