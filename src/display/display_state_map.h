// Maps keyed by display state. A map that holds exactly one entry answers
// every key with its entry under -1, the key of the only display state.
#pragma once

#include "framework/maps.h"

namespace qmdl {

inline constexpr int kOnlyDisplayState = -1;

template <class V>
using uoDisplayStateMap = CMap<int, int, V, V>;

// The value under key by the single-state rule, or V{} when absent.
template <class V>
V uoLookupDisplayState(const uoDisplayStateMap<V>& map, int key) {
    const V* found = map.PLookup(map.GetCount() == 1 ? kOnlyDisplayState : key);
    return found ? *found : V{};
}

}  // namespace qmdl
