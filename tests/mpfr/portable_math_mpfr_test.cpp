// The library's own arc cosine, arc sine, cosine, sine and x^(−1/4) against GNU MPFR:
// each within 1 ulp of the correctly rounded result (at most one step of the
// bit pattern away from it) on a million seeded arguments per function,
// spread over the whole range of doubles, and on the special values. The
// largest error in ulps of the exact value is printed for each function.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "orvik_kernel/internal/portable_math.hpp"
#include "support/bits.hpp"

namespace {

using orvik_test::bitsOf;
using orvik_test::exact;
using orvik_test::fromBits;

constexpr std::uint64_t kSeed = 0x6f7276696b6d6174;  // "orvikmat"
constexpr int kRandomArguments = 1'000'000;
constexpr mpfr_prec_t kPrecision = 160;  // well past the 53 + 12 bits the rounding needs

enum class Fn { acos, asin, cos, sin, invQuarterRoot };

const char* name(Fn f) {
    switch (f) {
        case Fn::acos: return "acos";
        case Fn::asin: return "asin";
        case Fn::cos: return "cos";
        case Fn::sin: return "sin";
        case Fn::invQuarterRoot: return "x^(-1/4)";
    }
    return "?";
}

// Names the function in test listings and failure messages.
void PrintTo(Fn f, std::ostream* os) { *os << name(f); }

double own(Fn f, double x) {
    switch (f) {
        case Fn::acos: return orvik_kernel::internal::portableAcos(x);
        case Fn::asin: return orvik_kernel::internal::portableAsin(x);
        case Fn::cos: return orvik_kernel::internal::portableCos(x);
        case Fn::sin: return orvik_kernel::internal::portableSin(x);
        case Fn::invQuarterRoot: return orvik_kernel::internal::portableInvQuarterRoot(x);
    }
    return 0.0;
}

/// Owns the MPFR variables of one measurement.
class Reference {
public:
    Reference() {
        mpfr_inits2(kPrecision, arg_, value_, nullptr);
        mpfr_init2(diff_, 2 * kPrecision);
        mpfr_init2(quarter_, 8);
        mpfr_set_d(quarter_, -0.25, MPFR_RNDN);
    }
    ~Reference() { mpfr_clears(arg_, value_, diff_, quarter_, nullptr); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    /// Computes f(x) to kPrecision bits.
    void evaluate(Fn f, double x) {
        mpfr_set_d(arg_, x, MPFR_RNDN);  // exact: every double fits in 160 bits
        switch (f) {
            case Fn::acos: mpfr_acos(value_, arg_, MPFR_RNDN); break;
            case Fn::asin: mpfr_asin(value_, arg_, MPFR_RNDN); break;
            case Fn::cos: mpfr_cos(value_, arg_, MPFR_RNDN); break;
            case Fn::sin: mpfr_sin(value_, arg_, MPFR_RNDN); break;
            case Fn::invQuarterRoot: mpfr_pow(value_, arg_, quarter_, MPFR_RNDN); break;
        }
    }

    bool isNan() const { return mpfr_nan_p(value_) != 0; }
    /// Whether the value is ±0 or ±∞, which a result must match bit for bit.
    bool isExactSpecial() const { return mpfr_zero_p(value_) != 0 || mpfr_inf_p(value_) != 0; }
    /// Returns the value rounded to the nearest double (subnormals included).
    double rounded() const { return mpfr_get_d(value_, MPFR_RNDN); }

    /// Returns |got − value| in units of the last place of the doubles around
    /// the value (2^(E−53) for a value in [2^(E−1), 2^E), at least 2^-1074).
    double ulpError(double got) {
        const long e = static_cast<long>(mpfr_get_exp(value_));
        const long ulp_exp = e - 53 < -1074 ? -1074 : e - 53;
        mpfr_set_d(diff_, got, MPFR_RNDN);
        mpfr_sub(diff_, diff_, value_, MPFR_RNDN);
        mpfr_mul_2si(diff_, diff_, -ulp_exp, MPFR_RNDN);
        return std::fabs(mpfr_get_d(diff_, MPFR_RNDN));
    }

private:
    mpfr_t arg_, value_, diff_, quarter_;
};

/// Returns how many steps of the bit pattern separate two finite doubles.
std::uint64_t bitDistance(double a, double b) {
    // Map the sign-magnitude patterns onto a line where ±0 meet.
    auto line = [](double v) {
        const std::uint64_t u = bitsOf(v);
        return (u >> 63) != 0 ? std::int64_t{0} - static_cast<std::int64_t>(u & ~(std::uint64_t{1} << 63))
                              : static_cast<std::int64_t>(u);
    };
    const std::int64_t d = line(a) - line(b);
    return static_cast<std::uint64_t>(d < 0 ? -d : d);
}

struct Summary {
    double max_error = 0.0;
    double worst_argument = 0.0;
    long checked = 0;
    long failures = 0;
};

/// Checks f at x against MPFR; records the error and reports the first
/// few failures in full.
void check(Fn f, double x, Reference& ref, Summary& s) {
    const double got = own(f, x);
    ref.evaluate(f, x);
    ++s.checked;
    bool ok = true;
    if (ref.isNan()) {
        ok = std::isnan(got);
    } else if (ref.isExactSpecial()) {
        ok = bitsOf(got) == bitsOf(ref.rounded());
    } else if (std::isnan(got) || std::isinf(got)) {
        ok = false;
    } else {
        const double err = ref.ulpError(got);
        if (err > s.max_error) {
            s.max_error = err;
            s.worst_argument = x;
        }
        ok = bitDistance(got, ref.rounded()) <= 1;
    }
    if (!ok && ++s.failures <= 10) {
        ADD_FAILURE() << name(f) << "(" << exact(x) << ") = " << exact(got) << ", correctly rounded "
                      << exact(ref.rounded());
    }
}

/// A double with a uniformly drawn exponent in [lo, hi], a random mantissa
/// and a random sign (if `signed_`).
double randomMagnitude(std::mt19937_64& rng, int lo, int hi, bool signed_) {
    std::uniform_int_distribution<int> exp(lo, hi);
    const std::uint64_t mant = rng() & ((std::uint64_t{1} << 52) - 1);
    const int e = exp(rng);
    std::uint64_t bits;
    if (e < -1022) {
        bits = mant >> (-1022 - e);  // subnormal: fewer mantissa bits
    } else {
        bits = (static_cast<std::uint64_t>(e + 1023) << 52) | mant;
    }
    if (signed_ && (rng() & 1) != 0) {
        bits |= std::uint64_t{1} << 63;
    }
    return fromBits(bits);
}

/// Returns x moved by `steps` positions of the bit pattern (same sign).
double stepped(double x, int steps) {
    return fromBits(static_cast<std::uint64_t>(static_cast<std::int64_t>(bitsOf(x)) + steps));
}

/// Values every function meets: zeros, ±1 and their neighbours, extremes,
/// infinities, NaNs of both signs with several payloads.
std::vector<double> specialValues() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 2.0, 16.0, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN,
                             DBL_TRUE_MIN, -DBL_TRUE_MIN, inf, -inf,
                             fromBits(0x7ff8000000000000), fromBits(0xfff8000000000000),
                             fromBits(0x7ff0000000000001), fromBits(0xfff4000000000abc),
                             fromBits(0x7ffc0000deadbeef), fromBits(0x000fffffffffffff)};
    for (int k = 1; k <= 4; ++k) {
        v.push_back(stepped(1.0, k));
        v.push_back(stepped(1.0, -k));
        v.push_back(stepped(-1.0, k));
        v.push_back(stepped(-1.0, -k));
        v.push_back(stepped(0.5, k));
        v.push_back(stepped(0.5, -k));
    }
    return v;
}

