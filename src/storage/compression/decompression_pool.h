// The process-wide pool that runs the decoding jobs of reading compressed
// files: one long-lived worker at the highest priority, and a one-off thread
// for a job that arrives while the worker is busy.
#pragma once

#include <atomic>
#include <memory>

#include "foundation/sync_wrappers.h"
#include "platform/export.h"
#include "platform/kernel.h"

namespace qmdl {

// A unit of work for the pool; the thread that runs it deletes it.
class DecompressJob {
public:
    virtual ~DecompressJob() = default;
    virtual void run() noexcept = 0;
};

class QMDL_EXPORT DecompressThreadPoolMgr {
public:
    static constexpr int kWorkers = 1;

    // The pool, created on first use. Raises the resource exception when its
    // worker cannot be started.
    static DecompressThreadPoolMgr* getOrCreate();
    // Stops and destroys the pool, when there is one; the next compressed
    // read creates a new one. Must not run while compressed files are being
    // read. Called by the host before it unloads the library, and by the
    // library itself when it is unloaded.
    static void shutDownDecompressThreadPool();

    // Runs the job on the idle worker or on a thread of its own. Takes the
    // job in every case; answers 0 (the job deleted, never run) when no
    // thread could be started for it, else 1.
    int submit(std::unique_ptr<DecompressJob> job);

    DecompressThreadPoolMgr(const DecompressThreadPoolMgr&) = delete;
    DecompressThreadPoolMgr& operator=(const DecompressThreadPoolMgr&) = delete;

private:
    DecompressThreadPoolMgr();
    ~DecompressThreadPoolMgr();

    struct StartRecord {
        DecompressThreadPoolMgr* pool;
        int index;
    };
    static DWORD WorkerLoop(void* parameter);
    static DWORD OneOffThread(void* parameter);
    void jobDone(int index);
    void setBusy(int index, int value);

    std::unique_ptr<suEvent_c> m_wake[kWorkers];
    BYTE m_workerFree = 0;  // under the busy-state lock
    HANDLE m_threads[kWorkers] = {};
    int m_busy[kWorkers] = {};  // under the busy-state lock
    DecompressJob* m_jobs[kWorkers] = {};
    std::atomic<BYTE> m_shuttingDown{0};
    suCriticalSection_c m_busyLock;
    suCriticalSection_c m_submitLock;
    suCriticalSection_c m_completionLock;
};

}  // namespace qmdl
