// The functions the JavaScript layer calls: plain C functions over the
// module's linear memory, each taking the addresses of its arrays. No object
// crosses the boundary and nothing is allocated per call, so a call costs
// what copying its numbers in and out costs; the checks a C++ caller gets
// from the types (lengths, indices, kinds) are done in JavaScript first,
// because a contract stop here would end the instance.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "orvik_catalogue/catalogue.hpp"
#include "orvik_gpu/orvik_gpu.hpp"
#include "orvik_kernel/internal/portable_math.hpp"
#include "orvik_kernel/orvik_kernel.hpp"

namespace ok = orvik_kernel;
namespace og = orvik_gpu;

#define ORVIK_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

// HomVec4 and PGL4 are read and written in place, as the batches read their
// spans: both are four or sixteen doubles with no padding (the static_asserts
// below hold the library to it), and the JavaScript side writes the operands
// there. A memcpy here would cost more than the arithmetic: without bulk
// memory it is a call into the C library's byte-copying loop.
static_assert(sizeof(ok::HomVec4) == 4 * sizeof(double));
static_assert(sizeof(ok::PGL4) == 16 * sizeof(double));

const ok::HomVec4& point(const double* p) { return *reinterpret_cast<const ok::HomVec4*>(p); }
const ok::PGL4& matrix(const double* p) { return *reinterpret_cast<const ok::PGL4*>(p); }

void put(double* out, const ok::HomVec4& v) { *reinterpret_cast<ok::HomVec4*>(out) = v; }
void put(double* out, const ok::PGL4& m) { *reinterpret_cast<ok::PGL4*>(out) = m; }

std::span<const ok::HomVec4> points(const double* p, std::size_t n) {
    return {reinterpret_cast<const ok::HomVec4*>(p), n};
}
std::span<ok::HomVec4> points(double* p, std::size_t n) { return {reinterpret_cast<ok::HomVec4*>(p), n}; }

std::span<const ok::PGL4> matrices(const double* p, std::size_t n) { return {reinterpret_cast<const ok::PGL4*>(p), n}; }
std::span<ok::PGL4> matrices(double* p, std::size_t n) { return {reinterpret_cast<ok::PGL4*>(p), n}; }

/// The texts handed out by index: what `orvik_text_data` and
/// `orvik_text_size` take as `which`.
enum Text : int {
    kTextName = 0,         ///< WGSL_TEXTS[i].name
    kTextBody = 1,         ///< WGSL_TEXTS[i].text
    kComputeModule = 2,    ///< buildWgslModule()
    kVertexModule = 3,     ///< buildWgslVertexModule()
    kCatalogue = 4,        ///< the exporter's catalogue.json
    kEntryPoint = 5,       ///< entryPoint(kind i)
    kModulePart = 6,       ///< wgslModuleParts()[i].name
    kVertexModulePart = 7, ///< wgslVertexModuleParts()[i].name
    kVertexEntryPoint = 8, ///< VERTEX_ENTRY_POINT
    kPipelineModule = 9,   ///< allComputePipelines()[i].module()
};

std::string_view text(int which, std::size_t i) {
    switch (which) {
        case kTextName: return og::WGSL_TEXTS[i].name;
        case kTextBody: return og::WGSL_TEXTS[i].text;
        case kComputeModule: return og::buildWgslModule();
        case kVertexModule: return og::buildWgslVertexModule();
        case kCatalogue: {
            // Built once, on first request, and kept: the only allocation
            // of the module besides the caller's own buffers.
            static const std::string json = orvik_export::catalogue().dump();
            return json;
        }
        case kEntryPoint: return og::entryPoint(static_cast<og::ComputePipelineKind>(i));
        case kModulePart: return og::wgslModuleParts()[i].name;
        case kVertexModulePart: return og::wgslVertexModuleParts()[i].name;
        case kVertexEntryPoint: return og::VERTEX_ENTRY_POINT;
        case kPipelineModule: return og::allComputePipelines()[i].module();
        default: return {};
    }
}

}  // namespace

