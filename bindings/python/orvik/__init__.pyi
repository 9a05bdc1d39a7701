"""orvik: geometry of real projective 3-space RP³ and of S³, in double precision.

Every result is computed by the C++ library, so it carries the library's bits.
Conventions: matrices are column-major, flat index col·4 + row, acting on
column vectors; ``a @ b`` is the product a·b and applies b first; distances on
S³ are radians, world distances metres. Names are the library's own.
"""

from typing import Any, ClassVar, Iterator, Sequence, SupportsFloat, overload

import numpy as np
import numpy.typing as npt

_Numbers = Sequence[SupportsFloat] | npt.NDArray[Any]
_F64 = npt.NDArray[np.float64]
# What a function that takes a point accepts: a HomVec4, or four numbers as a
# sequence or an array of shape (4,).
_Point = HomVec4 | Sequence[SupportsFloat] | npt.NDArray[Any]
_F32 = npt.NDArray[np.float32]

__version__: str
"""The version of the library the package was built from, as in its CMake project."""

W_EPS: float
"""Magnitude of w below which `cartesian3` treats a point as lying at
infinity; also the library's customary tolerance for computed results.
"""

ZERO_NORM_EPS: float
"""Euclidean norm below which (strictly) a vector counts as the zero vector:
`normalize` returns (0, 0, 0, 1) for it, `cartesian3` of a point at
infinity (0, 0, 0), `fsDistance` 0, and the motions of S³ NaN. The shader
fs_distance_batch compares its f32 norms with the same value.
"""

R_TOLMERA_KM: float
"""Radius of the world sphere, in kilometres, unlike every function of the
library, which takes metres. No operation reads it; a host passes
1000 × R_TOLMERA_KM = 5 838 400 m as `R_meters`. One radian of fsDistance
is then 2·R = 11 676 800 m of world.
"""

WORKGROUP_SIZE: int
"""Invocations per workgroup of every compute pipeline except
`idempotent_newton`, which uses 16.
"""

VERTEX_ENTRY_POINT: str
"""The vertex entry point of `wgsl_dehomogenize_vertex`, in the vertex module
(buildWgslVertexModule()); zero-terminated.
"""

class AffineCard:
    """The four standard affine charts of RP³, named by the coordinate that is nonzero."""

    UW: ClassVar[AffineCard]
    """The points with w ≠ 0: the ordinary chart, where a point is (x/w, y/w, z/w)."""
    UX: ClassVar[AffineCard]
    """The points with x ≠ 0."""
    UY: ClassVar[AffineCard]
    """The points with y ≠ 0."""
    UZ: ClassVar[AffineCard]
    """The points with z ≠ 0."""
    def __init__(self, value: int) -> None:
        """Returns the enumerator of the given value; the value is that of the C++ enumerator."""
    @property
    def value(self) -> int:
        """The C++ enumerator's value."""
    @property
    def name(self) -> str:
        """The enumerator's name."""
    def __int__(self) -> int:
        """Returns value."""
    def __index__(self) -> int:
        """Returns value."""
    def __eq__(self, other: object) -> bool:
        """Returns whether other is the same enumerator."""
    def __ne__(self, other: object) -> bool:
        """Returns not (self == other)."""
    def __hash__(self) -> int:
        """Returns a hash of value."""

class HomVec4:
    """A homogeneous point of RP³: four doubles x, y, z, w.

    Any four numbers are a valid value, zero and non-finite ones included.
    A vector and each nonzero multiple of it (its antipode too) name the same
    point; nothing is normalised behind the caller's back. Mutable, compared
    with IEEE == coordinate by coordinate, and therefore not hashable.
    """

    x: float
    """First coordinate; index 0."""
    y: float
    """Second coordinate; index 1."""
    z: float
    """Third coordinate; index 2."""
    w: float
    """Homogeneous coordinate; index 3. The ordinary chart has w = 1."""
    @overload
    def __init__(self, x: SupportsFloat, y: SupportsFloat, z: SupportsFloat, w: SupportsFloat) -> None:
        """Makes the point (x, y, z, w), stored unchanged."""
    @overload
    def __init__(self, coordinates: _Numbers) -> None:
        """Makes the point from 4 numbers: a sequence or an array of shape (4,)."""
    @staticmethod
    def init(x: SupportsFloat, y: SupportsFloat, z: SupportsFloat, w: SupportsFloat) -> HomVec4:
        """Returns the point (X, Y, Z, W), stored unchanged."""
    @staticmethod
    def fromCartesian(x: SupportsFloat, y: SupportsFloat, z: SupportsFloat) -> HomVec4:
        """Returns the point (x, y, z, 1) of the ordinary chart."""
    def cartesian3(self) -> tuple[float, float, float]:
        """Returns the Cartesian coordinates (x/w, y/w, z/w).
        When |w| < W_EPS the point is treated as lying at infinity and its unit
        direction (x, y, z)/‖p‖ is returned instead (‖p‖ over all four
        coordinates), or (0, 0, 0) when ‖p‖ < 1e-15.
        """
    def norm(self) -> float:
        """Returns the Euclidean norm of all four coordinates, √(((x² + y²) + z²) + w²),
        without rescaling: coordinates near the overflow limit give +∞.
        """
    def normalize(self) -> HomVec4:
        """Returns the point divided by its norm (a representative on S³ with the
        same sign), or (0, 0, 0, 1) when the norm is below 1e-15.
        """
    def dot(self, b: _Point) -> float:
        """Returns the Euclidean dot product in R⁴, each product rounded and the
        sum formed left to right: ((x·x' + y·y') + z·z') + w·w'.
        """
    def isSamePoint(self, b: _Point, tol: float) -> bool:
        """Returns whether this point and b name the same projective point:
        |a·b| / (‖a‖·‖b‖) > 1 − tol. False when either norm is below tol, and
        for NaN input. The sign of either representative does not matter.
        """
    def isAntipodalTo(self, b: _Point, tol: float) -> bool:
        """Returns isSamePoint(−b, tol). Since the comparison ignores sign, this is
        always equal to isSamePoint(b, tol): it asks whether b represents the
        same projective point, not whether it is the antipode on S³.
        """
    def pickBestCard(self) -> AffineCard:
        """Returns the chart whose coordinate has the largest magnitude; ties go
        to the earlier card in the order W, X, Y, Z, so the zero vector gives UW.
        """
    def isFinite(self) -> bool:
        """Returns whether all four coordinates are finite: false when any is NaN
        or ±∞. Compiled out of line with the library's floating-point flags,
        so it still sees NaN when the caller's unit is built with -ffast-math
        or -ffinite-math-only, where std::isnan and `v != v` are folded to
        false.
        """
    def __getitem__(self, i: int) -> float:
        """Returns coordinate i (0..3 are x, y, z, w; −4..−1 count from the end); IndexError otherwise."""
    def __setitem__(self, i: int, v: SupportsFloat) -> None:
        """Stores v as coordinate i; indices as in __getitem__."""
    def __len__(self) -> int:
        """Returns 4."""
    def __iter__(self) -> Iterator[float]:
        """Iterates over x, y, z, w."""
    def __array__(self, dtype: Any = None) -> _F64:
        """Returns a new array of shape (4,) holding x, y, z, w."""
    def __matmul__(self, b: HomVec4) -> float:
        """Returns self.dot(b)."""
    def __eq__(self, other: object) -> bool:
        """Returns whether the coordinates compare equal one by one (IEEE ==: NaN unequal, +0 equals −0)."""
    def __ne__(self, other: object) -> bool:
        """Returns not (self == other)."""
    def __repr__(self) -> str:
        """Returns HomVec4(x, y, z, w) with each coordinate's shortest round-trip digits."""
    __hash__: None  # type: ignore[assignment]

