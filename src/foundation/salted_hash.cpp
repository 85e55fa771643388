/*
 * Draws the salt in a function-local static, so threads that arrive together wait for one draw and
 * share its value.
 */
#include "foundation/salted_hash.h"

#include <chrono>
#include <random>

namespace qmdl {

std::uint64_t suHashSalt() noexcept {
    static const std::uint64_t salt = [] {
        try {
            std::random_device device;
            return (std::uint64_t{device()} << 32) ^ device();
        } catch (...) {
            // random_device may throw, which must not leave a noexcept function.
            return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }();
    return salt;
}

}  // namespace qmdl
