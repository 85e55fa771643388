/*
 * Pins down the behaviour of the Win32-style kernel calls: events, semaphores, mutexes, waits,
 * threads, handles, last error, critical sections and interlocked arithmetic. Objects are mostly
 * held in an owning handle that closes them at scope end. Threads run a caller's lambda by address
 * and report through their exit code, so the lambda has to stay alive until the thread is done
 * with it. Many checks poll with a timeout of 0, and a successful poll takes what it finds: it
 * resets an auto-reset event, lowers a semaphore or acquires a mutex. The order of the polls is
 * therefore part of each such test.
 */
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

#include "platform/kernel_object.h"

namespace qmdl {
namespace {

constexpr LONG kLongMax = std::numeric_limits<LONG>::max();
constexpr LONG kLongMin = std::numeric_limits<LONG>::min();

// unique_ptr skips its deleter for null, so a failed creation can be held in a Handle without a
// call to CloseHandle.
struct HandleCloser {
    void operator()(KernelObject* handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<KernelObject, HandleCloser>;

Handle Event(BOOL manualReset = FALSE, BOOL initialState = FALSE) {
    return Handle(CreateEventW(nullptr, manualReset, initialState, nullptr));
}
Handle Semaphore(LONG initial, LONG maximum) { return Handle(CreateSemaphoreW(nullptr, initial, maximum, nullptr)); }
Handle Mutex(BOOL owned = FALSE) { return Handle(CreateMutexW(nullptr, owned, nullptr)); }

// Runs body() on a new thread; body must outlive it.
template <class Body>
Handle Start(Body& body, DWORD flags = 0, DWORD* id = nullptr) {
    // The lambda captures nothing, so it converts to the plain function pointer CreateThread
    // takes; the body travels as the void pointer.
    auto run = [](void* p) -> DWORD { return (*static_cast<Body*>(p))(); };
    Handle thread(CreateThread(nullptr, 0, run, &body, flags, id));
    EXPECT_NE(thread, nullptr);
    return thread;
}

// Waits for the thread to end and answers its exit code.
DWORD Join(const Handle& thread) {
    // The wait has to come first: until the thread ends, its exit code reads STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread.get(), &code));
    return code;
}

// What one poll of the object answers, seen from another thread.
DWORD PollFromOtherThread(HANDLE object) {
    auto body = [object]() -> DWORD {
        const DWORD result = WaitForSingleObject(object, 0);
        // A mutex that the poll acquired is given back before the thread ends; otherwise the poll
        // itself would leave it abandoned. An abandoned result also means ownership, so it needs
        // the same release.
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0) ReleaseMutex(object);
        return result;
    };
    // Join returns after the thread has ended, so the local body outlives its use.
    return Join(Start(body));
}

TEST(KernelEvent, StateAfterEachOperation) {
    // One event's life: it is created with the two flags, the actions run in order, and then one
    // zero-timeout wait is made for each entry in polls. Consecutive polls tell the reset modes
    // apart: after one SetEvent a manual-reset event answers WAIT_OBJECT_0 twice, an auto-reset
    // event answers it once and then WAIT_TIMEOUT.
    struct Case {
        const char* name;
        BOOL manualReset;
        BOOL initial;
        std::vector<BOOL (*)(HANDLE)> actions;
        std::vector<DWORD> polls;
    };
    const Case cases[] = {
        {"auto, not signalled", FALSE, FALSE, {}, {WAIT_TIMEOUT}},
        {"auto, signalled at first", FALSE, TRUE, {}, {WAIT_OBJECT_0, WAIT_TIMEOUT}},
        {"manual, signalled at first", TRUE, TRUE, {}, {WAIT_OBJECT_0, WAIT_OBJECT_0}},
        {"auto, set twice counts once", FALSE, FALSE, {SetEvent, SetEvent}, {WAIT_OBJECT_0, WAIT_TIMEOUT}},
        {"manual, set", TRUE, FALSE, {SetEvent}, {WAIT_OBJECT_0, WAIT_OBJECT_0}},
        {"manual, set then reset", TRUE, FALSE, {SetEvent, ResetEvent}, {WAIT_TIMEOUT}},
        {"auto, set then reset", FALSE, FALSE, {SetEvent, ResetEvent}, {WAIT_TIMEOUT}},
        {"auto, pulse without waiters", FALSE, FALSE, {PulseEvent}, {WAIT_TIMEOUT}},
        {"manual, pulse without waiters", TRUE, TRUE, {PulseEvent}, {WAIT_TIMEOUT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle event = Event(c.manualReset, c.initial);
        ASSERT_NE(event, nullptr);
        for (auto action : c.actions) EXPECT_TRUE(action(event.get()));
        for (DWORD expected : c.polls) EXPECT_EQ(WaitForSingleObject(event.get(), 0), expected);
    }
}

TEST(KernelEvent, PulseReleasesABlockedWaiterAndLeavesTheEventReset) {
    Handle event = Event();
    auto waiter = [&]() -> DWORD { return WaitForSingleObject(event.get(), INFINITE); };
    Handle thread = Start(waiter);
    // The pulse reaches the waiter only once it is blocked; pulse until it is.
    while (WaitForSingleObject(thread.get(), 1) == WAIT_TIMEOUT) ASSERT_TRUE(PulseEvent(event.get()));
    // The loop ends when the thread handle is signalled, so this reads the result of a wait that a
    // pulse has already released.
    EXPECT_EQ(Join(thread), WAIT_OBJECT_0);
    // A pulse leaves no signal behind, unlike SetEvent, even when the last pulse came after the
    // waiter had gone.
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
}

TEST(KernelEvent, ManualResetReleasesEveryWaiter) {
    Handle event = Event(TRUE);
    auto waiter = [&]() -> DWORD { return WaitForSingleObject(event.get(), INFINITE); };
    Handle first = Start(waiter);
    Handle second = Start(waiter);
    // It does not matter whether the waiters are blocked yet: the event stays signalled, so a
    // thread that arrives late passes too.
    EXPECT_TRUE(SetEvent(event.get()));
    EXPECT_EQ(Join(first), WAIT_OBJECT_0);
    EXPECT_EQ(Join(second), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0) << "still signalled";
}

TEST(KernelSemaphore, CreationChecksCounts) {
    struct Case {
        LONG initial, maximum;
        bool made;
    };
    // A valid pair has a maximum of at least 1 and an initial count from 0 to that maximum; {2, 1}
    // breaks the upper bound and {0, 0} the rule for the maximum.
    const Case cases[] = {{0, 1, true}, {1, 1, true}, {0, kLongMax, true}, {2, 1, false},
                          {-1, 1, false}, {0, 0, false}, {0, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.initial << " of " << c.maximum);
        // Clearing the error keeps a code left by the previous case from passing for this one's.
        SetLastError(ERROR_SUCCESS);
        Handle semaphore = Semaphore(c.initial, c.maximum);
        EXPECT_EQ(semaphore != nullptr, c.made);
        if (!c.made) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        }
    }
}

TEST(KernelSemaphore, ReleasePastTheMaximumFailsAndChangesNothing) {
    Handle semaphore = Semaphore(0, 2);
    // -7 can be no count, so it shows whether the call wrote to previous.
    LONG previous = -7;
    EXPECT_TRUE(ReleaseSemaphore(semaphore.get(), 1, &previous));
    EXPECT_EQ(previous, 0);

    previous = -7;
    // The count is 1 and the maximum 2, so adding 2 would give 3. The release is refused whole: it
    // does not top the count up to 2, and previous keeps its -7.
    EXPECT_FALSE(ReleaseSemaphore(semaphore.get(), 2, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(previous, -7);
    EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_OBJECT_0) << "the count is still 1";
    EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_TIMEOUT);

    // The two polls above brought the count to 0, so a release of 2 now lands exactly on the
    // maximum.
    EXPECT_TRUE(ReleaseSemaphore(semaphore.get(), 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_TIMEOUT);

    // A release has to add at least 1; zero is an error, not a no-op.
    for (LONG count : {0, -1}) {
        EXPECT_FALSE(ReleaseSemaphore(semaphore.get(), count, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(KernelSemaphore, MaximumHoldsNearTheLimitOfTheCount) {
    Handle semaphore = Semaphore(0, kLongMax);
    EXPECT_TRUE(ReleaseSemaphore(semaphore.get(), kLongMax, nullptr));
    // The count already equals the largest LONG. A limit check that added first and compared
    // afterwards would overflow here instead of seeing that the maximum is passed.
    EXPECT_FALSE(ReleaseSemaphore(semaphore.get(), 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
}

TEST(KernelSemaphore, ReleaseOfTwoWakesTwoBlockedWaiters) {
    Handle semaphore = Semaphore(0, 2);
    auto waiter = [&]() -> DWORD { return WaitForSingleObject(semaphore.get(), INFINITE); };
    Handle first = Start(waiter);
    Handle second = Start(waiter);
    // One release of 2 has to satisfy both threads, whether they are already blocked or arrive
    // later, and the final poll shows that nothing is left over.
    EXPECT_TRUE(ReleaseSemaphore(semaphore.get(), 2, nullptr));
    EXPECT_EQ(Join(first), WAIT_OBJECT_0);
    EXPECT_EQ(Join(second), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_TIMEOUT);
}

TEST(KernelMutex, OwnershipIsRecursiveAndBelongsToOneThread) {
    // The creating thread owns the mutex from the start, which counts as one hold. The wait below
    // makes it two, so two releases are needed before another thread can take it.
    Handle mutex = Mutex(TRUE);
    EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0) << "the owner takes it again";
    EXPECT_EQ(PollFromOtherThread(mutex.get()), WAIT_TIMEOUT);

    // The last error belongs to the thread that failed, so the stranger has to carry it out as its
    // exit code.
    auto releaseByStranger = [&]() -> DWORD { return ReleaseMutex(mutex.get()) ? ERROR_SUCCESS : GetLastError(); };
    EXPECT_EQ(Join(Start(releaseByStranger)), ERROR_NOT_OWNER);

    EXPECT_TRUE(ReleaseMutex(mutex.get()));
    EXPECT_EQ(PollFromOtherThread(mutex.get()), WAIT_TIMEOUT) << "still held once";
    EXPECT_TRUE(ReleaseMutex(mutex.get()));
    // A third release is one too many: the thread no longer owns the mutex and gets the same error
    // as the stranger.
    EXPECT_FALSE(ReleaseMutex(mutex.get()));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_EQ(PollFromOtherThread(mutex.get()), WAIT_OBJECT_0);
}

// A helper thread takes the mutex and ends without releasing it.
void AbandonFromThread(HANDLE mutex) {
    auto body = [mutex]() -> DWORD { return WaitForSingleObject(mutex, INFINITE); };
    // Once Join returns, the thread has ended while holding the mutex, so callers find it already
    // abandoned. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(Join(Start(body)), WAIT_OBJECT_0);
}

TEST(KernelMutex, AbandonedMutexGoesToTheNextWaiterOnce) {
    Handle mutex = Mutex();
    AbandonFromThread(mutex.get());
    // WAIT_ABANDONED_0 still grants ownership. It differs from WAIT_OBJECT_0 only in reporting
    // that the former owner ended without a release, so the mutex must be released as usual.
    EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_ABANDONED_0);
    EXPECT_EQ(PollFromOtherThread(mutex.get()), WAIT_TIMEOUT) << "the waiter owns it";
    EXPECT_TRUE(ReleaseMutex(mutex.get()));
    EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0) << "abandoned only once";
    EXPECT_TRUE(ReleaseMutex(mutex.get()));
}

TEST(KernelMutex, OwnerEndingWakesABlockedWaiterWithAbandoned) {
    Handle mutex = Mutex();
    // The event took proves that the owner holds the mutex before this thread waits for it;
    // without it, this thread could get the mutex first and see WAIT_OBJECT_0.
    Handle took = Event();
    Handle go = Event();
    auto owner = [&]() -> DWORD {
        WaitForSingleObject(mutex.get(), INFINITE);
        SetEvent(took.get());
        // The owner returns with the mutex still held; its end is what frees the mutex.
        return WaitForSingleObject(go.get(), INFINITE);
    };
    Handle thread = Start(owner);
    ASSERT_EQ(WaitForSingleObject(took.get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(SetEvent(go.get()));
    // The owner may end before or after this wait blocks. The answer is the same either way, since
    // there is no ordinary release.
    EXPECT_EQ(WaitForSingleObject(mutex.get(), INFINITE), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mutex.get()));
    Join(thread);
}

TEST(KernelMutex, AbandonedInWaitsOnSeveralObjects) {
    {
        Handle mutex = Mutex();
        Handle unset = Event();
        AbandonFromThread(mutex.get());
        // The mutex sits at index 1 behind an event that cannot be taken, so the answer has to
        // combine the abandoned base with that index.
        HANDLE objects[] = {unset.get(), mutex.get()};
        EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, 0), WAIT_ABANDONED_0 + 1);
        EXPECT_EQ(PollFromOtherThread(mutex.get()), WAIT_TIMEOUT);
        EXPECT_TRUE(ReleaseMutex(mutex.get()));
    }
    {
        Handle set = Event(TRUE, TRUE);
        Handle mutex = Mutex();
        Handle semaphore = Semaphore(1, 1);
        AbandonFromThread(mutex.get());
        HANDLE objects[] = {set.get(), mutex.get(), semaphore.get()};
        // A wait for all normally answers WAIT_OBJECT_0; with an abandoned mutex among the
        // objects, it names that mutex's index instead. It still takes the whole set, as the polls
        // of the semaphore and the mutex show.
        EXPECT_EQ(WaitForMultipleObjects(3, objects, TRUE, 0), WAIT_ABANDONED_0 + 1);
        EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_TIMEOUT) << "taken with the others";
        EXPECT_EQ(PollFromOtherThread(mutex.get()), WAIT_TIMEOUT);
        EXPECT_TRUE(ReleaseMutex(mutex.get()));
    }
}

TEST(KernelMutex, ExcludesAcrossThreadsAlsoInWaitsForAll) {
    Handle first = Mutex();
    Handle second = Mutex();
    int counter = 0;  // guarded by the first mutex
    constexpr int kRounds = 300;
    // Competes for the first mutex alone while the other body needs both, so single waits and
    // waits for all meet on the same object.
    auto alone = [&]() -> DWORD {
        for (int i = 0; i < kRounds; ++i) {
            if (WaitForSingleObject(first.get(), INFINITE) != WAIT_OBJECT_0) return 1;
            ++counter;
            ReleaseMutex(first.get());
        }
        return 0;
    };
    auto both = [&]() -> DWORD {
        HANDLE objects[] = {second.get(), first.get()};
        for (int i = 0; i < kRounds; ++i) {
            if (WaitForMultipleObjects(2, objects, TRUE, INFINITE) != WAIT_OBJECT_0) return 1;
            // The wait for all has acquired the first mutex as well, so this increment has the
            // same guard as the one in alone.
            ++counter;
            ReleaseMutex(first.get());
            ReleaseMutex(second.get());
        }
        return 0;
    };
    std::vector<Handle> threads;
    for (int i = 0; i < 2; ++i) threads.push_back(Start(alone));
    for (int i = 0; i < 2; ++i) threads.push_back(Start(both));
    for (const Handle& thread : threads) EXPECT_EQ(Join(thread), 0u);
    // Two threads of each kind make 4 * 300 = 1200 increments of a plain int; two holders at once
    // could lose updates and leave a smaller total.
    EXPECT_EQ(counter, 4 * kRounds);
}

TEST(KernelWait, AnyAnswersTheLowestIndexThatCanBeTaken) {
    Handle first = Event(FALSE, TRUE);
    Handle second = Event(FALSE, TRUE);
    HANDLE objects[] = {first.get(), second.get()};
    // Both events are signalled and index 0 wins. That wait resets only the first event, so the
    // next call answers index 1 and the third finds nothing.
    EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, 0), WAIT_TIMEOUT);

    EXPECT_TRUE(SetEvent(second.get()));
    HANDLE twice[] = {second.get(), second.get()};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0) << "one object twice is fine here";
}

TEST(KernelWait, AnyWakesOnTheObjectAnotherThreadSignals) {
    Handle first = Event();
    Handle second = Event();
    auto setter = [&]() -> DWORD { return SetEvent(second.get()); };
    Handle thread = Start(setter);
    HANDLE objects[] = {first.get(), second.get()};
    // The first event is never set, so the wait can end only through index 1, whether the setter
    // runs before or after it blocks.
    EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    Join(thread);
    EXPECT_EQ(WaitForSingleObject(second.get(), 0), WAIT_TIMEOUT) << "taken by the wait, so reset";
}

TEST(KernelWait, AllTakesNothingUntilEveryObjectCanBeTaken) {
    Handle event = Event(FALSE, TRUE);
    Handle semaphore = Semaphore(0, 1);
    HANDLE objects[] = {event.get(), semaphore.get()};
    EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, 0), WAIT_TIMEOUT);
    // The 1 ms timeout repeats the check for a wait that may really block; neither call may keep
    // the event it could have taken.
    EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, 1), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0) << "the event was left alone";

    EXPECT_TRUE(SetEvent(event.get()));
    EXPECT_TRUE(ReleaseSemaphore(semaphore.get(), 1, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_TIMEOUT);
}

