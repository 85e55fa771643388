// Kernel objects in the Win32 manner: events (auto- and manual-reset),
// counting semaphores, mutexes with ownership and abandonment, threads,
// timed waits on one or several objects, critical sections and interlocked
// counters. The rest of the tree uses these, never <thread> or POSIX.
#pragma once

#include "platform/types.h"

namespace qmdl {

struct KernelObject;
using HANDLE = KernelObject*;
// What the file calls answer when they fail (null is a valid "no file" too).
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~static_cast<std::uintptr_t>(0));

struct SECURITY_ATTRIBUTES {
    DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
    void* lpSecurityDescriptor = nullptr;
    BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 0x102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD CREATE_SUSPENDED = 0x4;
inline constexpr DWORD MWMO_WAITALL = 0x1;

inline constexpr DWORD ERROR_NOT_OWNER = 288;
inline constexpr DWORD ERROR_TOO_MANY_POSTS = 298;

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// Object names are not shared between processes here; a name is accepted and
// ignored, so every call creates a new unnamed object. Security attributes
// are ignored too. A failed call answers null and sets the last error.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, const wchar_t* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the waiters that the set event satisfies at once (one for an
// auto-reset event, all for a manual-reset one), then resets it.
BOOL PulseEvent(HANDLE event);

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                        const wchar_t* name);
// Fails with ERROR_TOO_MANY_POSTS, changing nothing, when the count would
// pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// A mutex is owned recursively by one thread. When its owner ends while it
// holds it, the mutex is abandoned: the next wait that takes it answers
// WAIT_ABANDONED_0 (+ index) and owns it. ReleaseMutex by another thread than
// the owner fails with ERROR_NOT_OWNER.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, const wchar_t* name);
BOOL ReleaseMutex(HANDLE mutex);

// The thread runs start(parameter) and ends with its answer as exit code; an
// exception that leaves start ends the process. The stack size is ignored
// (the host's default is used); CREATE_SUSPENDED is the only flag. The
// running thread holds a reference of its own, so its handle may be closed
// at any time, from any thread, the thread itself included.
using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    void* parameter, DWORD creationFlags, DWORD* threadId);
// Answers the previous suspend count, or 0xFFFFFFFF on failure.
DWORD ResumeThread(HANDLE thread);
// Priorities are recorded and answered, not applied: the host scheduler runs
// every thread at its normal priority.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// A pseudo-handle that stands for the calling thread in SetThreadPriority,
// GetThreadPriority, GetExitCodeThread and ResumeThread; closing it does
// nothing, and it cannot be waited on.
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
void Sleep(DWORD milliseconds);

// WAIT_OBJECT_0 (+ index), WAIT_ABANDONED_0 (+ index), WAIT_TIMEOUT or
// WAIT_FAILED. A thread is signalled once it has ended. A timeout of 0 only
// polls. Waiting for any answers the lowest index that can be taken; waiting
// for all takes every object at once or none (the same object twice is
// refused with ERROR_INVALID_PARAMETER), and answers WAIT_ABANDONED_0 + the
// lowest index of an abandoned mutex among them.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);
// There is no message queue here: the wake mask is accepted and the wait is
// that of WaitForMultipleObjects, for all objects when flags hold
// MWMO_WAITALL.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* objects, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags);

// Releases any handle: event, semaphore, mutex, thread or file (one
// reference; the object goes with the last). FALSE for null and
// INVALID_HANDLE_VALUE.
BOOL CloseHandle(HANDLE object);

DWORD GetLastError();
void SetLastError(DWORD error);

// A recursive lock owned by one thread at a time. Initialisation throws
// std::bad_alloc when memory runs out; leaving a section the caller does not
// hold is the caller's fault, as on the original platform.
struct CRITICAL_SECTION {
    void* impl = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

LONG InterlockedIncrement(volatile LONG* value);
LONG InterlockedDecrement(volatile LONG* value);
LONG InterlockedExchange(volatile LONG* value, LONG newValue);
LONG InterlockedCompareExchange(volatile LONG* value, LONG exchange, LONG comparand);

class suOrderedGlobal;
// What abandons a thread's mutexes when the thread ends; the start-up unit
// orders its life (it goes after every thread of the library has ended).
suOrderedGlobal& KernelThreadExitHook();

}  // namespace qmdl
