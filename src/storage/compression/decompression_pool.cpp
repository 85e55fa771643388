#include "storage/compression/decompression_pool.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "foundation/sync_wrappers.h"
#include "framework/exceptions.h"
#include "storage/compression/parallel_block_decoder.h"

namespace qmdl {

namespace {

DecompressThreadPoolMgr* g_pool = nullptr;
std::atomic<int> g_decodingThreads{1};

// Creation, submission and shutdown may come from different threads of a
// host; one lock keeps them from meeting. Constant-initialised, with nothing
// to destroy: the start-up unit shuts the pool down at unload, after every
// storage that could still hand it a job has gone.
constinit std::mutex g_instanceLock;

}  // namespace

void DecompressThreadPoolMgr::setDecodingThreads(int threads) {
    g_decodingThreads.store(std::clamp(threads, 1, CPParallelBlockDecoder::kMaxThreads));
}

int DecompressThreadPoolMgr::getDecodingThreads() { return g_decodingThreads.load(); }

DecompressThreadPoolMgr* DecompressThreadPoolMgr::getOrCreate() {
    std::lock_guard guard(g_instanceLock);
    return poolLocked();
}

DecompressThreadPoolMgr* DecompressThreadPoolMgr::poolLocked() {
    if (!g_pool) g_pool = new DecompressThreadPoolMgr;
    return g_pool;
}

void DecompressThreadPoolMgr::shutDownDecompressThreadPool() {
    std::lock_guard guard(g_instanceLock);
    delete g_pool;
    g_pool = nullptr;
}

int DecompressThreadPoolMgr::submitJob(std::unique_ptr<DecompressJob> job) {
    std::lock_guard guard(g_instanceLock);
    return poolLocked()->submit(std::move(job));
}

DecompressThreadPoolMgr::DecompressThreadPoolMgr() {
    for (int i = 0; i < kWorkers; ++i) {
        m_wake[i] = std::make_unique<suEvent_c>(FALSE, TRUE);
        auto* start = new StartRecord{this, i};
        m_threads[i] = CreateThread(nullptr, 0, WorkerLoop, start, 0, nullptr);
        if (!m_threads[i]) {
            delete start;
            // Stop the workers already running before giving up.
            stopWorkers(i);
            AfxThrowResourceException();
        }
        SetThreadPriority(m_threads[i], THREAD_PRIORITY_HIGHEST);
        m_busy[i] = 0;
    }
    m_workerFree = 1;
}

// Every wait here ends: a worker is woken by its wake event, and the jobs,
// abandoned first, end without waiting for their readers.
DecompressThreadPoolMgr::~DecompressThreadPoolMgr() {
    {
        suSingleLock_c busy(&m_busyLock, TRUE);
        m_shuttingDown.store(1);
        for (DecompressJob* job : m_live) job->abandon();
    }
    stopWorkers(kWorkers);
    suSingleLock_c submitting(&m_submitLock, TRUE);
    for (HANDLE thread : m_oneOff) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    m_oneOff.clear();
}

void DecompressThreadPoolMgr::stopWorkers(int count) {
    m_shuttingDown.store(1);
    for (int k = 0; k < count; ++k) m_wake[k]->SetEvent();
    for (int k = 0; k < count; ++k) {
        WaitForSingleObject(m_threads[k], INFINITE);
        CloseHandle(m_threads[k]);
        m_threads[k] = nullptr;
    }
}

int DecompressThreadPoolMgr::submit(std::unique_ptr<DecompressJob> job) {
    suSingleLock_c submitting(&m_submitLock, TRUE);
    reapOneOffThreads();
    DecompressJob* const raw = job.get();
    int worker = -1;
    {
        suSingleLock_c busy(&m_busyLock, TRUE);
        if (m_shuttingDown.load()) return 0;
        try {
            m_live.push_back(raw);
            m_oneOff.reserve(m_oneOff.size() + 1);
        } catch (const std::bad_alloc&) {
            std::erase(m_live, raw);
            return 0;
        }
        if (m_workerFree) {
            for (int i = 0; i < kWorkers && worker < 0; ++i)
                if (!m_busy[i]) worker = i;
        }
    }
    if (worker < 0) {
        auto* start = new (std::nothrow) OneOffRecord{this, raw};
        HANDLE thread = start ? CreateThread(nullptr, 0, OneOffThread, start, 0, nullptr) : nullptr;
        if (!thread) {
            delete start;
            suSingleLock_c busy(&m_busyLock, TRUE);
            std::erase(m_live, raw);
            return 0;
        }
        job.release();
        m_oneOff.push_back(thread);  // room reserved above
        return 1;
    }
    setBusy(worker, 1);
    m_jobs[worker] = job.release();
    m_wake[worker]->SetEvent();
    return 1;
}

void DecompressThreadPoolMgr::reapOneOffThreads() {
    std::erase_if(m_oneOff, [](HANDLE thread) {
        if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) return false;
        CloseHandle(thread);
        return true;
    });
}

void DecompressThreadPoolMgr::runJob(DecompressJob* job) {
    const std::unique_ptr<DecompressJob> owned(job);
    owned->run();
    suSingleLock_c busy(&m_busyLock, TRUE);
    std::erase(m_live, job);
}

DWORD DecompressThreadPoolMgr::OneOffThread(void* parameter) {
    const OneOffRecord start = *static_cast<OneOffRecord*>(parameter);
    delete static_cast<OneOffRecord*>(parameter);
    start.pool->runJob(start.job);
    return 0;
}

DWORD DecompressThreadPoolMgr::WorkerLoop(void* parameter) {
    const StartRecord start = *static_cast<StartRecord*>(parameter);
    delete static_cast<StartRecord*>(parameter);
    DecompressThreadPoolMgr* pool = start.pool;
    const int i = start.index;
    for (;;) {
        // Set by submit, and by shutdown after its flag.
        pool->m_wake[i]->Lock(INFINITE);
        // A job handed over runs even when shutdown follows: abandoned, it
        // ends at once and tells its reader so.
        if (DecompressJob* job = pool->m_jobs[i]) pool->runJob(job);
        pool->jobDone(i);
        if (pool->m_shuttingDown.load()) break;
    }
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