class PGL4:
    """A projective transformation of RP³: a 4×4 matrix of doubles acting on column vectors.

    Column-major: entry (row, col) is data[col·4 + row]; ``a @ b`` is a·b and
    applies b first, ``m @ p`` applies m to the point p. Any 16 numbers are a
    valid value. Mutable, compared with IEEE == entry by entry, not hashable.
    """

    def __init__(self, data: _Numbers) -> None:
        """Makes the matrix from 16 numbers in storage order (the first four are column 0)."""
    @property
    def data(self) -> tuple[float, ...]:
        """The 16 entries in storage order, column-major, as a new tuple."""
    @staticmethod
    def identity() -> PGL4:
        """Returns the identity: 1.0 at flat indices 0, 5, 10, 15, +0.0 elsewhere."""
    @staticmethod
    def init(data: _Numbers) -> PGL4:
        """Returns the matrix holding `data` in storage order: the first four
        values are column 0.
        """
    @staticmethod
    def fromRowMajor(rows: Sequence[_Numbers] | npt.NDArray[Any]) -> PGL4:
        """Returns the matrix whose entry (row, col) is m[row][col]: a transposing
        copy from a row-major table, with no arithmetic.
        """
    def get(self, row: int, col: int) -> float:
        """Returns the entry in `row` and `col`, data[col·4 + row].
        A row or column outside 0..3 stops the program with an
        index-out-of-bounds report naming the coordinate, its range, the flat
        index and the length 16; it is never undefined behaviour.

        A negative index counts from the end; one out of range is an IndexError with the library's report.
        """
    def set(self, row: int, col: int, val: SupportsFloat) -> None:
        """Stores `val` at (row, col) and changes nothing else. Bounds as in `get`.

        A negative index counts from the end; one out of range is an IndexError with the library's report.
        """
    def __getitem__(self, rc: tuple[int, int]) -> float:
        """Returns entry m[row, col], as get."""
    def __setitem__(self, rc: tuple[int, int], v: SupportsFloat) -> None:
        """Stores v at m[row, col], as set."""
    def apply(self, v: _Point) -> HomVec4:
        """Returns M·v without dehomogenising: coordinate r is
        ((m(r,0)·x + m(r,1)·y) + m(r,2)·z) + m(r,3)·w, summed from +0.0.
        Inline; its roundings are guarded against the includer's
        floating-point flags, and the guards keep the compiler from
        vectorising a loop of calls across points. For many points under one
        matrix, applyBatch (orvik_kernel/batches.hpp) gives the same bits in
        vector code chosen for the CPU at run time.
        """
    @staticmethod
    def mul(a: PGL4, b: PGL4) -> PGL4:
        """Returns the product a·b, which applies b first. Entry (row, col) is the
        sum over k = 0..3 of a(row, k)·b(k, col), from +0.0, in that order.
        Usable in constant expressions, with the same bits as at run time.
        For many products, mulBatch (orvik_kernel/batches.hpp) gives the same
        bits with lanes across matrices, for pairs or for one parent with many
        children, and costs less per product than a loop over this call.
        """
    def transpose(self) -> PGL4:
        """Returns the transpose, an exact copy with each off-diagonal pair swapped."""
    def det(self) -> float:
        """Returns the determinant by Laplace expansion along row 0,
        ((t0 − t1) + t2) − t3 with t_c = m(0,c)·minor(0,c), each 3×3 minor
        expanded along its first row. Usable in constant expressions, with the
        same bits as at run time. At run time one call per matrix; for many
        matrices detBatch (orvik_kernel/batches.hpp) gives the same bits with
        the lanes of a vector across matrices, as a compiler does for a plain
        loop, several times faster than a loop over det.
        """
    def normalizeDet(self) -> PGL4:
        """Returns the matrix scaled by |det|^(−1/4), so that its determinant is
        ±1 with the sign kept; unchanged when |det| < 1e-15, all NaN for a NaN
        determinant.
        """
    def inverse(self, delta: float, max_iter: int) -> PGL4:
        """Returns the Newton–Schulz approximation of (M + delta·I)⁻¹ after at most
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
        matrix prefer affineInverse, which needs no steps at all.
        """
    def inverseResidual(self, x: PGL4) -> float:
        """Returns max|M·x − I| over the 16 entries, with M·x formed by `mul`: the
        residual that `inverse` tests, in one call (for inverse(delta, n) with
        delta ≠ 0, pass M + delta·I to see the iteration's own residual). NaN
        when any entry of M·x is NaN. To decide whether x is usable, ask
        inverseResidualBelow: in a unit built with -ffast-math a NaN residual
        can pass `inverseResidual(x) < tol`.
        """
    def inverseResidualBelow(self, x: PGL4, tol: float) -> bool:
        """Returns whether inverseResidual(x) < tol, strictly; false when the
        residual or `tol` is NaN. This is the check to make on the result of
        `inverse` and `affineInverse`. Compiled out of line with the library's
        floating-point flags, so the caller's -ffast-math cannot turn a NaN
        residual into a pass.
        """
    def isFinite(self) -> bool:
        """Returns whether all 16 entries are finite: false when any is NaN or
        ±∞, as in the results that `affineInverse`, `pglPerspective` and a
        rotation by a non-finite angle give for input they cannot serve.
        Compiled out of line with the library's floating-point flags, so it
        still sees NaN when the caller's unit is built with -ffast-math or
        -ffinite-math-only, where std::isnan and `v != v` are folded to false.
        """
    def affineInverse(self) -> PGL4:
        """Returns the exact-formula inverse of an affine matrix, one whose bottom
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
        which isFinite() tells.
        """
    def __array__(self, dtype: Any = None) -> _F64:
        """Returns a new array of shape (4, 4) indexed [row, col]: a[i, j] == self.get(i, j)."""
    @overload
    def __matmul__(self, other: PGL4) -> PGL4:
        """Returns PGL4.mul(self, other)."""
    @overload
    def __matmul__(self, other: HomVec4) -> HomVec4:
        """Returns self.apply(other)."""
    def __eq__(self, other: object) -> bool:
        """Returns whether every entry compares equal (IEEE ==)."""
    def __ne__(self, other: object) -> bool:
        """Returns not (self == other)."""
    def __repr__(self) -> str:
        """Returns PGL4([...]) with the 16 entries in storage order, shortest round-trip digits."""
    __hash__: None  # type: ignore[assignment]