ORVIK_EXPORT std::size_t orvik_text_count(int which) {
    switch (which) {
        case kTextName:
        case kTextBody: return og::WGSL_TEXTS.size();
        case kEntryPoint:
        case kPipelineModule: return og::allComputePipelines().size();
        case kModulePart: return og::wgslModuleParts().size();
        case kVertexModulePart: return og::wgslVertexModuleParts().size();
        default: return 1;
    }
}
ORVIK_EXPORT const char* orvik_text_data(int which, std::size_t i) { return text(which, i).data(); }
ORVIK_EXPORT std::size_t orvik_text_size(int which, std::size_t i) { return text(which, i).size(); }
ORVIK_EXPORT std::uint32_t orvik_workgroup_size() { return og::WORKGROUP_SIZE; }
ORVIK_EXPORT int orvik_portable_math() { return ok::internal::portableMathSelected() ? 1 : 0; }

ORVIK_EXPORT int orvik_pgl4_index_message(char* buf, std::size_t size, std::size_t row, std::size_t col) {
    return ok::detail::pgl4IndexOutOfBoundsMessage(buf, size, row, col);
}
ORVIK_EXPORT int orvik_hom_vec4_index_message(char* buf, std::size_t size, std::size_t index) {
    return ok::detail::homVec4IndexOutOfBoundsMessage(buf, size, index);
}

// Points and the metric.
ORVIK_EXPORT double orvik_norm(const double* p) { return point(p).norm(); }
ORVIK_EXPORT void orvik_normalize(const double* p, double* out) { put(out, point(p).normalize()); }
ORVIK_EXPORT double orvik_dot(const double* a, const double* b) { return point(a).dot(point(b)); }
ORVIK_EXPORT void orvik_cartesian3(const double* p, double* out) {
    const auto c = point(p).cartesian3();
    std::memcpy(out, c.data(), sizeof c);
}
ORVIK_EXPORT int orvik_is_same_point(const double* a, const double* b, double tol) {
    return point(a).isSamePoint(point(b), tol) ? 1 : 0;
}
ORVIK_EXPORT int orvik_is_antipodal_to(const double* a, const double* b, double tol) {
    return point(a).isAntipodalTo(point(b), tol) ? 1 : 0;
}
ORVIK_EXPORT int orvik_pick_best_card(const double* p) { return static_cast<int>(point(p).pickBestCard()); }

// Transformations.
// The library's product entry point, which PGL4::mul calls with a temporary:
// the JavaScript side hands it a destination apart from both operands, so
// the product goes there directly, without the temporary and its copy.
ORVIK_EXPORT void orvik_mul(const double* a, const double* b, double* out) { ok::detail::pgl4MulInto(out, a, b); }
ORVIK_EXPORT void orvik_from_row_major(const double* rows, double* out) {
    put(out, ok::PGL4::fromRowMajor(*reinterpret_cast<const double (*)[4][4]>(rows)));
}
ORVIK_EXPORT void orvik_transpose(const double* m, double* out) { put(out, matrix(m).transpose()); }
ORVIK_EXPORT void orvik_apply(const double* m, const double* v, double* out) { put(out, matrix(m).apply(point(v))); }
ORVIK_EXPORT double orvik_det(const double* m) { return matrix(m).det(); }
ORVIK_EXPORT void orvik_normalize_det(const double* m, double* out) { put(out, matrix(m).normalizeDet()); }
ORVIK_EXPORT void orvik_inverse(const double* m, double delta, std::uint32_t max_iter, double* out) {
    put(out, matrix(m).inverse(delta, max_iter));
}
ORVIK_EXPORT double orvik_inverse_residual(const double* m, const double* x) {
    return matrix(m).inverseResidual(matrix(x));
}
ORVIK_EXPORT void orvik_affine_inverse(const double* m, double* out) { put(out, matrix(m).affineInverse()); }

