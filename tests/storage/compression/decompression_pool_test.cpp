#include "storage/compression/decompression_pool.h"

#include <gtest/gtest.h>

#include <atomic>

#include "foundation/sync_wrappers.h"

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