/// Doubles next to multiples of π/2 (the hardest arguments of cos and sin,
/// whose reduction cancels), plus the double closest to a multiple of π/2
/// in the whole range, 6381956970095103·2^797.
void hardTrigArguments(std::mt19937_64& rng, int count, std::vector<double>& out) {
    mpfr_t t;
    mpfr_init2(t, 256);
    out.push_back(std::ldexp(6381956970095103.0, 797));
    out.push_back(-std::ldexp(6381956970095103.0, 797));
    std::uniform_int_distribution<long> multiple(1, 1L << 40);
    std::uniform_int_distribution<int> step(-3, 3);
    for (int i = 0; i < count; ++i) {
        // Small multiples more often: the cancellation is of many more bits
        // relative to x there.
        const long k = (i & 1) != 0 ? multiple(rng) : multiple(rng) % 4096 + 1;
        mpfr_const_pi(t, MPFR_RNDN);
        mpfr_mul_si(t, t, k, MPFR_RNDN);
        mpfr_div_2ui(t, t, 1, MPFR_RNDN);
        double x = stepped(mpfr_get_d(t, MPFR_RNDN), step(rng));
        out.push_back((rng() & 1) != 0 ? -x : x);
    }
    mpfr_clear(t);
}

/// A million arguments for f, seeded, over its whole domain with extra
/// weight where the algorithms switch or the results are hardest.
std::vector<double> arguments(Fn f) {
    std::mt19937_64 rng(kSeed + static_cast<std::uint64_t>(f));
    std::vector<double> v = specialValues();
    const int n = kRandomArguments;
    switch (f) {
        case Fn::acos:
        case Fn::asin: {
            std::uniform_real_distribution<double> unit(-1.0, 1.0);
            for (int i = 0; i < n; ++i) {
                switch (i % 4) {
                    case 0: v.push_back(unit(rng)); break;
                    case 1: v.push_back(randomMagnitude(rng, -60, -1, true)); break;
                    case 2: {
                        // Just inside ±1, where the half-angle form takes over.
                        const double d = randomMagnitude(rng, -53, -2, false);
                        v.push_back((rng() & 1) != 0 ? 1.0 - d : d - 1.0);
                        break;
                    }
                    default: v.push_back(randomMagnitude(rng, -1074, -61, true)); break;
                }
            }
            // Around the arc sine's switch at 0.975 and the one at 1/2.
            for (int k = -2000; k <= 2000; ++k) {
                v.push_back(stepped(0.975, k));
                v.push_back(stepped(-0.975, k));
                v.push_back(stepped(0.5, k));
            }
            break;
        }
        case Fn::cos:
        case Fn::sin: {
            const int hard = n / 10;
            hardTrigArguments(rng, hard, v);
            for (int i = hard; i < n; ++i) {
                switch (i % 4) {
                    case 0: v.push_back(randomMagnitude(rng, -30, 1023, true)); break;  // whole range
                    case 1: v.push_back(randomMagnitude(rng, -28, 4, true)); break;     // a few turns
                    case 2: v.push_back(randomMagnitude(rng, 4, 21, true)); break;      // medium reduction
                    default: v.push_back(randomMagnitude(rng, -1074, -26, true)); break;
                }
            }
            break;
        }
        case Fn::invQuarterRoot: {
            std::uniform_real_distribution<double> mantissa(1.0, 16.0);
            for (int i = 0; i < n; ++i) {
                switch (i % 3) {
                    case 0: v.push_back(randomMagnitude(rng, -1074, 1023, false)); break;
                    case 1: v.push_back(mantissa(rng)); break;  // the reduced range itself
                    default: v.push_back(randomMagnitude(rng, -1074, -1000, false)); break;  // subnormal
                }
            }
            break;
        }
    }
    return v;
}

class PortableMathMpfr : public ::testing::TestWithParam<Fn> {};

TEST_P(PortableMathMpfr, WithinOneUlpOfCorrectlyRounded) {
    const Fn f = GetParam();
    Reference ref;
    Summary s;
    for (double x : arguments(f)) {
        check(f, x, ref, s);
    }
    std::printf("%-9s %ld arguments, max error %.3f ulp at x = %s, %ld beyond 1 ulp of the rounded value\n", name(f),
                s.checked, s.max_error, exact(s.worst_argument).c_str(), s.failures);
    EXPECT_EQ(s.failures, 0);
    EXPECT_LT(s.max_error, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Functions, PortableMathMpfr,
                         ::testing::Values(Fn::acos, Fn::asin, Fn::cos, Fn::sin, Fn::invQuarterRoot),
                         [](const ::testing::TestParamInfo<Fn>& info) {
                             return std::string(info.param == Fn::invQuarterRoot ? "invQuarterRoot"
                                                                                 : name(info.param));
                         });

}  // namespace
