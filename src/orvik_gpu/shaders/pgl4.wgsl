// A projective transformation, column-major: data[j][i] is row i of column j,
// element j*4 + i of the host layout GpuPGL4. Columns are vec4<f32> because the
// uniform address space puts array elements on 16-byte boundaries.
struct PGL4 {
    data: array<vec4<f32>, 4>,
}
