/*
 * Reports failed README checks as non-fatal GoogleTest failures at the caller's file and line, so
 * later checks still run.
 */
#include "harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>

namespace orvik_readme {

void check(bool ok, const char* expression, const char* file, int line) {
    if (!ok) ADD_FAILURE_AT(file, line) << expression << " does not hold";
}

void checkNear(double actual, double expected, double tolerance, const char* expression, const char* file,
               int line) {
    // The negated <= also catches NaN, which a plain > would let pass; two equal infinities fail
    // too, their difference being NaN.
    if (!(std::fabs(actual - expected) <= tolerance)) {
        ADD_FAILURE_AT(file, line) << std::setprecision(17) << expression << " is " << actual << ", not within "
                                   << tolerance << " of " << expected;
    }
}

}  // namespace orvik_readme
