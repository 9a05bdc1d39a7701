#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets, fuzz/corpus/<target>/<name>.

Each seed spells out one of the library's documented edge cases in the byte
format of fuzz_input.hpp, so that fuzzing starts from inputs that already
reach the interesting branches. Numbers are written as raw 64-bit patterns
(tag 0x40), which decode the same whatever the table of special values holds.
Run it again after changing a target's input layout.
"""

import math
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"
NAN = float("nan")
INF = float("inf")


def f64(v):
    return b"\x40" + struct.pack("<d", v)


def f64_bits(bits):
    return b"\x40" + struct.pack("<Q", bits)


def f32(v):
    # Flag byte 0: the float is the rounding of a decoded double.
    return b"\x00" + f64(v)


def u64(v):
    return struct.pack("<Q", v)


def byte(v):
    return bytes([v & 0xFF])


def point(*c):
    return b"".join(f64(v) for v in c)


def matrix(data):
    assert len(data) == 16
    return b"".join(f64(v) for v in data)


def diag(a, b, c, d):
    return [a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d]


IDENTITY = diag(1, 1, 1, 1)
IOTA = [float(k) for k in range(16)]
ONE_TO_16 = [float(k + 1) for k in range(16)]
ROT_4D = [0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0]


def translate(tx, ty, tz):
    return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1]


def write(target, name, data):
    d = ROOT / target
    d.mkdir(parents=True, exist_ok=True)
    (d / name).write_bytes(data)


def point_seeds():
    R = 5838400.0
    seeds = {
        "infinity_direction": point(3, 4, 0, 0) + point(1, 0, 0, 5e-7) + f64(1e-8) + f64(1000) + f64(R) + f64(0.5),
        "multiples": point(1, 2, 3, 4) + point(-2, -4, -6, -8) + f64(1e-8) + f64(0) + f64(R) + f64(-3),
        "zero_and_w_eps": point(0, 0, 0, 0) + point(1, 0, 0, 1e-6) + f64(0) + f64(-1000) + f64(0) + f64(NAN),
        "nan_and_inf": point(NAN, 1, 1, 1) + point(INF, 0, 0, 1) + f64(1) + f64(INF) + f64(1) + f64(1.5),
        "below_threshold": point(1e-16, 0, 0, 0) + point(5e-16, 0, 0, 0) + f64(1e-15) + f64(2 * math.pi * R)
        + f64(R) + f64(-1),
        "overflowing_squares": point(1e154, 1e154, 0, 0) + point(5e-324, -0.0, 0, 0) + f64(1e-12) + f64(1e308)
        + f64(1e-300) + f64(0),
        "orthogonal": point(2, 0, 0, 0) + point(0, 0, 0, -3) + f64(0.5) + f64(-R) + f64(R) + f64(1),
        "negative_nan_payload": point(1, 1, 1, 1) + f64_bits(0xFFF8DEADBEEF0001) + point(0, 0, 3)
        + f64(-1e-8) + f64(1) + f64(-R) + f64_bits(0xFFF8000000000000),
    }
    for name, data in seeds.items():
        write("fuzz_point", name, data)


def simd_seeds():
    vecs = [(3, 0, 0, 4), (1e-8, 0, 0, 0), (1e-7, 0, 0, 0), (0, 0, 0, 0), (NAN, 1, 1, 1), (1e20, 1e20, 0, 0),
            (-0.0, -1, 1e-45, 3.4028234663852886e38)]
    doubles = [4.0, 1.0, 9.0, 0.0, -0.0, -4.0, INF, NAN, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308]
    for i, v in enumerate(vecs):
        w = vecs[(i + 1) % len(vecs)]
        x = doubles[i % len(doubles)]
        raw = struct.unpack("<Q", struct.pack("<d", doubles[(i + 5) % len(doubles)]))[0]
        data = b"".join(f32(c) for c in v) + b"".join(f32(c) for c in w) + f64(x) + u64(raw)
        write("fuzz_simd", f"case_{i}", data)
    # Raw float lanes (flag byte 1), a negative NaN among them.
    data = b"".join(b"\x01" + u64(b) for b in (0xFFC00001, 0x00000001, 0x7F7FFFFF, 0x80000000)) * 2
    write("fuzz_simd", "raw_lanes", data + f64(NAN) + u64(0xFFF0000000000001))


def pgl4_seeds():
    seeds = {
        "iota_translate": matrix(IOTA) + matrix(translate(10, 20, 30)) + point(1, 2, 3, 1)
        + f64(10) + f64(20) + f64(30) + f64(math.pi / 2) + byte(1) + byte(2) + f64(-7.5),
        "translate_scale": matrix(translate(10, 20, 30)) + matrix(diag(2, 2, 2, 1)) + point(1, 2, 3, 1)
        + f64(0) + f64(0) + f64(0) + f64(math.pi / 4) + byte(3) + byte(3) + f64(NAN),
        "zero_and_nan": matrix([0.0] * 16) + matrix([NAN] + [1.0] * 15) + point(INF, -0.0, 5e-324, 1)
        + f64(INF) + f64(-INF) + f64(NAN) + f64(INF) + byte(0) + byte(0) + f64(-0.0),
        "extremes": matrix([1.7976931348623157e308, 5e-324] * 8) + matrix(IDENTITY) + point(1e300, -1e-300, 3, 0)
        + f64(1e-320) + f64(-1e308) + f64(2) + f64(1e22) + byte(2) + byte(1) + f64(1),
    }
    for name, data in seeds.items():
        write("fuzz_pgl4", name, data)


def large_cap_bytes(e=0):
    # Diagonal entries ±(1 + b/256), off-diagonal (b − 127.5)/1275; exponent e − 40.
    out = b""
    for k in range(16):
        if k % 5 == 0:
            out += byte(k % 2) + byte(64 * (k // 5))
        else:
            out += byte(127 + k)
    return out + byte(40 + e)


def det_inverse_seeds():
    seeds = {
        "scale_regularised": matrix(diag(2, 3, 4, 1)) + f64(1e-10) + byte(15) + large_cap_bytes(),
        "rank_two": matrix(ONE_TO_16) + f64(0) + byte(15) + large_cap_bytes(20),
        "identity_no_step": matrix(IDENTITY) + f64(0) + byte(0) + large_cap_bytes(-30),
        "identity_seven": matrix(IDENTITY) + f64(0) + byte(7) + large_cap_bytes(30),
        "zero": matrix([0.0] * 16) + f64(0) + byte(3) + large_cap_bytes(),
        "tiny_det": matrix(diag(1e-4, 1e-4, 1e-4, 1e-4)) + f64(0) + byte(64) + large_cap_bytes(),
        "small_det": matrix(diag(1e-3, 1e-3, 1e-3, 1e-3)) + f64(0) + byte(40) + large_cap_bytes(),
        "negative_det": matrix(diag(-2, 2, 2, 2)) + f64(0.5) + byte(20) + large_cap_bytes(),
        "nan_entry": matrix(diag(NAN, 1, 1, 1)) + f64(0) + byte(8) + large_cap_bytes(),
        "huge_entries": matrix(diag(1e300, 1e300, 1e-300, 1)) + f64(INF) + byte(2) + large_cap_bytes(),
    }
    for name, data in seeds.items():
        write("fuzz_det_inverse", name, data)


def operators_seeds():
    seeds = {
        "sequence_resonance": matrix(ONE_TO_16) + matrix(translate(3, 0, 0)) + f64(1e-8) + f64(1) + byte(0),
        "rotation": matrix(ROT_4D) + matrix(diag(2, 1, 1, 1)) + f64(1e-8) + f64(0) + byte(2),
        "zero_no_delta": matrix([0.0] * 16) + matrix(IDENTITY) + f64(0) + f64(-0.5) + byte(3),
        "identity": matrix(IDENTITY) + matrix(IDENTITY) + f64(1e-300) + f64(INF) + byte(1),
        "non_finite": matrix([INF, NAN] + [1.0] * 14) + matrix([1e308] * 16) + f64(-1e-8) + f64(NAN) + byte(0),
    }
    for name, data in seeds.items():
        write("fuzz_operators", name, data)


def gpu_seeds():
    def case(mode, points, out_len, head, tail, ref, m):
        return (byte(mode) + byte(len(points)) + byte(out_len) + byte(head) + byte(tail) + point(*ref) + matrix(m)
                + b"".join(point(*p) for p in points))

    axes = [(1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0)]
    many = [(k, -k, 0.5 * k, 1) for k in range(19)]
    seeds = {
        "distances": case(3, axes, 3, 1, 1, (1, 0, 0, 0), IDENTITY),
        "translate_two": case(4, [(0, 0, 0, 1), (1, 0, 0, 1)], 2, 0, 0, (0, 0, 0, 0), translate(1, 0, 0)),
        "short_output": case(0, axes, 2, 2, 2, (1, 2, 3, 4), IOTA),
        "long_output": case(6, axes[:2], 5, 0, 2, (NAN, 0, 0, 1), IOTA),
        "empty": case(1, [], 4, 1, 0, (1, 1, 1, 1), IDENTITY),
        "odd_lengths": case(5, many, 17, 1, 1, (0.5, -1, 2, 1), ONE_TO_16),
        "beyond_float": case(2, [(3.5e38, -3.5e38, 1e-50, NAN), (3.4028235677973366e38, 0, 0, 0)], 2, 0, 0,
                             (0, 0, 0, 1e-16), [1e39] * 16),
    }
    for name, data in seeds.items():
        write("fuzz_gpu", name, data)


def portable_math_seeds():
    # x, y, then a signed step from x to its neighbour.
    seeds = {
        "one_and_below": f64(1.0) + f64(0.9999999999999999) + byte(0xFF),
        "minus_one": f64(-1.0) + f64(-0.5) + byte(1),
        "half_boundary": f64(0.5) + f64(-0.5) + byte(0xFF),
        "half_pi": f64(math.pi / 2) + f64(math.pi) + byte(1),
        "closest_to_a_quadrant": f64(6381956970095103.0 * 2.0 ** 797) + f64(1e300) + byte(1),
        "medium_limit": f64(823549.6) + f64(823550.0) + byte(0xFF),
        "subnormal": f64_bits(1) + f64_bits(0x000FFFFFFFFFFFFF) + byte(1),
        "largest": f64_bits(0x7FEFFFFFFFFFFFFF) + f64(16.0) + byte(0xFF),
        "negative_nan": f64_bits(0xFFF8000000000ABC) + f64(-INF) + byte(0),
    }
    for name, data in seeds.items():
        write("fuzz_portable_math", name, data)


def s3_motion_seeds():
    # p, q, v, up, angle, t, a matrix for quaternionsOf and pglOrthonormalize,
    # then the step's matrix.
    c, h = math.cos(0.5), math.sin(0.5)
    rot = [c, h, 0, 0, -h, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]
    seeds = {
        "walk": point(0, 0, 0, 1) + point(0, 0, 1e-9, 1) + point(0, 0, -1, 0) + point(0, 1, 0, 0)
        + f64(0.1) + f64(0.5) + matrix(rot) + matrix(diag(0.25, 0.75, 1, 0)),
        "parallel": point(1, 2, 3, 4) + point(-2, -4, -6, -8) + point(2, 4, 6, 8) + point(1, 2, 3, 4)
        + f64(1.0) + f64(1.0) + matrix(diag(-1, 1, 1, 1)) + matrix(IDENTITY),
        "half_pi": point(1, 0, 0, 0) + point(0, 1, 0, 0) + point(0, 0, 1, 0) + point(0, 0, 0, 1)
        + f64(math.pi / 2) + f64(0.5) + matrix(ROT_4D) + matrix(ONE_TO_16),
        "degenerate": point(0, 0, 0, 0) + point(NAN, 1, 0, 0) + point(INF, 0, 0, 0) + point(1e-16, 0, 0, 0)
        + f64(INF) + f64(NAN) + matrix([NAN] * 16) + matrix([0.0] * 16),
        "tiny_and_huge": point(1e150, 1e150, 0, 0) + point(1e150, 1e150, 1e-150, 0) + point(5e-324, 0, 1, 0)
        + point(0, 1e300, 0, 0) + f64(1e300) + f64(-1e300) + matrix(diag(3, 3, 3, 3)) + matrix(IOTA),
    }
    for name, data in seeds.items():
        write("fuzz_s3_motion", name, data)


def picking_seeds():
    # eye, forward, up; built?; fovy; reversed?; the projection's numbers (or a
    # matrix); the pixel; a centre and radius; three more vertices; nine
    # index bytes; a second radius; the interpolation fraction.
    idx = b"".join(byte(i) for i in (0, 1, 2, 1, 2, 3, 0, 4, 2))
    tail = point(0.1, 0.1, -1, 1) + f64(0.2) + point(-1, -1, -2, 1) + point(3, -1, -2, 1) + point(-1, 3, -2, 1)
    seeds = {
        "look_at": point(0, 0, 0, 1) + point(0, 0, -1, 0) + point(0, 1, 0, 0) + byte(1) + f64(1.0) + byte(0)
        + f64(1.5) + f64(0.1) + f64(10.0) + f64(0.25) + f64(-0.5) + tail + idx + f64(0.1) + f64(0.5),
        "reversed_tiny_near": point(0, 0, 0, 1) + point(0, 0, -1, 0) + point(0, 1, 0, 0) + byte(1) + f64(0.5)
        + byte(1) + f64(1.0) + f64(1e-9) + f64(1e-3) + f64(-1e-3) + tail + idx + f64(2.0) + f64(-1.0),
        "degenerate": point(0, 0, 0, 0) + point(NAN, 0, 0, 0) + point(0, 0, 0, 0) + byte(0) + matrix([0.0] * 16)
        + f64(NAN) + byte(0) + matrix([NAN] * 16) + f64(INF) + f64(NAN) + point(0, 0, 0, 0) + f64(-1.0)
        + point(1, 1, 1, 1) + point(1, 1, 1, 1) + point(2, 2, 2, 2) + idx + f64(NAN) + f64(NAN),
    }
    for name, data in seeds.items():
        write("fuzz_picking", name, data)


if __name__ == "__main__":
    point_seeds()
    simd_seeds()
    pgl4_seeds()
    det_inverse_seeds()
    operators_seeds()
    gpu_seeds()
    portable_math_seeds()
    s3_motion_seeds()
    picking_seeds()
