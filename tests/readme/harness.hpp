#pragma once

// Included ahead of each README block's own lines. It includes nothing, so a
// block compiles only with what it includes itself; the checks that follow a
// block report through these two functions, defined with GoogleTest in
// harness.cpp.

namespace orvik_readme {

/// Records a test failure at file:line naming `expression` unless `ok`.
void check(bool ok, const char* expression, const char* file, int line);

/// Records a test failure at file:line unless |actual − expected| ≤ tolerance
/// (a NaN fails).
void checkNear(double actual, double expected, double tolerance, const char* expression, const char* file,
               int line);

}  // namespace orvik_readme

#define README_CHECK(condition) ::orvik_readme::check(static_cast<bool>(condition), #condition, __FILE__, __LINE__)
#define README_CHECK_NEAR(actual, expected, tolerance) \
    ::orvik_readme::checkNear((actual), (expected), (tolerance), #actual, __FILE__, __LINE__)
