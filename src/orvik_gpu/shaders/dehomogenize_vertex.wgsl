// Homogeneous vertices to affine coordinates through the chart of the largest
// coordinate, then to clip space. Needs the HomVec4 prelude ahead of it.
struct VertexInput {
    @location(0) position: vec4<f32>,
    @location(1) normal: vec4<f32>,
    @location(2) uv: vec2<f32>,
}

struct VertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) world_position: vec3<f32>,
    @location(1) world_normal: vec3<f32>,
    @location(2) uv: vec2<f32>,
    @location(3) card_index: f32,
}

// Column-major like PGL4: mvp[j][i] is row i of column j.
@group(0) @binding(0) var<uniform> mvp: array<vec4<f32>, 4>;

fn abs_f(x: f32) -> f32 {
    return select(-x, x, x >= 0.0);
}

// The chart rule of the host's pickBestCard: the largest magnitude wins and,
// because every comparison is >=, ties go to W, then X, then Y. Outside chart
// W the result is that chart's affine coordinates, not (x/w, y/w, z/w).
fn dehomogenize(p: HomVec4) -> vec3<f32> {
    let ax = abs_f(p.x);
    let ay = abs_f(p.y);
    let az = abs_f(p.z);
    let aw = abs_f(p.w);
    if (aw >= ax && aw >= ay && aw >= az) {
        return vec3<f32>(p.x / p.w, p.y / p.w, p.z / p.w);
    } else if (ax >= ay && ax >= az) {
        return vec3<f32>(p.y / p.x, p.z / p.x, p.w / p.x);
    } else if (ay >= az) {
        return vec3<f32>(p.x / p.y, p.z / p.y, p.w / p.y);
    } else {
        return vec3<f32>(p.x / p.z, p.y / p.z, p.w / p.z);
    }
}

@vertex
fn dehomogenize_vertex(vertex_in: VertexInput) -> VertexOutput {
    let position = HomVec4(vertex_in.position.x, vertex_in.position.y, vertex_in.position.z, vertex_in.position.w);
    let normal = HomVec4(vertex_in.normal.x, vertex_in.normal.y, vertex_in.normal.z, vertex_in.normal.w);
    let pos3 = dehomogenize(position);
    let p4 = vec4<f32>(pos3.x, pos3.y, pos3.z, 1.0);
    var result: VertexOutput;
    result.clip_position = vec4<f32>(
        mvp[0][0] * p4.x + mvp[1][0] * p4.y + mvp[2][0] * p4.z + mvp[3][0] * p4.w,
        mvp[0][1] * p4.x + mvp[1][1] * p4.y + mvp[2][1] * p4.z + mvp[3][1] * p4.w,
        mvp[0][2] * p4.x + mvp[1][2] * p4.y + mvp[2][2] * p4.z + mvp[3][2] * p4.w,
        mvp[0][3] * p4.x + mvp[1][3] * p4.y + mvp[2][3] * p4.z + mvp[3][3] * p4.w
    );
    result.world_position = pos3;
    // The normal gets its own chart, chosen from its own coordinates.
    result.world_normal = dehomogenize(normal);
    result.uv = vertex_in.uv;
    // The chosen chart is not passed on.
    result.card_index = 0.0;
    return result;
}