TEST(KernelWait, AllAcrossThreadsTakesBothAtOnce) {
    Handle first = Event();
    Handle second = Event();
    auto waiter = [&]() -> DWORD {
        HANDLE objects[] = {first.get(), second.get()};
        return WaitForMultipleObjects(2, objects, TRUE, INFINITE);
    };
    Handle thread = Start(waiter);
    EXPECT_TRUE(SetEvent(first.get()));
    // Blocked or not, the waiter must not have taken the first event alone.
    EXPECT_EQ(WaitForSingleObject(first.get(), 0), WAIT_OBJECT_0);
    // The second event has not been set yet, so the waiter cannot have ended.
    EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(first.get()));
    EXPECT_TRUE(SetEvent(second.get()));
    EXPECT_EQ(Join(thread), WAIT_OBJECT_0);
    HANDLE objects[] = {first.get(), second.get()};
    EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, 0), WAIT_TIMEOUT) << "both were taken";
}

TEST(KernelWait, TimedOutWaiterTakesNothingLater) {
    Handle event = Event();
    // Covers a pure poll and short blocking waits, through both the single and the wait-for-all
    // path. A waiter left registered after its timeout could swallow the SetEvent that follows.
    for (DWORD timeout : {0u, 1u, 5u}) {
        EXPECT_EQ(WaitForSingleObject(event.get(), timeout), WAIT_TIMEOUT) << timeout;
        HANDLE objects[] = {event.get()};
        EXPECT_EQ(WaitForMultipleObjects(1, objects, TRUE, timeout), WAIT_TIMEOUT) << timeout;
    }
    EXPECT_TRUE(SetEvent(event.get()));
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0) << "no departed waiter took it";
}

