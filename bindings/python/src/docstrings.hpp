// Written by tools/api/api.py from the public headers' documentation and
// api/orvik.toml; do not edit (CI fails when it is out of date).
#pragma once

namespace orvik_py::doc {

inline constexpr const char ComputePipelineDesc_bindings[] = R"orvik_doc(Returns the bindings of the kind's entry point, as bindingsOf(kind),
in binding order, all in group 0.)orvik_doc";
inline constexpr const char ComputePipelineDesc_entryPoint[] = R"orvik_doc(Returns the name of the kind's entry point, as entryPoint(kind): the
enumerator's name, except "idempotent_newton_step" for
idempotent_newton. Zero-terminated.)orvik_doc";
inline constexpr const char ComputePipelineDesc_forKind[] = R"orvik_doc(Returns the catalogue entry for `kind`: its `wgsl_*` text, its
workgroup size (WORKGROUP_SIZE, or 16 for idempotent_newton) and
`kind` itself.

A number that names no pipeline is a ValueError.)orvik_doc";
inline constexpr const char ComputePipelineDesc_module[] = R"orvik_doc(Returns the kind's own module, a text that compiles by itself: the
preludes of `shader` (in the order WGSL_TEXTS lists them) and then
`shader`, joined by single line feeds like buildWgslModule(); for
idempotent_newton, which needs no prelude, `shader` itself.
Zero-terminated, built by the compiler.)orvik_doc";
inline constexpr const char HomVec4_cartesian3[] = R"orvik_doc(Returns the Cartesian coordinates (x/w, y/w, z/w).
When |w| < W_EPS the point is treated as lying at infinity and its unit
direction (x, y, z)/‖p‖ is returned instead (‖p‖ over all four
coordinates), or (0, 0, 0) when ‖p‖ < 1e-15.)orvik_doc";
inline constexpr const char HomVec4_dot[] = R"orvik_doc(Returns the Euclidean dot product in R⁴, each product rounded and the
sum formed left to right: ((x·x' + y·y') + z·z') + w·w'.)orvik_doc";
inline constexpr const char HomVec4_fromCartesian[] = R"orvik_doc(Returns the point (x, y, z, 1) of the ordinary chart.)orvik_doc";
inline constexpr const char HomVec4_init[] = R"orvik_doc(Returns the point (X, Y, Z, W), stored unchanged.)orvik_doc";
inline constexpr const char HomVec4_isAntipodalTo[] = R"orvik_doc(Returns isSamePoint(−b, tol). Since the comparison ignores sign, this is
always equal to isSamePoint(b, tol): it asks whether b represents the
same projective point, not whether it is the antipode on S³.)orvik_doc";
inline constexpr const char HomVec4_isFinite[] = R"orvik_doc(Returns whether all four coordinates are finite: false when any is NaN
or ±∞. Compiled out of line with the library's floating-point flags,
so it still sees NaN when the caller's unit is built with -ffast-math
or -ffinite-math-only, where std::isnan and `v != v` are folded to
false.)orvik_doc";
inline constexpr const char HomVec4_isSamePoint[] = R"orvik_doc(Returns whether this point and b name the same projective point:
|a·b| / (‖a‖·‖b‖) > 1 − tol. False when either norm is below tol, and
for NaN input. The sign of either representative does not matter.)orvik_doc";
inline constexpr const char HomVec4_norm[] = R"orvik_doc(Returns the Euclidean norm of all four coordinates, √(((x² + y²) + z²) + w²),
without rescaling: coordinates near the overflow limit give +∞.)orvik_doc";
inline constexpr const char HomVec4_normalize[] = R"orvik_doc(Returns the point divided by its norm (a representative on S³ with the
same sign), or (0, 0, 0, 1) when the norm is below 1e-15.)orvik_doc";
inline constexpr const char HomVec4_pickBestCard[] = R"orvik_doc(Returns the chart whose coordinate has the largest magnitude; ties go
to the earlier card in the order W, X, Y, Z, so the zero vector gives UW.)orvik_doc";
inline constexpr const char PGL4_affineInverse[] = R"orvik_doc(Returns the exact-formula inverse of an affine matrix, one whose bottom
row is (0, 0, 0, 1): [A t; 0 1]⁻¹ = [A⁻¹ −A⁻¹t; 0 1].

Fixed operation order, so the result repeats bit for bit: with aᵢⱼ the
3×3 block, the cofactors cᵢⱼ are each one difference of two products,
c00 = a11·a22 − a12·a21, c01 = a12·a20 − a10·a22, c02 = a10·a21 − a11·a20,
c10 = a02·a21 − a01·a22, c11 = a00·a22 − a02·a20, c12 = a01·a20 − a00·a21,
c20 = a01·a12 − a02·a11, c21 = a02·a10 − a00·a12, c22 = a00·a11 − a01·a10;
det = (a00·c00 + a01·c01) + a02·c02 (bit for bit the first-row expansion
that `det` applies to its minors); (A⁻¹)ᵢⱼ = cⱼᵢ / det, each a division;
translation entry i is
((0 − bᵢ0·t0) − bᵢ1·t1) − bᵢ2·t2 with b = A⁻¹; the bottom row is
(+0, +0, +0, 1). So affineInverse(identity) is the identity bit for bit.

Bad input gives a matrix of 16 NaN, never a crash: a bottom row other
than (0, 0, 0, 1) (−0.0 counts as 0; a projective matrix is no affine
one, use `inverse`), a NaN or infinite entry, a non-finite determinant,
and a singular block. The block counts as singular when
|det| < 1e-12·‖r0‖·‖r1‖·‖r2‖ with rᵢ the rows of A (strictly less; a zero
row always), the scale-free test of `pglFromHomogeneous`: by Hadamard's
inequality the ratio lies in [0, 1], 1 for orthogonal rows, so any
scaling and rotation passes while rows that are dependent up to rounding
do not. Blocks whose row norms overflow (entries near 1e154) count as
singular too, and so does a matrix whose inverse has an entry too large
for a double: the result is finite in all 16 entries or NaN in all 16,
which isFinite() tells.)orvik_doc";
inline constexpr const char PGL4_apply[] = R"orvik_doc(Returns M·v without dehomogenising: coordinate r is
((m(r,0)·x + m(r,1)·y) + m(r,2)·z) + m(r,3)·w, summed from +0.0.
Inline; its roundings are guarded against the includer's
floating-point flags, and the guards keep the compiler from
vectorising a loop of calls across points. For many points under one
matrix, applyBatch (orvik_kernel/batches.hpp) gives the same bits in
vector code chosen for the CPU at run time.)orvik_doc";
inline constexpr const char PGL4_det[] = R"orvik_doc(Returns the determinant by Laplace expansion along row 0,
((t0 − t1) + t2) − t3 with t_c = m(0,c)·minor(0,c), each 3×3 minor
expanded along its first row. Usable in constant expressions, with the
same bits as at run time. At run time one call per matrix; for many
matrices detBatch (orvik_kernel/batches.hpp) gives the same bits with
the lanes of a vector across matrices, as a compiler does for a plain
loop, several times faster than a loop over det.)orvik_doc";
inline constexpr const char PGL4_fromRowMajor[] = R"orvik_doc(Returns the matrix whose entry (row, col) is m[row][col]: a transposing
copy from a row-major table, with no arithmetic.)orvik_doc";
inline constexpr const char PGL4_get[] = R"orvik_doc(Returns the entry in `row` and `col`, data[col·4 + row].
A row or column outside 0..3 stops the program with an
index-out-of-bounds report naming the coordinate, its range, the flat
index and the length 16; it is never undefined behaviour.

