#pragma once

#include "orvik_kernel/hom_vec4.hpp"

namespace orvik_kernel {

/// Radius of the world sphere, in kilometres, unlike every function of the
/// library, which takes metres. No operation reads it; a host passes
/// 1000 × R_TOLMERA_KM = 5 838 400 m as `R_meters`. One radian of fsDistance
/// is then 2·R = 11 676 800 m of world.
inline constexpr double R_TOLMERA_KM = 5838.4;

/// Returns the Fubini–Study distance between the points named by a and b, in
/// radians, in [0, π/2]: acos(min(|a·b| / (‖a‖·‖b‖), 1)).
/// A representative with norm below 1e-15 is at distance 0 from everything,
/// and a NaN ratio (NaN or infinite coordinates) gives 0 as well.
/// In metres on a world of radius R_meters: 2·R_meters·fsDistance(a, b), as
/// a world distance s is the angle s / (2·R_meters) (wFromDistance).
double fsDistance(const HomVec4& a, const HomVec4& b) noexcept;

/// Returns W = cos(s_meters / (2·R_meters)), the fourth coordinate of the
/// point of S³ at world distance s_meters from the pole. Not clamped. Both
/// arguments in metres (R_meters = 1000 × R_TOLMERA_KM for that world).
double wFromDistance(double s_meters, double R_meters) noexcept;

/// Returns the world distance (2·R_meters)·acos(W), in metres, in
/// [0, 2π·R_meters]. W is clamped to [−1, 1] (upper bound first); NaN counts as 1.
/// R_meters in metres (1000 × R_TOLMERA_KM for that world).
double sFromW(double W, double R_meters) noexcept;

}  // namespace orvik_kernel
