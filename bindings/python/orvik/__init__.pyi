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
_F32 = npt.NDArray[np.float32]

__version__: str
"""The version of the library the package was built from, as in its CMake project."""

W_EPS: float
"""Magnitude of w below which ``cartesian3`` treats a point as lying at infinity (1e-6)."""

R_TOLMERA_KM: float
"""Radius of the world sphere in kilometres; pass 1000 × R_TOLMERA_KM as ``R_meters``."""

WORKGROUP_SIZE: int
"""Invocations per workgroup of every compute pipeline except ``idempotent_newton`` (16)."""

VERTEX_ENTRY_POINT: str
"""The vertex entry point of ``wgsl_dehomogenize_vertex``, in the vertex module."""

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
        """Returns the point (x, y, z, w), stored unchanged."""
    @staticmethod
    def fromCartesian(x: SupportsFloat, y: SupportsFloat, z: SupportsFloat) -> HomVec4:
        """Returns the point (x, y, z, 1) of the ordinary chart."""
    def cartesian3(self) -> tuple[float, float, float]:
        """Returns (x/w, y/w, z/w); for |w| < W_EPS the unit direction (x, y, z)/‖p‖, or (0, 0, 0) when ‖p‖ < 1e-15."""
    def norm(self) -> float:
        """Returns the Euclidean norm of all four coordinates, √(((x² + y²) + z²) + w²)."""
    def normalize(self) -> HomVec4:
        """Returns the point divided by its norm (on S³, same sign), or (0, 0, 0, 1) when the norm is below 1e-15."""
    def dot(self, b: HomVec4) -> float:
        """Returns the dot product in R⁴, summed left to right: ((x·x' + y·y') + z·z') + w·w'."""
    def isSamePoint(self, b: HomVec4, tol: float) -> bool:
        """Returns whether |a·b| / (‖a‖·‖b‖) > 1 − tol; False when a norm is below tol and for NaN."""
    def isAntipodalTo(self, b: HomVec4, tol: float) -> bool:
        """Returns isSamePoint(−b, tol), which equals isSamePoint(b, tol): the sign does not matter."""
    def pickBestCard(self) -> AffineCard:
        """Returns the chart of the largest coordinate magnitude; ties go to W, then X, Y, Z."""
    def isFinite(self) -> bool:
        """Returns whether all four coordinates are finite: False when any is NaN or ±∞."""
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
        """Returns the matrix holding 16 numbers in storage order."""
    @staticmethod
    def fromRowMajor(rows: Sequence[_Numbers] | npt.NDArray[Any]) -> PGL4:
        """Returns the matrix whose entry (row, col) is rows[row][col]; a (4, 4) array is read as [row, col]."""
    def get(self, row: int, col: int) -> float:
        """Returns entry (row, col); an index outside −4..3 is IndexError."""
    def set(self, row: int, col: int, val: SupportsFloat) -> None:
        """Stores val at (row, col) and changes nothing else; bounds as in get."""
    def __getitem__(self, rc: tuple[int, int]) -> float:
        """Returns entry m[row, col], as get."""
    def __setitem__(self, rc: tuple[int, int], v: SupportsFloat) -> None:
        """Stores v at m[row, col], as set."""
    def apply(self, v: HomVec4) -> HomVec4:
        """Returns M·v without dehomogenising, each coordinate summed from +0.0 over k = 0..3."""
    @staticmethod
    def mul(a: PGL4, b: PGL4) -> PGL4:
        """Returns the product a·b, which applies b first."""
    def transpose(self) -> PGL4:
        """Returns the transpose, an exact copy with each off-diagonal pair swapped."""
    def det(self) -> float:
        """Returns the determinant by Laplace expansion along row 0."""
    def normalizeDet(self) -> PGL4:
        """Returns the matrix scaled by |det|^(−1/4) (determinant ±1); unchanged when |det| < 1e-15."""
    def inverse(self, delta: float, max_iter: int) -> PGL4:
        """Returns the Newton–Schulz approximation of (M + delta·I)⁻¹ after at most max_iter steps."""
    def inverseResidual(self, x: PGL4) -> float:
        """Returns max|M·x − I| over the 16 entries; NaN when an entry of M·x is NaN."""
    def inverseResidualBelow(self, x: PGL4, tol: float) -> bool:
        """Returns whether inverseResidual(x) < tol, strictly; False when the residual or tol is NaN."""
    def isFinite(self) -> bool:
        """Returns whether all 16 entries are finite: False when any is NaN or ±∞."""
    def affineInverse(self) -> PGL4:
        """Returns the exact-formula inverse of an affine matrix; 16 NaN for bad or singular input."""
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

