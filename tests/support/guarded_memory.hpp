#pragma once

// Memory that ends where accessible memory ends, for the tests that a batch
// neither reads nor writes past its views: a view placed at the end of a
// GuardedRoom is followed by memory that faults on any access, so one load or
// store past its last element stops the test program. A buffer from new or a
// vector would not: the allocator's rounding and its neighbours make a few
// bytes past the end readable, and writable, without a trace.
//
// Where the fault comes from depends on the target (guardKind() says which):
//  - POSIX and Windows: the room's pages are followed by a page mapped with
//    no access at all;
//  - WebAssembly has no page protection: the room is the top of the linear
//    memory, which this build fixes at start-up (no growth), above the heap's
//    break, and an access past the end of linear memory traps. There is one
//    such end, so at most one GuardedRoom exists at a time there.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(__EMSCRIPTEN__)
#include <unistd.h>
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace orvik_test {

class GuardedRoom {
public:
    /// Makes room for at least `bytes` bytes before the guard.
    explicit GuardedRoom(std::size_t bytes) {
        const std::size_t page = pageSize();
        size_ = (bytes + page - 1) / page * page + page;
#if defined(__EMSCRIPTEN__)
        const std::uintptr_t end = __builtin_wasm_memory_size(0) * std::uintptr_t{65536};
        base_ = reinterpret_cast<unsigned char*>(end - size_);
        // The heap must stay below the room, before and after its use.
        if (reinterpret_cast<std::uintptr_t>(sbrk(0)) > reinterpret_cast<std::uintptr_t>(base_)) {
            fail("the heap reaches into the top of linear memory");
        }
        end_ = base_ + size_;
#elif defined(_WIN32)
        base_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, size_ + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ == nullptr || !VirtualProtect(base_ + size_, page, PAGE_NOACCESS, &old)) fail("VirtualAlloc");
        end_ = base_ + size_;
#else
        void* p = mmap(nullptr, size_ + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) fail("mmap");
        base_ = static_cast<unsigned char*>(p);
        if (mprotect(base_ + size_, page, PROT_NONE) != 0) fail("mprotect");
        end_ = base_ + size_;
#endif
    }

    ~GuardedRoom() {
#if defined(__EMSCRIPTEN__)
        if (__builtin_wasm_memory_size(0) * std::uintptr_t{65536} != reinterpret_cast<std::uintptr_t>(end_) ||
            reinterpret_cast<std::uintptr_t>(sbrk(0)) > reinterpret_cast<std::uintptr_t>(base_)) {
            fail("linear memory grew or the heap reached the room while it was in use: the guard did not hold");
        }
#elif defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, size_ + pageSize());
#endif
    }

    GuardedRoom(const GuardedRoom&) = delete;
    GuardedRoom& operator=(const GuardedRoom&) = delete;

    /// Returns a view of `n` elements whose last byte is the last accessible
    /// one. The page-aligned end keeps every element aligned.
    template <class T>
    std::span<T> tail(std::size_t n) const {
        if (n * sizeof(T) > size_) fail("a view larger than the room");
        return {reinterpret_cast<T*>(end_ - n * sizeof(T)), n};
    }

    /// Names what stops an access past the room's end on this target.
    static constexpr const char* guardKind() {
#if defined(__EMSCRIPTEN__)
        return "the end of linear memory";
#else
        return "a no-access page";
#endif
    }

private:
    static std::size_t pageSize() {
#if defined(__EMSCRIPTEN__)
        return 65536;
#elif defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
    }

    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "GuardedRoom: %s\n", what);
        std::abort();
    }

    unsigned char* base_ = nullptr;
    unsigned char* end_ = nullptr;
    std::size_t size_ = 0;
};

/// The longest view the batches are run on at the guard: past two widths of
/// the widest vector loop (eight points), with tails of every length.
inline constexpr std::size_t kLongestGuardedView = 67;

/// Runs `call(in, out)` on views of every length from 0 to kLongestGuardedView
/// twice: first with the input view ending at a guard, then with the output
/// view ending at one. An access past either stops the program; an element
/// that is not `element(in[i])`, bit for bit, fails the test. `inputs` holds
/// at least kLongestGuardedView values; `canary` fills the output before each
/// call, so that an element left unwritten shows.
template <class In, class Out, class Call, class Element>
void expectEveryLengthWithinItsViews(const std::vector<In>& inputs, Out canary, Call call, Element element) {
    for (const bool guard_input : {true, false}) {
        SCOPED_TRACE(guard_input ? "input ending at the guard" : "output ending at the guard");
        GuardedRoom room(kLongestGuardedView * (guard_input ? sizeof(In) : sizeof(Out)));
        std::vector<In> plain_in(kLongestGuardedView);
        std::vector<Out> plain_out(kLongestGuardedView);
        for (std::size_t n = 0; n <= kLongestGuardedView; ++n) {
            const std::span<In> in = guard_input ? room.tail<In>(n) : std::span(plain_in).first(n);
            const std::span<Out> out = guard_input ? std::span(plain_out).first(n) : room.tail<Out>(n);
            std::copy_n(inputs.begin(), n, in.begin());
            std::fill(out.begin(), out.end(), canary);
            call(std::span<const In>(in), out);
            for (std::size_t i = 0; i < n; ++i) {
                const Out want = element(in[i]);
                // Finite inputs only: the bits of every result are defined.
                EXPECT_EQ(std::memcmp(&out[i], &want, sizeof(Out)), 0) << "length " << n << ", element " << i;
            }
        }
    }
}

}  // namespace orvik_test