A negative index counts from the end; one out of range is an IndexError with the library's report.)orvik_doc";
inline constexpr const char PGL4_identity[] = R"orvik_doc(Returns the identity: 1.0 at flat indices 0, 5, 10, 15, +0.0 elsewhere.)orvik_doc";
inline constexpr const char PGL4_init[] = R"orvik_doc(Returns the matrix holding `data` in storage order: the first four
values are column 0.)orvik_doc";
inline constexpr const char PGL4_inverse[] = R"orvik_doc(Returns the Newton–Schulz approximation of (M + delta·I)⁻¹ after at most
`max_iter` steps X ← X·(2I − M_reg·X), starting from M_regᵀ/‖M_reg‖²_F and
stopping once max|M_reg·X − I| < 1e-12. Never reports non-convergence.

How many steps a matrix needs: the eigenvalues of M_reg·X₀ are
σᵢ²/‖M_reg‖²_F, the smallest 1/r² with r = ‖M_reg‖_F/σ_min (between κ₂
and 2κ₂ for a 4×4 matrix). Each step squares every 1 − λ, so after k
steps the slowest 1 − λ is about exp(−2ᵏ/r²), below 1e-12 once
k > 2·log₂ r + log₂ ln 10¹² = 2·log₂ r + 4.8. Measured with
tools/inverse_steps, the stop came after ⌈2·log₂ r + 4.8⌉ steps, or one
fewer, on every engine matrix tried, so a cap of ⌈2·log₂ κ₂⌉ + 8 covers
them with a step to spare: identity and rotations 7, pglScale(2, 3, 4)
10, pglPerspective(0.75, 4/3, 0.5, 12) 12, translations by (10, 20, 30)
26, by 100 32, by 1000 45, and
pglTranslate(10, 20, 30)·pglRotateZ(0.5)·pglScale(2, 2, 2) 24. A few
steps short of the count the residual is still near 1: the iterate is
no rough inverse. Choose
the cap from the rule, check with inverseResidual, and for an affine
matrix prefer affineInverse, which needs no steps at all.)orvik_doc";
inline constexpr const char PGL4_inverseResidual[] = R"orvik_doc(Returns max|M·x − I| over the 16 entries, with M·x formed by `mul`: the
residual that `inverse` tests, in one call (for inverse(delta, n) with
delta ≠ 0, pass M + delta·I to see the iteration's own residual). NaN
when any entry of M·x is NaN. To decide whether x is usable, ask
inverseResidualBelow: in a unit built with -ffast-math a NaN residual
can pass `inverseResidual(x) < tol`.)orvik_doc";
inline constexpr const char PGL4_inverseResidualBelow[] = R"orvik_doc(Returns whether inverseResidual(x) < tol, strictly; false when the
residual or `tol` is NaN. This is the check to make on the result of
`inverse` and `affineInverse`. Compiled out of line with the library's
floating-point flags, so the caller's -ffast-math cannot turn a NaN
residual into a pass.)orvik_doc";
inline constexpr const char PGL4_isFinite[] = R"orvik_doc(Returns whether all 16 entries are finite: false when any is NaN or
±∞, as in the results that `affineInverse`, `pglPerspective` and a
rotation by a non-finite angle give for input they cannot serve.
Compiled out of line with the library's floating-point flags, so it
still sees NaN when the caller's unit is built with -ffast-math or
-ffinite-math-only, where std::isnan and `v != v` are folded to false.)orvik_doc";
inline constexpr const char PGL4_mul[] = R"orvik_doc(Returns the product a·b, which applies b first. Entry (row, col) is the
sum over k = 0..3 of a(row, k)·b(k, col), from +0.0, in that order.
Usable in constant expressions, with the same bits as at run time.
For many products, mulBatch (orvik_kernel/batches.hpp) gives the same
bits with lanes across matrices, for pairs or for one parent with many
children, and costs less per product than a loop over this call.)orvik_doc";
inline constexpr const char PGL4_normalizeDet[] = R"orvik_doc(Returns the matrix scaled by |det|^(−1/4), so that its determinant is
±1 with the sign kept; unchanged when |det| < 1e-15, all NaN for a NaN
determinant.)orvik_doc";
inline constexpr const char PGL4_set[] = R"orvik_doc(Stores `val` at (row, col) and changes nothing else. Bounds as in `get`.

A negative index counts from the end; one out of range is an IndexError with the library's report.)orvik_doc";
inline constexpr const char PGL4_transpose[] = R"orvik_doc(Returns the transpose, an exact copy with each off-diagonal pair swapped.)orvik_doc";
inline constexpr const char R_TOLMERA_KM[] = R"orvik_doc(Radius of the world sphere, in kilometres, unlike every function of the
library, which takes metres. No operation reads it; a host passes
1000 × R_TOLMERA_KM = 5 838 400 m as `R_meters`. One radian of fsDistance
is then 2·R = 11 676 800 m of world.)orvik_doc";
inline constexpr const char VERTEX_ENTRY_POINT[] = R"orvik_doc(The vertex entry point of `wgsl_dehomogenize_vertex`, in the vertex module
(buildWgslVertexModule()); zero-terminated.)orvik_doc";
inline constexpr const char VertexPipelineDesc_attributes[] = R"orvik_doc(Returns the vertex inputs of the entry point, in location order, each
a tightly packed buffer of its own.)orvik_doc";
inline constexpr const char VertexPipelineDesc_bindings[] = R"orvik_doc(Returns the bindings of the entry point, in binding order, group 0.)orvik_doc";
inline constexpr const char VertexPipelineDesc_entryPoint[] = R"orvik_doc(Returns the name of the kind's vertex entry point, the enumerator's
name. Zero-terminated.)orvik_doc";
inline constexpr const char VertexPipelineDesc_forKind[] = R"orvik_doc(Returns the catalogue entry for `kind`: its `wgsl_*` text and `kind`.

A number that names no pipeline is a ValueError.)orvik_doc";
inline constexpr const char VertexPipelineDesc_module[] = R"orvik_doc(Returns the kind's module, a text that compiles by itself:
buildWgslVertexModule() for dehomogenize_vertex, `shader` itself for
s3_camera_vertex and s3_object_vertex, which need no prelude. Zero-terminated.)orvik_doc";
inline constexpr const char VertexPipelineDesc_moduleParts[] = R"orvik_doc(Returns the texts of the kind's module, in module order: the preludes
of `shader`, then `shader`.)orvik_doc";
inline constexpr const char WGSL_TEXTS[] = R"orvik_doc(Every WGSL text of the bridge, each under the name of its constant: the
three preludes, the five compute texts, then the vertex texts
`wgsl_dehomogenize_vertex`, `wgsl_s3_camera_vertex` and
`wgsl_s3_object_vertex`. The names are
zero-terminated constants. The first eight entries, in this order, make up
the compute module.)orvik_doc";
inline constexpr const char WORKGROUP_SIZE[] = R"orvik_doc(Invocations per workgroup of every compute pipeline except
`idempotent_newton`, which uses 16.)orvik_doc";
inline constexpr const char W_EPS[] = R"orvik_doc(Magnitude of w below which `cartesian3` treats a point as lying at
infinity; also the library's customary tolerance for computed results.)orvik_doc";
inline constexpr const char ZERO_NORM_EPS[] = R"orvik_doc(Euclidean norm below which (strictly) a vector counts as the zero vector:
`normalize` returns (0, 0, 0, 1) for it, `cartesian3` of a point at
infinity (0, 0, 0), `fsDistance` 0, and the motions of S³ NaN. The shader
fs_distance_batch compares its f32 norms with the same value.)orvik_doc";
inline constexpr const char allComputePipelines[] = R"orvik_doc(Returns the descriptors of all five kinds; element k is
forKind(ComputePipelineKind(k)).)orvik_doc";
inline constexpr const char allVertexPipelines[] = R"orvik_doc(Returns the descriptors of the three vertex kinds; element k is
VertexPipelineDesc::forKind(VertexPipelineKind(k)).)orvik_doc";
inline constexpr const char applyBatch[] = R"orvik_doc(Writes output[i] = m.apply(input[i]), not dehomogenised, for i from 0 to
n − 1 in ascending order.)orvik_doc";
inline constexpr const char ballInView[] = R"orvik_doc(Returns false only when no point of the ball of RP³ of angular radius
`radius` around `center` can be drawn by the camera `projection · view`
(as s3_camera_vertex draws, both representatives): true for every ball
that can appear, and for some that cannot.

