#include "platform/kernel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include <pthread.h>

#include "platform/kernel_object.h"
#include "platform/library_global.h"

// How waits work: one lock guards the state of every waitable object and
// every blocked waiter. A waiter that cannot be satisfied at once links
// itself into the list of each object it waits for and sleeps on its own
// condition variable. Whoever makes an object available (set, release,
// abandonment, thread end) walks that object's waiters, oldest first, and
// takes the objects for each waiter it can satisfy before waking it. So a
// signal is never missed between objects, wait-all takes its objects in one
// step under the lock, and a pulse reaches exactly the waiters present.

namespace qmdl {

namespace kernel_detail {

struct Waiter;
struct MutexObject;
struct ThreadObject;

struct WaitLink {
    Waiter* waiter = nullptr;
    WaitableObject* object = nullptr;
    WaitLink* prev = nullptr;
    WaitLink* next = nullptr;
};

// What the kernel knows of one thread, whoever started it.
struct ThreadRecord {
    // Trivially destructible on purpose: it stays usable while the main
    // thread runs static destructors (the pool's shutdown at unload waits).
    // The mutexes it owns are abandoned by the thread-exit key instead.
    ThreadRecord() = default;
    ThreadRecord(const ThreadRecord&) = delete;
    ThreadRecord& operator=(const ThreadRecord&) = delete;

    DWORD id = 0;                           // assigned on first use
    ThreadObject* object = nullptr;         // set while a CreateThread thread runs
    int priority = THREAD_PRIORITY_NORMAL;  // for threads without an object
    MutexObject* owned = nullptr;           // mutexes it owns, under the state lock
};

}  // namespace kernel_detail

using kernel_detail::ThreadRecord;
using kernel_detail::WaitLink;

struct WaitableObject : KernelObject {
    WaitableObject* AsWaitable() override { return this; }

    // Both under the state lock. Take is called only when Available holds and
    // answers true when it took over an abandoned mutex.
    virtual bool Available(const ThreadRecord& thread) const = 0;
    virtual bool Take(ThreadRecord& thread) = 0;

    WaitLink* head = nullptr;  // waiters blocked on this object, oldest first
    WaitLink* tail = nullptr;
};

namespace kernel_detail {
namespace {

// Constant-initialised and with nothing to destroy: threads end, and abandon
// their mutexes, whenever they end.
constinit std::mutex g_stateLock;
std::mutex& StateLock() { return g_stateLock; }

std::atomic<DWORD> g_nextThreadId{1};
DWORD NewThreadId() { return g_nextThreadId.fetch_add(1, std::memory_order_relaxed); }

thread_local ThreadRecord t_thread;
thread_local DWORD t_lastError = ERROR_SUCCESS;

// Abandons a thread's mutexes when the thread ends. A key of the thread
// library rather than a thread_local with a destructor: the C run-time keeps
// a library loaded while any thread's thread_local destructors into it are
// pending, so a host that had called in from a live thread (its main thread
// included) could never unload it. The start-up unit deletes the key at
// unload after the library's own threads have ended, so no thread ending
// afterwards calls into unloaded code.
void AbandonAtThreadExit(void* record);

class ThreadExitKey {
public:
    ThreadExitKey() : m_created(pthread_key_create(&m_key, &AbandonAtThreadExit) == 0) {}
    ~ThreadExitKey() {
        if (m_created) pthread_key_delete(m_key);
    }
    ThreadExitKey(const ThreadExitKey&) = delete;
    ThreadExitKey& operator=(const ThreadExitKey&) = delete;

    // Whether the thread's record is now abandoned at its exit.
    bool Arm(ThreadRecord& record) { return m_created && pthread_setspecific(m_key, &record) == 0; }

private:
    pthread_key_t m_key{};
    bool m_created;
};
constinit suLibraryGlobal<ThreadExitKey> g_threadExitKey;
thread_local bool t_exitArmed = false;

// The calling thread's record, with its exit hook in place: every path by
// which a thread can come to own a mutex goes through here first.
ThreadRecord& CurrentRecord() {
    if (!t_exitArmed) t_exitArmed = g_threadExitKey.get().Arm(t_thread);
    return t_thread;
}

HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(~static_cast<std::uintptr_t>(1));

}  // namespace

// A thread blocked in a wait; lives on that thread's stack.
struct Waiter {
    Waiter(ThreadRecord& t, WaitableObject* const* o, DWORD n, bool all)
        : thread(t), objects(o), count(n), waitAll(all) {}