// A kernel object that is neither event, semaphore, mutex nor thread. It reports its destruction
// through a reference, so the flag has to outlive the object.
struct Probe : KernelObject {
    explicit Probe(bool& deleted) : deleted(deleted) {}
    ~Probe() override { deleted = true; }
    bool& deleted;
};

TEST(KernelWait, RefusesBadArguments) {
    bool deleted = false;
    Handle file(new Probe(deleted));  // a handle that cannot be waited on
    Handle event = Event();
    HANDLE none = nullptr;
    HANDLE invalid = INVALID_HANDLE_VALUE;
    HANDLE self = GetCurrentThread();
    HANDLE notWaitable = file.get();
    HANDLE twice[] = {event.get(), event.get()};
    // One entry more than a wait accepts. The handles themselves are valid, so the count is what
    // gets the call refused.
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    for (HANDLE& h : many) h = event.get();
    struct Case {
        const char* name;
        DWORD count;
        const HANDLE* objects;
        BOOL waitAll;
        DWORD error;
    };
    const Case cases[] = {
        {"null handle", 1, &none, FALSE, ERROR_INVALID_HANDLE},
        {"invalid handle", 1, &invalid, FALSE, ERROR_INVALID_HANDLE},
        {"current-thread pseudo-handle", 1, &self, FALSE, ERROR_INVALID_HANDLE},
        {"not waitable", 1, &notWaitable, FALSE, ERROR_INVALID_HANDLE},
        {"no objects", 0, twice, FALSE, ERROR_INVALID_PARAMETER},
        {"null array", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
        {"too many", MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, ERROR_INVALID_PARAMETER},
        {"one object twice, all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(ERROR_SUCCESS);
        // The infinite timeout makes acceptance visible: the event is never signalled, so a bad
        // call that was not refused at once would hang.
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.objects, c.waitAll, INFINITE), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // From here on, handles of the wrong kind go to calls meant for another: each has to check the
    // object's type before acting on it.
    EXPECT_FALSE(SetEvent(notWaitable));
    EXPECT_FALSE(ReleaseMutex(event.get()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReleaseSemaphore(event.get(), 1, nullptr));
    // ResumeThread answers the previous suspend count, so failure is the all-ones DWORD, not 0.
    EXPECT_EQ(ResumeThread(event.get()), 0xFFFFFFFFu);
    // None of the refused calls may have dropped the reference held by file.
    EXPECT_FALSE(deleted);
}

TEST(KernelWait, MessageWaitIsTheSameWait) {
    Handle first = Event(FALSE, TRUE);
    Handle second = Event();
    HANDLE objects[] = {first.get(), second.get()};
    // With MWMO_WAITALL the unset second event makes the call time out, and the first event must
    // stay signalled, which the next call proves by taking it at index 0.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, objects, 0, 0xFF, MWMO_WAITALL), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, objects, 0, 0xFF, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(SetEvent(first.get()));
    EXPECT_TRUE(SetEvent(second.get()));
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, objects, INFINITE, 0xFF, MWMO_WAITALL), WAIT_OBJECT_0);
    // Both auto-reset events were consumed by the wait for all.
    EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, 0), WAIT_TIMEOUT);
}

