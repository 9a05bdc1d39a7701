#include "orvik_kernel/internal/strict_fp.hpp"

#include "orvik_kernel/transforms.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include "orvik_kernel/internal/math.hpp"

namespace orvik_kernel {

namespace {

/// Returns the rotation turning axis a toward axis b (a < b) by `angle`.
PGL4 planeRotation(std::size_t a, std::size_t b, double angle) noexcept {
    // cos and sin of the argument as given: no clean-up, so the entries are
    // exactly what the cosine and sine functions return.
    double c;
    double s;
    internal::mathCosSin(angle, c, s);
    PGL4 r = PGL4::identity();
    r.data[a * 4 + a] = c;
    r.data[a * 4 + b] = s;   // m(b, a)
    r.data[b * 4 + a] = -s;  // m(a, b)
    r.data[b * 4 + b] = c;
    return r;
}

/// Checks the arguments both perspectives share and forms their cotangent f.
bool frustumBasis(double fovy, double aspect, double z_near, double& f) noexcept {
    // Written so that NaN fails every comparison and lands in the fallback.
    if (!(std::isfinite(fovy) && std::isfinite(aspect) && std::isfinite(z_near) && fovy > 0.0 &&
          fovy < std::numbers::pi && aspect > 0.0 && z_near > 0.0)) {
        return false;
    }
    const double h = fovy / 2.0;
    // The cotangent from cos and sin rather than 1/tan: two roundings either
    // way, and the library's other transforms already rest on these two.
    double cos_h;
    double sin_h;
    internal::mathCosSin(h, cos_h, sin_h);
    f = cos_h / sin_h;
    return true;
}

PGL4 nanProjection() noexcept {
    PGL4 r;
    r.data.fill(std::numeric_limits<double>::quiet_NaN());
    return r;
}

}  // namespace

PGL4 pglRotateZ(double angle) noexcept { return planeRotation(0, 1, angle); }

PGL4 pglRotateXY(double angle) noexcept { return planeRotation(0, 1, angle); }
PGL4 pglRotateXZ(double angle) noexcept { return planeRotation(0, 2, angle); }
PGL4 pglRotateYZ(double angle) noexcept { return planeRotation(1, 2, angle); }
PGL4 pglRotateXW(double angle) noexcept { return planeRotation(0, 3, angle); }
PGL4 pglRotateYW(double angle) noexcept { return planeRotation(1, 3, angle); }
PGL4 pglRotateZW(double angle) noexcept { return planeRotation(2, 3, angle); }

PGL4 pglPerspective(double fovy, double aspect, double z_near, double z_far) noexcept {
    double f;
    if (!(std::isfinite(z_far) && z_far > 0.0 && z_near != z_far) || !frustumBasis(fovy, aspect, z_near, f)) {
        return nanProjection();
    }
    const double d = z_near - z_far;
    return PGL4::init({f / aspect, 0.0, 0.0, 0.0,  0.0, f, 0.0, 0.0,
                       0.0, 0.0, z_far / d, -1.0,  0.0, 0.0, (z_near * z_far) / d, 0.0});
}

PGL4 pglPerspectiveReversedZ(double fovy, double aspect, double z_near) noexcept {
    double f;
    if (!frustumBasis(fovy, aspect, z_near, f)) {
        return nanProjection();
    }
    return PGL4::init({f / aspect, 0.0, 0.0, 0.0,  0.0, f, 0.0, 0.0,
                       0.0, 0.0, 0.0, -1.0,  0.0, 0.0, z_near, 0.0});
}

}  // namespace orvik_kernel
