// Independent double-precision references for the two shaders that have no
// CPU counterpart in the library, and the error bounds that compare a
// single-precision GPU result with a double-precision reference.

/// Unit roundoff of binary32: every correctly rounded f32 operation has a
/// relative error of at most U.
export const U = 2 ** -24;

/// Largest absolute error of the GPU arc cosine that the checks accept, in
/// radians. WGSL leaves acos to the implementation (its accuracy is inherited
/// from atan2); llvmpipe was measured at 1.56e-4 rad over [0, 1] and
/// SwiftShader at 6.8e-5, so 2.5e-4 leaves headroom without hiding a wrong
/// formula (a missing abs or clamp moves results by far more).
export const ACOS_ABS_TOL = 2.5e-4;

/// Returns the derivative of the geodesic flow of the unit 3-sphere at the
/// state s = [q0..q3, v0..v3]: dq/dt = v, dv/dt = -|v|^2 q.
export function geodesicRhs(s) {
  const speedSq = s[4] * s[4] + s[5] * s[5] + s[6] * s[6] + s[7] * s[7];
  return [s[4], s[5], s[6], s[7], -speedSq * s[0], -speedSq * s[1], -speedSq * s[2], -speedSq * s[3]];
}

/// Returns one classical Runge-Kutta step of size h from state y, in double
/// precision, and the largest member magnitude seen in the four stages (for
/// the error bound).
export function geodesicRk4(y, h) {
  const axpy = (a, k, c) => a.map((v, i) => v + c * k[i]);
  const k1 = geodesicRhs(y);
  const k2 = geodesicRhs(axpy(y, k1, 0.5 * h));
  const k3 = geodesicRhs(axpy(y, k2, 0.5 * h));
  const k4 = geodesicRhs(axpy(y, k3, h));
  const out = y.map((v, i) => v + (h / 6) * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]));
  const kMax = Math.max(...[k1, k2, k3, k4].flat().map(Math.abs));
  return { out, kMax };
}

/// Returns the bound on |f32 RK4 step - f64 RK4 step| for one state, applied
/// to every member. Derivation: the result is y + c*S with c = h/6 and
/// S = (k1 + 2 k2) + (2 k3 + k4), |S| <= 6 K, K the largest stage member.
/// The final add and the product c*S round once each (2 U |y| after
/// cancellation is ruled out by |y| <= Y); S carries 3 roundings of size 6 K;
/// each k_i carries the rounding of the speed sum and product (about 6 U K)
/// plus the stage-state error 2 U (Y + |h| K) amplified by the Lipschitz
/// constant L of the right-hand side (L <= 1 + |v|^2 + 2 |q| |v|). Summing
/// with c: U (4 Y + |h| K (4 + 3 + 6 + 2 L (Y/K + |h|))) which the factor
/// 16 covers with room for h/6 computed as a WGSL division (2.5 ulp).
export function geodesicTolerance(y, h, kMax) {
  const Y = Math.max(...y.map(Math.abs));
  const q = Math.hypot(y[0], y[1], y[2], y[3]);
  const v = Math.hypot(y[4], y[5], y[6], y[7]);
  const L = 1 + v * v + 2 * q * v;
  return U * (4 * Y + 16 * Math.abs(h) * (kMax + L * (Y + Math.abs(h) * kMax)));
}

// Entry (row i, column j) of a column-major 4x4 matrix.
const at = (m, i, j) => m[j * 4 + i];

/// Returns a*b for column-major 4x4 matrices (flat arrays of 16), in double.
export function matMul(a, b) {
  const r = new Array(16);
  for (let j = 0; j < 4; j++) {
    for (let i = 0; i < 4; i++) {
      let s = 0;
      for (let k = 0; k < 4; k++) s += at(a, i, k) * at(b, k, j);
      r[j * 4 + i] = s;
    }
  }
  return r;
}

/// Returns 3 P^2 - 2 P^3 in double precision, and the elementwise bound on
/// its distance from the f32 result of the shader. Derivation: an f32 4x4
/// product on exact inputs errs by at most 4 U |A||B| per element (four
/// products, three sums); P^3 = P^2 P inherits P^2's error through |P|, so
/// |dP^3| <= 8 U |P|^3. The final 3a - 2b adds one rounding of 3a and one of
/// the difference: U (12 |P|^2 + 16 |P|^3 + 3 |P|^2 + 2 |P|^3 + |out|).
/// The bound is doubled for implementations that fuse products into sums in
/// a different grouping.
export function newtonStep(p) {
  const p2 = matMul(p, p);
  const p3 = matMul(p2, p);
  const out = p2.map((v, k) => 3 * v - 2 * p3[k]);
  const a = p.map(Math.abs);
  const a2 = matMul(a, a);
  const a3 = matMul(a2, a);
  const tol = out.map((v, k) => 2 * U * (15 * a2[k] + 18 * a3[k] + Math.abs(v)));
  return { out, tol };
}

/// Returns the bound on |acos(c_f32) - acos(c)| for a GPU distance whose
/// double reference is d = acos(c). The f32 cosine errs by at most dc
/// (below); acos is steepest at 1, so its change over an interval of length
/// dc is at most acos(1 - dc) anywhere, and at most dc / sqrt(1 - (c + dc)^2)
/// away from 1. The implementation's own acos error comes on top.
///
/// dc: the dot product of the rounded inputs errs by (2 U from rounding
/// both inputs + U per product + 3 U of sums) = 6 U of sum |p_i q_i| <= |p||q|;
/// each norm by about 3.5 U (rounding, products, sums, and sqrt at 2.5 ulp
/// in WGSL), their product by 8 U; the WGSL division is good to 2.5 ulp.
/// So dc <= U (6 + c (8 + 2.5)) <= 17 U; 32 U leaves room for fused forms.
export function distanceTolerance(d) {
  const c = Math.cos(d);
  const dc = 32 * U;
  const global = Math.acos(Math.max(-1, 1 - dc));
  const top = c + dc;
  const local = top < 1 ? dc / Math.sqrt(1 - top * top) : Infinity;
  return ACOS_ABS_TOL + Math.min(global, local);
}

/// Returns the bound on |f32 (M p)_r - (M p)_r| for a component computed as
/// the four-term sum of column j row r times p_j with every operand rounded
/// to f32 first: rounding M and p (2 U), the product (U), the three sums
/// (3 U), relative to mag = sum |m_jr p_j|. `extraRel` adds error already
/// present in p (in units of U relative to |p_j|). The factor 1.5 covers the
/// second-order terms and a compiler that fuses or regroups the sum, which
/// WGSL permits.
export function matVecTolerance(mag, extraRel = 0) {
  return 1.5 * (6 + extraRel) * U * mag;
}
