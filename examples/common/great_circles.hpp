// The great circles of S³ that the examples draw: a grid of them, which chart
// W shows as straight lines through the cube [-1, 1]³. A great circle of S³
// is a projective line, so in chart W it is a straight line; a rotation of S³
// that mixes w with the other coordinates then moves parts of it into the
// other charts.

#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>

#include <orvik_kernel/hom_vec4.hpp>

namespace orvik_examples {

/// A point of a great circle, with the circle's unit tangent there.
struct CirclePoint {
    std::size_t circle;             ///< Which circle, counted family after family.
    double t;                       ///< Angle from the circle's first point, in radians, in [0, 2π).
    orvik_kernel::HomVec4 point;    ///< cos t·a + sin t·b.
    orvik_kernel::HomVec4 tangent;  ///< −sin t·a + cos t·b: the velocity of a point moving along at speed 1.
};

/// Calls visit(const CirclePoint&) for every point of a grid of great circles:
/// `families` families (1 to 3) of `lines` circles each, circle after circle,
/// with count(circle) points spread evenly over each from t = 0.
///
/// Family 0 holds the lines x = c of the plane z = 0, family 1 the lines y = c
/// of that plane, family 2 the lines x = c of the plane y = 0, with c spread
/// evenly over [-1, 1] (0 for a single line). Each is the circle through
/// a = (c, 0, 0, 1)/|.| (for family 1, (0, c, 0, 1)/|.|) towards b, the unit
/// vector along the line, which is orthogonal to a.
template <typename Count, typename Visit>
void forEachGridCirclePoint(std::size_t families, std::size_t lines, Count count, Visit visit) {
    using orvik_kernel::HomVec4;
    for (std::size_t family = 0; family < families; ++family) {
        for (std::size_t k = 0; k < lines; ++k) {
            const double c = lines > 1 ? -1.0 + 2.0 * static_cast<double>(k) / static_cast<double>(lines - 1) : 0.0;
            const double len = std::sqrt(c * c + 1);
            const HomVec4 a = family == 1 ? HomVec4::init(0, c / len, 0, 1 / len) : HomVec4::init(c / len, 0, 0, 1 / len);
            const HomVec4 b = family == 0   ? HomVec4::init(0, 1, 0, 0)
                              : family == 1 ? HomVec4::init(1, 0, 0, 0)
                                            : HomVec4::init(0, 0, 1, 0);
            const std::size_t circle = family * lines + k;
            const std::size_t points = count(circle);
            for (std::size_t j = 0; j < points; ++j) {
                const double t = 2 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(points);
                const double ct = std::cos(t);
                const double st = std::sin(t);
                visit(CirclePoint{
                    circle, t,
                    HomVec4::init(ct * a.x + st * b.x, ct * a.y + st * b.y, ct * a.z + st * b.z, ct * a.w + st * b.w),
                    HomVec4::init(-st * a.x + ct * b.x, -st * a.y + ct * b.y, -st * a.z + ct * b.z,
                                  -st * a.w + ct * b.w)});
            }
        }
    }
}

}  // namespace orvik_examples
