// A homogeneous point of RP^3 in single precision, 16 bytes; an array<HomVec4>
// has the 16-byte stride of the host layout GpuHomVec4.
struct HomVec4 {
    x: f32,
    y: f32,
    z: f32,
    w: f32,
}
