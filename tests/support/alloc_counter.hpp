#pragma once

#include <cstddef>

namespace orvik_test {

/// Number of heap allocations made by the calling thread so far, counted by
/// the replacement operator new of the test binaries .
std::size_t allocationCount() noexcept;

/// Counts the allocations made on this thread while it is alive.
class AllocationScope {
public:
    AllocationScope() noexcept : start_(allocationCount()) {}
    std::size_t allocations() const noexcept { return allocationCount() - start_; }

private:
    std::size_t start_;
};

}  // namespace orvik_test
