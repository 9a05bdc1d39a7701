#pragma once

#include <cstddef>

namespace orvik_test {

/// Number of heap allocations made by the calling thread so far, counted by
/// the replacement operator new of the test binaries.
std::size_t allocationCount() noexcept;

/// Whether this binary counts allocations. ThreadSanitizer's runtime defines
/// operator new itself and cannot be combined with a replacement, so a TSan
/// build runs without the counter (and skips the tests that need it).
bool allocationCountingActive() noexcept;

/// Counts the allocations made on this thread while it is alive.
class AllocationScope {
public:
    AllocationScope() noexcept : start_(allocationCount()) {}
    std::size_t allocations() const noexcept { return allocationCount() - start_; }

private:
    std::size_t start_;
};

}  // namespace orvik_test

/// Skips the current test where allocations are not counted, instead of
/// letting a zero count pass for a check that was never made.
#define ORVIK_SKIP_WITHOUT_ALLOCATION_COUNTING()                                          \
    do {                                                                                  \
        if (!::orvik_test::allocationCountingActive()) {                                  \
            GTEST_SKIP() << "allocations are not counted in this build (ThreadSanitizer)"; \
        }                                                                                 \
    } while (false)