class QuaternionPair:
    """A pair (l, r) of quaternions naming the rotation x ↦ l·x·r of S³.

    A quaternion is a HomVec4 (x, y, z, w) = w + x·i + y·j + z·k: the real
    part is w, so (0, 0, 0, 1) is the quaternion 1. Unpacks as ``l, r = pair``.
    """

    l: HomVec4
    """The left factor."""
    r: HomVec4
    """The right factor."""
    def __init__(self, l: HomVec4, r: HomVec4) -> None:
        """Makes the pair (l, r), stored unchanged."""
    def __iter__(self) -> Iterator[HomVec4]:
        """Iterates over l, r."""
    def __repr__(self) -> str:
        """Returns QuaternionPair(HomVec4(...), HomVec4(...))."""

class GeodesicRay:
    """A geodesic ray of RP³: the points origin·cos t + direction·sin t for t in [0, π).

    origin is a unit vector and direction a unit vector orthogonal to it.
    Unpacks as ``origin, direction = ray``.
    """

    origin: HomVec4
    """The unit origin."""
    direction: HomVec4
    """The unit tangent at t = 0."""
    def __init__(self, origin: HomVec4, direction: HomVec4) -> None:
        """Makes the ray, stored unchanged."""
    def __iter__(self) -> Iterator[HomVec4]:
        """Iterates over origin, direction."""
    def __repr__(self) -> str:
        """Returns GeodesicRay(HomVec4(...), HomVec4(...))."""

class RayHit:
    """Where a ray meets a triangle: its parameter t and the barycentrics u, v of the second and third vertex.

    All three are NaN when the ray misses. Unpacks as ``t, u, v = hit``.
    """

    t: float
    """The ray's parameter, in [0, π)."""
    u: float
    """The barycentric of the second vertex."""
    v: float
    """The barycentric of the third vertex."""
    def __init__(self, t: float, u: float, v: float) -> None:
        """Makes the hit, stored unchanged."""
    def __iter__(self) -> Iterator[float]:
        """Iterates over t, u, v."""
    def __repr__(self) -> str:
        """Returns RayHit(t, u, v)."""

class MeshRayHit:
    """The nearest hit of a ray among a mesh's triangles, and the triangle's index (None when none is hit)."""

    hit: RayHit
    """The hit, NaN throughout when none."""
    @property
    def triangle(self) -> int | None:
        """The index of the triangle hit (its position in the indices divided by 3), or None."""
    def __repr__(self) -> str:
        """Returns MeshRayHit(t=..., triangle=...)."""

class GeodesicState:
    """A state of the geodesic flow on S³: a position q and a velocity v tangent at q.

    The norm of v is the angular speed, radians per unit time. Unpacks as
    ``q, v = state``.
    """

    q: HomVec4
    """The position."""
    v: HomVec4
    """The velocity."""
    def __init__(self, q: HomVec4, v: HomVec4) -> None:
        """Makes the state (q, v), stored unchanged."""
    def __iter__(self) -> Iterator[HomVec4]:
        """Iterates over q, v."""
    def __repr__(self) -> str:
        """Returns GeodesicState(HomVec4(...), HomVec4(...))."""

def fsDistance(a: _Point, b: _Point) -> float:
    """Returns the Fubini–Study distance between the points named by a and b, in
    radians, in [0, π/2]: acos(min(|a·b| / (‖a‖·‖b‖), 1)).
    A representative with norm below 1e-15 is at distance 0 from everything,
    and a NaN ratio (NaN or infinite coordinates) gives 0 as well.
    In metres on a world of radius R_meters: 2·R_meters·fsDistance(a, b), as
    a world distance s is the angle s / (2·R_meters) (wFromDistance).
    """

def wFromDistance(s_meters: float, R_meters: float) -> float:
    """Returns W = cos(s_meters / (2·R_meters)), the fourth coordinate of the
    point of S³ at world distance s_meters from the pole. Not clamped. Both
    arguments in metres (R_meters = 1000 × R_TOLMERA_KM for that world).
    """

def sFromW(W: float, R_meters: float) -> float:
    """Returns the world distance (2·R_meters)·acos(W), in metres, in
    [0, 2π·R_meters]. W is clamped to [−1, 1] (upper bound first); NaN counts as 1.
    R_meters in metres (1000 × R_TOLMERA_KM for that world).
    """

def pglTranslate(tx: float, ty: float, tz: float) -> PGL4:
    """Returns the translation by (tx, ty, tz): the identity with column 3 set to
    (tx, ty, tz, 1). Directions (w = 0) are left where they are.
    """

def pglScale(sx: float, sy: float, sz: float) -> PGL4:
    """Returns diag(sx, sy, sz, 1). Zero, negative and non-finite factors are
    stored as given; a zero factor gives a singular matrix.
    """

def pglRotateZ(angle: float) -> PGL4:
    """Returns the rotation by `angle` radians about the z axis; a positive angle
    turns the x axis toward the y axis. Row 0 is (c, −s, 0, 0), row 1 (s, c, 0, 0)
    with c = cos(angle), s = sin(angle) taken as they come: pglRotateZ(π/2)
    keeps the 6.12e-17 cosine, and pglRotateZ(0) stores −0.0 at flat index 4.
    The same bits as pglRotateXY(angle).
    """

def pglRotateXY(angle: float) -> PGL4:
    """Returns the rotation in the x–y plane (x toward y); the same bits as pglRotateZ."""

def pglRotateXZ(angle: float) -> PGL4:
    """Returns the rotation in the x–z plane (x toward z)."""

def pglRotateYZ(angle: float) -> PGL4:
    """Returns the rotation in the y–z plane (y toward z)."""

def pglRotateXW(angle: float) -> PGL4:
    """Returns the rotation in the x–w plane (x toward w)."""

def pglRotateYW(angle: float) -> PGL4:
    """Returns the rotation in the y–w plane (y toward w)."""

def pglRotateZW(angle: float) -> PGL4:
    """Returns the rotation in the z–w plane (z toward w)."""

def pglPerspectiveReversedZ(fovy: float, aspect: float, z_near: float) -> PGL4:
    """Returns the perspective projection with a reversed depth and no far plane,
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
    or infinite, fovy outside (0, π), aspect ≤ 0) and for z_near ≤ 0.
    """

def pglPerspective(fovy: float, aspect: float, z_near: float, z_far: float) -> PGL4:
    """Returns the perspective projection for WebGPU's clip space: the eye at the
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
    caller's unit built with -ffast-math too.
    """

def computeResonance(a: PGL4) -> PGL4:
    """Returns the resonance J = a − aᵀ, twice the antisymmetric part of `a`
    (there is no factor ½). Entry (r, c) is a(r, c) − a(c, r), so the diagonal
    is exactly 0 and J(c, r) = −J(r, c) exactly for finite input.
    """

def computeProjector(jc: PGL4, delta: float) -> PGL4:
    """Returns the regularised projector Π = I − jcᵀ·(jc·jcᵀ + 2·delta·I)⁻¹·jc,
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
    2·delta·(jcᵀ·jc)⁻¹.
    """

def deformedTensorProduct(x: PGL4, y: PGL4, epsilon: float) -> PGL4:
    """Returns the deformed product x·y + epsilon·(x ∘ y), ∘ the entry-wise
    product: entry k is linear[k] + (epsilon·x[k])·y[k] with linear = mul(x, y),
    multiplied in that order. With epsilon = 0 and finite input it is mul(x, y)
    exactly. The deformation term is symmetric in x and y; the product is not.
    """

