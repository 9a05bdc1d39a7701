#pragma once

// Stream output for diagnostics and logs. Doubles print in the shortest form
// that reads back to the same bits, so a printed value can be pasted into a
// test or a bug report without losing the last digit.

#include <charconv>
#include <ostream>

#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/pgl4.hpp"

namespace orvik_kernel {

namespace detail {
ORVIK_INLINE void writeShortest(std::ostream& os, double v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    os.write(buf, res.ptr - buf);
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