// Batches, on arrays in the module's memory; n counts elements (points,
// matrices or results), as the library's spans do.
ORVIK_EXPORT void orvik_apply_batch(const double* m, const double* in, std::size_t n_in, double* out,
                                    std::size_t n_out) {
    ok::applyBatch(matrix(m), points(in, n_in), points(out, n_out));
}
ORVIK_EXPORT void orvik_cpu_pgl_action_batch(const double* m, const double* in, std::size_t n_in, double* out,
                                             std::size_t n_out) {
    og::cpuPGLActionBatch(matrix(m), points(in, n_in), points(out, n_out));
}
ORVIK_EXPORT void orvik_fs_distance_batch(const double* in, std::size_t n_in, const double* ref, double* out,
                                          std::size_t n_out) {
    ok::fsDistanceBatch(points(in, n_in), point(ref), {out, n_out});
}
ORVIK_EXPORT void orvik_cpu_fs_distance_batch(const double* in, std::size_t n_in, const double* ref, double* out,
                                              std::size_t n_out) {
    og::cpuFSDistanceBatch(points(in, n_in), point(ref), {out, n_out});
}
ORVIK_EXPORT void orvik_mul_batch(const double* a, std::size_t n_a, const double* b, std::size_t n_b, double* out,
                                  std::size_t n_out) {
    ok::mulBatch(matrices(a, n_a), matrices(b, n_b), matrices(out, n_out));
}
ORVIK_EXPORT void orvik_mul_parent_batch(const double* parent, const double* children, std::size_t n_in, double* out,
                                         std::size_t n_out) {
    ok::mulBatch(matrix(parent), matrices(children, n_in), matrices(out, n_out));
}
ORVIK_EXPORT void orvik_det_batch(const double* in, std::size_t n_in, double* out, std::size_t n_out) {
    ok::detBatch(matrices(in, n_in), {out, n_out});
}
ORVIK_EXPORT void orvik_geodesic_distance_batch(const double* p, std::size_t n_p, const double* q, std::size_t n_q,
                                               double* out, std::size_t n_out) {
    ok::geodesicDistanceBatch(points(p, n_p), points(q, n_q), {out, n_out});
}
ORVIK_EXPORT void orvik_geodesic_distance_to_one_batch(const double* in, std::size_t n_in, const double* ref,
                                                      double* out, std::size_t n_out) {
    ok::geodesicDistanceBatch(points(in, n_in), point(ref), {out, n_out});
}
ORVIK_EXPORT void orvik_geodesic_log_batch(const double* p, std::size_t n_p, const double* q, std::size_t n_q,
                                          double* out, std::size_t n_out) {
    ok::geodesicLogBatch(points(p, n_p), points(q, n_q), points(out, n_out));
}
ORVIK_EXPORT void orvik_geodesic_exp_batch(const double* p, std::size_t n_p, const double* v, std::size_t n_v,
                                          double* out, std::size_t n_out) {
    ok::geodesicExpBatch(points(p, n_p), points(v, n_v), points(out, n_out));
}
ORVIK_EXPORT void orvik_geodesic_interpolate_batch(const double* p, std::size_t n_p, const double* q, std::size_t n_q,
                                                  double t, double* out, std::size_t n_out) {
    ok::geodesicInterpolateBatch(points(p, n_p), points(q, n_q), t, points(out, n_out));
}

