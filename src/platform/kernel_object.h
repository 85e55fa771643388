// The object behind a HANDLE, for the platform layer's own files only:
// events, semaphores, mutexes, threads and open files all derive from it, so
// that one CloseHandle releases any of them.
#pragma once

#include <atomic>

#include "platform/kernel.h"

namespace qmdl {

struct WaitableObject;

struct KernelObject {
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject() = default;

    // Objects that can be waited on answer themselves here.
    virtual WaitableObject* AsWaitable() { return nullptr; }

    // One reference per open handle, plus any the implementation holds (a
    // running thread keeps its own object alive).
    std::atomic<int> references{1};
};

// Adds a reference; CloseHandle drops one and deletes at zero.
void AddHandleReference(HANDLE object);

}  // namespace qmdl
