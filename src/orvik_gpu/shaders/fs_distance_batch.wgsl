// Fubini-Study distance from each point of `positions` to `reference`, in
// radians in [0, pi/2]. Needs the HomVec4 prelude ahead of it.
@group(0) @binding(0) var<storage, read> positions: array<HomVec4>;
@group(0) @binding(1) var<storage, read_write> distances: array<f32>;
@group(0) @binding(2) var<uniform> reference: HomVec4;

// Summed left to right in x, y, z, w order, as the double-precision kernel does.
fn hom_dot(a: HomVec4, b: HomVec4) -> f32 {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

fn hom_norm(v: HomVec4) -> f32 {
    return sqrt(hom_dot(v, v));
}

@compute @workgroup_size(64)
fn fs_distance_batch(@builtin(global_invocation_id) id: vec3<u32>) {
    let i = id.x;
    if (i >= arrayLength(&positions)) {
        return;
    }
    let p = positions[i];
    let q = reference;
    let n1 = hom_norm(p);
    let n2 = hom_norm(q);
    // A zero vector names no point; it is at distance 0 from everything.
    if (n1 < 1e-15 || n2 < 1e-15) {
        distances[i] = 0.0;
        return;
    }
    // Rounding can push the quotient just past 1, where acos is undefined.
    // The absolute value makes p and -p the same point.
    let cos_theta = clamp(abs(hom_dot(p, q)) / (n1 * n2), 0.0, 1.0);
    distances[i] = acos(cos_theta);
}
