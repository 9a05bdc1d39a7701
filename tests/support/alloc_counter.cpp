#include "support/alloc_counter.hpp"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

// Replacement of the global allocation functions for the test binaries: every
// path into the heap that C++ code can take (new, new[], aligned and nothrow
// forms) bumps a per-thread counter before forwarding to the C allocator.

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

void* countedAlloc(std::size_t size) {
    ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}

// The aligned forms have their own release path: on Windows a block from
// _aligned_malloc must go back through _aligned_free (free would corrupt the
// heap), and the C runtime there has no aligned_alloc. Every aligned request
// therefore takes the aligned allocator on Windows, whatever the alignment,
// so that the aligned deletes can always hand it to _aligned_free.
void* countedAlignedAlloc(std::size_t size, std::align_val_t align) {
    ++g_allocations;
    const auto a = static_cast<std::size_t>(align);
    if (size == 0) {
        size = 1;
    }
#if defined(_WIN32)
    return _aligned_malloc(size, a);
#else
    // aligned_alloc wants a size that is a multiple of the alignment.
    return a > alignof(std::max_align_t) ? std::aligned_alloc(a, (size + a - 1) / a * a) : std::malloc(size);
#endif
}

void alignedRelease(void* p) noexcept {
#if defined(_WIN32)
    _aligned_free(p);
#else
    std::free(p);
#endif
}
}  // namespace

namespace orvik_test {
std::size_t allocationCount() noexcept { return g_allocations; }
bool allocationCountingActive() noexcept { return true; }
}  // namespace orvik_test

void* operator new(std::size_t n) {
    if (void* p = countedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = countedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = countedAlignedAlloc(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    if (void* p = countedAlignedAlloc(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return countedAlignedAlloc(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return countedAlignedAlloc(n, a);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { alignedRelease(p); }
void operator delete[](void* p, std::align_val_t) noexcept { alignedRelease(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { alignedRelease(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { alignedRelease(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { alignedRelease(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { alignedRelease(p); }

#endif  // ORVIK_TEST_NO_ALLOCATION_COUNTING