TEST(KernelThread, SuspendedThreadRunsOnlyAfterResume) {
    // Manual reset, so that polling it cannot consume the signal.
    Handle ran = Event(TRUE);
    DWORD seenId = 0;
    auto body = [&]() -> DWORD {
        seenId = GetCurrentThreadId();
        SetEvent(ran.get());
        return 42;
    };
    DWORD id = 0;
    Handle thread = Start(body, CREATE_SUSPENDED, &id);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread.get(), &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // An unstarted thread counts as unfinished: its handle is unsignalled and its code is
    // STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(ran.get(), 0), WAIT_TIMEOUT);

    // The answer is the suspend count before the call: 1 for a thread created suspended, and 0
    // below, where the thread has already run to its end.
    EXPECT_EQ(ResumeThread(thread.get()), 1u);
    EXPECT_EQ(Join(thread), 42u);
    EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_OBJECT_0) << "stays signalled";
    EXPECT_EQ(ResumeThread(thread.get()), 0u);
    EXPECT_NE(id, 0u);
    // Reading seenId needs no lock, because Join has waited for the thread that wrote it.
    EXPECT_EQ(seenId, id);
    EXPECT_NE(id, GetCurrentThreadId());
}

TEST(KernelThread, ExitCodeIsStillActiveWhileRunning) {
    // The thread cannot pass this event until it is set, so the check for STILL_ACTIVE does not
    // depend on timing.
    Handle go = Event();
    auto body = [&]() -> DWORD {
        WaitForSingleObject(go.get(), INFINITE);
        return 7;
    };
    Handle thread = Start(body);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread.get(), &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(SetEvent(go.get()));
    EXPECT_EQ(Join(thread), 7u);
}