    ThreadRecord& thread;
    WaitableObject* const* objects;
    DWORD count;
    bool waitAll;
    bool done = false;
    DWORD result = WAIT_FAILED;
    std::condition_variable wake;
    WaitLink links[MAXIMUM_WAIT_OBJECTS];
    DWORD linkCount = 0;
};

namespace {

// Takes what the wait asks for when it can be had now, and answers whether
// it could; under the state lock.
bool TryTake(ThreadRecord& thread, WaitableObject* const* objects, DWORD count, bool waitAll, DWORD& result) {
    if (waitAll) {
        for (DWORD i = 0; i < count; ++i)
            if (!objects[i]->Available(thread)) return false;
        DWORD abandoned = count;
        for (DWORD i = 0; i < count; ++i)
            if (objects[i]->Take(thread) && abandoned == count) abandoned = i;
        result = abandoned == count ? WAIT_OBJECT_0 : WAIT_ABANDONED_0 + abandoned;
        return true;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->Available(thread)) {
            result = (objects[i]->Take(thread) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
            return true;
        }
    }
    return false;
}

void Register(Waiter& w) {
    for (DWORD i = 0; i < w.count; ++i) {
        WaitableObject* object = w.objects[i];
        bool seen = false;  // a wait for any may name one object twice
        for (DWORD j = 0; j < i && !seen; ++j) seen = w.objects[j] == object;
        if (seen) continue;
        WaitLink& link = w.links[w.linkCount++];
        link.waiter = &w;
        link.object = object;
        link.prev = object->tail;
        link.next = nullptr;
        (object->tail ? object->tail->next : object->head) = &link;
        object->tail = &link;
    }
}

void Unregister(Waiter& w) {
    for (DWORD i = 0; i < w.linkCount; ++i) {
        WaitLink& link = w.links[i];
        (link.prev ? link.prev->next : link.object->head) = link.next;
        (link.next ? link.next->prev : link.object->tail) = link.prev;
    }
    w.linkCount = 0;
}

// The object has become available: satisfy its waiters, oldest first, while
// they can be. Under the state lock.
void Offer(WaitableObject& object) {
    for (WaitLink* link = object.head; link;) {
        WaitLink* next = link->next;  // another waiter's link: stays valid
        Waiter& w = *link->waiter;
        if (TryTake(w.thread, w.objects, w.count, w.waitAll, w.result)) {
            Unregister(w);
            w.done = true;
            w.wake.notify_one();
        }
        link = next;
    }
}

}  // namespace

struct EventObject final : WaitableObject {
    EventObject(bool manual, bool initial) : manualReset(manual), signalled(initial) {}
    bool Available(const ThreadRecord&) const override { return signalled; }
    bool Take(ThreadRecord&) override {
        if (!manualReset) signalled = false;
        return false;
    }

    const bool manualReset;
    bool signalled;
};

struct SemaphoreObject final : WaitableObject {
    SemaphoreObject(LONG initial, LONG maximum) : count(initial), maximum(maximum) {}
    bool Available(const ThreadRecord&) const override { return count > 0; }
    bool Take(ThreadRecord&) override {
        --count;
        return false;
    }

    LONG count;
    const LONG maximum;
};

struct MutexObject final : WaitableObject {
    ~MutexObject() override {
        std::lock_guard guard(StateLock());
        if (owner) Disown();
    }
    bool Available(const ThreadRecord& thread) const override { return !owner || owner == &thread; }
    bool Take(ThreadRecord& thread) override {
        if (owner == &thread) {
            ++recursion;
            return false;
        }
        owner = &thread;
        recursion = 1;
        prevOwned = nullptr;
        nextOwned = thread.owned;
        if (nextOwned) nextOwned->prevOwned = this;
        thread.owned = this;
        const bool wasAbandoned = abandoned;
        abandoned = false;
        return wasAbandoned;
    }
    // Leaves the owner's list; the caller offers the mutex to its waiters.
    void Disown() {
        (prevOwned ? prevOwned->nextOwned : owner->owned) = nextOwned;
        if (nextOwned) nextOwned->prevOwned = prevOwned;
        owner = nullptr;
        recursion = 0;
    }