def fsDistance(a: HomVec4, b: HomVec4) -> float:
    """Returns the Fubini–Study distance between the points named by a and b, in radians, in [0, π/2]."""

def wFromDistance(s_meters: float, R_meters: float) -> float:
    """Returns W = cos(s_meters / (2·R_meters)), the w of the point of S³ at world distance s_meters from the pole."""

def sFromW(W: float, R_meters: float) -> float:
    """Returns the world distance (2·R_meters)·acos(W) in metres; W clamped to [−1, 1], NaN counts as 1."""

def pglTranslate(tx: float, ty: float, tz: float) -> PGL4:
    """Returns the translation by (tx, ty, tz)."""

def pglScale(sx: float, sy: float, sz: float) -> PGL4:
    """Returns diag(sx, sy, sz, 1)."""

def pglRotateZ(angle: float) -> PGL4:
    """Returns the rotation by angle radians about the z axis (x toward y); the same bits as pglRotateXY."""

def pglRotateXY(angle: float) -> PGL4:
    """Returns the rotation of S³ in the x–y plane (x toward y)."""

def pglRotateXZ(angle: float) -> PGL4:
    """Returns the rotation of S³ in the x–z plane (x toward z)."""

def pglRotateYZ(angle: float) -> PGL4:
    """Returns the rotation of S³ in the y–z plane (y toward z)."""

def pglRotateXW(angle: float) -> PGL4:
    """Returns the rotation of S³ in the x–w plane (x toward w)."""

def pglRotateYW(angle: float) -> PGL4:
    """Returns the rotation of S³ in the y–w plane (y toward w)."""

def pglRotateZW(angle: float) -> PGL4:
    """Returns the rotation of S³ in the z–w plane (z toward w)."""

def pglPerspective(fovy: float, aspect: float, z_near: float, z_far: float) -> PGL4:
    """Returns the perspective projection for WebGPU's clip space; 16 NaN for arguments that describe no frustum."""

def computeResonance(a: PGL4) -> PGL4:
    """Returns J = a − aᵀ, twice the antisymmetric part of a."""

def computeProjector(jc: PGL4, delta: float) -> PGL4:
    """Returns the regularised projector I − jcᵀ·(jc·jcᵀ + 2·delta·I)⁻¹·jc onto the null space of jc."""

def deformedTensorProduct(x: PGL4, y: PGL4, epsilon: float) -> PGL4:
    """Returns x·y + epsilon·(x ∘ y), ∘ the entry-wise product."""

def simdDot4(a: _Numbers, b: _Numbers) -> float:
    """Returns the single-precision dot product of two 4-vectors, each number first rounded to f32."""

def simdNormalize3(v: _Numbers) -> tuple[float, float, float, float]:
    """Returns v (rounded to f32) divided by its length over all four lanes, or (0, 0, 0, 1) for a tiny v."""

def cordicInvSqrt(x: float) -> float:
    """Returns 1/√x from a bit-pattern estimate and three Newton–Raphson steps; 0 for x ≤ 0."""

def pglGeodesicTranslate(p: HomVec4, v: HomVec4, angle: float) -> PGL4:
    """Returns the rotation of S³ that moves p by angle radians along its geodesic toward v.

    It fixes the plane orthogonal to p and v pointwise and maps p/‖p‖ to
    cos(angle)·p̂ + sin(angle)·û, û the unit part of v orthogonal to p̂. Its
    inverse is its transpose. NaN in all 16 entries when p is degenerate
    (norm below 1e-15 or not finite), v is parallel to p, or angle is not finite.
    """

