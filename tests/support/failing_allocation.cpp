#include "support/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {

std::size_t g_count = 0;
bool g_armed = false;
std::size_t g_failAt = 0;
bool g_failed = false;

void* allocate(std::size_t n) {
    if (g_armed && g_count == g_failAt) {
        g_armed = false;
        g_failed = true;
        throw std::bad_alloc();
    }
    ++g_count;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace qmdl::test {

std::size_t allocationCount() { return g_count; }

void failAllocation(std::size_t after) {
    g_failAt = g_count + after;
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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
