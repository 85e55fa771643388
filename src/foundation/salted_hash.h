// Hashes of values that come from a file. A document must not be able to
// choose keys that pile into one bucket or one run of slots and so make a
// table's lookups, and what is built on them, quadratic: the hashes are
// salted once per process. No result may depend on them, only the time.
#pragma once

#include <cstdint>

namespace qmdl {

// The process's salt, drawn once.
std::uint64_t suHashSalt() noexcept;

// A bijective mix of 64 bits (the finaliser of splitmix64).
constexpr std::uint64_t suMix64(std::uint64_t x) noexcept {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// The salted hash of a 32-bit key.
inline std::uint64_t suSaltedHash(std::uint32_t key) noexcept { return suMix64(suHashSalt() ^ key); }

}  // namespace qmdl