def pglGeodesicTranslateMeters(p: HomVec4, v: HomVec4, s_meters: float, R_meters: float) -> PGL4:
    """Returns pglGeodesicTranslate(p, v, s_meters / (2·R_meters)): a move by s_meters on a world of radius R_meters."""

def geodesicExp(p: HomVec4, v: HomVec4) -> HomVec4:
    """Returns the unit point reached from p/‖p‖ along v after the arc ‖v⊥‖, v⊥ the part of v orthogonal to p.

    p/‖p‖ itself when that part is 0; NaN in every coordinate for a degenerate
    p or a non-finite v.
    """

def geodesicLog(p: HomVec4, q: HomVec4) -> HomVec4:
    """Returns the tangent at p/‖p‖ that points toward q, of norm geodesicDistance(p, q).

    q is taken on p's side (negated when p·q < 0); the zero vector for the same
    point, NaN in every coordinate when p or q is degenerate.
    """

def geodesicDistance(p: HomVec4, q: HomVec4) -> float:
    """Returns the distance of RP³ between the points p and q in radians, in [0, π/2], accurate at every distance.

    Unlike fsDistance it keeps its accuracy for the closest points, and it is
    NaN (not 0) when either point is degenerate.
    """

def s3Distance(p: HomVec4, q: HomVec4) -> float:
    """Returns the distance on S³ between p/‖p‖ and q/‖q‖ in radians, in [0, π]: an antipode is π away."""

def cameraRay(view: PGL4, projection: PGL4, ndc_x: float, ndc_y: float) -> GeodesicRay:
    """Returns the ray from the eye of projection · view through the point (ndc_x, ndc_y) of the picture.

    A point the camera draws there lies on the ray at t equal to its distance
    from the eye. Any invertible perspective (pglPerspective,
    pglPerspectiveReversedZ); pixels outside [−1, 1] give the rays a wider
    screen would show; NaN throughout for a NaN pixel or a singular camera.
    """

def geodesicRayPoint(ray: GeodesicRay, t: float) -> HomVec4:
    """Returns ray.origin·cos t + ray.direction·sin t."""

def geodesicRayBall(ray: GeodesicRay, center: HomVec4, radius: float) -> float:
    """Returns the first t in [0, π) at which the ray is within radius of center, accurate at every scale.

    0 when the origin is inside (and for a radius of π/2 or more); NaN when the
    ray misses, for a negative or NaN radius, or a degenerate center. A ball
    behind the eye is met at π minus its distance minus its radius.
    """

def geodesicRayTriangle(ray: GeodesicRay, a: HomVec4, b: HomVec4, c: HomVec4) -> RayHit:
    """Returns where the ray meets the geodesic triangle a, b, c (either sign of the whole), accurate at every scale.

    NaN t, u, v when it misses, lies in the triangle's plane, or the triangle
    is degenerate (collinear or repeated vertices).
    """

def geodesicRayMesh(ray: GeodesicRay, vertices: _F64, indices: npt.NDArray[np.uint32]) -> MeshRayHit:
    """Returns the hit of smallest t among the triangles (vertices[indices[3k]], ..., vertices[indices[3k + 2]]).

    vertices: C-contiguous float64 of shape (n, 4); indices: C-contiguous
    uint32 of shape (m,), whole triangles only; an index past the vertices
    makes its triangle a miss.
    """

def ballInView(view: PGL4, projection: PGL4, center: HomVec4, radius: float) -> bool:
    """Returns False only when no point of the ball can be drawn by the camera projection · view.

    Conservative: True for every ball that can appear and for some beyond an
    edge or a corner of the view. False for a negative or NaN radius or a
    degenerate center; True for a radius of π/2 or more.
    """

def geodesicInterpolate(p: HomVec4, q: HomVec4, t: float) -> HomVec4:
    """Returns the unit point at fraction t of the shorter geodesic of RP³ from p to q, at constant speed.

    t = 0 gives p/‖p‖ and t = 1 gives q/‖q‖ on p's side bit for bit; t outside
    [0, 1] extrapolates. NaN in every coordinate for a degenerate point or NaN t.
    """

