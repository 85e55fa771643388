// The process-wide pool that runs the decoding jobs of reading compressed
// files: one long-lived worker at the highest priority, and a one-off thread
// for a job that arrives while the worker is busy.
//
// Every thread the pool starts is joined at shutdown, after the jobs still
// running have been abandoned: an abandoned job ends without waiting for its
// reader, so the shutdown's waits end, and no thread of the pool runs once
// it has returned.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "foundation/sync_wrappers.h"
#include "platform/export.h"
#include "platform/kernel.h"

namespace qmdl {

// A unit of work for the pool; the thread that runs it deletes it.
class DecompressJob {
public:
    virtual ~DecompressJob() = default;
    virtual void run() noexcept = 0;
    // The pool is shutting down: run() must end soon, without waiting for
    // anyone, whatever it leaves undone. Called from another thread, before
    // or while run() runs; must not block.
    virtual void abandon() noexcept {}
};

class QMDL_EXPORT DecompressThreadPoolMgr {
public:
    static constexpr int kWorkers = 1;

    // The pool, created on first use. Raises the resource exception when its
    // worker cannot be started.
    static DecompressThreadPoolMgr* getOrCreate();
    // Stops and destroys the pool, when there is one; the next compressed
    // read creates a new one. Jobs still running are abandoned (their
    // readers get an exception) and every thread of the pool is joined.
    // Called by the host before it unloads the library, and by the library
    // itself when it is unloaded.
    static void shutDownDecompressThreadPool();
    // Gets or creates the pool and submits the job to it, in one step that a
    // shutdown on another thread cannot come between.
    static int submitJob(std::unique_ptr<DecompressJob> job);

    // The threads that inflate the blocks of one block-format stream: 1 (the
    // default) inflates on the job's thread; more start that many helpers
    // for the stream while the job reads the blocks and hands them on in
    // order. Taken by each job as it starts; clamped to 1 ... 16.
    static void setDecodingThreads(int threads);
    static int getDecodingThreads();

    // Runs the job on the idle worker or on a thread of its own. Takes the
    // job in every case; answers 0 (the job deleted, never run) when no
    // thread could be started for it or the pool is shutting down, else 1.
    int submit(std::unique_ptr<DecompressJob> job);

    DecompressThreadPoolMgr(const DecompressThreadPoolMgr&) = delete;
    DecompressThreadPoolMgr& operator=(const DecompressThreadPoolMgr&) = delete;

private:
    DecompressThreadPoolMgr();
    ~DecompressThreadPoolMgr();

    // The pool, created when there is none; under the instance lock.
    static DecompressThreadPoolMgr* poolLocked();

    struct StartRecord {
        DecompressThreadPoolMgr* pool;
        int index;
    };
    struct OneOffRecord {
        DecompressThreadPoolMgr* pool;
        DecompressJob* job;
    };
    static DWORD WorkerLoop(void* parameter);
    static DWORD OneOffThread(void* parameter);
    // Runs the job, takes it off the live list, deletes it.
    void runJob(DecompressJob* job);
    void jobDone(int index);
    void setBusy(int index, int value);
    // Closes the handles of one-off threads that have ended; under the
    // submission lock.
    void reapOneOffThreads();
    void stopWorkers(int count);

    std::unique_ptr<suEvent_c> m_wake[kWorkers];
    BYTE m_workerFree = 0;  // under the busy-state lock
    HANDLE m_threads[kWorkers] = {};
    int m_busy[kWorkers] = {};  // under the busy-state lock
    DecompressJob* m_jobs[kWorkers] = {};
    std::atomic<BYTE> m_shuttingDown{0};
    suCriticalSection_c m_busyLock;
    suCriticalSection_c m_submitLock;
    suCriticalSection_c m_completionLock;
    // Jobs handed out and not yet ended, under the busy-state lock: the ones
    // a shutdown abandons.
    std::vector<DecompressJob*> m_live;
    // One-off threads not yet known to have ended, under the submission lock.
    std::vector<HANDLE> m_oneOff;
};

}  // namespace qmdl