def simdDot4(a: _Numbers, b: _Numbers) -> float:
    """Returns the single-precision dot product: one lane-wise SIMD multiply, then
    the four products summed in lane order, ((p0 + p1) + p2) + p3.
    """

def simdNormalize3(v: _Numbers) -> tuple[float, float, float, float]:
    """Returns v divided lane-wise by its length over all four lanes, or
    (0, 0, 0, 1) when the squared length is below 1e-15f. The threshold is on
    the squared length, so vectors shorter than about 3.16e-8 already fall back.
    """

def cordicInvSqrt(x: float) -> float:
    """Returns an approximation of 1/√x from the bit-pattern estimate refined by
    exactly three Newton–Raphson steps; 0 for every x ≤ 0 (−0 included).
    For positive normal x the relative error is at most about 3.2e-11.
    Subnormal x is not repaired by three steps; +∞ gives −∞ and NaN gives NaN.
    """

def pglGeodesicTranslate(p: _Point, v: _Point, angle: float) -> PGL4:
    """Returns the rotation of S³ that moves the point p by `angle` radians along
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
    above), or the angle is not finite.
    """

def pglGeodesicTranslateMeters(p: _Point, v: _Point, s_meters: float, R_meters: float) -> PGL4:
    """Returns pglGeodesicTranslate(p, v, s_meters / (2·R_meters)): the move by
    s_meters along a world of radius R_meters, the product 2·R_meters formed
    first. Both in metres: R_meters = 1000 × R_TOLMERA_KM for that world.
    """

def geodesicExp(p: _Point, v: _Point) -> HomVec4:
    """Returns the unit point reached from p along the direction v after the arc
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
    degenerate p, a non-finite v, or an arc that overflows.
    """

def geodesicLog(p: _Point, q: _Point) -> HomVec4:
    """Returns the tangent at p̂ = p/‖p‖ that points toward q and whose norm is
    θ = geodesicDistance(p, q): t·(θ/‖t‖) with t = q‖p‖² − (p·q)p, q taken on
    p's side. With p and q scaled by powers of two as
    in geodesicDistance, tᵢ = Σⱼ pⱼ·(pⱼqᵢ − qⱼpᵢ) over j ≠ i in ascending
    order, from the same exactly formed bivector, so that the direction is as
    accurate as the length however close the points are (within a few ulp
    of θ in every coordinate). The zero vector when w is zero
    (the same point). geodesicExp(p, geodesicLog(p, q)) is q within about
    1e-15 rad (geodesicDistance). NaN in every coordinate when p or q is degenerate.
    """

def geodesicDistance(p: _Point, q: _Point) -> float:
    """Returns the Fubini–Study distance of RP³ between the points named by p and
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
    fsDistance) when either point is degenerate.
    """

def s3Distance(p: _Point, q: _Point) -> float:
    """Returns the distance on S³ between p/‖p‖ and q/‖q‖, in radians, in
    [0, π] (in metres 2·R_meters times that, up to 2π·R_meters), without
    identifying a vector with its antipode: near π for
    nearly antipodal representatives. The formula of geodesicDistance with the
    signed cosine p·q, π − asin(s/h) when it is negative. NaN when either point
    is degenerate.
    """

def cameraRay(view: PGL4, projection: PGL4, ndc_x: float, ndc_y: float) -> GeodesicRay:
    """Returns the ray from the eye of the camera `projection · view` through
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
    direction parallel to the centre).
    """

def geodesicRayPoint(ray: GeodesicRay, t: float) -> HomVec4:
    """Returns ray.origin·cos t + ray.direction·sin t, coordinate by coordinate
    (one cosine and sine call). NaN in every coordinate for a NaN t.
    """

def geodesicRayBall(ray: GeodesicRay, center: _Point, radius: float) -> float:
    """Returns the first t ∈ [0, π) at which the ray is inside the ball of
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
    only by a ray through the center (to rounding).
    """

def geodesicRayTriangle(ray: GeodesicRay, a: _Point, b: _Point, c: _Point) -> RayHit:
    """Returns where the ray meets the geodesic triangle a, b, c: the part of the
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
    or degenerate ray. A hit on an edge counts (to rounding).
    """

def geodesicRayMesh(ray: GeodesicRay, vertices: _F64, indices: npt.NDArray[np.uint32]) -> MeshRayHit:
    """Returns the hit of smallest t among the triangles (vertices[indices[3k]],
    vertices[indices[3k + 1]], vertices[indices[3k + 2]]), each as
    geodesicRayTriangle gives it, ties to the first triangle. Triangles are
    the first indices.size() / 3 whole ones; a triangle with an index past
    the vertices counts as a miss. No allocation.
    """

def ballInView(view: PGL4, projection: PGL4, center: _Point, radius: float) -> bool:
    """Returns false only when no point of the ball of RP³ of angular radius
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
    projection with a non-finite entry or a clip row of zeros: false.
    """

def geodesicInterpolate(p: _Point, q: _Point, t: float) -> HomVec4:
    """Returns the point at fraction t of the shorter geodesic of RP³ from p to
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
    an infinite t unless θ is 0.
    """

def pglFromQuaternions(l: _Point, r: _Point) -> PGL4:
    """Returns the rotation x ↦ l̂·x·r̂ of S³, l̂ and r̂ being l and r normalised,
    as mul(L, R) of the matrices of left multiplication by l̂ and right
    multiplication by r̂ (see QuaternionPair for the storage of a quaternion).
    It has determinant +1; (l, r) and (−l, −r) give the same matrix, and
    (−l, r) its negative, the same isometry of RP³. NaN in all 16 entries when
    l or r is degenerate.
    """

def quaternionsOf(m: PGL4) -> QuaternionPair:
    """Returns the unit quaternions (l, r) with pglFromQuaternions(l, r) = m/|λ|,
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
    underflows.
    """

def pglInterpolate(a: PGL4, b: PGL4, t: float) -> PGL4:
    """Returns the rotation at fraction t between the rotations a and b (or any
    nonzero multiples of them, as quaternionsOf takes them), at constant speed: the quaternion pairs of a and b interpolated factor by
    factor with geodesicInterpolate, each along its shorter arc, then
    pglFromQuaternions.

    t = 0 returns a and t = 1 returns ±b bit for bit (a multiple as given): −b (the same isometry)
    when exactly one of the two factors had to change sign to take the
    shorter way, so that the matrices run continuously in t. t outside [0, 1]
    extrapolates. NaN in all 16 entries when a or b is no rotation in the
    sense of quaternionsOf, t is NaN, or a factor's arc overflows (as in
    geodesicInterpolate).
    """

def pglOrthonormalize(m: PGL4) -> PGL4:
    """Returns the rotation nearest to m (its polar factor, determinant +1),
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
    rank one has, changes sign in the first step).
    """

