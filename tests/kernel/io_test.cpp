#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "orvik_kernel/io.hpp"
#include "orvik_kernel/transforms.hpp"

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

}  // namespace
