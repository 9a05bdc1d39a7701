// Each case is compiled on its own (-DCASE_<NAME>) by CMakeLists.txt in this
// directory, which expects the refused cases to stop the compiler with the
// reason in its message, and the accepted case to compile cleanly.

#include <limits>

#include "orvik_kernel/from_homogeneous.hpp"

using orvik_kernel::PGL4;
using orvik_kernel::pglFromHomogeneous;

#if defined(CASE_ACCEPTED_DIAGONAL)
constexpr PGL4 m = pglFromHomogeneous({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}});
static_assert(m.data[15] == 5);
#elif defined(CASE_TWO_EQUAL_ROWS)
constexpr PGL4 m = pglFromHomogeneous({{1, 2, 3, 4}, {0, 1, 0, 0}, {1, 2, 3, 4}, {0, 0, 0, 1}});
#elif defined(CASE_PROPORTIONAL_ROWS)
// 0.1·r is not exact in binary, so the determinant is rounding noise, not 0.
constexpr PGL4 m = pglFromHomogeneous({{0.3, 0.7, 1.1, 0.9}, {0.03, 0.07, 0.11, 0.09}, {0, 0, 1, 0}, {0, 0, 0, 1}});
#elif defined(CASE_ZERO_ROW)
constexpr PGL4 m = pglFromHomogeneous({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}});
#elif defined(CASE_RANK_TWO)
constexpr PGL4 m = pglFromHomogeneous({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
#elif defined(CASE_NEAR_DEPENDENT)
// Rows at an angle of 1e-13: below the 1e-12 relative bound. Used in a plain
// function, not a constexpr variable, so the immediate call alone must refuse.
PGL4 make() { return pglFromHomogeneous({{1, 0, 0, 0}, {1, 1e-13, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}); }
#elif defined(CASE_NAN_ENTRY)
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr PGL4 m = pglFromHomogeneous({{1, 0, 0, 0}, {0, 1, kNaN, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
#elif defined(CASE_INFINITE_ENTRY)
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr PGL4 m = pglFromHomogeneous({{1, 0, 0, -kInf}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
#else
#error "select a case with -DCASE_<NAME>"
#endif