def pglFrameAt(center: _Point, forward: _Point, up: _Point) -> PGL4:
    """Returns the frame of an object at `center` facing `forward` with `up`
    above: the rotation that carries the pole (0, 0, 0, 1) to center/‖center‖,
    −z to forward's unit part orthogonal to it and +y to up's, the transpose
    of pglLookAt(center, forward, up) with the same bits.

    An object keeps its vertices near the pole in this frame, where single
    precision resolves them to 2⁻²⁴ of their own size, and is placed in the
    world by it: view · frame composed in double and rounded once
    (modelViewToGpu) carries them to the eye without passing through world
    coordinates, which f32 resolves only to about 0.7 m on a world of
    R_TOLMERA_KM. NaN in all 16 entries where pglLookAt is.
    """

def pglLookAt(eye: _Point, forward: _Point, up: _Point) -> PGL4:
    """Returns the view rotation of a camera at `eye` looking along `forward`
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
    or up is parallel to forward or eye (in the sense above).
    """

def geodesicFlow(y: GeodesicState, t: float) -> GeodesicState:
    """Returns the state after time t of the geodesic flow dq/dt = v,
    dv/dt = −‖v‖²·q, in closed form: with ω = ‖v‖ and (c, s) the cosine and
    sine of ω·t, q' = c·q + (s/ω)·v and v' = (−(ω·s))·q + c·v, coordinate by
    coordinate, each product rounded before the sum. The exact solution when
    ‖q‖ = 1 and q·v = 0 (the flow keeps both), against which the shaders'
    Runge–Kutta step shows its error; for other states the speed ω is held
    at its initial value. ω = 0 leaves q + t·v and v. NaN wherever the input or
    ω·t is not finite.
    """

def applyBatch(m: PGL4, points: _F64, out: _F64 | None = None) -> _F64:
    """Writes output[i] = m.apply(input[i]), not dehomogenised, for i from 0 to
    n − 1 in ascending order.
    """

def fsDistanceBatch(positions: _F64, reference: _Point, out: _F64 | None = None) -> _F64:
    """Writes output[i] = fsDistance(positions[i], reference), in radians, for i
    from 0 to n − 1 in ascending order. In metres: 2·R_meters·output[i].
    """

@overload
def geodesicDistanceBatch(positions: _F64, reference: _Point, out: _F64 | None = None) -> _F64:
    """Writes output[i] = geodesicDistance(p[i], q[i]), in radians, for i from 0
    to n − 1 in ascending order, n the smallest of the three lengths.

    Writes output[i] = geodesicDistance(positions[i], reference), in radians,
    for i from 0 to n − 1 in ascending order: the accurate counterpart of
    fsDistanceBatch. The reference is copied first.
    """
@overload
def geodesicDistanceBatch(p: _F64, q: _F64, out: _F64 | None = None) -> _F64:
    """Writes out[i] = geodesicDistance(p[i], q[i]) and returns out; n is the smallest of the row counts."""

def geodesicLogBatch(p: _F64, q: _F64, out: _F64 | None = None) -> _F64:
    """Writes output[i] = geodesicLog(p[i], q[i]) for i from 0 to n − 1 in
    ascending order, n the smallest of the three lengths.
    """

def geodesicExpBatch(p: _F64, v: _F64, out: _F64 | None = None) -> _F64:
    """Writes output[i] = geodesicExp(p[i], v[i]) for i from 0 to n − 1 in
    ascending order, n the smallest of the three lengths.
    """

def geodesicInterpolateBatch(p: _F64, q: _F64, t: float, out: _F64 | None = None) -> _F64:
    """Writes output[i] = geodesicInterpolate(p[i], q[i], t) for i from 0 to
    n − 1 in ascending order, n the smallest of the three lengths: every pair
    at the same fraction t, as an animation step moves a crowd.
    """

def ballInViewBatch(view: PGL4, projection: PGL4, centers: _F64, radii: _F64,
                    out: npt.NDArray[np.uint8] | None = None) -> npt.NDArray[np.uint8]:
    """Writes visible[i] = ballInView(view, projection, centers[i], radii[i])
    (1 or 0) for i from 0 to n − 1 in ascending order, n the smallest of the
    three lengths; elements from n on are left as they were. The camera's six
    normals are formed once for the whole batch, the same bits as each call
    forms them, so each flag is the single call's.
    """

def detBatch(matrices: _F64, out: _F64 | None = None) -> _F64:
    """Writes output[i] = matrices[i].det() for i from 0 to n − 1 in ascending
    order: for a scene's worth of matrices, lanes across matrices instead of
    one call per determinant.
    """

@overload
def mulBatch(parent: PGL4, children: _F64, out: _F64 | None = None) -> _F64:
    """Writes output[i] = PGL4::mul(a[i], b[i]), which applies b[i] first, for i
    from 0 to n − 1 in ascending order, n the smallest of the three lengths:
    each product the vector form of `mul`, inline, with its bits. Any overlap
    of the views runs as fast as separate ones.

    Writes output[i] = PGL4::mul(parent, children[i]) for i from 0 to n − 1 in
    ascending order: one parent's transformation composed with each child's
    local one, as a scene graph does, with the bits of `mul`. The parent is
    copied first, so an output over it does not change it halfway.
    """
@overload
def mulBatch(a: _F64, b: _F64, out: _F64 | None = None) -> _F64:
    """Writes out[i] = PGL4.mul(a[i], b[i]), which applies b[i] first, and returns out.

    a, b and out: C-contiguous float64 of shape (n, 16), each row one matrix
    in storage order; n is the smallest of the three row counts (of a and b
    when out is allocated). The bits of one mul per row; out may overlap a
    or b in any way and gets what the loop in ascending order leaves there.
    """

def cpuPGLActionBatch(m: PGL4, points: _F64, out: _F64 | None = None) -> _F64:
    """Writes output[i] = m.apply(input[i]), not dehomogenised, for i from 0 to
    n − 1 in ascending order, n being the smaller of the two lengths. Elements
    of `output` from n on are left as they were.
    """

def cpuFSDistanceBatch(positions: _F64, reference: _Point, out: _F64 | None = None) -> _F64:
    """Writes output[i] = fsDistance(positions[i], reference), in radians, for i
    from 0 to n − 1 in ascending order, n being the smaller of the two
    lengths. A position or reference with norm below 1e-15 gives 0. Elements of
    `output` from n on are left as they were. In metres: 2·R_meters·output[i]
    (R_meters = 1000 × R_TOLMERA_KM for that world).
    """

def cpuGeodesicRk4Step(y: GeodesicState, dt: float) -> GeodesicState:
    """Returns one classical Runge–Kutta step of length dt of the geodesic flow
    dq/dt = v, dv/dt = −‖v‖²·q, in the order of geodesic_rk4_step: with
    rhs(q, v) = (v, (−‖v‖²)·q), ‖v‖² = ((vx² + vy²) + vz²) + vw², and sums and
    scalings member by member, k1 = rhs(y), k2 = rhs(y + k1·(0.5·dt)),
    k3 = rhs(y + k2·(0.5·dt)), k4 = rhs(y + k3·dt), and the result
    y + ((k1 + k2·2) + (k3·2 + k4))·(dt/6), each factor formed once before it
    scales the eight members. Nothing is renormalised: the step's error shows
    against orvik_kernel::geodesicFlow, the exact solution. NaN spreads.
    """

