/*
 * Keeps one process-wide limit in an atomic; the setter turns 0 into the default, so the getter
 * never answers 0.
 */
#include "storage/stream_decode_limit.h"

#include <atomic>

namespace qmdl {
namespace {

std::atomic<ULONGLONG> g_limit{kDefaultStreamDecodeLimit};

}  // namespace

ULONGLONG suGetStreamDecodeLimit() { return g_limit.load(std::memory_order_relaxed); }

void suSetStreamDecodeLimit(ULONGLONG bytes) {
    g_limit.store(bytes ? bytes : kDefaultStreamDecodeLimit, std::memory_order_relaxed);
}

}  // namespace qmdl
