// Position q on S^3 and tangent velocity v at q, 32 bytes (host layout
// GpuGeodesicState).
struct GeodesicState {
    qx: f32,
    qy: f32,
    qz: f32,
    qw: f32,
    vx: f32,
    vy: f32,
    vz: f32,
    vw: f32,
}