TEST(KernelThread, HandleClosedWhileRunning) {
    Handle go = Event();
    Handle done = Event();
    auto body = [&]() -> DWORD {
        WaitForSingleObject(go.get(), INFINITE);
        SetEvent(done.get());
        return 0;
    };
    // release() takes the handle out of its owner, so the explicit close below is the only one.
    HANDLE thread = Start(body).release();
    // Closing the handle neither stops the thread nor waits for it; it still reacts to go and sets
    // done.
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_TRUE(SetEvent(go.get()));
    EXPECT_EQ(WaitForSingleObject(done.get(), INFINITE), WAIT_OBJECT_0);
}

TEST(KernelThread, ThreadClosesItsOwnHandle) {
    Handle handed = Event();
    Handle done = Event();
    // Filled in only after the thread has been started. The thread waits for handed before it
    // reads this variable, and handed is set after the assignment.
    HANDLE own = nullptr;
    auto body = [&]() -> DWORD {
        WaitForSingleObject(handed.get(), INFINITE);
        const BOOL closed = CloseHandle(own);  // the last handle: the thread's own reference remains
        DWORD code = 0;
        // The pseudo-handle still has to reach the running thread after its last real handle is
        // closed.
        GetExitCodeThread(GetCurrentThread(), &code);
        SetEvent(done.get());
        // Both results are folded into the exit code.
        return closed && code == STILL_ACTIVE ? 0 : 1;
    };
    own = Start(body).release();
    EXPECT_TRUE(SetEvent(handed.get()));
    EXPECT_EQ(WaitForSingleObject(done.get(), INFINITE), WAIT_OBJECT_0);
}