    ThreadRecord* owner = nullptr;
    DWORD recursion = 0;
    bool abandoned = false;
    MutexObject* prevOwned = nullptr;  // the owner's list
    MutexObject* nextOwned = nullptr;
};

// A thread's handle is signalled once its start routine has returned; a
// wait that is satisfied by it, and the release of its last reference, also
// join the system thread, so that after either the thread runs no code of
// ours any more (not even the few instructions of its end).
struct ThreadObject final : WaitableObject {
    ThreadObject(LPTHREAD_START_ROUTINE s, void* p, DWORD suspended)
        : start(s), parameter(p), suspendCount(suspended) {}
    ~ThreadObject() override {
        // The thread itself may drop the last reference: it cannot join
        // itself, and nobody is left to wait for it.
        if (!runner.joinable()) return;
        if (runner.get_id() == std::this_thread::get_id())
            runner.detach();
        else
            runner.join();
    }
    bool Available(const ThreadRecord&) const override { return ended; }
    bool Take(ThreadRecord&) override { return false; }
    // Called only once the start routine has returned, outside the state
    // lock (the thread's end takes it).
    void Join() {
        std::lock_guard guard(joinLock);
        if (runner.joinable()) runner.join();
    }

    const LPTHREAD_START_ROUTINE start;
    void* const parameter;
    DWORD id = 0;
    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
    // Under the state lock.
    DWORD suspendCount;
    std::condition_variable resumed;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    // Set by CreateThread while it holds the handle's reference.
    std::thread runner;
    std::mutex joinLock;
};

namespace {

// Every mutex the thread still owns becomes abandoned and goes to its
// waiters. Under the state lock.
void Abandon(ThreadRecord& thread) {
    while (MutexObject* mutex = thread.owned) {
        mutex->Disown();
        mutex->abandoned = true;
        Offer(*mutex);
    }
}

void Release(KernelObject* object) {
    if (object->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
}

bool IsRealHandle(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE && handle != kCurrentThread; }

template <class T>
T* As(HANDLE handle) {
    T* object = IsRealHandle(handle) ? dynamic_cast<T*>(handle) : nullptr;
    if (!object) t_lastError = ERROR_INVALID_HANDLE;
    return object;
}

// The thread object of a handle, the calling thread's for the pseudo-handle
// (null when the calling thread was not made by CreateThread).
bool ThreadOf(HANDLE handle, ThreadObject*& thread) {
    if (handle == kCurrentThread) {
        thread = t_thread.object;
        return true;
    }
    thread = As<ThreadObject>(handle);
    return thread != nullptr;
}

HANDLE Created(KernelObject* object) {
    if (!object) t_lastError = ERROR_NOT_ENOUGH_MEMORY;
    return object;
}

void RunThread(ThreadObject& thread) {
    ThreadRecord& self = CurrentRecord();
    self.id = thread.id;
    self.object = &thread;
    {
        std::unique_lock lock(StateLock());
        thread.resumed.wait(lock, [&] { return thread.suspendCount == 0; });
    }
    const DWORD code = thread.start(thread.parameter);
    {
        std::lock_guard guard(StateLock());
        Abandon(self);
        self.object = nullptr;
        thread.exitCode = code;
        thread.ended = true;
        Offer(thread);
    }
    Release(&thread);  // may be the last reference: touch nothing after it
}

// Keeps the waited-for objects alive for the length of a wait, whatever
// other threads close meanwhile.
class WaitReferences {
public:
    WaitReferences(WaitableObject* const* objects, DWORD count) : m_objects(objects), m_count(count) {
        for (DWORD i = 0; i < count; ++i) objects[i]->references.fetch_add(1, std::memory_order_relaxed);
    }
    ~WaitReferences() {
        for (DWORD i = 0; i < m_count; ++i) Release(m_objects[i]);
    }
    WaitReferences(const WaitReferences&) = delete;
    WaitReferences& operator=(const WaitReferences&) = delete;

private:
    WaitableObject* const* m_objects;
    DWORD m_count;
};

bool IsValidPriority(int priority) {
    return priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
           (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
}

void AbandonAtThreadExit(void* record) {
    std::lock_guard guard(StateLock());
    Abandon(*static_cast<ThreadRecord*>(record));
}

}  // namespace

}  // namespace kernel_detail

using namespace kernel_detail;

void AddHandleReference(HANDLE object) {
    if (IsRealHandle(object)) object->references.fetch_add(1, std::memory_order_relaxed);
}

BOOL CloseHandle(HANDLE object) {
    if (object == kCurrentThread) return TRUE;
    if (!IsRealHandle(object)) {
        t_lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    Release(object);
    return TRUE;
}

suOrderedGlobal& KernelThreadExitHook() { return kernel_detail::g_threadExitKey; }

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, const wchar_t*) {
    return Created(new (std::nothrow) EventObject(manualReset != FALSE, initialState != FALSE));
}

namespace {
// Offers the event to its waiters as signalled when asked (an auto-reset
// event that a waiter takes is reset by the taking), then resets it when
// asked.
BOOL ChangeEvent(HANDLE event, bool offer, bool resetAfter) {
    EventObject* e = As<EventObject>(event);
    if (!e) return FALSE;
    std::lock_guard guard(StateLock());
    if (offer) {
        e->signalled = true;
        Offer(*e);
    }
    if (resetAfter) e->signalled = false;
    return TRUE;
}
}  // namespace

BOOL SetEvent(HANDLE event) { return ChangeEvent(event, true, false); }
BOOL ResetEvent(HANDLE event) { return ChangeEvent(event, false, true); }
BOOL PulseEvent(HANDLE event) { return ChangeEvent(event, true, true); }

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, const wchar_t*) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    return Created(new (std::nothrow) SemaphoreObject(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
    SemaphoreObject* s = As<SemaphoreObject>(semaphore);
    if (!s) return FALSE;
    if (releaseCount <= 0) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    std::lock_guard guard(StateLock());
    if (static_cast<LONGLONG>(s->count) + releaseCount > s->maximum) {
        t_lastError = ERROR_TOO_MANY_POSTS;
        return FALSE;
    }
    if (previousCount) *previousCount = s->count;
    s->count += releaseCount;
    Offer(*s);
    return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, const wchar_t*) {
    MutexObject* m = new (std::nothrow) MutexObject;
    if (m && initialOwner) {
        std::lock_guard guard(StateLock());
        m->Take(CurrentRecord());
    }
    return Created(m);
}

BOOL ReleaseMutex(HANDLE mutex) {
    MutexObject* m = As<MutexObject>(mutex);
    if (!m) return FALSE;
    std::lock_guard guard(StateLock());
    if (m->owner != &t_thread) {
        t_lastError = ERROR_NOT_OWNER;
        return FALSE;
    }
    if (--m->recursion == 0) {
        m->Disown();
        Offer(*m);
    }
    return TRUE;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId) {
    if (!start) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    const DWORD suspended = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
    ThreadObject* thread = new (std::nothrow) ThreadObject(start, parameter, suspended);
    if (!thread) return Created(nullptr);
    thread->id = NewThreadId();
    thread->references.store(2, std::memory_order_relaxed);  // the handle and the running thread
    try {
        // The object keeps the system thread: see ThreadObject.
        thread->runner = std::thread([thread] { RunThread(*thread); });
    } catch (...) {
        delete thread;
        return Created(nullptr);
    }
    if (threadId) *threadId = thread->id;
    return thread;
}

DWORD ResumeThread(HANDLE handle) {
    ThreadObject* thread = nullptr;
    if (!ThreadOf(handle, thread)) return 0xFFFFFFFFu;
    if (!thread) return 0;  // the calling thread runs
    std::lock_guard guard(StateLock());
    const DWORD previous = thread->suspendCount;
    if (previous > 0 && --thread->suspendCount == 0) thread->resumed.notify_one();
    return previous;
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
    ThreadObject* thread = nullptr;
    if (!ThreadOf(handle, thread)) return FALSE;
    if (!IsValidPriority(priority)) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    if (thread)
        thread->priority.store(priority, std::memory_order_relaxed);
    else
        t_thread.priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE handle) {
    ThreadObject* thread = nullptr;
    if (!ThreadOf(handle, thread)) return THREAD_PRIORITY_ERROR_RETURN;
    return thread ? thread->priority.load(std::memory_order_relaxed) : t_thread.priority;
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode) {
    ThreadObject* thread = nullptr;
    if (!ThreadOf(handle, thread)) return FALSE;
    if (!exitCode) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    if (!thread) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    std::lock_guard guard(StateLock());
    *exitCode = thread->ended ? thread->exitCode : STILL_ACTIVE;
    return TRUE;
}

HANDLE GetCurrentThread() { return kCurrentThread; }

DWORD GetCurrentThreadId() {
    ThreadRecord& self = CurrentRecord();
    if (self.id == 0) self.id = NewThreadId();
    return self.id;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    do std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    while (milliseconds == INFINITE);
}

namespace {

// The wait itself, under the state lock.
DWORD Wait(WaitableObject* const* objects, DWORD count, bool waitAll, DWORD milliseconds) {
    ThreadRecord& self = CurrentRecord();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(StateLock());
    DWORD result = WAIT_FAILED;
    if (TryTake(self, objects, count, waitAll, result)) return result;
    if (milliseconds == 0) return WAIT_TIMEOUT;

    Waiter waiter(self, objects, count, waitAll);
    Register(waiter);
    const auto done = [&] { return waiter.done; };
    if (milliseconds == INFINITE)
        waiter.wake.wait(lock, done);
    else
        waiter.wake.wait_until(lock, deadline, done);
    if (!waiter.done) {
        Unregister(waiter);
        return WAIT_TIMEOUT;
    }
    return waiter.result;
}

// Joins the threads whose end satisfied the wait.
void JoinEnded(WaitableObject* const* objects, DWORD count, bool waitAll, DWORD result) {
    DWORD index = count;
    if (result - WAIT_OBJECT_0 < count)
        index = result - WAIT_OBJECT_0;
    else if (result - WAIT_ABANDONED_0 < count)
        index = result - WAIT_ABANDONED_0;
    if (index == count) return;
    for (DWORD i = waitAll ? 0 : index; i < (waitAll ? count : index + 1); ++i)
        if (auto* thread = dynamic_cast<ThreadObject*>(objects[i])) thread->Join();
}

}  // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return WAIT_FAILED;
    }
    WaitableObject* objects[MAXIMUM_WAIT_OBJECTS];
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = IsRealHandle(handles[i]) ? handles[i]->AsWaitable() : nullptr;
        if (!objects[i]) {
            t_lastError = ERROR_INVALID_HANDLE;
            return WAIT_FAILED;
        }
    }
    if (waitAll) {
        for (DWORD i = 1; i < count; ++i)
            for (DWORD j = 0; j < i; ++j)
                if (objects[i] == objects[j]) {
                    t_lastError = ERROR_INVALID_PARAMETER;
                    return WAIT_FAILED;
                }
    }

