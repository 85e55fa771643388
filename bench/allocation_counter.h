// Counts every heap allocation of the benchmark's process: malloc, calloc
// and realloc pass through here to the C library's own. Included by one
// source of a benchmark program, which reads g_allocations around what it
// measures.
#pragma once

#include <atomic>
#include <cstddef>

inline std::atomic<std::size_t> g_allocations{0};

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* malloc(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