// Marks the end of the thread it belongs to, a while after its start
// routine has returned: the thread's own last code.
struct AtThreadEnd {
    // Stays null until the thread body sets it; the destructor does nothing for an object that was
    // never given a counter.
    std::atomic<int>* ended = nullptr;
    ~AtThreadEnd() {
        if (!ended) return;
        Sleep(20);
        ended->fetch_add(1);
    }
};

TEST(KernelThread, NoThreadRunsOnceAWaitOnItsHandleHasEnded) {
    // A wait that answered as soon as the start routine returned would come
    // before the thread's end, which takes 20 ms here.
    std::atomic<int> ended{0};
    auto body = [&ended]() -> DWORD {
        // Constructed when the thread first gets here and destroyed at its exit, after the body
        // has returned. The destructor's sleep widens that gap, so a wait that ends too early
        // reads a count that is too low.
        thread_local AtThreadEnd atEnd;
        atEnd.ended = &ended;
        return 3;
    };
    for (int k = 0; k < 3; ++k) {
        Handle thread = Start(body);
        ASSERT_EQ(Join(thread), 3u);
        // The counter is not reset between rounds, so after the round with k = 2 it must be 3.
        EXPECT_EQ(ended.load(), k + 1);
    }
    // Wait-any and wait-all alike.
    for (const BOOL all : {FALSE, TRUE}) {
        SCOPED_TRACE(all ? "all" : "any");
        ended.store(0);
        Handle a = Start(body);
        Handle b = Start(body);
        const HANDLE both[] = {a.get(), b.get()};
        const DWORD first = WaitForMultipleObjects(2, both, all, INFINITE);
        // WAIT_OBJECT_0 is 0, so the answer is itself the index. The bound also protects both[1 -
        // first] below from a failure code.
        ASSERT_LT(first, 2u);
        // Wait-any guarantees one ended thread, but the other may have finished too, so the count
        // is a lower bound.
        EXPECT_GE(ended.load(), all ? 2 : 1);
        // After wait-any this waits for the other thread: first = 1 leaves index 0. After wait-all
        // it returns at once, since an ended thread stays signalled.
        WaitForSingleObject(both[1 - first], INFINITE);
        EXPECT_EQ(ended.load(), 2);
    }
}

