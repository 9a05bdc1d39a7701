#pragma once

// Stream output for diagnostics and logs. Doubles print in the shortest form
// that reads back to the same bits, so a printed value can be pasted into a
// test or a bug report without losing the last digit.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <type_traits>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_kernel {

namespace detail {

template <class T>
ORVIK_INLINE bool readsBackAs(const char* text, T v) noexcept {
    if constexpr (std::is_same_v<T, float>) {
        return std::strtof(text, nullptr) == v;
    } else {
        return std::strtod(text, nullptr) == v;
    }
}

/// Writes to `digits` the fewest significant digits of `a` (finite, > 0)
/// that read back as `a`, the nearest such digits where several have as few,
/// and sets `exp10` to the decimal exponent of the first; returns their count.
template <class T>
ORVIK_INLINE int shortestDigits(T a, char (&digits)[24], int& exp10) noexcept {
    // 9 significant digits always identify a float, 17 a double.
    constexpr int max_precision = std::is_same_v<T, float> ? 8 : 16;
    char text[40];
    for (int p = 0;; ++p) {
        // The C library rounds correctly to p + 1 digits; the radix character
        // is the locale's, which is also what strtod reads back.
        const int len = std::snprintf(text, sizeof text, "%.*e", p, static_cast<double>(a));
        int e_at = len - 1;
        while (text[e_at] != 'e') --e_at;
        bool found = p == max_precision || readsBackAs(text, a);
        if (!found) {
            // The nearest p + 1 digits may miss while the next ones on the
            // other side of `a` still read back: just above a power of two,
            // the doubles below lie half as far apart as those above. No
            // other string of p + 1 digits can read back if these two do not.
            const bool below = std::strtod(text, nullptr) < static_cast<double>(a);
            const char from = below ? '9' : '0', to = below ? '0' : '9';
            int at = e_at - 1;
            while (at >= 0 && (text[at] == from || (at == 1 && p > 0))) {
                if (at != 1 || p == 0) text[at] = to;
                --at;
            }
            // A carry out of the first digit, or a first digit of 0, gives a
            // string of another length, which another precision covers.
            if (at >= 0) {
                text[at] = static_cast<char>(text[at] + (below ? 1 : -1));
                found = text[0] != '0' && readsBackAs(text, a);
            }
        }
        if (found) {
            int n = 0;
            for (int k = 0; k < e_at; ++k) {
                if (k != 1 || p == 0) digits[n++] = text[k];
            }
            int e = 0;
            for (int k = e_at + 2; k < len; ++k) e = 10 * e + (text[k] - '0');
            exp10 = text[e_at + 1] == '-' ? -e : e;
            return n;
        }
    }
}

/// Writes `v` as std::to_chars(first, last, v) does, in at least 32 free
/// characters at `out`: the fewest characters that read back to the same
/// value, in fixed or scientific notation, whichever is shorter (fixed on a
/// tie); returns the end. The C library's formatting does the rounding, so
/// this serves where std::to_chars has no floating-point overloads (libc++
/// before 14). errno is left as it was.
template <class T>
ORVIK_INLINE char* shortestChars(char* out, T v) noexcept {
    const auto put = [&out](const char* s) {
        while (*s) *out++ = *s++;
        return out;
    };
    if (std::signbit(v)) *out++ = '-';
    if (std::isnan(v)) return put("nan");
    if (std::isinf(v)) return put("inf");
    if (v == 0) return put("0");
    const int saved_errno = errno;
    char digits[24];
    int e = 0;
    const int n = shortestDigits(std::fabs(v), digits, e);
    const int abs_e = e < 0 ? -e : e;
    const int sci_length = n + (n > 1) + 2 + (abs_e >= 100 ? 3 : 2);
    const int fixed_length = e < 0 ? n + 1 - e : n > e + 1 ? n + 1 : e + 1;
    if (fixed_length <= sci_length && e >= 0 && n <= e + 1) {
        // A whole number in fixed notation shows every digit of the value:
        // zeros after the shortest digits would name another integer.
        char whole[40];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(v)));
        put(whole);
    } else if (fixed_length <= sci_length && e >= 0) {
        for (int k = 0; k < n; ++k) {
            if (k == e + 1) *out++ = '.';
            *out++ = digits[k];
        }
    } else if (fixed_length <= sci_length) {
        put("0.");
        for (int k = -1; k > e; --k) *out++ = '0';
        for (int k = 0; k < n; ++k) *out++ = digits[k];
    } else {
        *out++ = digits[0];
        if (n > 1) *out++ = '.';
        for (int k = 1; k < n; ++k) *out++ = digits[k];
        *out++ = 'e';
        *out++ = e < 0 ? '-' : '+';
        if (abs_e >= 100) *out++ = static_cast<char>('0' + abs_e / 100);
        *out++ = static_cast<char>('0' + abs_e / 10 % 10);
        *out++ = static_cast<char>('0' + abs_e % 10);
    }
    errno = saved_errno;
    return out;
}

ORVIK_INLINE void writeShortest(std::ostream& os, double v) {
    char buf[32];
#if defined(__cpp_lib_to_chars)
    const char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
#else
    const char* end = shortestChars(buf, v);
#endif
    os.write(buf, end - buf);
}

}  // namespace detail

/// Writes "(x, y, z, w)" with shortest round-trip digits.
ORVIK_INLINE std::ostream& operator<<(std::ostream& os, const HomVec4& p) {
    os << '(';
    detail::writeShortest(os, p.x);
    os << ", ";
    detail::writeShortest(os, p.y);
    os << ", ";
    detail::writeShortest(os, p.z);
    os << ", ";
    detail::writeShortest(os, p.w);
    return os << ')';
}

/// Writes the four rows as "[[m00, m01, m02, m03], [m10, ...], ...]", row by
/// row as a matrix reads, with shortest round-trip digits.
ORVIK_INLINE std::ostream& operator<<(std::ostream& os, const PGL4& m) {
    os << '[';
    for (std::size_t row = 0; row < 4; ++row) {
        os << (row ? ", [" : "[");
        for (std::size_t col = 0; col < 4; ++col) {
            if (col) os << ", ";
            detail::writeShortest(os, m.data[col * 4 + row]);
        }
        os << ']';
    }
    return os << ']';
}

/// Writes the chart's name: UW, UX, UY or UZ.
ORVIK_INLINE std::ostream& operator<<(std::ostream& os, AffineCard card) {
    constexpr const char* names[] = {"UW", "UX", "UY", "UZ"};
    const auto i = static_cast<unsigned>(card);
    return os << (i < 4 ? names[i] : "AffineCard(?)");
}

}  // namespace orvik_kernel
