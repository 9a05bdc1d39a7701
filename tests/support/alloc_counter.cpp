#include "support/alloc_counter.hpp"

#include <cstdlib>
#include <new>

// Replacement of the global allocation functions for the test binaries: every
// path into the heap that C++ code can take (new, new[], aligned and nothrow
// forms) bumps a per-thread counter before forwarding to malloc.

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVIK_TEST_NO_ALLOCATION_COUNTING 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ORVIK_TEST_NO_ALLOCATION_COUNTING 1
#endif

#if defined(ORVIK_TEST_NO_ALLOCATION_COUNTING)

namespace orvik_test {
std::size_t allocationCount() noexcept { return 0; }
bool allocationCountingActive() noexcept { return false; }
}  // namespace orvik_test

#else

namespace {
thread_local std::size_t g_allocations = 0;

void* countedAlloc(std::size_t size, std::size_t align) {
    ++g_allocations;
    if (size == 0) {
        size = 1;
    }
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                                 : std::malloc(size);
    return p;
}
}  // namespace

namespace orvik_test {
std::size_t allocationCount() noexcept { return g_allocations; }
bool allocationCountingActive() noexcept { return true; }
}  // namespace orvik_test

void* operator new(std::size_t n) {
    if (void* p = countedAlloc(n, 0)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = countedAlloc(n, 0)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = countedAlloc(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    if (void* p = countedAlloc(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n, 0); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#endif  // ORVIK_TEST_NO_ALLOCATION_COUNTING