def pglFromQuaternions(l: HomVec4, r: HomVec4) -> PGL4:
    """Returns the rotation x ↦ l̂·x·r̂ of S³ (l and r normalised first), determinant +1.

    (l, r) and (−l, −r) give the same matrix. NaN in all 16 entries when l or
    r is degenerate.
    """

def quaternionsOf(m: PGL4) -> QuaternionPair:
    """Returns the unit quaternions (l, r) with pglFromQuaternions(l, r) == m, for a rotation m.

    Of (l, r) and (−l, −r) the one whose l has a positive largest coordinate
    (ties go to w, then x, y, z): the identity gives l = r = (0, 0, 0, 1). A
    reflection, a scaled or sheared matrix or NaN gives NaN in all eight coordinates.
    """

def pglInterpolate(a: PGL4, b: PGL4, t: float) -> PGL4:
    """Returns the rotation at fraction t between the rotations a and b, at constant speed.

    t = 0 gives a and t = 1 gives b or −b (the same isometry) bit for bit; t
    outside [0, 1] extrapolates. NaN in all 16 entries when a or b is no
    rotation (as quaternionsOf reads it) or t is NaN.
    """

def pglOrthonormalize(m: PGL4) -> PGL4:
    """Returns the rotation nearest to m (its polar factor), any positive multiple of m giving the same.

    NaN in all 16 entries when m has a non-finite entry, det m ≤ 0, or m is
    far from any rotation.
    """

def pglLookAt(eye: HomVec4, forward: HomVec4, up: HomVec4) -> PGL4:
    """Returns the view rotation of a camera at eye looking along forward with up above.

    It maps eye to (0, 0, 0, 1), forward to −z and up to +y, as pglPerspective
    expects; its inverse is its transpose. NaN in all 16 entries when eye is
    degenerate, forward is parallel to eye, or up is parallel to forward or eye.
    """

def geodesicFlow(y: GeodesicState, t: float) -> GeodesicState:
    """Returns the state after time t of the geodesic flow dq/dt = v, dv/dt = −‖v‖²·q, in closed form.

    Exact for ‖q‖ = 1 and q·v = 0; zero speed leaves (q + t·v, v). NaN wherever
    the input or ‖v‖·t is not finite.
    """

def applyBatch(m: PGL4, points: _F64, out: _F64 | None = None) -> _F64:
    """Writes out[i] = m.apply(points[i]) and returns out.

    points and out are C-contiguous float64 arrays of shape (n, 4); out is
    allocated when not given. n is the smaller of the two row counts; rows of
    out from n on are left as they were. out may be points itself. Other
    dtypes, shapes or memory orders are refused, never copied.
    """

def fsDistanceBatch(positions: _F64, reference: HomVec4, out: _F64 | None = None) -> _F64:
    """Writes out[i] = fsDistance(positions[i], reference), in radians, and returns out.

    positions: C-contiguous float64 of shape (n, 4); out: float64 of shape (n,).
    Lengths as in applyBatch.
    """

@overload
def geodesicDistanceBatch(positions: _F64, reference: HomVec4, out: _F64 | None = None) -> _F64:
    """Writes out[i] = geodesicDistance(positions[i], reference) and returns out.

    positions: C-contiguous float64 of shape (n, 4); out: float64 of shape
    (n,). The bits of the single call.
    """
@overload
def geodesicDistanceBatch(p: _F64, q: _F64, out: _F64 | None = None) -> _F64:
    """Writes out[i] = geodesicDistance(p[i], q[i]) and returns out; n is the smallest of the row counts."""

def geodesicLogBatch(p: _F64, q: _F64, out: _F64 | None = None) -> _F64:
    """Writes out[i] = geodesicLog(p[i], q[i]) and returns out: float64 arrays of shape (n, 4), the single call's bits."""

def geodesicExpBatch(p: _F64, v: _F64, out: _F64 | None = None) -> _F64:
    """Writes out[i] = geodesicExp(p[i], v[i]) and returns out: float64 arrays of shape (n, 4), the single call's bits."""

def geodesicInterpolateBatch(p: _F64, q: _F64, t: float, out: _F64 | None = None) -> _F64:
    """Writes out[i] = geodesicInterpolate(p[i], q[i], t) and returns out: float64 arrays of shape (n, 4)."""