def cpuGeodesicRk4Batch(dt: float, states: _F64, out: _F64 | None = None) -> _F64:
    """Writes output[i] = cpuGeodesicRk4Step(input[i], dt) for i from 0 to n − 1
    in ascending order, n being the smaller of the two lengths. Elements of
    `output` from n on are left as they were.
    """

def cpuIdempotentNewtonStep(p: PGL4) -> PGL4:
    """Returns one purification step 3·P² − 2·P³ of idempotent_newton_step:
    P² = mul(P, P), P³ = mul(P², P) (P² on the left), then entry by entry
    (3·P²[k]) − (2·P³[k]). A projector (P² = P) is a fixed point; each
    eigenvalue λ moves to 3λ² − 2λ³.
    """

def cpuIdempotentNewtonBatch(matrices: _F64, out: _F64 | None = None) -> _F64:
    """Writes output[i] = cpuIdempotentNewtonStep(input[i]) for i from 0 to
    n − 1 in ascending order, n being the smaller of the two lengths: the
    shader's matrices as PGL4 values instead of 16 floats each. Elements of
    `output` from n on are left as they were.
    """

class CameraVertex:
    """What the s3_camera_vertex shader computes for one vertex, in double precision.

    Unpacks as ``clip_position, eye_position, card = vertex``. Arrays of them,
    as cpuS3CameraVertexBatch fills, have the structured dtype CameraVertex.dtype.
    """

    clip_position: HomVec4
    """projection · eye_position, homogeneous, not divided."""
    eye_position: HomVec4
    """view · position: the point as the eye sees it, the eye at (0, 0, 0, 1)."""
    card: AffineCard
    """eye_position.pickBestCard(): the shader's card_index."""
    dtype: ClassVar[np.dtype[np.void]]
    """The structured dtype of the C++ struct, byte for byte: clip_position and eye_position (4 float64 each),
    card (uint8, the chart's value), then padding to the struct's size and alignment."""
    def __init__(self, clip_position: HomVec4, eye_position: HomVec4, card: AffineCard) -> None:
        """Makes the vertex from its three fields, stored unchanged."""
    def __iter__(self) -> Iterator[HomVec4 | AffineCard]:
        """Iterates over clip_position, eye_position, card."""
    def __repr__(self) -> str:
        """Returns CameraVertex(HomVec4(...), HomVec4(...), AffineCard.X)."""

def cpuS3CameraVertex(view: PGL4, projection: PGL4, position: _Point) -> CameraVertex:
    """Returns what s3_camera_vertex computes for `position`, in double
    precision: eye = view.apply(position), clip = projection.apply(eye) (two
    products, in this order, not one with the product of the matrices), and
    the chart of eye's largest coordinate (ties to W, then X, then Y). The
    shader's odd instances are cpuS3CameraVertex(view, projection, −p). An
    all-zero position gives zero clip and eye positions and chart UW; the
    GPU draws nothing for it (clip w = 0).
    """

def cpuS3CameraVertexBatch(view: PGL4, projection: PGL4, points: _F64,
                           out: npt.NDArray[np.void] | None = None) -> npt.NDArray[np.void]:
    """Writes output[i] = cpuS3CameraVertex(view, projection, input[i]) for i
    from 0 to n − 1 in ascending order, n being the smaller of the two
    lengths. Elements of `output` from n on are left as they were.
    """

def cpuS3ObjectVertex(view: PGL4, model: PGL4, projection: PGL4, position: _Point) -> CameraVertex:
    """Returns what s3_object_vertex computes for `position`, a vertex in its
    object's frame, in double precision: eye = PGL4::mul(view, model).apply(
    position), the model-view as modelViewToGpu forms it before its one
    rounding, then clip = projection.apply(eye) and the chart of eye's
    largest coordinate, as cpuS3CameraVertex(view · model, projection,
    position). This is the picture the shader's f32 approaches: the shader
    draws with the model-view and the vertex rounded to f32 and its own f32
    products; the odd instances are cpuS3ObjectVertex(view, model,
    projection, −p).
    """

def modelViewToGpu(view: PGL4, model: PGL4) -> _F32:
    """Returns view · model (PGL4::mul, its bits) with each entry converted to
    f32 once, as pgl4ToGpu converts: the model-view of an object for the
    `s3_object_vertex` shader.
    """

def modelViewBatchToGpu(view: PGL4, models: _F64, out: _F32 | None = None) -> _F32:
    """Writes output[i] = modelViewToGpu(view, models[i]) for i from 0 to n − 1
    in ascending order, n being the smaller of the two lengths, bit for bit;
    elements of `output` from n on are left as they were. The view is copied
    first, and each model is read whole before its result is written, so
    views over the same storage give the one-by-one loop's results.

    An `out` that shares memory with the input is a ValueError: the float32 elements are half the size of the doubles, and a float32 array over the input's own memory serves no caller.
    """

def pointsToLocalGpu(frame: PGL4, world: _F64, out: _F32 | None = None) -> _F32:
    """Writes output[i] = homVec4ToGpu(frameᵀ · world[i]) for i from 0 to n − 1
    in ascending order, n being the smaller of the two lengths:
    frame.transpose().apply(world[i]) in double (its sums, its bits), rounded
    once to f32. For an isometry made by pglFrameAt that is the point in the
    frame's own coordinates, so a mesh authored in world coordinates reaches
    the GPU near the pole, where f32 keeps its detail. Any other matrix is
    taken as it is: the result is frameᵀ · p regardless, not the inverse's
    image. Elements of `output` from n on are left as they were; the frame is
    copied first, and each point is read whole before its result is written,
    so views over the same storage give the one-by-one loop's results.

    An `out` that shares memory with the input is a ValueError: the float32 elements are half the size of the doubles, and a float32 array over the input's own memory serves no caller.
    """

def homVec4ToGpu(p: _Point) -> _F32:
    """Returns the point with each coordinate converted to f32, rounded to
    nearest with ties to even. Magnitudes above the largest f32 become an
    infinity of the same sign, magnitudes below the smallest subnormal a zero
    of the same sign, and NaN stays NaN.
    """

def pgl4ToGpu(m: PGL4) -> _F32:
    """Returns the matrix with element k of `m.data` converted to f32 as element
    k of the result, for k = 0..15: no transposition, no scaling. Rounding as
    in `homVec4ToGpu`.
    """

def cullPlanesToGpu(view: PGL4, projection: PGL4) -> _F32:
    """Returns the uniform block of s3_cull_balls for the camera
    `projection · view`: orvik_kernel::viewPlanes, each normal through
    `homVec4ToGpu` (NaN normals, for a camera that shows nothing, stay NaN and
    make the shader drop every ball).

    Returns a float32 array of shape (6, 4).
    """

def cpuS3CullBalls(view: PGL4, projection: PGL4, centers: _F64, radii: _F64) -> npt.NDArray[np.uint32]:
    """Writes the indices of the balls that ballInView(view, projection,
    centers[i], radii[i]) keeps to visible[0 .. count − 1], in ascending
    order, for i from 0 to n − 1, n the smaller of the lengths of centers and
    radii, and returns count: the CPU version of s3_cull_balls, whose
    instance_count is count and whose visible indices are the same set in any
    order for the f32 roundings of the same centres and radii, and a superset
    of it only by balls within the shader's margin (1/1024, about 1e-3 of the
    sine of the radius) of a clip plane. When `visible` is shorter than the
    count, the count is still returned and only the first visible.size()
    indices are written, as the shader does.

    Returns a new uint32 array of the count's length.
    """