The camera draws the points x of S³ (either representative) inside its
clip volume, −w ≤ x ≤ w, −w ≤ y ≤ w, 0 ≤ z ≤ w of clip = projection ·
view · x: six half-spaces n·x ≥ 0 through the origin of R⁴, their normals
the rows of projection · view combined (w ± x, w ± y, z, w − z) and
normalised. A ball lies wholly outside one of them when n̂·ĉ < −sin(radius)
(its centre farther than the radius beyond that great sphere); the ball
is in view when, for ĉ or for −ĉ, no normal has it outside, with a margin
of 1e-12 for the rounding of the normals. Like the test of a sphere
against a frustum's planes it keeps some balls that lie beyond an edge
or a corner of the view without touching it (the guide gives the
measured share); it never drops one that can be drawn.

A radius of π/2 or more holds every point: true for a usable camera. A
negative or NaN radius, a degenerate or non-finite centre, or a view or
projection with a non-finite entry or a clip row of zeros: false.)orvik_doc";
inline constexpr const char ballInViewBatch[] = R"orvik_doc(Writes visible[i] = ballInView(view, projection, centers[i], radii[i])
(1 or 0) for i from 0 to n − 1 in ascending order, n the smallest of the
three lengths; elements from n on are left as they were. The camera's six
normals are formed once for the whole batch, the same bits as each call
forms them, so each flag is the single call's.)orvik_doc";
inline constexpr const char batchToGpu[] = R"orvik_doc(Converts points[i] into output[i] with `homVec4ToGpu` for i from 0 to
n − 1 in ascending order, n being the smaller of the two lengths. Elements
of `output` from n on are left as they were; points from n on are ignored.
Views that overlap keep this order element by element: point i is read
whole before output[i] is written, so an output that begins where the
points begin receives every conversion (an element is half a point), while
an output further on may overwrite points not yet read.

An `out` that shares memory with the input is a ValueError: the float32 elements are half the size of the doubles, and a float32 array over the input's own memory serves no caller.)orvik_doc";
inline constexpr const char buildWgslModule[] = R"orvik_doc(Returns the compute module: wgsl_hom_vec4, wgsl_pgl4, wgsl_geodesic_state,
wgsl_fs_distance_batch, wgsl_pgl_action_batch, wgsl_geodesic_rk4_step,
wgsl_idempotent_newton and wgsl_s3_cull_balls (the texts of
wgslModuleParts()) joined by single line feeds, none before the first or
after the last; zero-terminated like the texts. It holds the five compute
entry points, which reuse bindings 0..4 of group 0: a pipeline is created for one entry point at a time. The
same constant on every call.)orvik_doc";
inline constexpr const char buildWgslVertexModule[] = R"orvik_doc(Returns the vertex module: wgsl_hom_vec4 and wgsl_dehomogenize_vertex
joined by a single line feed, zero-terminated, the same constant on every
call. It holds the vertex entry point and no fragment stage: a host
appends its own fragment entry point, or creates a second module for it.)orvik_doc";
inline constexpr const char cameraRay[] = R"orvik_doc(Returns the ray from the eye of the camera `projection · view` through
the point (ndc_x, ndc_y) of the picture, in normalised device
coordinates (x right, y up, both in [−1, 1] across the picture).

A point the camera draws at (ndc_x, ndc_y) lies on this ray at t equal to
its distance from the eye (geodesicDistance), in (0, π/2): the ray runs
through the near images. It works for any invertible view and any
invertible projection centred at the eye (pglPerspective,
pglPerspectiveReversedZ), through their adjugates, never through an
iterated inverse: in the eye's frame the centre of projection is
c = adj(P)·(0, 0, 1, 0), the point the picture shows nowhere, and the
pixel's line is spanned by c and adj(P)·(ndc_x, ndc_y, 0, 1); the
direction is that point's part orthogonal to ĉ (removed twice, as in
s3_motion.hpp), with the sign that gives its clip w a positive sign,
and ĉ is taken with w ≥ 0. Both are carried to the world by adj(view)
(negated when det(view) < 0), normalised, and the direction made
orthogonal to the origin once more. For the pglLookAt view the origin is
the eye itself.

Pixels outside [−1, 1] give the rays outside the picture that the same
camera would show on a wider screen (nothing is clamped). NaN in every
coordinate of both vectors for a NaN or infinite pixel, a non-finite or
singular view or projection (an adjugate image below 1e-300 or a
direction parallel to the centre).)orvik_doc";
inline constexpr const char computeProjector[] = R"orvik_doc(Returns the regularised projector Π = I − jcᵀ·(jc·jcᵀ + 2·delta·I)⁻¹·jc,
which for small `delta` approximates the orthogonal projector onto the
null space of `jc`.