// Picking: a ray is 8 numbers, origin then direction; a hit 3, t, u, v.
namespace {
ok::GeodesicRay rayOf(const double* r) { return ok::GeodesicRay{point(r), point(r + 4)}; }
void putHit(double* out, const ok::RayHit& h) {
    out[0] = h.t;
    out[1] = h.u;
    out[2] = h.v;
}
}  // namespace
ORVIK_EXPORT void orvik_camera_ray(const double* view, const double* projection, double x, double y, double* out) {
    const ok::GeodesicRay r = ok::cameraRay(matrix(view), matrix(projection), x, y);
    put(out, r.origin);
    put(out + 4, r.direction);
}
ORVIK_EXPORT void orvik_geodesic_ray_point(const double* ray, double t, double* out) {
    put(out, ok::geodesicRayPoint(rayOf(ray), t));
}
ORVIK_EXPORT double orvik_geodesic_ray_ball(const double* ray, const double* center, double radius) {
    return ok::geodesicRayBall(rayOf(ray), point(center), radius);
}
ORVIK_EXPORT void orvik_geodesic_ray_triangle(const double* ray, const double* abc, double* out) {
    putHit(out, ok::geodesicRayTriangle(rayOf(ray), point(abc), point(abc + 4), point(abc + 8)));
}
/// Writes the hit to out and returns the triangle's index, −1 for none (a
/// double, so that an index past 2³¹ keeps its value).
ORVIK_EXPORT double orvik_geodesic_ray_mesh(const double* ray, const double* vertices, std::size_t n_vertices,
                                            const std::uint32_t* indices, std::size_t n_indices, double* out) {
    const ok::MeshRayHit h = ok::geodesicRayMesh(rayOf(ray), points(vertices, n_vertices), {indices, n_indices});
    putHit(out, h.hit);
    return h.triangle == SIZE_MAX ? -1.0 : static_cast<double>(h.triangle);
}
ORVIK_EXPORT void orvik_cull_planes_to_gpu(const double* view, const double* projection, float* out) {
    const og::GpuCullPlanes g = og::cullPlanesToGpu(matrix(view), matrix(projection));
    for (std::size_t k = 0; k < 6; ++k) {
        out[4 * k] = g.normals[k].x;
        out[4 * k + 1] = g.normals[k].y;
        out[4 * k + 2] = g.normals[k].z;
        out[4 * k + 3] = g.normals[k].w;
    }
}
/// Returns the count, a double so that any count keeps its value.
ORVIK_EXPORT double orvik_cpu_s3_cull_balls(const double* view, const double* projection, const double* centers,
                                            std::size_t n_centers, const double* radii, std::size_t n_radii,
                                            std::uint32_t* out, std::size_t n_out) {
    return static_cast<double>(
        og::cpuS3CullBalls(matrix(view), matrix(projection), points(centers, n_centers), {radii, n_radii}, {out, n_out}));
}
ORVIK_EXPORT int orvik_ball_in_view(const double* view, const double* projection, const double* center, double radius) {
    return ok::ballInView(matrix(view), matrix(projection), point(center), radius) ? 1 : 0;
}
ORVIK_EXPORT void orvik_ball_in_view_batch(const double* view, const double* projection, const double* centers,
                                           std::size_t n_centers, const double* radii, std::size_t n_radii,
                                           std::uint8_t* out, std::size_t n_out) {
    ok::ballInViewBatch(matrix(view), matrix(projection), points(centers, n_centers), {radii, n_radii}, {out, n_out});
}
ORVIK_EXPORT void orvik_batch_to_gpu(const double* in, std::size_t n_in, float* out, std::size_t n_out) {
    og::batchToGpu(points(in, n_in), {reinterpret_cast<og::GpuHomVec4*>(out), n_out});
}
ORVIK_EXPORT void orvik_model_view_to_gpu(const double* view, const double* model, float* out) {
    const og::GpuPGL4 g = og::modelViewToGpu(matrix(view), matrix(model));
    std::memcpy(out, &g, sizeof g);
}
ORVIK_EXPORT void orvik_model_view_batch_to_gpu(const double* view, const double* in, std::size_t n_in, float* out,
                                                std::size_t n_out) {
    og::modelViewBatchToGpu(matrix(view), matrices(in, n_in), {reinterpret_cast<og::GpuPGL4*>(out), n_out});
}
ORVIK_EXPORT void orvik_points_to_local_gpu(const double* frame, const double* in, std::size_t n_in, float* out,
                                            std::size_t n_out) {
    og::pointsToLocalGpu(matrix(frame), points(in, n_in), {reinterpret_cast<og::GpuHomVec4*>(out), n_out});
}
ORVIK_EXPORT void orvik_hom_vec4_to_gpu(const double* p, float* out) {
    const og::GpuHomVec4 g = og::homVec4ToGpu(point(p));
    std::memcpy(out, &g, sizeof g);
}
ORVIK_EXPORT void orvik_pgl4_to_gpu(const double* m, float* out) {
    const og::GpuPGL4 g = og::pgl4ToGpu(matrix(m));
    std::memcpy(out, g.data.data(), sizeof g.data);
}

// The predicates a caller compiled with relaxed floating point cannot make
// itself; here they are what the library's own units say.
ORVIK_EXPORT int orvik_hom_vec4_is_finite(const double* p) { return point(p).isFinite() ? 1 : 0; }
ORVIK_EXPORT int orvik_pgl4_is_finite(const double* m) { return matrix(m).isFinite() ? 1 : 0; }
ORVIK_EXPORT int orvik_inverse_residual_below(const double* m, const double* x, double tol) {
    return matrix(m).inverseResidualBelow(matrix(x), tol) ? 1 : 0;
}

// The motions of S³. A QuaternionPair and a GeodesicState are two points, eight
// doubles with no padding, l then r and q then v.
static_assert(sizeof(ok::QuaternionPair) == 8 * sizeof(double));
static_assert(sizeof(ok::GeodesicState) == 8 * sizeof(double));

namespace {
const ok::GeodesicState& state(const double* p) { return *reinterpret_cast<const ok::GeodesicState*>(p); }
void put(double* out, const ok::GeodesicState& y) { *reinterpret_cast<ok::GeodesicState*>(out) = y; }
void put(double* out, const ok::QuaternionPair& q) { *reinterpret_cast<ok::QuaternionPair*>(out) = q; }
}  // namespace

