// Makes one chosen allocation through operator new fail, so that tests can
// walk every allocation of an operation and watch what a failure leaves.
// The replacement operators live in failing_allocation.cpp and serve the
// whole test program that calls these functions (a program that never calls
// them does not link them); with no failure armed they only count.
#pragma once

#include <cstddef>

namespace qmdl::test {

// Allocations through operator new since the program started.
std::size_t allocationCount();
// Blocks from operator new not yet given back to operator delete.
std::size_t liveAllocations();
// The allocation `after` allocations from now fails with std::bad_alloc;
// disarmed once it has failed.
void failAllocation(std::size_t after);
void disarmAllocationFailure();
// True once the armed failure happened.
bool allocationFailed();

// Runs op with the k-th allocation failing, for k = 0, 1, ... until op
// completes without reaching the failure; each failing run calls
// onFailure(). Answers the number of failing runs.
template <class Op, class OnFailure>
int forEachFailingAllocation(Op&& op, OnFailure&& onFailure) {
    int failures = 0;
    for (std::size_t k = 0;; ++k) {
        failAllocation(k);
        bool threw = false;
        try {
            op();
        } catch (...) {
            threw = true;
        }
        const bool failed = allocationFailed();
        disarmAllocationFailure();
        if (!failed) return failures;
        ++failures;
        onFailure(threw);
    }
}

}  // namespace qmdl::test
