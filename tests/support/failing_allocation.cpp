/*
 * Replaces the global operator new and operator delete forms defined below so that they all pass
 * through one counting function over malloc and its counterpart over free. Arming turns a distance
 * from now into an absolute count; the allocation that finds the counter at that value throws and
 * disarms the trap. The array, nothrow and sized forms share the same pair, so the live count
 * balances whichever is used.
 */
#include "support/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Failures are armed on one thread only, but the counts are kept on every
// thread of a program whose tests also read on many threads.
std::atomic<std::size_t> g_count{0};
std::atomic<bool> g_armed{false};
std::size_t g_failAt = 0;
bool g_failed = false;
std::atomic<std::size_t> g_live{0};

void* allocate(std::size_t n) {
    if (g_armed.load(std::memory_order_relaxed) && g_count.load(std::memory_order_relaxed) == g_failAt) {
        // Thrown before the counter moves: armed with 0 at count 10, the next call fails and the
        // count stays 10, so without disarming here every later allocation would fail too.
        g_armed = false;
        g_failed = true;
        throw std::bad_alloc();
    }
    g_count.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhausted memory.
    if (void* p = std::malloc(n ? n : 1)) {
        g_live.fetch_add(1, std::memory_order_relaxed);
        return p;
    }
    throw std::bad_alloc();
}

void release(void* p) noexcept {
    if (!p) return;
    g_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

namespace qmdl::test {

std::size_t allocationCount() { return g_count.load(std::memory_order_relaxed); }

std::size_t liveAllocations() { return g_live.load(std::memory_order_relaxed); }

void failAllocation(std::size_t after) {
    g_failAt = g_count.load(std::memory_order_relaxed) + after;
    g_failed = false;
    g_armed = true;
}

void disarmAllocationFailure() { g_armed = false; }

bool allocationFailed() { return g_failed; }

}  // namespace qmdl::test

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