// The free functions of points, matrices, geodesic states and doubles, one
// line each, written from their declarations by tools/api/api.py.
#include "functions.inc"

/// The library's own arc sine, which the motions use: the digest of the
/// motions hashes it directly.
ORVIK_EXPORT double orvik_portable_asin(double x) { return ok::internal::portableAsin(x); }

// The single-precision vector primitives: the lanes arrive as doubles and are
// rounded to float to nearest, ties to even, as a C++ caller's conversion does.
namespace {
ok::F32x4 lanes(const double* v) {
    return ok::f32x4(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                     static_cast<float>(v[3]));
}
}  // namespace
ORVIK_EXPORT float orvik_simd_dot4(const double* a, const double* b) { return ok::simdDot4(lanes(a), lanes(b)); }
ORVIK_EXPORT void orvik_simd_normalize3(const double* v, double* out) {
    const ok::F32x4 r = ok::simdNormalize3(lanes(v));
    for (int k = 0; k < 4; ++k) out[k] = r[k];
}

// The host steps of the geodesic and the idempotent shaders.
ORVIK_EXPORT void orvik_cpu_geodesic_rk4_batch(double dt, const double* in, std::size_t n_in, double* out,
                                               std::size_t n_out) {
    og::cpuGeodesicRk4Batch(dt, {reinterpret_cast<const ok::GeodesicState*>(in), n_in},
                            {reinterpret_cast<ok::GeodesicState*>(out), n_out});
}
ORVIK_EXPORT void orvik_cpu_idempotent_newton_batch(const double* in, std::size_t n_in, double* out,
                                                    std::size_t n_out) {
    og::cpuIdempotentNewtonBatch(matrices(in, n_in), matrices(out, n_out));
}

// The camera vertex of the host, written as the C++ lays it out, its padding
// included: JavaScript reads the records of a batch at the offsets below.
static_assert(std::is_standard_layout_v<og::CameraVertex> && std::is_trivially_copyable_v<og::CameraVertex>);

/// sizeof, alignof and the offsets of clip_position, eye_position and card,
/// in bytes: the one source of the layout orvik.js reads.
ORVIK_EXPORT const std::uint32_t* orvik_camera_vertex_layout() {
    static constexpr std::uint32_t layout[] = {sizeof(og::CameraVertex), alignof(og::CameraVertex),
                                               offsetof(og::CameraVertex, clip_position),
                                               offsetof(og::CameraVertex, eye_position),
                                               offsetof(og::CameraVertex, card)};
    return layout;
}
ORVIK_EXPORT void orvik_cpu_s3_camera_vertex(const double* view, const double* projection, const double* p,
                                             void* out) {
    *static_cast<og::CameraVertex*>(out) = og::cpuS3CameraVertex(matrix(view), matrix(projection), point(p));
}
ORVIK_EXPORT void orvik_cpu_s3_object_vertex(const double* view, const double* model, const double* projection,
                                             const double* p, void* out) {
    *static_cast<og::CameraVertex*>(out) =
        og::cpuS3ObjectVertex(matrix(view), matrix(model), matrix(projection), point(p));
}
ORVIK_EXPORT void orvik_cpu_s3_camera_vertex_batch(const double* view, const double* projection, const double* in,
                                                   std::size_t n_in, void* out, std::size_t n_out) {
    og::cpuS3CameraVertexBatch(matrix(view), matrix(projection), points(in, n_in),
                               {static_cast<og::CameraVertex*>(out), n_out});
}

// Buffers for the JavaScript side: its scratch area and the arrays of the
// zero-copy path. 16-byte alignment suits every layout the batches take,
// GpuHomVec4's included.
ORVIK_EXPORT void* orvik_alloc(std::size_t bytes) { return std::aligned_alloc(16, (bytes + 15) / 16 * 16); }
ORVIK_EXPORT void orvik_free(void* p) { std::free(p); }

ORVIK_EXPORT double orvik_w_eps() { return ok::W_EPS; }
ORVIK_EXPORT double orvik_zero_norm_eps() { return ok::ZERO_NORM_EPS; }
ORVIK_EXPORT double orvik_r_tolmera_km() { return ok::R_TOLMERA_KM; }
