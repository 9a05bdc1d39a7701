#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "orvik_kernel/io.hpp"
#include "orvik_kernel/transforms.hpp"
#include "support/support.hpp"

namespace {

using namespace orvik_kernel;

template <class T>
std::string str(const T& v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

TEST(Io, PrintsShortestRoundTripDigits) {
    EXPECT_EQ(str(HomVec4{0.1, -0.0, 1e300, std::numeric_limits<double>::infinity()}), "(0.1, -0, 1e+300, inf)");
    EXPECT_EQ(str(HomVec4{1.0 / 3, 2, 3, 4}), "(0.3333333333333333, 2, 3, 4)");
    EXPECT_EQ(str(pglTranslate(1, 2, 3)), "[[1, 0, 0, 1], [0, 1, 0, 2], [0, 0, 1, 3], [0, 0, 0, 1]]");
    EXPECT_EQ(str(AffineCard::UY), "UY");
}

// Where the standard library has no floating-point std::to_chars (libc++
// before 14, as in Emscripten), the digits come from the C library's
// correctly rounded printf, and the text must still be to_chars's to the
// character: the shortest digits that read back, the nearest of those, fixed
// or scientific notation by length (fixed on a tie), whole numbers exactly.
template <class T>
std::string fallbackText(T v) {
    char buf[64];
    return std::string(buf, detail::shortestChars(buf, v));
}

template <class T>
struct ShortestCase {
    T value;
    const char* text;
};

constexpr double kDoubleMax = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const ShortestCase<double> kDoubleCases[] = {
    {0.0, "0"}, {-0.0, "-0"}, {1.0, "1"}, {-2.5, "-2.5"}, {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"},
    {100.0, "100"}, {1e4, "10000"}, {1e5, "1e+05"}, {123456.0, "123456"}, {1e15, "1e+15"},
    {0.001, "0.001"}, {0.0001, "1e-04"}, {1.5e-7, "1.5e-07"}, {1e23, "1e+23"}, {1e300, "1e+300"},
    // A whole number whose shortest digits, padded with zeros, would name
    // another integer: printed exactly.
    {0x1p60, "1152921504606846976"},
    // Just above a power of two the nearest 16 digits do not read back but
    // the next ones up do; a search over the nearest digits alone gives 17.
    {0x1p-1017, "7.120236347223045e-307"}, {0x1p89, "6.189700196426902e+26"},
    {5e-324, "5e-324"}, {2.2250738585072014e-308, "2.2250738585072014e-308"},
    {kDoubleMax, "1.7976931348623157e+308"}, {-kDoubleMax, "-1.7976931348623157e+308"},
    {kInf, "inf"}, {-kInf, "-inf"}, {kNaN, "nan"}, {-kNaN, "-nan"},
};

const ShortestCase<float> kFloatCases[] = {
    {0.1f, "0.1"}, {-0.0f, "-0"}, {16777216.0f, "16777216"}, {3.4028235e38f, "3.4028235e+38"},
    {1e-45f, "1e-45"}, {0x1p-96f, "1.2621775e-29"}, {0x1p87f, "1.5474251e+26"}, {1.0f / 3, "0.33333334"},
};

TEST(Io, ShortestFormWithoutToCharsIsToCharsOutput) {
    for (const auto& c : kDoubleCases) {
        EXPECT_EQ(fallbackText(c.value), c.text) << orvik_test::exact(c.value);
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
        // "(" + std::string(...), an error under -Werror.
        std::string expected = "(";
        expected.append(c.text).append(", 0, 0, 0)");
        EXPECT_EQ(str(HomVec4{c.value, 0, 0, 0}), expected);
    }
    for (const auto& c : kFloatCases) EXPECT_EQ(fallbackText(c.value), c.text) << orvik_test::exact(c.value);
}

// Random bit patterns, every class of value: the text reads back to the same
// bits everywhere, and is to_chars's text where the library has to_chars.
TEST(Io, ShortestFormReadsBackAndMatchesToChars) {
    std::mt19937_64 gen(0x5107);
    for (int n = 0; n < 20000; ++n) {
        const double d = orvik_test::fromBits(gen());
        const float f = orvik_test::fromBits32(static_cast<std::uint32_t>(gen()));
        const std::string dt = fallbackText(d), ft = fallbackText(f);
        ASSERT_TRUE(orvik_test::sameValue(std::strtod(dt.c_str(), nullptr), d)) << dt;
        ASSERT_TRUE(orvik_test::sameValue(std::strtof(ft.c_str(), nullptr), f)) << ft;
#if defined(__cpp_lib_to_chars)
        char buf[64];
        ASSERT_EQ(dt, std::string(buf, std::to_chars(buf, buf + sizeof buf, d).ptr));
        ASSERT_EQ(ft, std::string(buf, std::to_chars(buf, buf + sizeof buf, f).ptr));
#endif
    }
}

}  // namespace