def batchToGpu(points: _F64, out: _F32 | None = None) -> _F32:
    """Converts points[i] into output[i] with `homVec4ToGpu` for i from 0 to
    n − 1 in ascending order, n being the smaller of the two lengths. Elements
    of `output` from n on are left as they were; points from n on are ignored.
    Views that overlap keep this order element by element: point i is read
    whole before output[i] is written, so an output that begins where the
    points begin receives every conversion (an element is half a point), while
    an output further on may overwrite points not yet read.

    An `out` that shares memory with the input is a ValueError: the float32 elements are half the size of the doubles, and a float32 array over the input's own memory serves no caller.
    """

wgsl_hom_vec4: str
"""The struct `HomVec4` (x, y, z, w: f32; 16 bytes), the prelude of
points; host layout `GpuHomVec4`.
"""
wgsl_pgl4: str
"""The struct `PGL4` (data: array<vec4<f32>, 4>, one column per element;
64 bytes), the prelude of transformations; host layout `GpuPGL4`.
"""
wgsl_geodesic_state: str
"""The struct `GeodesicState` (qx, qy, qz, qw, vx, vy, vz, vw: f32; 32 bytes);
host layout `GpuGeodesicState`.
"""
wgsl_fs_distance_batch: str
"""Entry point `fs_distance_batch`, workgroup size 64: distances[i] is the
Fubini–Study distance from positions[i] to `reference`, acos of the clamped
|p·q| / (‖p‖·‖q‖), or 0 when either norm is below 1e-15. Needs
`wgsl_hom_vec4`.
"""
wgsl_pgl_action_batch: str
"""Entry point `pgl_action_batch`, workgroup size 64: output_points[i] is
`transform` applied to input_points[i], left homogeneous. Needs
`wgsl_hom_vec4` and `wgsl_pgl4`.
"""
wgsl_geodesic_rk4_step: str
"""Entry point `geodesic_rk4_step`, workgroup size 64: one classical RK4 step
of dq/dt = v, dv/dt = −|v|²·q on S³ with step params.dt, without
renormalising. Declares the struct `RK4Params`. Needs
`wgsl_geodesic_state`.
"""
wgsl_idempotent_newton: str
"""Entry point `idempotent_newton_step`, workgroup size 16: invocation n
replaces the column-major 4×4 matrix at floats 16·n .. 16·n + 15 of
`matrices` by 3P² − 2P³ in place; a trailing group of fewer than 16 floats
is left alone. Compiles by itself.
"""
wgsl_s3_cull_balls: str
"""Entry point `s3_cull_balls`, workgroup size 64: for each ball i (centre
centers[i], angular radius radii[i]) that ballInView would keep, in single
precision with a margin that keeps every ball the double test keeps, it
adds 1 to draw_args[1] (the instance count of an indirect draw) and writes
i to `visible` at the count's old value: the visible indices compacted, in
no set order. The camera's six unit normals come from cullPlanesToGpu;
cpuS3CullBalls is its CPU version. Needs `wgsl_hom_vec4`.
"""
wgsl_dehomogenize_vertex: str
"""Vertex entry point `dehomogenize_vertex`: takes `VertexInput` (the
attributes of VERTEX_ATTRIBUTES) and returns `VertexOutput` (builtin
position `clip_position`; location 0 `world_position`, 1 `world_normal`, 2
`uv`, 3 `card_index` = 0.0). Position and normal are dehomogenised each
through the chart of its largest coordinate (ties to W, then X, then Y),
and the position is projected by the column-major `mvp`. Needs
`wgsl_hom_vec4` ahead of it, as in buildWgslVertexModule(); not part of the
compute module.
"""
wgsl_s3_object_vertex: str
"""Vertex entry point `s3_object_vertex`, objects on S³ each in its own
frame: takes `ObjectVertexInput` (location 0 `position`, homogeneous, in
its object's frame, and the instance index) and returns
`ObjectVertexOutput` (builtin position `clip_position` = object_projection ·
(model_views[instance / 2] · p); location 0 `eye_position`, location 1
`card_index`, as s3_camera_vertex's). The model-views are a storage
buffer of GpuPGL4, one per object (modelViewBatchToGpu); an odd instance
draws −p. Compiles by itself; cpuS3ObjectVertex is its CPU version.
"""
wgsl_s3_camera_vertex: str
"""Vertex entry point `s3_camera_vertex`, a camera on S³: takes
`CameraVertexInput` (location 0 `position`, homogeneous, and the instance
index) and returns `CameraVertexOutput` (builtin position `clip_position`
= projection · (view · p); location 0 `eye_position` = view · p; location 1
`card_index`, the chart of eye_position's largest coordinate, 0..3 for
W, X, Y, Z). No division by a chart coordinate: the GPU's clipping keeps
what lies in front of the eye. An odd instance index draws −p, the other
image of the point: draw(n, 2) with pglPerspective draws every point's near
image; the text's header says which projection draws the far images too and
the depth each gets. Compiles by itself; cpuS3CameraVertex is its CPU
version.
"""

WGSL_TEXTS: dict[str, str]
"""Every WGSL text of the bridge, each under the name of its constant: the
three preludes, the five compute texts, then the vertex texts
`wgsl_dehomogenize_vertex`, `wgsl_s3_camera_vertex` and
`wgsl_s3_object_vertex`. The names are
zero-terminated constants. The first eight entries, in this order, make up
the compute module.
"""

def buildWgslModule() -> str:
    """Returns the compute module: wgsl_hom_vec4, wgsl_pgl4, wgsl_geodesic_state,
    wgsl_fs_distance_batch, wgsl_pgl_action_batch, wgsl_geodesic_rk4_step,
    wgsl_idempotent_newton and wgsl_s3_cull_balls (the texts of
    wgslModuleParts()) joined by single line feeds, none before the first or
    after the last; zero-terminated like the texts. It holds the five compute
    entry points, which reuse bindings 0..4 of group 0: a pipeline is created for one entry point at a time. The
    same constant on every call.
    """

def buildWgslVertexModule() -> str:
    """Returns the vertex module: wgsl_hom_vec4 and wgsl_dehomogenize_vertex
    joined by a single line feed, zero-terminated, the same constant on every
    call. It holds the vertex entry point and no fragment stage: a host
    appends its own fragment entry point, or creates a second module for it.
    """

def wgslModuleParts() -> list[str]:
    """Returns the texts of the compute module, in module order: the first eight
    entries of WGSL_TEXTS, everything but the vertex texts.
    """

def wgslVertexModuleParts() -> list[str]:
    """Returns the texts of the vertex module, in module order: the preludes of
    `wgsl_dehomogenize_vertex` (wgsl_hom_vec4), then that text.
    """