The inverse is `PGL4::inverse` of jc·jcᵀ + delta·I with the same `delta`
and at most 8 steps; since `inverse` adds `delta` once more, the matrix
inverted carries 2·delta on its diagonal. With an exact inverse
Π = 2·delta·(jcᵀ·jc + 2·delta·I)⁻¹: a direction where jcᵀ·jc has the
eigenvalue σ² is scaled by 2·delta/(σ² + 2·delta), and a null vector of
`jc` is kept whatever accuracy the 8 steps reach, because `jc` removes it
before the inverse acts. The products are, in order, jc·jcᵀ, jcᵀ·inv and
(jcᵀ·inv)·jc, and the result is I minus the last, entry by entry.
A zero `jc` gives exactly I for delta > 0 and NaN in every entry for
delta = 0 (isFinite() tells); an invertible `jc` gives about
2·delta·(jcᵀ·jc)⁻¹.)orvik_doc";
inline constexpr const char computeResonance[] = R"orvik_doc(Returns the resonance J = a − aᵀ, twice the antisymmetric part of `a`
(there is no factor ½). Entry (r, c) is a(r, c) − a(c, r), so the diagonal
is exactly 0 and J(c, r) = −J(r, c) exactly for finite input.)orvik_doc";
inline constexpr const char cordicInvSqrt[] = R"orvik_doc(Returns an approximation of 1/√x from the bit-pattern estimate refined by
exactly three Newton–Raphson steps; 0 for every x ≤ 0 (−0 included).
For positive normal x the relative error is at most about 3.2e-11.
Subnormal x is not repaired by three steps; +∞ gives −∞ and NaN gives NaN.)orvik_doc";
inline constexpr const char cpuFSDistanceBatch[] = R"orvik_doc(Writes output[i] = fsDistance(positions[i], reference), in radians, for i
from 0 to n − 1 in ascending order, n being the smaller of the two
lengths. A position or reference with norm below 1e-15 gives 0. Elements of
`output` from n on are left as they were. In metres: 2·R_meters·output[i]
(R_meters = 1000 × R_TOLMERA_KM for that world).)orvik_doc";
inline constexpr const char cpuGeodesicRk4Batch[] = R"orvik_doc(Writes output[i] = cpuGeodesicRk4Step(input[i], dt) for i from 0 to n − 1
in ascending order, n being the smaller of the two lengths. Elements of
`output` from n on are left as they were.)orvik_doc";
inline constexpr const char cpuGeodesicRk4Step[] = R"orvik_doc(Returns one classical Runge–Kutta step of length dt of the geodesic flow
dq/dt = v, dv/dt = −‖v‖²·q, in the order of geodesic_rk4_step: with
rhs(q, v) = (v, (−‖v‖²)·q), ‖v‖² = ((vx² + vy²) + vz²) + vw², and sums and
scalings member by member, k1 = rhs(y), k2 = rhs(y + k1·(0.5·dt)),
k3 = rhs(y + k2·(0.5·dt)), k4 = rhs(y + k3·dt), and the result
y + ((k1 + k2·2) + (k3·2 + k4))·(dt/6), each factor formed once before it
scales the eight members. Nothing is renormalised: the step's error shows
against orvik_kernel::geodesicFlow, the exact solution. NaN spreads.)orvik_doc";
inline constexpr const char cpuIdempotentNewtonBatch[] = R"orvik_doc(Writes output[i] = cpuIdempotentNewtonStep(input[i]) for i from 0 to
n − 1 in ascending order, n being the smaller of the two lengths: the
shader's matrices as PGL4 values instead of 16 floats each. Elements of
`output` from n on are left as they were.)orvik_doc";
inline constexpr const char cpuIdempotentNewtonStep[] = R"orvik_doc(Returns one purification step 3·P² − 2·P³ of idempotent_newton_step:
P² = mul(P, P), P³ = mul(P², P) (P² on the left), then entry by entry
(3·P²[k]) − (2·P³[k]). A projector (P² = P) is a fixed point; each
eigenvalue λ moves to 3λ² − 2λ³.)orvik_doc";
inline constexpr const char cpuPGLActionBatch[] = R"orvik_doc(Writes output[i] = m.apply(input[i]), not dehomogenised, for i from 0 to
n − 1 in ascending order, n being the smaller of the two lengths. Elements
of `output` from n on are left as they were.)orvik_doc";
inline constexpr const char cpuS3CameraVertex[] = R"orvik_doc(Returns what s3_camera_vertex computes for `position`, in double
precision: eye = view.apply(position), clip = projection.apply(eye) (two
products, in this order, not one with the product of the matrices), and
the chart of eye's largest coordinate (ties to W, then X, then Y). The
shader's odd instances are cpuS3CameraVertex(view, projection, −p). An
all-zero position gives zero clip and eye positions and chart UW; the
GPU draws nothing for it (clip w = 0).)orvik_doc";
inline constexpr const char cpuS3CameraVertexBatch[] = R"orvik_doc(Writes output[i] = cpuS3CameraVertex(view, projection, input[i]) for i
from 0 to n − 1 in ascending order, n being the smaller of the two
lengths. Elements of `output` from n on are left as they were.)orvik_doc";
inline constexpr const char cpuS3CullBalls[] = R"orvik_doc(Writes the indices of the balls that ballInView(view, projection,
centers[i], radii[i]) keeps to visible[0 .. count − 1], in ascending
order, for i from 0 to n − 1, n the smaller of the lengths of centers and
radii, and returns count: the CPU version of s3_cull_balls, whose
instance_count is count and whose visible indices are the same set in any
order for the f32 roundings of the same centres and radii, and a superset
of it only by balls within the shader's margin (1/1024, about 1e-3 of the
sine of the radius) of a clip plane. When `visible` is shorter than the
count, the count is still returned and only the first visible.size()
indices are written, as the shader does.

Returns a new uint32 array of the count's length.)orvik_doc";
inline constexpr const char cpuS3ObjectVertex[] = R"orvik_doc(Returns what s3_object_vertex computes for `position`, a vertex in its
object's frame, in double precision: eye = PGL4::mul(view, model).apply(
position), the model-view as modelViewToGpu forms it before its one
rounding, then clip = projection.apply(eye) and the chart of eye's
largest coordinate, as cpuS3CameraVertex(view · model, projection,
position). This is the picture the shader's f32 approaches: the shader
draws with the model-view and the vertex rounded to f32 and its own f32
products; the odd instances are cpuS3ObjectVertex(view, model,
projection, −p).)orvik_doc";
inline constexpr const char cullPlanesToGpu[] = R"orvik_doc(Returns the uniform block of s3_cull_balls for the camera
`projection · view`: orvik_kernel::viewPlanes, each normal through
`homVec4ToGpu` (NaN normals, for a camera that shows nothing, stay NaN and
make the shader drop every ball).

Returns a float32 array of shape (6, 4).)orvik_doc";
inline constexpr const char deformedTensorProduct[] = R"orvik_doc(Returns the deformed product x·y + epsilon·(x ∘ y), ∘ the entry-wise
product: entry k is linear[k] + (epsilon·x[k])·y[k] with linear = mul(x, y),
multiplied in that order. With epsilon = 0 and finite input it is mul(x, y)
exactly. The deformation term is symmetric in x and y; the product is not.)orvik_doc";
inline constexpr const char detBatch[] = R"orvik_doc(Writes output[i] = matrices[i].det() for i from 0 to n − 1 in ascending
order: for a scene's worth of matrices, lanes across matrices instead of
one call per determinant.)orvik_doc";
inline constexpr const char entryPoint[] = R"orvik_doc(Returns the name of the entry point of `kind` in its text and in the
compute module, as a zero-terminated constant: the enumerator's name, except
"idempotent_newton_step" for idempotent_newton.)orvik_doc";
inline constexpr const char fsDistance[] = R"orvik_doc(Returns the Fubini–Study distance between the points named by a and b, in
radians, in [0, π/2]: acos(min(|a·b| / (‖a‖·‖b‖), 1)).
A representative with norm below 1e-15 is at distance 0 from everything,
and a NaN ratio (NaN or infinite coordinates) gives 0 as well.
In metres on a world of radius R_meters: 2·R_meters·fsDistance(a, b), as
a world distance s is the angle s / (2·R_meters) (wFromDistance).)orvik_doc";
inline constexpr const char fsDistanceBatch[] = R"orvik_doc(Writes output[i] = fsDistance(positions[i], reference), in radians, for i
from 0 to n − 1 in ascending order. In metres: 2·R_meters·output[i].)orvik_doc";
inline constexpr const char geodesicDistance[] = R"orvik_doc(Returns the Fubini–Study distance of RP³ between the points named by p and
q, in radians, in [0, π/2], from the sine and the cosine of the angle
together. In metres: 2·R_meters·geodesicDistance(p, q), as for
fsDistance.

Both representatives are first scaled by powers of two (exact) to a
largest coordinate in [1, 2). The sine part s is the norm of the bivector
p ∧ q, its six components pᵢqⱼ − pⱼqᵢ (pairs 01, 02, 03, 12, 13, 23) each
formed from exact products: the difference of the rounded products, plus
the difference of their rounding errors. The cosine part is c = |p·q|.
The angle is asin(s/h) when s < h/2 and acos(c/h) otherwise, with
h = √(s² + c²), so that neither function is used where it is steep.

The result is within a few ulp of the angle between the given doubles at
every distance, down to the smallest, where fsDistance's arc cosine of a
cosine near 1 returns 0 below about 1e-8 rad (0.2 m on a world of
R_TOLMERA_KM). Use this one for collisions and anything at short range;
fsDistance is cheaper and fine for level of detail and culling, where
metres do not matter. 0 only for the same point; NaN (not 0, unlike
fsDistance) when either point is degenerate.)orvik_doc";
inline constexpr const char geodesicDistanceBatch[] = R"orvik_doc(Writes output[i] = geodesicDistance(p[i], q[i]), in radians, for i from 0
to n − 1 in ascending order, n the smallest of the three lengths.

