/*
 * Exercises the wrappers around semaphores, mutexes, events and critical sections, and the scope
 * guards that lock one or several of them. Whether something is held is mostly asked from a second
 * thread, because a mutex or a critical section lets its owner in again. That thread is run to its
 * end before the answer is used, and most waits use a timeout of zero, so the results do not
 * depend on timing. Counts and signals carry over from line to line within a test, which makes the
 * order of its calls matter.
 */
#include "foundation/sync_wrappers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "framework/exceptions.h"

namespace qmdl {
namespace {

// Runs body() on a new thread to its end and answers its exit code.
template <class Body>
DWORD RunOnOtherThread(Body& body) {
    // A lambda without captures converts to the function pointer that CreateThread takes, so the
    // body travels through the void pointer. It lives in the caller's frame, which is sound
    // because the wait below outlasts its use.
    auto run = [](void* p) -> DWORD { return (*static_cast<Body*>(p))(); };
    HANDLE thread = CreateThread(nullptr, 0, run, &body, 0, nullptr);
    EXPECT_NE(thread, nullptr);
    // The exit code is final only after the thread has ended; before that GetExitCodeThread would
    // report the thread as still active.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}

// Whether another thread could lock the object now (and then let it go).
bool FreeForOthers(CSyncObject& object) {
    auto body = [&]() -> DWORD {
        const BOOL locked = object.Lock(0);
        // The unlock has to happen on this same thread, since a mutex can be released just by its
        // owner. It also gives back a semaphore's unit, so asking leaves the object as it was
        // found.
        if (locked) object.Unlock();
        return locked ? 1 : 0;
    };
    return RunOnOtherThread(body) == 1;
}

// Preferred over the CSyncObject overload for critical sections because the parameter type matches
// exactly. It tries to enter instead of locking, since entering a section held by the test's own
// thread would block for good.
bool FreeForOthers(suCriticalSection_c& section) {
    auto body = [&]() -> DWORD {
        if (!TryEnterCriticalSection(section)) return 0;
        LeaveCriticalSection(section);
        return 1;
    };
    return RunOnOtherThread(body) == 1;
}

// Makes the mutex abandoned: a thread locks it and ends.
void Abandon(CMutex& mutex) {
    // The lock has no timeout, so the mutex must be free when this is called. The BOOL result
    // becomes the exit code, and the expected 1 proves that the thread did own the mutex when it
    // ended.
    auto body = [&]() -> DWORD { return mutex.Lock(); };
    ASSERT_EQ(RunOnOtherThread(body), 1u);
}

TEST(SyncSemaphore, DefaultLocksOnceUntilUnlocked) {
    // The count starts at 1: the first lock takes it to 0 and the next two fail. One unlock
    // restores it, and the refused second unlock leaves it at 1, so the last lock succeeds.
    suSemaphore_c semaphore;
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_FALSE(semaphore.Lock(0));
    EXPECT_FALSE(semaphore.Lock(1));
    EXPECT_TRUE(semaphore.Unlock());
    EXPECT_FALSE(semaphore.Unlock()) << "the maximum is 1";
    EXPECT_TRUE(semaphore.Lock(0));
}

TEST(SyncSemaphore, CountedUnlockReportsThePreviousCount) {
    // Starts at 0 with a maximum of 3. Releasing 2 gives 2; releasing 2 more would give 4 and is
    // refused as a whole, not trimmed to 3. Releasing 1 then reaches 3 and reports 2.
    suSemaphore_c semaphore(0, 3);
    LONG previous = -1;
    EXPECT_TRUE(semaphore.Unlock(2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(semaphore.Unlock(2, &previous));
    EXPECT_EQ(previous, 0) << "a failed release reports nothing";
    EXPECT_TRUE(semaphore.Unlock(1, &previous));
    EXPECT_EQ(previous, 2);
}

TEST(SyncEvent, DefaultIsNotSignalledAndResetsAfterOneLock) {
    suEvent_c event;
    EXPECT_FALSE(event.Lock(0));
    EXPECT_TRUE(event.SetEvent());
    EXPECT_TRUE(event.Lock(0));
    EXPECT_FALSE(event.Lock(0));

    // Signalled from the start and reset by hand, so locking does not use up the signal and both
    // locks succeed.
    suEvent_c manual(TRUE, TRUE);
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.ResetEvent());
    EXPECT_FALSE(manual.Lock(0));
    // A pulse lets through the threads that wait at that moment and then resets the event. Nobody
    // waits here, so the next lock finds it unset.
    EXPECT_TRUE(manual.PulseEvent());
    EXPECT_FALSE(manual.Lock(0));
}

TEST(SyncUnlock, EventUnlocksAndCountedMutexUnlockDoNothing) {
    for (BOOL signalled : {FALSE, TRUE}) {
        SCOPED_TRACE(signalled);
        suEvent_c event(signalled, TRUE);
        EXPECT_TRUE(event.Unlock());
        EXPECT_TRUE(event.Unlock(1, nullptr));
        // The marker value shows that the counted form does not write to the pointer it is given.
        LONG previous = -5;
        EXPECT_TRUE(event.Unlock(3, &previous));
        EXPECT_EQ(previous, -5);
        EXPECT_EQ(event.Lock(0), signalled);
    }
    suMutex_c mutex;
    EXPECT_TRUE(mutex.Lock(0));
    // Success here does not mean release: the counted form answers TRUE while the mutex stays with
    // this thread. Only the plain Unlock gives it up.
    EXPECT_TRUE(mutex.Unlock(1, nullptr));
    EXPECT_FALSE(FreeForOthers(mutex)) << "the counted unlock released nothing";
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(FreeForOthers(mutex));
    EXPECT_FALSE(mutex.Unlock()) << "not the owner any more";
}

// Ownership from the constructor counts as one lock, so a single Unlock frees it.
TEST(SyncMutex, InitiallyOwnedBelongsToItsMaker) {
    suMutex_c mutex(TRUE);
    EXPECT_FALSE(FreeForOthers(mutex));
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(FreeForOthers(mutex));
}

// The wait reports an abandoned mutex with its own code, yet the caller owns the mutex from then
// on. Lock must answer TRUE for it; otherwise the mutex would be held by a thread that believes it
// failed.
TEST(SyncMutex, AbandonedMutexLocksAsTaken) {
    suMutex_c mutex;
    Abandon(mutex);
    EXPECT_TRUE(mutex.Lock(0));
    EXPECT_FALSE(FreeForOthers(mutex));
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(FreeForOthers(mutex));
}

TEST(SyncConstruction, RefusedKernelObjectRaisesTheResourceException) {
    // An initial count above the maximum, a maximum of zero and a negative initial count are each
    // refused. The constructors throw, so no wrapper without a kernel object is left behind.
    EXPECT_THROW(suSemaphore_c(2, 1), CResourceException);
    EXPECT_THROW(suSemaphore_c(0, 0), CResourceException);
    EXPECT_THROW(CSemaphore(-1, 1), CResourceException);
}

// The wrappers add no runtime class of their own, so each reports the class it derives from; the
// section locker is a plain CObject and no CSyncObject.
TEST(SyncRuntimeClass, WrappersAnswerTheFrameworkBase) {
    suSemaphore_c semaphore;
    suMutex_c mutex;
    suEvent_c event;
    suCriticalSection_c section;
    suCriticalSectionLocker_c locker(&section);
    EXPECT_EQ(semaphore.GetRuntimeClass(), RUNTIME_CLASS(CSemaphore));
    EXPECT_EQ(mutex.GetRuntimeClass(), RUNTIME_CLASS(CMutex));
    EXPECT_EQ(event.GetRuntimeClass(), RUNTIME_CLASS(CEvent));
    EXPECT_EQ(section.GetRuntimeClass(), RUNTIME_CLASS(CCriticalSection));
    EXPECT_EQ(locker.GetRuntimeClass(), RUNTIME_CLASS(CObject));
    for (const CObject* object : std::vector<const CObject*>{&semaphore, &mutex, &event, &section})
        EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CSyncObject)));
    EXPECT_EQ(CRuntimeClass::FromName("CSemaphore"), nullptr) << "not registered for archives";
}

TEST(SyncSingleLock, WithoutInitialLockReleasesNothingAtItsEnd) {
    suSemaphore_c semaphore;
    // The unit is taken directly, not through the guard. A guard that released without holding
    // would raise the count again and the lock after its scope would succeed.
    ASSERT_TRUE(semaphore.Lock(0));
    { suSingleLock_c lock(&semaphore, FALSE); }
    EXPECT_FALSE(semaphore.Lock(0)) << "the unit taken by hand is still taken";
    EXPECT_TRUE(semaphore.Unlock());
}

TEST(SyncSingleLock, InitialLockHoldsForTheScopeAlsoOnExceptions) {
    suMutex_c mutex;
    try {
        suSingleLock_c lock(&mutex, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_FALSE(FreeForOthers(mutex));
        // Leaving by an exception runs the guard's destructor during unwinding, which is what
        // frees the mutex checked after the handler.
        throw std::runtime_error("leave the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(FreeForOthers(mutex));
}

TEST(SyncSingleLock, LocksAndUnlocksByHand) {
    suSemaphore_c semaphore;
    suSingleLock_c lock(&semaphore, FALSE);
    EXPECT_TRUE(lock.Lock(0));
    // The semaphore is at 0 by now, so a request that reached it would fail. Success shows that
    // the guard looks at its own state first.
    EXPECT_TRUE(lock.Lock(0)) << "held already: no second unit is taken";
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.Unlock()) << "nothing held: nothing to release";
    // Taking the unit behind the guard's back makes its next lock fail, and the failed attempt
    // must not mark it as locked.
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_FALSE(lock.Lock(0));
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(semaphore.Unlock());
}

TEST(SyncSingleLock, HoldsACriticalSection) {
    suCriticalSection_c section;
    {
        suSingleLock_c lock(&section, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_FALSE(FreeForOthers(section));
    }
    EXPECT_TRUE(FreeForOthers(section));
}

// The same thread enters twice and the two destructors leave twice; a missing leave would keep the
// section closed to others.
TEST(SyncCriticalSectionLocker, EntersForItsScope) {
    suCriticalSection_c section;
    {
        suCriticalSectionLocker_c outer(&section);
        suCriticalSectionLocker_c inner(&section);  // recursive for its owner
        EXPECT_FALSE(FreeForOthers(section));
    }
    EXPECT_TRUE(FreeForOthers(section));
}

TEST(SyncMultiLock, WaitForAnyHoldsOnlyTheObjectItGot) {
    suEvent_c unset;
    suSemaphore_c semaphore;
    CSyncObject* objects[] = {&unset, &semaphore};
    suMultiLock_c lock(objects, 2, FALSE);
    // The event at index 0 is unset, so the wait is satisfied by index 1 and answers WAIT_OBJECT_0
    // + 1. Only that index is recorded as held, and so only it is released.
    EXPECT_EQ(lock.Lock(0, FALSE), WAIT_OBJECT_0 + 1);
    EXPECT_FALSE(lock.IsLocked(0));
    EXPECT_TRUE(lock.IsLocked(1));
    EXPECT_FALSE(FreeForOthers(semaphore));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked(1));
    EXPECT_TRUE(FreeForOthers(semaphore));
    EXPECT_EQ(lock.Lock(0, TRUE), WAIT_TIMEOUT) << "the event is not signalled";
    EXPECT_FALSE(lock.IsLocked(1));
    EXPECT_TRUE(FreeForOthers(semaphore)) << "a wait for all takes nothing then";
}

TEST(SyncMultiLock, InitialLockWaitsForAllAndTheEndReleasesThem) {
    // Reset by hand, so the event stays signalled after the wait; the checks after the scope
    // therefore concern just the mutex and the semaphore.
    suEvent_c event(TRUE, TRUE);
    suMutex_c mutex;
    suSemaphore_c semaphore;
    CSyncObject* objects[] = {&event, &mutex, &semaphore};
    {
        suMultiLock_c lock(objects, 3, TRUE);
        for (DWORD i = 0; i < 3; ++i) EXPECT_TRUE(lock.IsLocked(i)) << i;
        EXPECT_FALSE(FreeForOthers(mutex));
        EXPECT_FALSE(FreeForOthers(semaphore));
    }
    EXPECT_TRUE(FreeForOthers(mutex));
    EXPECT_TRUE(FreeForOthers(semaphore));
}

TEST(SyncMultiLock, AbandonedMutexCountsAsHeld) {
    for (BOOL waitForAll : {FALSE, TRUE}) {
        SCOPED_TRACE(waitForAll);
        suMutex_c mutex;
        suEvent_c event(waitForAll, FALSE);  // signalled only when all are waited for
        Abandon(mutex);
        CSyncObject* objects[] = {&event, &mutex};
        {
            suMultiLock_c lock(objects, 2, FALSE);
            // The answer names the abandoned mutex by its index in both modes. A wait for one
            // object finds the event unset and gets just the mutex, while a wait for all also
            // holds the event, hence the comparison of index 0 with waitForAll.
            EXPECT_EQ(lock.Lock(0, waitForAll), WAIT_ABANDONED_0 + 1);
            EXPECT_TRUE(lock.IsLocked(1));
            EXPECT_EQ(lock.IsLocked(0), waitForAll);
            EXPECT_FALSE(FreeForOthers(mutex));
        }
        EXPECT_TRUE(FreeForOthers(mutex)) << "released at the lock's end";
    }
}

TEST(SyncMultiLock, MoreThanEightObjects) {
    // The objects sit behind unique_ptr so that their addresses stay valid while the vector grows,
    // as the second vector keeps plain pointers to them.
    std::vector<std::unique_ptr<suSemaphore_c>> semaphores;
    std::vector<CSyncObject*> objects;
    for (int i = 0; i < 11; ++i) {
        semaphores.push_back(std::make_unique<suSemaphore_c>());
        objects.push_back(semaphores.back().get());
    }
    {
        suMultiLock_c lock(objects.data(), 11, TRUE);
        for (DWORD i = 0; i < 11; ++i) EXPECT_TRUE(lock.IsLocked(i)) << i;
        // Valid indexes run from 0 to 10; one past the end answers false.
        EXPECT_FALSE(lock.IsLocked(11));
        EXPECT_FALSE(FreeForOthers(*semaphores[10]));
    }
    for (auto& semaphore : semaphores) EXPECT_TRUE(FreeForOthers(*semaphore));
}

TEST(SyncMultiLock, WaitsAcrossThreads) {
    suEvent_c first;
    suEvent_c second;
    CSyncObject* objects[] = {&first, &second};
    // Started by hand and not through RunOnOtherThread, because this thread has to signal the
    // events while the other one waits.
    auto waiter = [&]() -> DWORD {
        suMultiLock_c lock(objects, 2, FALSE);
        return lock.Lock(INFINITE, TRUE, 0xFF);
    };
    auto run = [](void* p) -> DWORD { return (*static_cast<decltype(waiter)*>(p))(); };
    HANDLE thread = CreateThread(nullptr, 0, run, &waiter, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // It does not matter whether the waiter is waiting yet: these events keep their signal until a
    // wait uses it up.
    EXPECT_TRUE(first.SetEvent());
    EXPECT_TRUE(second.SetEvent());
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, WAIT_OBJECT_0);
    CloseHandle(thread);
    // The wait for all used up both signals, and the end of the multi-lock did not set them again.
    EXPECT_FALSE(first.Lock(0));
    EXPECT_FALSE(second.Lock(0));
}

TEST(SyncMultiLock, RefusesBadObjectLists) {
    suEvent_c event;
    CSyncObject* withNull[] = {&event, nullptr};
    EXPECT_THROW(suMultiLock_c(withNull, 2, FALSE), CInvalidArgException);
    EXPECT_THROW(suMultiLock_c(withNull, 0, FALSE), CInvalidArgException);
    EXPECT_THROW(suMultiLock_c(nullptr, 1, FALSE), CInvalidArgException);
    // Every entry is a valid pointer, so the null check cannot be what throws; the list is one
    // longer than a single wait can take.
    std::vector<CSyncObject*> many(MAXIMUM_WAIT_OBJECTS + 1, &event);
    EXPECT_THROW(suMultiLock_c(many.data(), MAXIMUM_WAIT_OBJECTS + 1, FALSE), CInvalidArgException);
}

}  // namespace
}  // namespace qmdl