    const WaitReferences references(objects, count);  // outlives the wait and the joins
    const DWORD result = Wait(objects, count, waitAll != FALSE, milliseconds);
    JoinEnded(objects, count, waitAll != FALSE, result);
    return result;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* objects, DWORD milliseconds, DWORD, DWORD flags) {
    return WaitForMultipleObjects(count, objects, (flags & MWMO_WAITALL) ? TRUE : FALSE, milliseconds);
}

namespace {
std::recursive_mutex& SectionLock(CRITICAL_SECTION* section) {
    return *static_cast<std::recursive_mutex*>(section->impl);
}
}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) { section->impl = new std::recursive_mutex; }

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    delete static_cast<std::recursive_mutex*>(section->impl);
    section->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) { SectionLock(section).lock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return SectionLock(section).try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(CRITICAL_SECTION* section) { SectionLock(section).unlock(); }

namespace {
std::atomic_ref<LONG> Atomic(volatile LONG* value) { return std::atomic_ref<LONG>(*const_cast<LONG*>(value)); }
// The answers wrap as the original platform's do; the arithmetic is unsigned
// so that the wrap is defined.
LONG Wrapped(LONG value, ULONG delta) { return static_cast<LONG>(static_cast<ULONG>(value) + delta); }
}  // namespace

LONG InterlockedIncrement(volatile LONG* value) { return Wrapped(Atomic(value).fetch_add(1), 1u); }
LONG InterlockedDecrement(volatile LONG* value) { return Wrapped(Atomic(value).fetch_sub(1), ~0u); }
LONG InterlockedExchange(volatile LONG* value, LONG newValue) { return Atomic(value).exchange(newValue); }
LONG InterlockedCompareExchange(volatile LONG* value, LONG exchange, LONG comparand) {
    Atomic(value).compare_exchange_strong(comparand, exchange);
    return comparand;
}

}  // namespace qmdl