Writes output[i] = geodesicDistance(positions[i], reference), in radians,
for i from 0 to n − 1 in ascending order: the accurate counterpart of
fsDistanceBatch. The reference is copied first.)orvik_doc";
inline constexpr const char geodesicExp[] = R"orvik_doc(Returns the unit point reached from p along the direction v after the arc
θ = ‖v⊥‖ radians, v⊥ being v's part orthogonal to p̂ = p/‖p‖:
cos(θ)·p̂ᵢ + sin(θ)·ûᵢ with û = v⊥/θ, and p̂ itself when θ is 0.

v⊥ is not v minus a rounded multiple of p̂: with p and v scaled by powers
of two as in geodesicDistance (p to a, v to 2^-k·v), it is contracted from
their exactly formed bivector as in geodesicLog, t = ‖a‖²·b − (a·b)·a, so
û = t/‖t‖ and θ = 2^k·(‖t‖/‖a‖²). Its direction keeps its relative
accuracy however nearly v lies along p, at any size of v (a v of 1e150
along p within rounding moves by the part it really has, not by the
1e134 that a subtraction would leave), and a v exactly along p leaves p̂.
Within a few times 2^-53·(1 + θ) of the exact point in every
coordinate, and on the sphere to a few ulp. NaN in every coordinate for a
degenerate p, a non-finite v, or an arc that overflows.)orvik_doc";
inline constexpr const char geodesicExpBatch[] = R"orvik_doc(Writes output[i] = geodesicExp(p[i], v[i]) for i from 0 to n − 1 in
ascending order, n the smallest of the three lengths.)orvik_doc";
inline constexpr const char geodesicFlow[] = R"orvik_doc(Returns the state after time t of the geodesic flow dq/dt = v,
dv/dt = −‖v‖²·q, in closed form: with ω = ‖v‖ and (c, s) the cosine and
sine of ω·t, q' = c·q + (s/ω)·v and v' = (−(ω·s))·q + c·v, coordinate by
coordinate, each product rounded before the sum. The exact solution when
‖q‖ = 1 and q·v = 0 (the flow keeps both), against which the shaders'
Runge–Kutta step shows its error; for other states the speed ω is held
at its initial value. ω = 0 leaves q + t·v and v. NaN wherever the input or
ω·t is not finite.)orvik_doc";
inline constexpr const char geodesicInterpolate[] = R"orvik_doc(Returns the point at fraction t of the shorter geodesic of RP³ from p to
q, as a unit vector, at constant speed in t.

q̂ is taken on p's side as in geodesicLog; when p·q is exactly 0 (distance
π/2, where both ways are equally short) the path runs toward q as passed.
For t ≤ 1/2 the point is cos(tθ)·p̂ + sin(tθ)·û with û the unit tangent at
p̂ toward q̂, contracted from their accurate bivector as in geodesicLog (so
that it is orthogonal to p̂ to rounding however close the points are, and
an extrapolated point stays on the sphere), and θ their angle as
s3Distance forms it; for t > 1/2 it is measured back from q̂ in the same
way with 1 − t. So t = 0 gives p̂ and t = 1 gives q̂ bit for bit, and no sine of θ is
divided by, which keeps it accurate near distance 0 (where the same point
gives its start point). t outside [0, 1] extrapolates along the same
geodesic. NaN in every coordinate for a degenerate point, a NaN t, or
an arc t·θ (or (1 − t)·θ) that overflows: |t| beyond about 1e308/θ,
an infinite t unless θ is 0.)orvik_doc";
inline constexpr const char geodesicInterpolateBatch[] = R"orvik_doc(Writes output[i] = geodesicInterpolate(p[i], q[i], t) for i from 0 to
n − 1 in ascending order, n the smallest of the three lengths: every pair
at the same fraction t, as an animation step moves a crowd.)orvik_doc";
inline constexpr const char geodesicLog[] = R"orvik_doc(Returns the tangent at p̂ = p/‖p‖ that points toward q and whose norm is
θ = geodesicDistance(p, q): t·(θ/‖t‖) with t = q‖p‖² − (p·q)p, q taken on
p's side. With p and q scaled by powers of two as
in geodesicDistance, tᵢ = Σⱼ pⱼ·(pⱼqᵢ − qⱼpᵢ) over j ≠ i in ascending
order, from the same exactly formed bivector, so that the direction is as
accurate as the length however close the points are (within a few ulp
of θ in every coordinate). The zero vector when w is zero
(the same point). geodesicExp(p, geodesicLog(p, q)) is q within about
1e-15 rad (geodesicDistance). NaN in every coordinate when p or q is degenerate.)orvik_doc";
inline constexpr const char geodesicLogBatch[] = R"orvik_doc(Writes output[i] = geodesicLog(p[i], q[i]) for i from 0 to n − 1 in
ascending order, n the smallest of the three lengths.)orvik_doc";
inline constexpr const char geodesicRayBall[] = R"orvik_doc(Returns the first t ∈ [0, π) at which the ray is inside the ball of
RP³ of angular radius `radius` around `center` (distance at most radius):
0 when the origin is inside, NaN when the ray misses it.

A line of RP³ comes back: a ball behind the eye, at distance θ straight
behind it, is met at t = π − θ − radius, as the camera sees its far
image ahead. Formed without the arc cosine of a dot product near 1: with
θ = geodesicDistance(origin, center) and τ = geodesicLog(origin, center)
(a tangent whose direction is accurate at any distance), the centre is
(sin θ·X, sin θ·Y, cos θ) in the frame (direction, across, origin), X and
Y the parts of τ/‖τ‖ along the direction and across it. Its foot on the
line is at φ = angle(|sin θ·X|, cos θ) from the origin (π minus that
behind it), its distance to the line δ = angle(sin θ·Y, cos δ) with
cos δ = √(cos²θ + (sin θ·X)²), angle(s, c) being the asin-or-acos of
the distances, and half the chord inside the ball is w with
sin(w/2) = √(sin((r + δ)/2)·sin((r − δ)/2) / cos δ): t = φ − w. So t keeps
an absolute error of a few ulp of θ at every scale, from 1e-9 rad to
1 rad. Near grazing (δ close to the radius) w is steep in δ, as it is for
the exact answer.

A radius of π/2 or more holds every point: 0. A negative or NaN radius, a
degenerate or non-finite center or ray give NaN. A radius of 0 is met
only by a ray through the center (to rounding).)orvik_doc";
inline constexpr const char geodesicRayMesh[] = R"orvik_doc(Returns the hit of smallest t among the triangles (vertices[indices[3k]],
vertices[indices[3k + 1]], vertices[indices[3k + 2]]), each as
geodesicRayTriangle gives it, ties to the first triangle. Triangles are
the first indices.size() / 3 whole ones; a triangle with an index past
the vertices counts as a miss. No allocation.)orvik_doc";
inline constexpr const char geodesicRayPoint[] = R"orvik_doc(Returns ray.origin·cos t + ray.direction·sin t, coordinate by coordinate
(one cosine and sine call). NaN in every coordinate for a NaN t.)orvik_doc";
inline constexpr const char geodesicRayTriangle[] = R"orvik_doc(Returns where the ray meets the geodesic triangle a, b, c: the part of the
great 2-sphere through a, b, c in the cone α·a + β·b + γ·c with α, β, γ
all ≥ 0 or all ≤ 0 (the signs of the vertices pick which of the
triangles through those points of RP³ is meant). The line meets the
2-sphere once in RP³, at t ∈ [0, π); u and v are β/(α+β+γ) and
γ/(α+β+γ) for the vectors as given, so that in a chart where a, b, c have
w = 1 they are the flat barycentrics of the hit point there.