def ballInViewBatch(view: PGL4, projection: PGL4, centers: _F64, radii: _F64,
                    out: npt.NDArray[np.uint8] | None = None) -> npt.NDArray[np.uint8]:
    """Writes out[i] = ballInView(view, projection, centers[i], radii[i]) as 1 or 0 and returns out.

    centers: C-contiguous float64 of shape (n, 4); radii: float64 of shape
    (n,); out: uint8 of shape (n,); n the smallest of the row counts.
    """

def detBatch(matrices: _F64, out: _F64 | None = None) -> _F64:
    """Writes out[i] = the determinant of matrices[i] and returns out.

    matrices: C-contiguous float64 of shape (n, 16), each row one matrix in
    storage order; out: float64 of shape (n,). Lengths as in applyBatch.
    """

@overload
def mulBatch(parent: PGL4, children: _F64, out: _F64 | None = None) -> _F64:
    """Writes out[i] = PGL4.mul(parent, children[i]) and returns out: one parent composed with each child.

    children and out: C-contiguous float64 of shape (n, 16), each row one
    matrix in storage order; lengths as in applyBatch. The bits of one mul
    per row; out may overlap children in any way and gets what the loop in
    ascending order leaves there.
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
    """The CPU version of the pgl_action_batch shader: applyBatch under the shader's name."""

def cpuFSDistanceBatch(positions: _F64, reference: HomVec4, out: _F64 | None = None) -> _F64:
    """The CPU version of the fs_distance_batch shader: fsDistanceBatch under the shader's name."""

def cpuGeodesicRk4Step(y: GeodesicState, dt: float) -> GeodesicState:
    """Returns one classical Runge–Kutta step of length dt of the geodesic flow, in the geodesic_rk4_step shader's order.

    In double precision and not renormalised, so that its error shows against
    geodesicFlow, the exact solution. NaN spreads.
    """

def cpuGeodesicRk4Batch(dt: float, states: _F64, out: _F64 | None = None) -> _F64:
    """Writes out[i] = cpuGeodesicRk4Step(states[i], dt) and returns out.

    states and out: C-contiguous float64 of shape (n, 8), each row the state's
    q then v. Lengths as in applyBatch. out may be states itself (an update in
    place); any other overlap with states is a ValueError.
    """

def cpuIdempotentNewtonStep(p: PGL4) -> PGL4:
    """Returns 3·P² − 2·P³, the purification step of the idempotent_newton shader.

    A projector (P² = P) is a fixed point; each eigenvalue λ moves to 3λ² − 2λ³.
    """

