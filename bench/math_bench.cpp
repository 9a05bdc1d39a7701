// The library's own arc cosine, cosine, sine and x^(−1/4) (used under
// ORVIK_PORTABLE_MATH) against the C library's, each over an array of
// distinct arguments; pglRotateZ's work done with either pair of functions;
// and fsDistanceBatch and pglRotateZ as the library was built, whose rows are
// compared between a build with the option and one without (each row's label
// says which this is).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "bench_data.hpp"
#include "orvik_kernel/batches.hpp"
#include "orvik_kernel/internal/portable_math.hpp"
#include "orvik_kernel/transforms.hpp"

namespace {

using orvik_kernel::HomVec4;
using orvik_kernel::PGL4;
namespace om = orvik_kernel::internal;

constexpr std::size_t N = 1024;

std::vector<double> uniform(double lo, double hi, std::uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> v(N);
    for (double& x : v) x = u(gen);
    return v;
}

/// Arguments of x^(−1/4) as normalizeDet meets them: determinants spread
/// over many orders of magnitude.
std::vector<double> magnitudes(std::uint64_t seed) {
    std::vector<double> e = uniform(-12.0, 12.0, seed);
    for (double& x : e) x = std::pow(10.0, x);
    return e;
}

template <class F>
void runOver(benchmark::State& state, const std::vector<double>& in, F f) {
    std::vector<double> out(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = f(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// ---- the functions, own and the C library's ----

// Cosines as the distance batch hands them to acos: in [0, 1].
void BM_AcosOwn(benchmark::State& s) { runOver(s, uniform(0.0, 1.0, 1), [](double x) { return om::portableAcos(x); }); }
void BM_AcosStd(benchmark::State& s) { runOver(s, uniform(0.0, 1.0, 1), [](double x) { return std::acos(x); }); }
// Angles of a few turns, as rotations and cameras use them.
void BM_CosOwn(benchmark::State& s) { runOver(s, uniform(-10.0, 10.0, 2), [](double x) { return om::portableCos(x); }); }
void BM_CosStd(benchmark::State& s) { runOver(s, uniform(-10.0, 10.0, 2), [](double x) { return std::cos(x); }); }
void BM_SinOwn(benchmark::State& s) { runOver(s, uniform(-10.0, 10.0, 3), [](double x) { return om::portableSin(x); }); }
void BM_SinStd(benchmark::State& s) { runOver(s, uniform(-10.0, 10.0, 3), [](double x) { return std::sin(x); }); }
// Far beyond a few turns: the large-argument reduction.
void BM_CosHugeOwn(benchmark::State& s) { runOver(s, uniform(1e10, 1e300, 4), [](double x) { return om::portableCos(x); }); }
void BM_CosHugeStd(benchmark::State& s) { runOver(s, uniform(1e10, 1e300, 4), [](double x) { return std::cos(x); }); }
void BM_InvQuarterRootOwn(benchmark::State& s) {
    runOver(s, magnitudes(5), [](double x) { return om::portableInvQuarterRoot(x); });
}
void BM_InvQuarterRootStd(benchmark::State& s) {
    runOver(s, magnitudes(5), [](double x) { return std::pow(x, -0.25); });
}
BENCHMARK(BM_AcosOwn);
BENCHMARK(BM_AcosStd);
BENCHMARK(BM_CosOwn);
BENCHMARK(BM_CosStd);
BENCHMARK(BM_SinOwn);
BENCHMARK(BM_SinStd);
BENCHMARK(BM_CosHugeOwn);
BENCHMARK(BM_CosHugeStd);
BENCHMARK(BM_InvQuarterRootOwn);
BENCHMARK(BM_InvQuarterRootStd);

// ---- pglRotateZ's work with either pair of functions, in one binary ----

/// The body of pglRotateZ: the identity with cos and sin in the xy plane.
PGL4 rotateZ(double c, double s) {
    PGL4 r = PGL4::identity();
    r.data[0] = c;
    r.data[1] = s;
    r.data[4] = -s;
    r.data[5] = c;
    return r;
}

template <class F>
void runRotations(benchmark::State& state, F rotate) {
    const std::vector<double> angles = uniform(-10.0, 10.0, 6);
    std::vector<PGL4> out(angles.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < angles.size(); ++i) out[i] = rotate(angles[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * angles.size()));
}

void BM_RotateZWithOwn(benchmark::State& state) {
    runRotations(state, [](double a) {
        double c;
        double s;
        om::portableCosSin(a, c, s);
        return rotateZ(c, s);
    });
}
void BM_RotateZWithStd(benchmark::State& state) {
    runRotations(state, [](double a) { return rotateZ(std::cos(a), std::sin(a)); });
}
BENCHMARK(BM_RotateZWithOwn);
BENCHMARK(BM_RotateZWithStd);

// ---- the library as built: compare these rows between the two builds ----

void BM_PglRotateZ(benchmark::State& state) {
    state.SetLabel(om::portableMathSelected() ? "own math" : "C library");
    runRotations(state, [](double a) { return orvik_kernel::pglRotateZ(a); });
}
BENCHMARK(BM_PglRotateZ);

void BM_FsDistanceBatchMath(benchmark::State& state) {
    state.SetLabel(om::portableMathSelected() ? "own math" : "C library");
    const std::vector<HomVec4> pts = orvik_bench::randomPoints(N, 7);
    const std::vector<HomVec4> refs = orvik_bench::randomPoints(16, 8);
    std::vector<double> out(N);
    std::size_t k = 0;
    for (auto _ : state) {
        orvik_kernel::fsDistanceBatch(pts, refs[k], out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        k = (k + 1) % refs.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * N));
}
BENCHMARK(BM_FsDistanceBatchMath);

}  // namespace