class ComputePipelineKind:
    """The compute pipelines of the GPU bridge, one per compute shader."""

    fs_distance_batch: ClassVar[ComputePipelineKind]
    """Fubini–Study distances of points to a reference."""
    pgl_action_batch: ClassVar[ComputePipelineKind]
    """A transformation applied to points."""
    geodesic_rk4_step: ClassVar[ComputePipelineKind]
    """One RK4 step along great circles of S³."""
    idempotent_newton: ClassVar[ComputePipelineKind]
    """One step P ← 3P² − 2P³ on 4×4 matrices."""
    s3_cull_balls: ClassVar[ComputePipelineKind]
    """The indices of the balls a camera may see, compacted."""
    def __init__(self, value: int) -> None:
        """Returns the enumerator of the given value; the value is that of the C++ enumerator."""
    @property
    def value(self) -> int:
        """The C++ enumerator's value."""
    @property
    def name(self) -> str:
        """The enumerator's name."""
    def __int__(self) -> int:
        """Returns value."""
    def __index__(self) -> int:
        """Returns value."""
    def __eq__(self, other: object) -> bool:
        """Returns whether other is the same enumerator."""
    def __ne__(self, other: object) -> bool:
        """Returns not (self == other)."""
    def __hash__(self) -> int:
        """Returns a hash of value."""

def entryPoint(kind: ComputePipelineKind) -> str:
    """Returns the name of the entry point of `kind` in its text and in the
    compute module, as a zero-terminated constant: the enumerator's name, except
    "idempotent_newton_step" for idempotent_newton.
    """

def pipelineModuleParts(kind: ComputePipelineKind) -> list[str]:
    """Returns the texts that make up the module of `kind`, in module order: the
    preludes of its text, then its text.
    """

class ComputePipelineDesc:
    """What a host needs to build one compute pipeline; made by forKind or allComputePipelines.

    Read-only; equal when of the same kind.
    """

    @property
    def shader(self) -> str:
        """The kind's own WGSL text, which needs its preludes first."""
    @property
    def workgroup_size(self) -> int:
        """Invocations per workgroup, as in the text's @workgroup_size."""
    @property
    def kind(self) -> ComputePipelineKind:
        """The pipeline this descriptor describes."""
    @staticmethod
    def forKind(kind: ComputePipelineKind) -> ComputePipelineDesc:
        """Returns the catalogue entry for `kind`: its `wgsl_*` text, its
        workgroup size (WORKGROUP_SIZE, or 16 for idempotent_newton) and
        `kind` itself.

        A number that names no pipeline is a ValueError.
        """
    def module(self) -> str:
        """Returns the kind's own module, a text that compiles by itself: the
        preludes of `shader` (in the order WGSL_TEXTS lists them) and then
        `shader`, joined by single line feeds like buildWgslModule(); for
        idempotent_newton, which needs no prelude, `shader` itself.
        Zero-terminated, built by the compiler.
        """
    def entryPoint(self) -> str:
        """Returns the name of the kind's entry point, as entryPoint(kind): the
        enumerator's name, except "idempotent_newton_step" for
        idempotent_newton. Zero-terminated.
        """
    def bindings(self) -> list[dict[str, Any]]:
        """Returns the bindings of the kind's entry point, as bindingsOf(kind),
        in binding order, all in group 0.
        """
    def __eq__(self, other: object) -> bool:
        """Returns whether other is the descriptor of the same kind."""
    def __ne__(self, other: object) -> bool:
        """Returns not (self == other)."""
    def __hash__(self) -> int:
        """Returns a hash of kind."""

def allComputePipelines() -> list[ComputePipelineDesc]:
    """Returns the descriptors of all five kinds; element k is
    forKind(ComputePipelineKind(k)).
    """

class VertexPipelineKind:
    """The vertex pipelines of the GPU bridge, one per vertex shader."""

    dehomogenize_vertex: ClassVar[VertexPipelineKind]
    """Each vertex through the chart of its largest coordinate, wgsl_dehomogenize_vertex."""
    s3_camera_vertex: ClassVar[VertexPipelineKind]
    """A camera on S³, clip = projection · (view · p), wgsl_s3_camera_vertex."""
    s3_object_vertex: ClassVar[VertexPipelineKind]
    """Objects in their own frames, clip = object_projection · (model_view · p), wgsl_s3_object_vertex."""
    def __init__(self, value: int) -> None:
        """Returns the enumerator of the given value; the value is that of the C++ enumerator."""
    @property
    def value(self) -> int:
        """The C++ enumerator's value."""
    @property
    def name(self) -> str:
        """The enumerator's name."""
    def __int__(self) -> int:
        """Returns value."""
    def __index__(self) -> int:
        """Returns value."""
    def __eq__(self, other: object) -> bool:
        """Returns whether other is the same enumerator."""
    def __ne__(self, other: object) -> bool:
        """Returns not (self == other)."""
    def __hash__(self) -> int:
        """Returns a hash of value."""

class VertexPipelineDesc:
    """What a host needs to build one render pipeline's vertex stage; made by forKind or allVertexPipelines.

    The library has no fragment stage: a host appends its own to module() or
    compiles a second module for it. Read-only; equal when of the same kind.
    """

    @property
    def shader(self) -> str:
        """The kind's own WGSL text, one of the wgsl_* constants."""
    @property
    def kind(self) -> VertexPipelineKind:
        """The pipeline this descriptor describes."""
    @staticmethod
    def forKind(kind: VertexPipelineKind) -> VertexPipelineDesc:
        """Returns the catalogue entry for `kind`: its `wgsl_*` text and `kind`.

        A number that names no pipeline is a ValueError.
        """
    def module(self) -> str:
        """Returns the kind's module, a text that compiles by itself:
        buildWgslVertexModule() for dehomogenize_vertex, `shader` itself for
        s3_camera_vertex and s3_object_vertex, which need no prelude. Zero-terminated.
        """
    def moduleParts(self) -> list[str]:
        """Returns the texts of the kind's module, in module order: the preludes
        of `shader`, then `shader`.
        """
    def entryPoint(self) -> str:
        """Returns the name of the kind's vertex entry point, the enumerator's
        name. Zero-terminated.
        """
    def bindings(self) -> list[dict[str, Any]]:
        """Returns the bindings of the entry point, in binding order, group 0."""
    def attributes(self) -> list[dict[str, Any]]:
        """Returns the vertex inputs of the entry point, in location order, each
        a tightly packed buffer of its own.
        """
    def __eq__(self, other: object) -> bool:
        """Returns whether other describes the same kind."""
    def __ne__(self, other: object) -> bool:
        """Returns not (self == other)."""
    def __hash__(self) -> int:
        """Returns a hash of kind."""
    def __repr__(self) -> str:
        """Returns VertexPipelineDesc.forKind(VertexPipelineKind.X)."""

def allVertexPipelines() -> list[VertexPipelineDesc]:
    """Returns the descriptors of the three vertex kinds; element k is
    VertexPipelineDesc::forKind(VertexPipelineKind(k)).
    """

def catalogue() -> dict[str, Any]:
    """Returns a new dict of catalogue.json, the document the shader exporter writes.

    It holds the texts with their preludes, the two modules, the compute
    pipelines (kind, entry point, workgroup size, text, bindings), the vertex
    entry point and the buffer layouts.
    """