def cpuIdempotentNewtonBatch(matrices: _F64, out: _F64 | None = None) -> _F64:
    """Writes out[i] = cpuIdempotentNewtonStep(matrices[i]) and returns out.

    matrices and out: C-contiguous float64 of shape (n, 16), each row one
    matrix in storage order. Lengths and overlap as in cpuGeodesicRk4Batch.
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

def cpuS3CameraVertex(view: PGL4, projection: PGL4, position: HomVec4) -> CameraVertex:
    """Returns what the s3_camera_vertex shader computes for position, in double precision.

    eye = view.apply(position), then clip = projection.apply(eye): two
    products, not one with view·projection; card is the chart of eye's largest
    coordinate. The shader's odd instances are cpuS3CameraVertex(view,
    projection, −position). An all-zero position gives zero positions and UW.
    """

def cpuS3CameraVertexBatch(view: PGL4, projection: PGL4, points: _F64,
                           out: npt.NDArray[np.void] | None = None) -> npt.NDArray[np.void]:
    """Writes out[i] = cpuS3CameraVertex(view, projection, points[i]) and returns out.

    points: C-contiguous float64 of shape (n, 4); out: a C-contiguous array of
    dtype CameraVertex.dtype and shape (n,), aligned to 8 bytes. Lengths as in
    applyBatch; out must not overlap points.
    """

def homVec4ToGpu(p: HomVec4) -> _F32:
    """Returns the point in the GPU layout: a float32 array of shape (4,), each coordinate rounded to nearest."""

def pgl4ToGpu(m: PGL4) -> _F32:
    """Returns the matrix in the GPU layout: a float32 array of shape (16,) in storage order."""

def batchToGpu(points: _F64, out: _F32 | None = None) -> _F32:
    """Converts float64 points of shape (n, 4) into out, float32 of shape (n, 4) aligned to 16 bytes, and returns out.

    Lengths as in applyBatch; out must not overlap points.
    """

wgsl_hom_vec4: str
"""The WGSL struct HomVec4 (x, y, z, w: f32; 16 bytes), the prelude of points."""
wgsl_pgl4: str
"""The WGSL struct PGL4 (one vec4<f32> per column; 64 bytes), the prelude of transformations."""
wgsl_geodesic_state: str
"""The WGSL struct GeodesicState (position and velocity on S³; 32 bytes)."""
wgsl_fs_distance_batch: str
"""Entry point fs_distance_batch, workgroup size 64; needs wgsl_hom_vec4."""
wgsl_pgl_action_batch: str
"""Entry point pgl_action_batch, workgroup size 64; needs wgsl_hom_vec4 and wgsl_pgl4."""
wgsl_geodesic_rk4_step: str
"""Entry point geodesic_rk4_step, workgroup size 64; needs wgsl_geodesic_state."""
wgsl_idempotent_newton: str
"""Entry point idempotent_newton_step, workgroup size 16; compiles by itself."""
wgsl_dehomogenize_vertex: str
"""Vertex entry point dehomogenize_vertex; needs wgsl_hom_vec4 ahead of it."""
wgsl_s3_camera_vertex: str
"""Vertex entry point s3_camera_vertex, a camera on S³ (clip = projection · view · p); compiles by itself."""

WGSL_TEXTS: dict[str, str]
"""Every WGSL text under its constant's name, in the library's order."""

def buildWgslModule() -> str:
    """Returns the compute module: the texts of wgslModuleParts() joined by single line feeds."""

def buildWgslVertexModule() -> str:
    """Returns the vertex module: wgsl_hom_vec4 and wgsl_dehomogenize_vertex joined by a line feed."""

def wgslModuleParts() -> list[str]:
    """Returns the names of the texts of the compute module, in module order."""

def wgslVertexModuleParts() -> list[str]:
    """Returns the names of the texts of the vertex module, in module order."""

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
    """Returns the name of the entry point of kind in its text and in the compute module."""

class VertexPipelineKind:
    """The vertex pipelines of the GPU bridge, one per vertex shader."""

    dehomogenize_vertex: ClassVar[VertexPipelineKind]
    """Each vertex through the chart of its largest coordinate, wgsl_dehomogenize_vertex."""
    s3_camera_vertex: ClassVar[VertexPipelineKind]
    """A camera on S³, clip = projection · (view · p), wgsl_s3_camera_vertex."""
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
        """Returns the descriptor of kind; ValueError for a value that names no kind."""
    def module(self) -> str:
        """Returns the kind's module, a text that compiles by itself: its preludes, then shader."""
    def moduleParts(self) -> list[str]:
        """Returns the names of the texts of module(), in module order."""
    def entryPoint(self) -> str:
        """Returns the name of the kind's vertex entry point."""
    def bindings(self) -> list[dict[str, Any]]:
        """Returns the entry point's buffer bindings in binding order, all in group 0.

        Each a new dict as catalogue() lists them: group, binding, name,
        buffer_type and access (WGSL keywords), wgsl_type, min_binding_size
        and layout_type (the WebGPU buffer binding type).
        """
    def attributes(self) -> list[dict[str, Any]]:
        """Returns the entry point's vertex inputs in location order, each a tightly packed buffer of its own.

        Each a new dict as catalogue() lists them: location, name, wgsl_type,
        format (the WebGPU vertex format) and bytes (of one element).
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
    """Returns the descriptors of every vertex kind; element k is VertexPipelineDesc.forKind(VertexPipelineKind(k))."""

def catalogue() -> dict[str, Any]:
    """Returns a new dict of catalogue.json, the document the shader exporter writes.

    It holds the texts with their preludes, the two modules, the compute
    pipelines (kind, entry point, workgroup size, text, bindings), the vertex
    entry point and the buffer layouts.
    """
