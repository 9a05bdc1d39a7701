// A camera on S3: the homogeneous position moved by the view isometry and
// projected as it stands, clip = projection * (view * position), with no
// division by a chart coordinate first. The GPU's own clipping then keeps what
// lies in front of the eye, and a point ahead lands where the gnomonic
// projection from the eye puts it. Compiles by itself.
//
// Each point of elliptic space is seen twice, near along one geodesic and far
// (at pi minus the near distance) along the opposite one; the representatives
// p and -p are those two images. An odd instance index negates the position,
// so draw(n, 2) sends both representatives and draw(n, 1) the given one. With
// e = view * p and the eye's pglPerspective(fovy, aspect, n, f), the GPU keeps
// the representative with e.z < 0 and e.w > 0, the near image, at depth
// f/(f - n) * (1 - n/zeta), zeta = -e.z/e.w its chart distance along the view
// axis; a far image (e.w < 0) and a point at distance pi/2 (e.w = 0) land past
// depth 1 and are clipped. Two instances with pglPerspective therefore draw
// the near image of every point without a sign chosen on the host. A
// projection whose depth row is (0, 0, -1/2, -n/2) instead of
// pglPerspective's keeps both: the near image at depth 1/2 - n/(2 zeta) in
// [0, 1/2), a point at pi/2 at 1/2, the far image in (1/2, 1], so that depth
// grows with the distance from the eye along each geodesic over all of
// (0, pi) and every near image hides every far one.
struct CameraVertexInput {
    @location(0) position: vec4<f32>,
    @builtin(instance_index) instance: u32,
}

struct CameraVertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    // view * p for the representative drawn: its angle from the chart origin
    // atan2(|xyz|, w) is the distance from the eye along the image's geodesic.
    @location(0) eye_position: vec4<f32>,
    // The chart of the largest coordinate of eye_position, 0 = W, 1 = X,
    // 2 = Y, 3 = Z, ties to W, then X, then Y (the rule of pickBestCard):
    // 0 holds the points within 45 degrees (along an axis) to 54.7 (along a
    // diagonal) of the eye or of its antipode, the others the sides.
    @location(1) card_index: f32,
}

// Column-major like PGL4: view[j][i] is row i of column j.
@group(0) @binding(0) var<uniform> view: array<vec4<f32>, 4>;
@group(0) @binding(1) var<uniform> projection: array<vec4<f32>, 4>;

// m * p, each row summed from column 0 to 3, left to right.
fn camera_apply(m: array<vec4<f32>, 4>, p: vec4<f32>) -> vec4<f32> {
    return vec4<f32>(
        m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0] * p.w,
        m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1] * p.w,
        m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2] * p.w,
        m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3] * p.w
    );
}

fn camera_card(e: vec4<f32>) -> f32 {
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
fn s3_camera_vertex(vertex_in: CameraVertexInput) -> CameraVertexOutput {
    // Odd instances draw the antipodal representative, the other image.
    let sign = select(1.0, -1.0, (vertex_in.instance & 1u) == 1u);
    let eye = camera_apply(view, vertex_in.position * sign);
    var result: CameraVertexOutput;
    result.clip_position = camera_apply(projection, eye);
    result.eye_position = eye;
    result.card_index = camera_card(eye);
    return result;
}