Accurate at every scale: the vertices are used as given (normalising
one moves it by 1e-16 rad, all of a triangle of 1e-9), only scaled
together by one power of two, which is exact and keeps the results of
vectors of any magnitude from overflowing; the plane is
spanned by a and the edges e₁ = b − λ·a, e₂ = c − μ·a with λ = ‖b‖/‖a‖,
μ = ‖c‖/‖a‖, each coordinate formed with its product's rounding error, so
a small triangle's edges are exact to their last bit; n's components are
the 3×3 cofactors of (a, e₁, e₂). The ray meets the plane where
n·(o − κ·a)·cos t + (n·d)·sin t = 0 (κ = ‖o‖/‖a‖, o − κ·a formed the same
way), a dot product of small factors rather than a difference of large
ones, and the barycentrics come from the same cofactors of the hit point
minus κ·a ((o − κ·a) − 2sin²(t/2)·o + sin t·d). So t is within a few ulp
divided by the sine of the angle between the ray and the plane, from
triangles of 1e-9 rad to 1 rad, near or far (the ray's o and d are used
as given too, assumed unit and orthogonal).

NaN t, u, v when the ray misses, lies in the triangle's plane, or the
triangle is degenerate: a vertex that is degenerate or not finite,
collinear or repeated vertices (‖n‖ ≤ 1e-12·‖a‖·‖e₁‖·‖e₂‖), and for a NaN
or degenerate ray. A hit on an edge counts (to rounding).)orvik_doc";
inline constexpr const char homVec4ToGpu[] = R"orvik_doc(Returns the point with each coordinate converted to f32, rounded to
nearest with ties to even. Magnitudes above the largest f32 become an
infinity of the same sign, magnitudes below the smallest subnormal a zero
of the same sign, and NaN stays NaN.)orvik_doc";
inline constexpr const char modelViewBatchToGpu[] = R"orvik_doc(Writes output[i] = modelViewToGpu(view, models[i]) for i from 0 to n − 1
in ascending order, n being the smaller of the two lengths, bit for bit;
elements of `output` from n on are left as they were. The view is copied
first, and each model is read whole before its result is written, so
views over the same storage give the one-by-one loop's results.

An `out` that shares memory with the input is a ValueError: the float32 elements are half the size of the doubles, and a float32 array over the input's own memory serves no caller.)orvik_doc";
inline constexpr const char modelViewToGpu[] = R"orvik_doc(Returns view · model (PGL4::mul, its bits) with each entry converted to
f32 once, as pgl4ToGpu converts: the model-view of an object for the
`s3_object_vertex` shader.)orvik_doc";
inline constexpr const char mulBatch[] = R"orvik_doc(Writes output[i] = PGL4::mul(a[i], b[i]), which applies b[i] first, for i
from 0 to n − 1 in ascending order, n the smallest of the three lengths:
each product the vector form of `mul`, inline, with its bits. Any overlap
of the views runs as fast as separate ones.

Writes output[i] = PGL4::mul(parent, children[i]) for i from 0 to n − 1 in
ascending order: one parent's transformation composed with each child's
local one, as a scene graph does, with the bits of `mul`. The parent is
copied first, so an output over it does not change it halfway.)orvik_doc";
inline constexpr const char pgl4ToGpu[] = R"orvik_doc(Returns the matrix with element k of `m.data` converted to f32 as element
k of the result, for k = 0..15: no transposition, no scaling. Rounding as
in `homVec4ToGpu`.)orvik_doc";
inline constexpr const char pglFrameAt[] = R"orvik_doc(Returns the frame of an object at `center` facing `forward` with `up`
above: the rotation that carries the pole (0, 0, 0, 1) to center/‖center‖,
−z to forward's unit part orthogonal to it and +y to up's, the transpose
of pglLookAt(center, forward, up) with the same bits.

An object keeps its vertices near the pole in this frame, where single
precision resolves them to 2⁻²⁴ of their own size, and is placed in the
world by it: view · frame composed in double and rounded once
(modelViewToGpu) carries them to the eye without passing through world
coordinates, which f32 resolves only to about 0.7 m on a world of
R_TOLMERA_KM. NaN in all 16 entries where pglLookAt is.)orvik_doc";
inline constexpr const char pglFromQuaternions[] = R"orvik_doc(Returns the rotation x ↦ l̂·x·r̂ of S³, l̂ and r̂ being l and r normalised,
as mul(L, R) of the matrices of left multiplication by l̂ and right
multiplication by r̂ (see QuaternionPair for the storage of a quaternion).
It has determinant +1; (l, r) and (−l, −r) give the same matrix, and
(−l, r) its negative, the same isometry of RP³. NaN in all 16 entries when
l or r is degenerate.)orvik_doc";
inline constexpr const char pglGeodesicTranslate[] = R"orvik_doc(Returns the rotation of S³ that moves the point p by `angle` radians along
its geodesic toward the direction v, and fixes pointwise the plane
orthogonal to p and v.

With p̂ = p/‖p‖, v⊥ v's part orthogonal to p̂ (above), û = v⊥/‖v⊥‖, and
(c, h) the cosine and sine of angle/2 (one call): s = 2·(h·c), sin(angle),
and k = −2·(h·h), cos(angle) − 1 without the cancellation near 0;
entry (i, j) is δᵢⱼ + (s·(ûᵢ·p̂ⱼ − p̂ᵢ·ûⱼ) + k·(p̂ᵢ·p̂ⱼ + ûᵢ·ûⱼ)), each
bracket formed first, the 1 added last on the diagonal. The matrix maps p̂
to cos(angle)·p̂ + sin(angle)·û. Orthogonal to a few ulp for small angles,
where k keeps its relative accuracy, and to about 16 ulp (max|I − MᵀM|)
near a half turn, where the rounding of c² + h² counts four times. A camera moves forward by composing with
it (view · transpose), a body by applying it to its points and frame.

NaN in all 16 entries when p is degenerate, v is parallel to p (see
above), or the angle is not finite.)orvik_doc";
inline constexpr const char pglGeodesicTranslateMeters[] = R"orvik_doc(Returns pglGeodesicTranslate(p, v, s_meters / (2·R_meters)): the move by
s_meters along a world of radius R_meters, the product 2·R_meters formed
first. Both in metres: R_meters = 1000 × R_TOLMERA_KM for that world.)orvik_doc";
inline constexpr const char pglInterpolate[] = R"orvik_doc(Returns the rotation at fraction t between the rotations a and b (or any
nonzero multiples of them, as quaternionsOf takes them), at constant speed: the quaternion pairs of a and b interpolated factor by
factor with geodesicInterpolate, each along its shorter arc, then
pglFromQuaternions.

t = 0 returns a and t = 1 returns ±b bit for bit (a multiple as given): −b (the same isometry)
when exactly one of the two factors had to change sign to take the
shorter way, so that the matrices run continuously in t. t outside [0, 1]
extrapolates. NaN in all 16 entries when a or b is no rotation in the
sense of quaternionsOf, t is NaN, or a factor's arc overflows (as in
geodesicInterpolate).)orvik_doc";
inline constexpr const char pglLookAt[] = R"orvik_doc(Returns the view rotation of a camera at `eye` looking along `forward`
with `up` above: it maps eye to the chart origin (0, 0, 0, 1), forward to
−z and up to +y, in the convention of pglPerspective, so that
pglPerspective(...) · pglLookAt(...) shows what an eye there sees.

Rows of the matrix, in this order of construction: ê = eye/‖eye‖ (row 3);
f̂, forward's part orthogonal to ê normalised, negated (row 2); û, up
with its parts along ê and then f̂ removed, both twice, normalised (row 1); row 0 the unit
vector that completes them to determinant +1, the cofactors of the other
three rows (each a 3×3 determinant expanded along its first row, sign
(−1)ⁱ), normalised. Its inverse is its transpose, the camera's frame in
world coordinates.

NaN in all 16 entries when eye is degenerate, forward is parallel to eye,
or up is parallel to forward or eye (in the sense above).)orvik_doc";
inline constexpr const char pglOrthonormalize[] = R"orvik_doc(Returns the rotation nearest to m (its polar factor, determinant +1),
scaled to the rotations' Frobenius norm of 2 first, so that any positive
multiple of a rotation, a projective matrix, gives that rotation.

