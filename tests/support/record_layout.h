// Record layouts as tables: each row is a field (or a run of fields) with the
// versions that hold it, in stream order, so that an encoder reads like the
// layout it was transcribed from.
#pragma once

#include <climits>
#include <functional>
#include <initializer_list>

#include "support/archive_writer.h"

namespace qmdl::test {

// The versions that hold a field: from `from` (inclusive) to `below`
// (exclusive).
struct Gate {
    int from = INT_MIN;
    int below = INT_MAX;
    bool holds(int version) const { return version >= from && version < below; }
};

inline constexpr Gate kAlways{};
inline Gate From(int version) { return Gate{version, INT_MAX}; }
inline Gate Below(int version) { return Gate{INT_MIN, version}; }
inline Gate Between(int from, int below) { return Gate{from, below}; }

struct LayoutRow {
    Gate gate;
    std::function<void()> write;
};

// Writes the rows whose gate holds the version, in order.
inline void Emit(int version, std::initializer_list<LayoutRow> rows) {
    for (const LayoutRow& row : rows)
        if (row.gate.holds(version)) row.write();
}

}  // namespace qmdl::test
