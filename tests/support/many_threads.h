// Runs one body on many threads that start together, so that first uses of
// the library's process-wide state meet as they do in a host whose readers
// all begin at once. Under ThreadSanitizer a race in that state is reported.
#pragma once

#include <functional>
#include <latch>
#include <thread>
#include <vector>

namespace qmdl::test {

inline constexpr int kReaderThreads = 8;

// body(t) for t = 0 .. threads - 1, each on its own thread; returns when all
// have ended.
inline void RunTogether(int threads, const std::function<void(int)>& body) {
    std::latch start(threads);
    std::vector<std::thread> running;
    running.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            start.arrive_and_wait();
            body(t);
        });
    for (std::thread& thread : running) thread.join();
}

}  // namespace qmdl::test
