// One purification step P <- 3P^2 - 2P^3 per 4x4 matrix, in place. Each eigenvalue
// e moves to 3e^2 - 2e^3: values near 0 and 1 converge quadratically, so repeated
// dispatches drive a nearly idempotent matrix to a projector. Matrix number n
// is the 16 floats from 16*n on, column-major like PGL4. Stands alone.
@group(0) @binding(0) var<storage, read_write> matrices: array<f32>;

// Row i, column j of A*B, summed over k = 0..3 from 0.0.
fn mat_mul_get(a: array<f32, 16>, b: array<f32, 16>, i: u32, j: u32) -> f32 {
    var sum: f32 = 0.0;
    for (var k: u32 = 0u; k < 4u; k++) {
        sum = sum + a[k * 4u + i] * b[j * 4u + k];
    }
    return sum;
}

@compute @workgroup_size(16)
fn idempotent_newton_step(@builtin(global_invocation_id) id: vec3<u32>) {
    let mat_idx = id.x;
    let base = mat_idx * 16u;
    // A trailing group of fewer than 16 floats is no matrix and stays as it is.
    if (base + 15u >= arrayLength(&matrices)) {
        return;
    }
    var p: array<f32, 16>;
    for (var k: u32 = 0u; k < 16u; k++) {
        p[k] = matrices[base + k];
    }
    var p2: array<f32, 16>;
    for (var i: u32 = 0u; i < 4u; i++) {
        for (var j: u32 = 0u; j < 4u; j++) {
            p2[j * 4u + i] = mat_mul_get(p, p, i, j);
        }
    }
    var p3: array<f32, 16>;
    for (var i: u32 = 0u; i < 4u; i++) {
        for (var j: u32 = 0u; j < 4u; j++) {
            p3[j * 4u + i] = mat_mul_get(p2, p, i, j);
        }
    }
    for (var k: u32 = 0u; k < 16u; k++) {
        matrices[base + k] = 3.0 * p2[k] - 2.0 * p3[k];
    }
}
