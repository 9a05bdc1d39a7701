// Culls balls of RP^3 against a camera: writes the index of every ball that
// may be seen to `visible`, compacted in no set order, and counts them in
// `draw_args`, an indirect draw's four words (vertex_count, instance_count,
// first_vertex, first_instance): the count is instance_count, so that a host
// draws one instance of its ball mesh per visible ball with drawIndirect. The
// host writes (its mesh's vertex count, 0, 0, 0) there before each dispatch.
// Needs the HomVec4 prelude ahead of it.
//
// The test is ballInView's, in single precision: the ball around the unit
// centre c of angular radius r is dropped when, for c and for -c, one of the
// camera's six unit normals n has dot(n, c) < -sin(r) - CULL_MARGIN. The
// margin covers the f32 rounding of the normals, the centre and the dot
// product (some 1e-6) and the absolute error of WGSL's sin (2^-11), so the
// shader keeps every ball the double-precision test keeps, and drops only
// balls that test drops too.
@group(0) @binding(0) var<storage, read> centers: array<HomVec4>;
@group(0) @binding(1) var<storage, read> radii: array<f32>;
@group(0) @binding(2) var<storage, read_write> visible: array<u32>;
@group(0) @binding(3) var<storage, read_write> draw_args: array<atomic<u32>, 4>;
@group(0) @binding(4) var<uniform> cull_planes: CullPlanes;

// The camera's six clip half-spaces as unit normals in the world (w + x,
// w - x, w + y, w - y, z, w - z), formed in double precision by the host;
// host layout GpuCullPlanes. NaN normals (an unusable camera) drop every ball.
struct CullPlanes {
    normals: array<vec4<f32>, 6>,
}

const CULL_MARGIN: f32 = 0.0009765625;
const CULL_HALF_PI: f32 = 1.5707963267948966;

fn cull_keeps(c: vec4<f32>, radius: f32) -> bool {
    // NaN fails the comparison.
    if (!(radius >= 0.0)) {
        return false;
    }
    // Scaled by the largest coordinate first, so that a centre with tiny
    // coordinates keeps its direction; a zero or non-finite one names no point.
    let m = max(max(abs(c.x), abs(c.y)), max(abs(c.z), abs(c.w)));
    if (!(m > 0.0) || m > 3.4028234663852886e38) {
        return false;
    }
    let s = c / m;
    let u = s / sqrt(dot(s, s));
    if (radius >= CULL_HALF_PI) {
        return true;
    }
    let limit = -sin(radius) - CULL_MARGIN;
    var plus = true;
    var minus = true;
    for (var k = 0u; k < 6u; k++) {
        let d = dot(cull_planes.normals[k], u);
        plus = plus && d >= limit;
        minus = minus && -d >= limit;
    }
    return plus || minus;
}

@compute @workgroup_size(64)
fn s3_cull_balls(@builtin(global_invocation_id) id: vec3<u32>) {
    let i = id.x;
    if (i >= arrayLength(&centers) || i >= arrayLength(&radii)) {
        return;
    }
    let p = centers[i];
    if (cull_keeps(vec4<f32>(p.x, p.y, p.z, p.w), radii[i])) {
        let slot = atomicAdd(&draw_args[1], 1u);
        if (slot < arrayLength(&visible)) {
            visible[slot] = i;
        }
    }
}