TEST(KernelThread, PriorityIsRecorded) {
    Handle go = Event();
    auto body = [&]() -> DWORD {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
        return WaitForSingleObject(go.get(), INFINITE);
    };
    // Starting suspended keeps the thread from changing its own priority while the checks below
    // read and set it.
    Handle thread = Start(body, CREATE_SUSPENDED);
    EXPECT_EQ(GetThreadPriority(thread.get()), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread.get(), THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetThreadPriority(thread.get()), THREAD_PRIORITY_LOWEST);
    // 7 is not an accepted priority, and the call refuses it rather than clamping it.
    EXPECT_FALSE(SetThreadPriority(thread.get(), 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ResumeThread(thread.get());
    EXPECT_TRUE(SetEvent(go.get()));
    Join(thread);
    // Join comes first so that the thread's own setting has replaced THREAD_PRIORITY_LOWEST; the
    // value can still be read after the thread has ended.
    EXPECT_EQ(GetThreadPriority(thread.get()), THREAD_PRIORITY_HIGHEST) << "set by the thread itself";

    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
    // Puts this thread back to normal so that later tests do not inherit the raised priority.
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(KernelThread, NeedsAStartRoutine) {
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(KernelHandle, LastCloseDeletesThroughTheVirtualDestructor) {
    bool deleted = false;
    HANDLE probe = new Probe(deleted);
    // The object starts with one reference and now has two, so the first close must leave it alive
    // and the second deletes it.
    AddHandleReference(probe);
    EXPECT_TRUE(CloseHandle(probe));
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(CloseHandle(probe));
    EXPECT_TRUE(deleted);

    // The cast gives both list elements the type HANDLE; a bare nullptr would keep the list's type
    // from being deduced.
    for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_TRUE(CloseHandle(GetCurrentThread())) << "closing the pseudo-handle does nothing";
}

TEST(KernelLastError, BelongsToEachThread) {
    SetLastError(1234);
    auto body = []() -> DWORD {
        const DWORD before = GetLastError();
        SetLastError(99);
        return before;
    };
    // The new thread starts with ERROR_SUCCESS, not this thread's 1234, and the 99 it sets must
    // not show up here.
    EXPECT_EQ(Join(Start(body)), ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(KernelCriticalSection, RecursiveForItsOwnerExclusiveForOthers) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    // Answers 1 if the section could be entered, and leaves it again at once so that the probe
    // changes nothing.
    auto tryFromOtherThread = [&]() -> DWORD {
        if (!TryEnterCriticalSection(&section)) return 0;
        LeaveCriticalSection(&section);
        return 1;
    };
    EnterCriticalSection(&section);
    // The owner is now inside twice, so one leave is not enough to let another thread in.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    EXPECT_EQ(Join(Start(tryFromOtherThread)), 0u);
    LeaveCriticalSection(&section);
    EXPECT_EQ(Join(Start(tryFromOtherThread)), 0u) << "entered twice, left once";
    LeaveCriticalSection(&section);
    EXPECT_EQ(Join(Start(tryFromOtherThread)), 1u);
    DeleteCriticalSection(&section);
    EXPECT_EQ(section.impl, nullptr);
}

TEST(KernelInterlocked, AnswersTheNewOrPreviousValue) {
    LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    // The new value comes before the comparand: 8 is compared with the current 9, does not match,
    // and 1 is not stored. The answer is the old value either way, so a caller detects success by
    // comparing it with the comparand.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 9) << "no match: unchanged";
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
    EXPECT_EQ(value, 1);
    // At the limits the value wraps around: the largest LONG plus 1 gives the smallest, and the
    // decrement goes back.
    value = kLongMax;
    EXPECT_EQ(InterlockedIncrement(&value), kLongMin);
    EXPECT_EQ(InterlockedDecrement(&value), kLongMax);
}

TEST(KernelInterlocked, ConcurrentIncrementsAllCount) {
    LONG counter = 0;
    constexpr int kRounds = 10000;
    auto body = [&]() -> DWORD {
        for (int i = 0; i < kRounds; ++i) InterlockedIncrement(&counter);
        return 0;
    };
    std::vector<Handle> threads;
    for (int i = 0; i < 4; ++i) threads.push_back(Start(body));
    for (const Handle& thread : threads) Join(thread);
    // The joins make this plain read valid. Four threads with 10000 rounds give 40000; a lost
    // update would leave less.
    EXPECT_EQ(counter, 4 * kRounds);
}

}  // namespace
}  // namespace qmdl
