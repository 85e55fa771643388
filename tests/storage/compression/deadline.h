// Runs a step of a test on a thread of its own under a deadline. A step past
// its deadline ends the whole program at once with the step named: the
// threads that hang cannot be unwound, and a hang must fail in seconds
// rather than hold the test until the runner's own timeout.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>

namespace qmdl::test {

template <class Body>
auto WithDeadline(const std::string& what, std::chrono::seconds deadline, Body body) -> decltype(body()) {
    using Result = decltype(body());
    auto result = std::make_shared<std::promise<Result>>();
    std::future<Result> answer = result->get_future();
    std::thread runner([result, body = std::move(body)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                body();
                result->set_value();
            } else {
                result->set_value(body());
            }
        } catch (...) {
            result->set_exception(std::current_exception());
        }
    });
    if (answer.wait_for(deadline) != std::future_status::ready) {
        std::fprintf(stderr, "HANG: %s did not end within %lld s\n", what.c_str(),
                     static_cast<long long>(deadline.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    runner.join();
    return answer.get();
}

}  // namespace qmdl::test