The iteration is Newton–Schulz for the polar factor, written as a
correction, X ← X + X·(½·(I − XᵀX)): matrix products only, like
PGL4::inverse, so it repeats bit for bit on every machine, and the
correction form adds a small term to X instead of recomputing it, which
keeps the last bits. It converges quadratically when every singular value
of the scaled m lies in (0, √3), which a rotation drifted by rounding
always satisfies: one step removes a drift of 1e-10. It starts from
X₀ = m·(2/‖m‖_F) and stops before a step once max|I − XᵀX| < 1e-15
(strictly), after at most 8 steps.

NaN in all 16 entries when m has a non-finite entry, det m ≤ 0 (a
reflection has no nearest rotation this iteration can reach), or the
iteration ends with max|I − XᵀX| ≥ 1e-12 or at a reflection (m far from
any rotation: a singular value of the scaled m above √3, as m close to
rank one has, changes sign in the first step).)orvik_doc";
inline constexpr const char pglPerspective[] = R"orvik_doc(Returns the perspective projection for WebGPU's clip space: the eye at the
origin looking down −z with +y up, a vertical field of view `fovy` radians
and width/height `aspect`. A point (x, y, z, 1) with z = −z_near lands at
depth 0 and one with z = −z_far at depth 1, after the division by the clip
coordinate w = −z; x and y of the visible frustum land in [−1, 1].

Rows: (f/aspect, 0, 0, 0), (0, f, 0, 0), (0, 0, z_far/d, (z_near·z_far)/d),
(0, 0, −1, 0), computed in this order: h = fovy/2, f = cos(h)/sin(h) (the
cotangent, through the same cos and sin as the rotations), d = z_near − z_far,
then each entry with one rounding. Every other entry is +0.0. Swapping
z_near and z_far gives the reversed depth range (near plane at 1, far at 0).

As the `mvp` of `dehomogenize_vertex`, which multiplies the chart
coordinates (x, y, z, 1) of each vertex, pass
pgl4ToGpu(pglPerspective(...) * view * model): model acts first, then the
camera's view, then the projection. Rotations of S³ belong before the
shader, on the homogeneous points themselves (e.g. through the
`pgl_action_batch` compute shader), since the shader picks a chart first.

Arguments that describe no frustum give a matrix of 16 NaN, so that every
clip position made with it is NaN and the mistake shows instead of a
plausible wrong picture: any
argument NaN or infinite, `fovy` outside (0, π), `aspect` ≤ 0, `z_near` ≤ 0,
`z_far` ≤ 0, or z_near == z_far; !m.isFinite() tells that case, in a
caller's unit built with -ffast-math too.)orvik_doc";
inline constexpr const char pglPerspectiveReversedZ[] = R"orvik_doc(Returns the perspective projection with a reversed depth and no far plane,
for a `depth32float` buffer cleared to 0 and the depth compare function
"greater": x and y as pglPerspective's (the same bits in rows 0 and 1),
depth z_near/ζ, ζ = −z/w the chart distance in front of the eye along the
view axis. The near plane lands at depth 1, and the depth falls toward 0
with ζ without reaching it.

Rows: (f/aspect, 0, 0, 0), (0, f, 0, 0), (0, 0, 0, z_near), (0, 0, −1, 0),
f the cotangent of fovy/2 formed as in pglPerspective; every other entry
is +0.0. Why reversed: the standard depth 1 − z_near/ζ crowds every
distant surface near 1, where floats are 2⁻²⁴ apart, so two surfaces are
told apart only when z_near/ζ differs by that much; z_near/ζ itself keeps
24 bits of its own size at every distance, so depth orders points whose
distances differ by about 10⁻⁷ of themselves, near or far.

Both images of a point (s3_camera_vertex's two instances, e = view · p):
the near one (e.z < 0, e.w > 0) lands at depth z_near/ζ in (0, 1]; the
far one (e.w < 0) at a negative depth and a representative behind the eye
(e.z > 0) at a negative clip w, both clipped, as pglPerspective clips
them; a point at distance π/2 (e.w = 0) at depth 0 exactly, inside the
clip volume but never passing "greater" against the cleared 0, so it is
drawn only without a depth test.

NaN in all 16 entries for the arguments pglPerspective refuses (any NaN
or infinite, fovy outside (0, π), aspect ≤ 0) and for z_near ≤ 0.)orvik_doc";
inline constexpr const char pglRotateXW[] = R"orvik_doc(Returns the rotation in the x–w plane (x toward w).)orvik_doc";
inline constexpr const char pglRotateXY[] = R"orvik_doc(Returns the rotation in the x–y plane (x toward y); the same bits as pglRotateZ.)orvik_doc";
inline constexpr const char pglRotateXZ[] = R"orvik_doc(Returns the rotation in the x–z plane (x toward z).)orvik_doc";
inline constexpr const char pglRotateYW[] = R"orvik_doc(Returns the rotation in the y–w plane (y toward w).)orvik_doc";
inline constexpr const char pglRotateYZ[] = R"orvik_doc(Returns the rotation in the y–z plane (y toward z).)orvik_doc";
inline constexpr const char pglRotateZ[] = R"orvik_doc(Returns the rotation by `angle` radians about the z axis; a positive angle
turns the x axis toward the y axis. Row 0 is (c, −s, 0, 0), row 1 (s, c, 0, 0)
with c = cos(angle), s = sin(angle) taken as they come: pglRotateZ(π/2)
keeps the 6.12e-17 cosine, and pglRotateZ(0) stores −0.0 at flat index 4.
The same bits as pglRotateXY(angle).)orvik_doc";
inline constexpr const char pglRotateZW[] = R"orvik_doc(Returns the rotation in the z–w plane (z toward w).)orvik_doc";
inline constexpr const char pglScale[] = R"orvik_doc(Returns diag(sx, sy, sz, 1). Zero, negative and non-finite factors are
stored as given; a zero factor gives a singular matrix.)orvik_doc";
inline constexpr const char pglTranslate[] = R"orvik_doc(Returns the translation by (tx, ty, tz): the identity with column 3 set to
(tx, ty, tz, 1). Directions (w = 0) are left where they are.)orvik_doc";
inline constexpr const char pipelineModuleParts[] = R"orvik_doc(Returns the texts that make up the module of `kind`, in module order: the
preludes of its text, then its text.)orvik_doc";
inline constexpr const char pointsToLocalGpu[] = R"orvik_doc(Writes output[i] = homVec4ToGpu(frameᵀ · world[i]) for i from 0 to n − 1
in ascending order, n being the smaller of the two lengths:
frame.transpose().apply(world[i]) in double (its sums, its bits), rounded
once to f32. For an isometry made by pglFrameAt that is the point in the
frame's own coordinates, so a mesh authored in world coordinates reaches
the GPU near the pole, where f32 keeps its detail. Any other matrix is
taken as it is: the result is frameᵀ · p regardless, not the inverse's
image. Elements of `output` from n on are left as they were; the frame is
copied first, and each point is read whole before its result is written,
so views over the same storage give the one-by-one loop's results.

An `out` that shares memory with the input is a ValueError: the float32 elements are half the size of the doubles, and a float32 array over the input's own memory serves no caller.)orvik_doc";
inline constexpr const char quaternionsOf[] = R"orvik_doc(Returns the unit quaternions (l, r) with pglFromQuaternions(l, r) = m/|λ|,
for a nonzero multiple m = λ·R of a rotation R, the same map of RP³: m is
brought to ±R by the scale |det m|^(−1/4) (det m = λ⁴ > 0), and the
tolerance applies to that, max|m̂ᵀm̂ − I| < W_EPS for m̂ = m·|det m|^(−1/4).
A rotation (λ = 1) gives the pair with pglFromQuaternions(l, r) = m.

