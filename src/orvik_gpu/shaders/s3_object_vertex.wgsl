// Objects on S3, each in its own frame: the vertex is stored near the pole in
// its object's frame, and the object's model-view (view * model, composed in
// double on the host and rounded once, modelViewToGpu) carries it to the eye,
// clip = object_projection * (model_view * position). Near the pole f32 resolves a
// vertex to 2^-24 of its own size, and the entries of the model-view that
// carry the object's offset from the eye are small numbers held to 2^-24 of
// themselves, so a millimetre keeps its place anywhere on a world of
// thousands of kilometres. Compiles by itself.
//
// The model-views sit in a storage buffer, one GpuPGL4 per object, indexed
// by the instance: instance i draws object i / 2, and its odd instances draw
// the antipodal representative -p, the other image, as s3_camera_vertex
// does. draw(n, 2 * m) draws a mesh of n vertices once for each of m objects
// with both images; draw(n, 2, 0, 2 * k) draws object k alone. Both images
// get the depth of the projection as s3_camera_vertex describes it; with
// pglPerspectiveReversedZ the near image lands at depth z_near / zeta in
// (0, 1], the far one below 0 (clipped), a point at pi/2 at depth 0, which a
// depth buffer cleared to 0 and compared with "greater" never draws.
struct ObjectVertexInput {
    @location(0) position: vec4<f32>,
    @builtin(instance_index) instance: u32,
}

struct ObjectVertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    // model_view * p for the representative drawn: the point as the eye
    // sees it, the eye at (0, 0, 0, 1).
    @location(0) eye_position: vec4<f32>,
    // The chart of the largest coordinate of eye_position, 0 = W, 1 = X,
    // 2 = Y, 3 = Z, ties to W, then X, then Y (the rule of pickBestCard).
    @location(1) card_index: f32,
}

// Column-major like PGL4: model_views[k][j][i] is row i of column j of
// object k's model-view.
@group(0) @binding(0) var<storage, read> model_views: array<array<vec4<f32>, 4>>;
@group(0) @binding(1) var<uniform> object_projection: array<vec4<f32>, 4>;

// m * p, each row summed from column 0 to 3, left to right.
fn object_apply(m: array<vec4<f32>, 4>, p: vec4<f32>) -> vec4<f32> {
    return vec4<f32>(
        m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0] * p.w,
        m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1] * p.w,
        m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2] * p.w,
        m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3] * p.w
    );
}

fn object_card(e: vec4<f32>) -> f32 {
    let a = abs(e);
    if (a.w >= a.x && a.w >= a.y && a.w >= a.z) {
        return 0.0;
    } else if (a.x >= a.y && a.x >= a.z) {
        return 1.0;
    } else if (a.y >= a.z) {
        return 2.0;
    }
    return 3.0;
}

@vertex
fn s3_object_vertex(vertex_in: ObjectVertexInput) -> ObjectVertexOutput {
    let object = vertex_in.instance >> 1u;
    // Odd instances draw the antipodal representative, the other image.
    let sign = select(1.0, -1.0, (vertex_in.instance & 1u) == 1u);
    let eye = object_apply(model_views[object], vertex_in.position * sign);
    var result: ObjectVertexOutput;
    result.clip_position = object_apply(object_projection, eye);
    result.eye_position = eye;
    result.card_index = object_card(eye);
    return result;
}
