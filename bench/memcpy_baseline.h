// The baseline of the benchmarks that read from memory: the best of five
// copies of the same bytes into a warm buffer, in seconds.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fixtures/bytes.h"

namespace qmdl {

inline double MemcpySeconds(const fixtures::Bytes& bytes) {
    static std::vector<std::uint8_t> sink;
    sink.resize(bytes.size());
    double best = 1e9;
    for (int k = 0; k < 5; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(sink.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(sink.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

}  // namespace qmdl