The pair is read from the associate matrix A = l·rᵀ, each entry ¼ of a
signed sum of four entries of m: r is the row of A with the largest norm,
normalised, then l = A·r normalised. Of the two pairs (l, r) and (−l, −r)
it returns the one whose l has a positive coordinate at that row, which is
l's coordinate of largest magnitude (ties go to w, then x, y, z): the
identity gives l = r = (0, 0, 0, 1). Anything else (a reflection or any
multiple of one, a matrix stretched in some directions more than in
others, a sheared or singular one, a non-finite entry) gives NaN in all
eight coordinates. Every finite λ ≠ 0 is taken, a power of two first
scaling the entries so that the determinant neither overflows nor
underflows.)orvik_doc";
inline constexpr const char s3Distance[] = R"orvik_doc(Returns the distance on S³ between p/‖p‖ and q/‖q‖, in radians, in
[0, π] (in metres 2·R_meters times that, up to 2π·R_meters), without
identifying a vector with its antipode: near π for
nearly antipodal representatives. The formula of geodesicDistance with the
signed cosine p·q, π − asin(s/h) when it is negative. NaN when either point
is degenerate.)orvik_doc";
inline constexpr const char sFromW[] = R"orvik_doc(Returns the world distance (2·R_meters)·acos(W), in metres, in
[0, 2π·R_meters]. W is clamped to [−1, 1] (upper bound first); NaN counts as 1.
R_meters in metres (1000 × R_TOLMERA_KM for that world).)orvik_doc";
inline constexpr const char simdDot4[] = R"orvik_doc(Returns the single-precision dot product: one lane-wise SIMD multiply, then
the four products summed in lane order, ((p0 + p1) + p2) + p3.)orvik_doc";
inline constexpr const char simdNormalize3[] = R"orvik_doc(Returns v divided lane-wise by its length over all four lanes, or
(0, 0, 0, 1) when the squared length is below 1e-15f. The threshold is on
the squared length, so vectors shorter than about 3.16e-8 already fall back.)orvik_doc";
inline constexpr const char wFromDistance[] = R"orvik_doc(Returns W = cos(s_meters / (2·R_meters)), the fourth coordinate of the
point of S³ at world distance s_meters from the pole. Not clamped. Both
arguments in metres (R_meters = 1000 × R_TOLMERA_KM for that world).)orvik_doc";
inline constexpr const char wgslModuleParts[] = R"orvik_doc(Returns the texts of the compute module, in module order: the first eight
entries of WGSL_TEXTS, everything but the vertex texts.)orvik_doc";
inline constexpr const char wgslVertexModuleParts[] = R"orvik_doc(Returns the texts of the vertex module, in module order: the preludes of
`wgsl_dehomogenize_vertex` (wgsl_hom_vec4), then that text.)orvik_doc";
inline constexpr const char wgsl_dehomogenize_vertex[] = R"orvik_doc(Vertex entry point `dehomogenize_vertex`: takes `VertexInput` (the
attributes of VERTEX_ATTRIBUTES) and returns `VertexOutput` (builtin
position `clip_position`; location 0 `world_position`, 1 `world_normal`, 2
`uv`, 3 `card_index` = 0.0). Position and normal are dehomogenised each
through the chart of its largest coordinate (ties to W, then X, then Y),
and the position is projected by the column-major `mvp`. Needs
`wgsl_hom_vec4` ahead of it, as in buildWgslVertexModule(); not part of the
compute module.)orvik_doc";
inline constexpr const char wgsl_fs_distance_batch[] = R"orvik_doc(Entry point `fs_distance_batch`, workgroup size 64: distances[i] is the
Fubini–Study distance from positions[i] to `reference`, acos of the clamped
|p·q| / (‖p‖·‖q‖), or 0 when either norm is below 1e-15. Needs
`wgsl_hom_vec4`.)orvik_doc";
inline constexpr const char wgsl_geodesic_rk4_step[] = R"orvik_doc(Entry point `geodesic_rk4_step`, workgroup size 64: one classical RK4 step
of dq/dt = v, dv/dt = −|v|²·q on S³ with step params.dt, without
renormalising. Declares the struct `RK4Params`. Needs
`wgsl_geodesic_state`.)orvik_doc";
inline constexpr const char wgsl_geodesic_state[] = R"orvik_doc(The struct `GeodesicState` (qx, qy, qz, qw, vx, vy, vz, vw: f32; 32 bytes);
host layout `GpuGeodesicState`.)orvik_doc";
inline constexpr const char wgsl_hom_vec4[] = R"orvik_doc(The struct `HomVec4` (x, y, z, w: f32; 16 bytes), the prelude of
points; host layout `GpuHomVec4`.)orvik_doc";
inline constexpr const char wgsl_idempotent_newton[] = R"orvik_doc(Entry point `idempotent_newton_step`, workgroup size 16: invocation n
replaces the column-major 4×4 matrix at floats 16·n .. 16·n + 15 of
`matrices` by 3P² − 2P³ in place; a trailing group of fewer than 16 floats
is left alone. Compiles by itself.)orvik_doc";
inline constexpr const char wgsl_pgl4[] = R"orvik_doc(The struct `PGL4` (data: array<vec4<f32>, 4>, one column per element;
64 bytes), the prelude of transformations; host layout `GpuPGL4`.)orvik_doc";
inline constexpr const char wgsl_pgl_action_batch[] = R"orvik_doc(Entry point `pgl_action_batch`, workgroup size 64: output_points[i] is
`transform` applied to input_points[i], left homogeneous. Needs
`wgsl_hom_vec4` and `wgsl_pgl4`.)orvik_doc";
inline constexpr const char wgsl_s3_camera_vertex[] = R"orvik_doc(Vertex entry point `s3_camera_vertex`, a camera on S³: takes
`CameraVertexInput` (location 0 `position`, homogeneous, and the instance
index) and returns `CameraVertexOutput` (builtin position `clip_position`
= projection · (view · p); location 0 `eye_position` = view · p; location 1
`card_index`, the chart of eye_position's largest coordinate, 0..3 for
W, X, Y, Z). No division by a chart coordinate: the GPU's clipping keeps
what lies in front of the eye. An odd instance index draws −p, the other
image of the point: draw(n, 2) with pglPerspective draws every point's near
image; the text's header says which projection draws the far images too and
the depth each gets. Compiles by itself; cpuS3CameraVertex is its CPU
version.)orvik_doc";
inline constexpr const char wgsl_s3_cull_balls[] = R"orvik_doc(Entry point `s3_cull_balls`, workgroup size 64: for each ball i (centre
centers[i], angular radius radii[i]) that ballInView would keep, in single
precision with a margin that keeps every ball the double test keeps, it
adds 1 to draw_args[1] (the instance count of an indirect draw) and writes
i to `visible` at the count's old value: the visible indices compacted, in
no set order. The camera's six unit normals come from cullPlanesToGpu;
cpuS3CullBalls is its CPU version. Needs `wgsl_hom_vec4`.)orvik_doc";
inline constexpr const char wgsl_s3_object_vertex[] = R"orvik_doc(Vertex entry point `s3_object_vertex`, objects on S³ each in its own
frame: takes `ObjectVertexInput` (location 0 `position`, homogeneous, in
its object's frame, and the instance index) and returns
`ObjectVertexOutput` (builtin position `clip_position` = object_projection ·
(model_views[instance / 2] · p); location 0 `eye_position`, location 1
`card_index`, as s3_camera_vertex's). The model-views are a storage
buffer of GpuPGL4, one per object (modelViewBatchToGpu); an odd instance
draws −p. Compiles by itself; cpuS3ObjectVertex is its CPU version.)orvik_doc";

}  // namespace orvik_py::doc
