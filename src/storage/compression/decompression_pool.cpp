#include "storage/compression/decompression_pool.h"

#include <new>

#include "foundation/sync_wrappers.h"
#include "framework/exceptions.h"

namespace qmdl {

namespace {

DecompressThreadPoolMgr* g_pool = nullptr;

// Creation and shutdown may come from different threads of a host; one lock
// keeps them from meeting. Never destroyed: unload runs after statics go.
suCriticalSection_c& InstanceLock() {
    static auto* lock = new suCriticalSection_c;
    return *lock;
}

}  // namespace

DecompressThreadPoolMgr* DecompressThreadPoolMgr::getOrCreate() {
    suSingleLock_c lock(&InstanceLock(), TRUE);
    if (!g_pool) g_pool = new DecompressThreadPoolMgr;
    return g_pool;
}

void DecompressThreadPoolMgr::shutDownDecompressThreadPool() {
    suSingleLock_c lock(&InstanceLock(), TRUE);
    delete g_pool;
    g_pool = nullptr;
}

DecompressThreadPoolMgr::DecompressThreadPoolMgr() {
    for (int i = 0; i < kWorkers; ++i) {
        m_wake[i] = std::make_unique<suEvent_c>(FALSE, TRUE);
        auto* start = new StartRecord{this, i};
        m_threads[i] = CreateThread(nullptr, 0, WorkerLoop, start, 0, nullptr);
        if (!m_threads[i]) {
            delete start;
            // Stop the workers already running before giving up.
            m_shuttingDown.store(1);
            for (int k = 0; k < i; ++k) {
                m_wake[k]->SetEvent();
                WaitForSingleObject(m_threads[k], INFINITE);
                CloseHandle(m_threads[k]);
            }
            AfxThrowResourceException();
        }
        SetThreadPriority(m_threads[i], THREAD_PRIORITY_HIGHEST);
        m_busy[i] = 0;
    }
    m_workerFree = 1;
}

DecompressThreadPoolMgr::~DecompressThreadPoolMgr() {
    m_shuttingDown.store(1);
    for (auto& wake : m_wake) wake->SetEvent();
    for (HANDLE thread : m_threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

int DecompressThreadPoolMgr::submit(std::unique_ptr<DecompressJob> job) {
    suSingleLock_c submitting(&m_submitLock, TRUE);
    int worker = -1;
    {
        suSingleLock_c busy(&m_busyLock, TRUE);
        if (m_workerFree) {
            for (int i = 0; i < kWorkers && worker < 0; ++i)
                if (!m_busy[i]) worker = i;
        }
    }
    if (worker < 0) {
        DecompressJob* raw = job.get();
        HANDLE thread = CreateThread(nullptr, 0, OneOffThread, raw, 0, nullptr);
        if (!thread) return 0;
        job.release();
        CloseHandle(thread);
        return 1;
    }
    setBusy(worker, 1);
    m_jobs[worker] = job.release();
    m_wake[worker]->SetEvent();
    return 1;
}

DWORD DecompressThreadPoolMgr::OneOffThread(void* parameter) {
    std::unique_ptr<DecompressJob> job(static_cast<DecompressJob*>(parameter));
    job->run();
    return 0;
}

DWORD DecompressThreadPoolMgr::WorkerLoop(void* parameter) {
    const StartRecord start = *static_cast<StartRecord*>(parameter);
    delete static_cast<StartRecord*>(parameter);
    DecompressThreadPoolMgr* pool = start.pool;
    const int i = start.index;
    while (!pool->m_shuttingDown.load()) {
        pool->m_wake[i]->Lock(INFINITE);
        if (pool->m_shuttingDown.load()) break;
        if (DecompressJob* job = pool->m_jobs[i]) {
            std::unique_ptr<DecompressJob> owned(job);
            owned->run();
        }
        pool->jobDone(i);
    }
    pool->jobDone(i);
    return 1;
}

void DecompressThreadPoolMgr::jobDone(int index) {
    suSingleLock_c completing(&m_completionLock, TRUE);
    m_wake[index]->ResetEvent();
    m_jobs[index] = nullptr;
    setBusy(index, 0);
}

void DecompressThreadPoolMgr::setBusy(int index, int value) {
    suSingleLock_c busy(&m_busyLock, TRUE);
    m_busy[index] = value;
    BYTE anyFree = 0;
    for (int b : m_busy)
        if (!b) anyFree = 1;
    m_workerFree = anyFree;
}

}  // namespace qmdl
