#include "orvik_kernel/internal/strict_fp.hpp"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "binding.hpp"
#include "catalogue.hpp"
#include "orvik_gpu/orvik_gpu.hpp"
#include "orvik_kernel/internal/portable_math.hpp"
#include "orvik_kernel/orvik_kernel.hpp"

namespace orvik_py {

namespace ok = orvik_kernel;
namespace og = orvik_gpu;

template <std::size_t N>
std::array<double, N> numbers(py::handle obj, const char* what) {
    const std::string expected = std::string(what) + " takes " + std::to_string(N) + " numbers";
    if (obj.is_none() || py::isinstance<py::str>(obj) || py::isinstance<py::bytes>(obj)) {
        throw py::type_error(expected + ", not " + std::string(py::str(py::type::handle_of(obj).attr("__name__"))));
    }
    if (py::isinstance<py::array>(obj)) {
        const auto a = py::reinterpret_borrow<py::array>(obj);
        const char kind = a.dtype().kind();
        if (kind != 'f' && kind != 'i' && kind != 'u') {
            throw py::type_error(expected + ", not an array of dtype " + std::string(py::str(a.dtype())));
        }
        if (a.ndim() != 1 || a.shape(0) != static_cast<py::ssize_t>(N)) {
            throw py::value_error(expected + ": expected an array of shape (" + std::to_string(N) + ",), got shape " +
                                  std::string(py::str(py::tuple(py::cast(std::vector<py::ssize_t>(
                                      a.shape(), a.shape() + a.ndim()))))));
        }
    } else if (!PySequence_Check(obj.ptr())) {
        throw py::type_error(expected + ", not " + std::string(py::str(py::type::handle_of(obj).attr("__name__"))));
    }
    const auto seq = py::reinterpret_borrow<py::sequence>(obj);
    if (seq.size() != N) {
        throw py::value_error(expected + ", got " + std::to_string(seq.size()));
    }
    std::array<double, N> r{};
    for (std::size_t k = 0; k < N; ++k) {
        const py::object item = seq[k];
        if (py::isinstance<py::str>(item) || !PyNumber_Check(item.ptr())) {
            throw py::type_error(expected + "; element " + std::to_string(k) + " is a " +
                                 std::string(py::str(py::type::handle_of(item).attr("__name__"))));
        }
        // PyFloat_AsDouble, not a pybind11 cast: a number that is no real
        // one (complex) must be a TypeError, not a RuntimeError.
        r[k] = PyFloat_AsDouble(item.ptr());
        if (r[k] == -1.0 && PyErr_Occurred() != nullptr) {
            PyErr_Clear();
            throw py::type_error(expected + "; element " + std::to_string(k) + " is a " +
                                 std::string(py::str(py::type::handle_of(item).attr("__name__"))) +
                                 ", not a real number");
        }
    }
    return r;
}

template std::array<double, 4> numbers<4>(py::handle, const char*);
template std::array<double, 16> numbers<16>(py::handle, const char*);

namespace {

/// Returns `v` as Python reads it back: the shortest round-trip digits, and
/// the non-finite values spelled so that they need no import.
std::string literal(double v) {
    if (std::isnan(v)) return "float('nan')";
    if (std::isinf(v)) return v > 0 ? "float('inf')" : "-float('inf')";
    return std::string(py::repr(py::float_(v)));
}

/// Raises the IndexError for coordinate `given`: the library's report for an
/// index past the end, Python's wording for a negative one beyond −4 (the
/// library has no negative indices to report).
[[noreturn]] void pointIndexError(py::ssize_t given) {
    if (given < 0) {
        throw py::index_error("orvik: HomVec4 index " + std::to_string(given) + " out of range for length 4");
    }
    char report[256];
    ok::detail::homVec4IndexOutOfBoundsMessage(report, sizeof report, static_cast<std::size_t>(given));
    throw py::index_error(report);
}

/// Returns index `i` of a length-4 axis, Python's negative indices counted
/// from the end. An index the library would refuse raises IndexError with the
/// library's report, before the library is called: its refusal would end the
/// interpreter.
std::size_t pointIndex(py::ssize_t i) {
    const py::ssize_t k = i < 0 ? i + 4 : i;
    if (k < 0 || k > 3) pointIndexError(i);
    return static_cast<std::size_t>(k);
}

/// Returns (row, col) for PGL4's get and set, checked and reported as
/// pointIndex does, with the library's report naming the flat index.
std::pair<std::size_t, std::size_t> entryIndex(std::pair<py::ssize_t, py::ssize_t> rc) {
    const py::ssize_t r = rc.first < 0 ? rc.first + 4 : rc.first;
    const py::ssize_t c = rc.second < 0 ? rc.second + 4 : rc.second;
    if (r < 0 || c < 0) {
        throw py::index_error("orvik: PGL4 index (" + std::to_string(rc.first) + ", " + std::to_string(rc.second) +
                              ") out of range for 4 rows and 4 columns");
    }
    if (r > 3 || c > 3) {
        char report[256];
        ok::detail::pgl4IndexOutOfBoundsMessage(report, sizeof report, static_cast<std::size_t>(r),
                                                static_cast<std::size_t>(c));
        throw py::index_error(report);
    }
    return {static_cast<std::size_t>(r), static_cast<std::size_t>(c)};
}

ok::HomVec4 pointOf(py::handle seq) {
    const auto v = numbers<4>(seq, "HomVec4");
    return ok::HomVec4::init(v[0], v[1], v[2], v[3]);
}

ok::PGL4 matrixOf(py::handle seq) {
    if (py::isinstance<py::array>(seq) && py::reinterpret_borrow<py::array>(seq).ndim() == 2) {
        throw py::value_error("PGL4 takes 16 numbers in storage order (column-major); for a (4, 4) array "
                              "indexed [row, col], use PGL4.fromRowMajor");
    }
    return ok::PGL4::init(numbers<16>(seq, "PGL4"));
}

ok::PGL4 matrixOfRows(py::handle rows) {
    const std::string what = "PGL4.fromRowMajor takes 4 rows of 4 numbers";
    if (py::isinstance<py::array>(rows)) {
        const auto a = py::reinterpret_borrow<py::array>(rows);
        if (a.ndim() != 2 || a.shape(0) != 4 || a.shape(1) != 4) {
            throw py::value_error(what + ": expected an array of shape (4, 4)");
        }
    } else if (rows.is_none() || py::isinstance<py::str>(rows) || !PySequence_Check(rows.ptr())) {
        throw py::type_error(what + ", not " + std::string(py::str(py::type::handle_of(rows).attr("__name__"))));
    }
    const auto seq = py::reinterpret_borrow<py::sequence>(rows);
    if (seq.size() != 4) {
        throw py::value_error(what + ", got " + std::to_string(seq.size()) + " rows");
    }
    double m[4][4];
    for (std::size_t r = 0; r < 4; ++r) {
        const auto row = numbers<4>(seq[r], "a row of PGL4.fromRowMajor");
        for (std::size_t c = 0; c < 4; ++c) m[r][c] = row[c];
    }
    return ok::PGL4::fromRowMajor(m);
}

std::string reprOf(const ok::HomVec4& p) {
    return "HomVec4(" + literal(p.x) + ", " + literal(p.y) + ", " + literal(p.z) + ", " + literal(p.w) + ")";
}

std::string reprOf(const ok::PGL4& m) {
    std::string s = "PGL4([";
    for (std::size_t k = 0; k < 16; ++k) s += (k == 0 ? "" : ", ") + literal(m.data[k]);
    return s + "])";
}

py::tuple tupleOf(const double* v, std::size_t n) {
    py::tuple t(n);
    for (std::size_t k = 0; k < n; ++k) t[k] = py::float_(v[k]);
    return t;
}

py::tuple tupleOf(const ok::HomVec4& p) {
    // Field by field: the four are separate members, not an array.
    const double c[4] = {p.x, p.y, p.z, p.w};
    return tupleOf(c, 4);
}

ok::F32x4 lanesOf(py::handle seq) {
    // Each number rounded to f32 to nearest, ties to even, as a C++ caller's
    // conversion does.
    const auto v = numbers<4>(seq, "an F32x4");
    return ok::f32x4(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                     static_cast<float>(v[3]));
}

void bindTypes(py::module_& m) {
    py::enum_<ok::AffineCard>(m, "AffineCard")
        .value("UW", ok::AffineCard::UW)
        .value("UX", ok::AffineCard::UX)
        .value("UY", ok::AffineCard::UY)
        .value("UZ", ok::AffineCard::UZ);

    py::class_<ok::HomVec4>(m, "HomVec4")
        .def(py::init([](double x, double y, double z, double w) { return ok::HomVec4::init(x, y, z, w); }),
             py::arg("x"), py::arg("y"), py::arg("z"), py::arg("w"))
        .def(py::init(&pointOf), py::arg("coordinates"))
        .def_readwrite("x", &ok::HomVec4::x)
        .def_readwrite("y", &ok::HomVec4::y)
        .def_readwrite("z", &ok::HomVec4::z)
        .def_readwrite("w", &ok::HomVec4::w)
        .def_static("init", &ok::HomVec4::init, py::arg("x"), py::arg("y"), py::arg("z"), py::arg("w"))
        .def_static("fromCartesian", &ok::HomVec4::fromCartesian, py::arg("x"), py::arg("y"), py::arg("z"))
        .def("cartesian3", [](const ok::HomVec4& p) { return tupleOf(p.cartesian3().data(), 3); })
        .def("norm", &ok::HomVec4::norm)
        .def("normalize", &ok::HomVec4::normalize)
        .def("dot", &ok::HomVec4::dot, py::arg("b"))
        .def("isSamePoint", &ok::HomVec4::isSamePoint, py::arg("b"), py::arg("tol"))
        .def("isAntipodalTo", &ok::HomVec4::isAntipodalTo, py::arg("b"), py::arg("tol"))
        .def("pickBestCard", &ok::HomVec4::pickBestCard)
        .def("isFinite", &ok::HomVec4::isFinite)
        .def("__getitem__", [](const ok::HomVec4& p, py::ssize_t i) { return p[pointIndex(i)]; })
        .def("__setitem__", [](ok::HomVec4& p, py::ssize_t i, double v) { p[pointIndex(i)] = v; })
        .def("__len__", [](const ok::HomVec4&) { return 4; })
        .def("__iter__", [](const ok::HomVec4& p) { return py::iter(tupleOf(p)); })
        .def("__array__", [](const ok::HomVec4& p, py::object dtype) {
            py::array_t<double> a(4);
            for (std::size_t k = 0; k < 4; ++k) a.mutable_data()[k] = p[k];
            return dtype.is_none() ? py::object(a) : a.attr("astype")(dtype);
        }, py::arg("dtype") = py::none())
        .def("__matmul__", &ok::HomVec4::dot, py::is_operator())
        .def("__eq__", [](const ok::HomVec4& a, const ok::HomVec4& b) { return a == b; }, py::is_operator())
        .def("__ne__", [](const ok::HomVec4& a, const ok::HomVec4& b) { return !(a == b); }, py::is_operator())
        .def("__repr__", [](const ok::HomVec4& p) { return reprOf(p); })
        .def(py::pickle([](const ok::HomVec4& p) { return tupleOf(p); },
                        [](const py::tuple& t) { return pointOf(t); }))
        // Mutable, and equal under IEEE ==, where +0 equals -0 and NaN
        // equals nothing: no hash could agree with that equality.
        .attr("__hash__") = py::none();

    py::class_<ok::PGL4>(m, "PGL4")
        .def(py::init(&matrixOf), py::arg("data"))
        .def_property_readonly("data", [](const ok::PGL4& a) { return tupleOf(a.data.data(), 16); })
        .def_static("identity", &ok::PGL4::identity)
        .def_static("init", [](py::handle data) { return matrixOf(data); }, py::arg("data"))
        .def_static("fromRowMajor", &matrixOfRows, py::arg("rows"))
        .def("get", [](const ok::PGL4& a, py::ssize_t row, py::ssize_t col) {
            const auto [r, c] = entryIndex({row, col});
            return a.get(r, c);
        }, py::arg("row"), py::arg("col"))
        .def("set", [](ok::PGL4& a, py::ssize_t row, py::ssize_t col, double v) {
            const auto [r, c] = entryIndex({row, col});
            a.set(r, c, v);
        }, py::arg("row"), py::arg("col"), py::arg("val"))
        .def("__getitem__", [](const ok::PGL4& a, std::pair<py::ssize_t, py::ssize_t> rc) {
            const auto [r, c] = entryIndex(rc);
            return a.get(r, c);
        })
        .def("__setitem__", [](ok::PGL4& a, std::pair<py::ssize_t, py::ssize_t> rc, double v) {
            const auto [r, c] = entryIndex(rc);
            a.set(r, c, v);
        })
        .def("apply", &ok::PGL4::apply, py::arg("v"))
        .def_static("mul", &ok::PGL4::mul, py::arg("a"), py::arg("b"))
        .def("transpose", &ok::PGL4::transpose)
        .def("det", &ok::PGL4::det)
        .def("normalizeDet", &ok::PGL4::normalizeDet)
        .def("inverse", &ok::PGL4::inverse, py::arg("delta"), py::arg("max_iter"))
        .def("inverseResidual", &ok::PGL4::inverseResidual, py::arg("x"))
        .def("inverseResidualBelow", &ok::PGL4::inverseResidualBelow, py::arg("x"), py::arg("tol"))
        .def("isFinite", &ok::PGL4::isFinite)
        .def("affineInverse", &ok::PGL4::affineInverse)
        // One overload that looks at the operand's type: two overloads would
        // make every `m @ p` try, and fail, the product first, which costs
        // more than the product.
        .def("__matmul__", [](const ok::PGL4& a, py::handle b) -> py::object {
            if (py::isinstance<ok::HomVec4>(b)) return py::cast(a.apply(b.cast<const ok::HomVec4&>()));
            if (py::isinstance<ok::PGL4>(b)) return py::cast(ok::PGL4::mul(a, b.cast<const ok::PGL4&>()));
            return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        }, py::is_operator())
        .def("__eq__", [](const ok::PGL4& a, const ok::PGL4& b) { return a == b; }, py::is_operator())
        .def("__ne__", [](const ok::PGL4& a, const ok::PGL4& b) { return !(a == b); }, py::is_operator())
        .def("__repr__", [](const ok::PGL4& a) { return reprOf(a); })
        .def(py::pickle([](const ok::PGL4& a) { return tupleOf(a.data.data(), 16); },
                        [](const py::tuple& t) { return matrixOf(t); }))
        .attr("__hash__") = py::none();

    // The two pairs are small value types with named fields that also unpack
    // as a tuple, (l, r) and (q, v), in the order of their C++ members.
    py::class_<ok::QuaternionPair>(m, "QuaternionPair")
        .def(py::init([](const ok::HomVec4& l, const ok::HomVec4& r) { return ok::QuaternionPair{l, r}; }),
             py::arg("l"), py::arg("r"))
        .def_readwrite("l", &ok::QuaternionPair::l)
        .def_readwrite("r", &ok::QuaternionPair::r)
        .def("__iter__", [](const ok::QuaternionPair& p) { return py::iter(py::make_tuple(p.l, p.r)); })
        .def("__repr__", [](const ok::QuaternionPair& p) {
            return "QuaternionPair(" + reprOf(p.l) + ", " + reprOf(p.r) + ")";
        });

    py::class_<ok::GeodesicRay>(m, "GeodesicRay")
        .def(py::init([](const ok::HomVec4& o, const ok::HomVec4& d) { return ok::GeodesicRay{o, d}; }),
             py::arg("origin"), py::arg("direction"))
        .def_readwrite("origin", &ok::GeodesicRay::origin)
        .def_readwrite("direction", &ok::GeodesicRay::direction)
        .def("__iter__", [](const ok::GeodesicRay& r) { return py::iter(py::make_tuple(r.origin, r.direction)); })
        .def("__repr__", [](const ok::GeodesicRay& r) {
            return "GeodesicRay(" + reprOf(r.origin) + ", " + reprOf(r.direction) + ")";
        });
    py::class_<ok::RayHit>(m, "RayHit")
        .def(py::init([](double t, double u, double v) { return ok::RayHit{t, u, v}; }), py::arg("t"), py::arg("u"),
             py::arg("v"))
        .def_readwrite("t", &ok::RayHit::t)
        .def_readwrite("u", &ok::RayHit::u)
        .def_readwrite("v", &ok::RayHit::v)
        .def("__iter__", [](const ok::RayHit& h) { return py::iter(py::make_tuple(h.t, h.u, h.v)); })
        .def("__repr__", [](const ok::RayHit& h) {
            return "RayHit(" + std::string(py::repr(py::float_(h.t))) + ", " + std::string(py::repr(py::float_(h.u))) +
                   ", " + std::string(py::repr(py::float_(h.v))) + ")";
        });
    py::class_<ok::MeshRayHit>(m, "MeshRayHit")
        .def_readwrite("hit", &ok::MeshRayHit::hit)
        .def_property_readonly("triangle", [](const ok::MeshRayHit& h) -> py::object {
            // No triangle is None rather than SIZE_MAX.
            if (h.triangle == SIZE_MAX) return py::none();
            return py::int_(h.triangle);
        })
        .def("__repr__", [](const ok::MeshRayHit& h) {
            return "MeshRayHit(t=" + std::string(py::repr(py::float_(h.hit.t))) + ", triangle=" +
                   (h.triangle == SIZE_MAX ? std::string("None") : std::to_string(h.triangle)) + ")";
        });
    py::class_<ok::GeodesicState>(m, "GeodesicState")
        .def(py::init([](const ok::HomVec4& q, const ok::HomVec4& v) { return ok::GeodesicState{q, v}; }),
             py::arg("q"), py::arg("v"))
        .def_readwrite("q", &ok::GeodesicState::q)
        .def_readwrite("v", &ok::GeodesicState::v)
        .def("__iter__", [](const ok::GeodesicState& y) { return py::iter(py::make_tuple(y.q, y.v)); })
        .def("__repr__", [](const ok::GeodesicState& y) {
            return "GeodesicState(" + reprOf(y.q) + ", " + reprOf(y.v) + ")";
        });

    // One vertex of the camera's CPU version; its batch fills arrays of
    // CameraVertex.dtype, the same struct byte for byte.
    py::class_<og::CameraVertex>(m, "CameraVertex")
        .def(py::init([](const ok::HomVec4& clip, const ok::HomVec4& eye, ok::AffineCard card) {
            return og::CameraVertex{clip, eye, card};
        }), py::arg("clip_position"), py::arg("eye_position"), py::arg("card"))
        .def_readwrite("clip_position", &og::CameraVertex::clip_position)
        .def_readwrite("eye_position", &og::CameraVertex::eye_position)
        .def_readwrite("card", &og::CameraVertex::card)
        .def_property_readonly_static("dtype", [](py::handle) { return cameraVertexDtype(); })
        .def("__iter__", [](const og::CameraVertex& v) {
            return py::iter(py::make_tuple(v.clip_position, v.eye_position, v.card));
        })
        .def("__repr__", [](const og::CameraVertex& v) {
            return "CameraVertex(" + reprOf(v.clip_position) + ", " + reprOf(v.eye_position) + ", AffineCard." +
                   std::string(py::str(py::cast(v.card).attr("name"))) + ")";
        });
}

void bindMotions(py::module_& m) {
    m.def("pglGeodesicTranslate", &ok::pglGeodesicTranslate, py::arg("p"), py::arg("v"), py::arg("angle"));
    m.def("pglGeodesicTranslateMeters", &ok::pglGeodesicTranslateMeters, py::arg("p"), py::arg("v"),
          py::arg("s_meters"), py::arg("R_meters"));
    m.def("geodesicExp", &ok::geodesicExp, py::arg("p"), py::arg("v"));
    m.def("geodesicLog", &ok::geodesicLog, py::arg("p"), py::arg("q"));
    m.def("geodesicDistance", &ok::geodesicDistance, py::arg("p"), py::arg("q"));
    m.def("cameraRay", &ok::cameraRay, py::arg("view"), py::arg("projection"), py::arg("ndc_x"), py::arg("ndc_y"));
    m.def("geodesicRayPoint", &ok::geodesicRayPoint, py::arg("ray"), py::arg("t"));
    m.def("geodesicRayBall", &ok::geodesicRayBall, py::arg("ray"), py::arg("center"), py::arg("radius"));
    m.def("geodesicRayTriangle", &ok::geodesicRayTriangle, py::arg("ray"), py::arg("a"), py::arg("b"), py::arg("c"));
    m.def("ballInView", &ok::ballInView, py::arg("view"), py::arg("projection"), py::arg("center"), py::arg("radius"));
    m.def("s3Distance", &ok::s3Distance, py::arg("p"), py::arg("q"));
    m.def("geodesicInterpolate", &ok::geodesicInterpolate, py::arg("p"), py::arg("q"), py::arg("t"));
    m.def("pglFromQuaternions", &ok::pglFromQuaternions, py::arg("l"), py::arg("r"));
    m.def("quaternionsOf", &ok::quaternionsOf, py::arg("m"));
    m.def("pglInterpolate", &ok::pglInterpolate, py::arg("a"), py::arg("b"), py::arg("t"));
    m.def("pglOrthonormalize", &ok::pglOrthonormalize, py::arg("m"));
    m.def("pglLookAt", &ok::pglLookAt, py::arg("eye"), py::arg("forward"), py::arg("up"));
    m.def("geodesicFlow", &ok::geodesicFlow, py::arg("y"), py::arg("t"));
}

void bindFunctions(py::module_& m) {
    m.attr("W_EPS") = ok::W_EPS;
    m.attr("R_TOLMERA_KM") = ok::R_TOLMERA_KM;

    m.def("fsDistance", &ok::fsDistance, py::arg("a"), py::arg("b"));
    m.def("wFromDistance", &ok::wFromDistance, py::arg("s_meters"), py::arg("R_meters"));
    m.def("sFromW", &ok::sFromW, py::arg("W"), py::arg("R_meters"));

    m.def("pglTranslate", &ok::pglTranslate, py::arg("tx"), py::arg("ty"), py::arg("tz"));
    m.def("pglScale", &ok::pglScale, py::arg("sx"), py::arg("sy"), py::arg("sz"));
    m.def("pglRotateZ", &ok::pglRotateZ, py::arg("angle"));
    m.def("pglRotateXY", &ok::pglRotateXY, py::arg("angle"));
    m.def("pglRotateXZ", &ok::pglRotateXZ, py::arg("angle"));
    m.def("pglRotateYZ", &ok::pglRotateYZ, py::arg("angle"));
    m.def("pglRotateXW", &ok::pglRotateXW, py::arg("angle"));
    m.def("pglRotateYW", &ok::pglRotateYW, py::arg("angle"));
    m.def("pglRotateZW", &ok::pglRotateZW, py::arg("angle"));
    m.def("pglPerspective", &ok::pglPerspective, py::arg("fovy"), py::arg("aspect"), py::arg("z_near"),
          py::arg("z_far"));

    m.def("computeResonance", &ok::computeResonance, py::arg("a"));
    m.def("computeProjector", &ok::computeProjector, py::arg("jc"), py::arg("delta"));
    m.def("deformedTensorProduct", &ok::deformedTensorProduct, py::arg("x"), py::arg("y"), py::arg("epsilon"));

    m.def("simdDot4", [](py::handle a, py::handle b) { return ok::simdDot4(lanesOf(a), lanesOf(b)); },
          py::arg("a"), py::arg("b"));
    m.def("simdNormalize3", [](py::handle v) {
        const ok::F32x4 r = ok::simdNormalize3(lanesOf(v));
        const double lanes[4] = {r[0], r[1], r[2], r[3]};
        return tupleOf(lanes, 4);
    }, py::arg("v"));
    m.def("cordicInvSqrt", &ok::cordicInvSqrt, py::arg("x"));

    m.def("_portableMathSelected", &ok::internal::portableMathSelected);
    // For the digest test only, which hashes the arc sine on its own.
    m.def("_portableAsin", &ok::internal::portableAsin, py::arg("x"));
}

void bindShaders(py::module_& m) {
    m.attr("WORKGROUP_SIZE") = og::WORKGROUP_SIZE;
    m.attr("VERTEX_ENTRY_POINT") = py::str(og::VERTEX_ENTRY_POINT.data(), og::VERTEX_ENTRY_POINT.size());

    // Every text under its constant's name, and the table itself as a dict
    // in the library's order: the names come from WGSL_TEXTS, never from here.
    py::dict texts;
    for (const og::WgslText& t : og::WGSL_TEXTS) {
        const py::str name(t.name.data(), t.name.size());
        const py::str text(t.text.data(), t.text.size());
        texts[name] = text;
        m.attr(name) = text;
    }
    m.attr("WGSL_TEXTS") = texts;

    const auto names = [](std::span<const og::WgslText> parts) {
        py::list l;
        for (const og::WgslText& t : parts) l.append(py::str(t.name.data(), t.name.size()));
        return l;
    };
    m.def("buildWgslModule", [] { return std::string(og::buildWgslModule()); });
    m.def("buildWgslVertexModule", [] { return std::string(og::buildWgslVertexModule()); });
    m.def("wgslModuleParts", [names] { return names(og::wgslModuleParts()); });
    m.def("wgslVertexModuleParts", [names] { return names(og::wgslVertexModuleParts()); });

    py::enum_<og::ComputePipelineKind>(m, "ComputePipelineKind")
        .value("fs_distance_batch", og::ComputePipelineKind::fs_distance_batch)
        .value("pgl_action_batch", og::ComputePipelineKind::pgl_action_batch)
        .value("geodesic_rk4_step", og::ComputePipelineKind::geodesic_rk4_step)
        .value("idempotent_newton", og::ComputePipelineKind::idempotent_newton);
    m.def("entryPoint", [](og::ComputePipelineKind k) {
        // A Python enum accepts any integer; the library stops the program
        // for a value that names no pipeline.
        if (static_cast<std::size_t>(k) >= og::allComputePipelines().size()) {
            throw py::value_error("entryPoint: " + std::to_string(static_cast<unsigned>(k)) +
                                  " is no ComputePipelineKind");
        }
        return std::string(og::entryPoint(k));
    }, py::arg("kind"));

    py::enum_<og::VertexPipelineKind>(m, "VertexPipelineKind")
        .value("dehomogenize_vertex", og::VertexPipelineKind::dehomogenize_vertex)
        .value("s3_camera_vertex", og::VertexPipelineKind::s3_camera_vertex);

    // The descriptor's lists as the dicts catalogue() holds for them, built
    // by the same code, so that a descriptor and the document agree.
    const auto loads = [](const orvik_export::Json& json) {
        return py::module_::import("json").attr("loads")(json.dump());
    };
    py::class_<og::VertexPipelineDesc>(m, "VertexPipelineDesc")
        .def_property_readonly("shader", [](const og::VertexPipelineDesc& d) { return std::string(d.shader); })
        .def_readonly("kind", &og::VertexPipelineDesc::kind)
        .def_static("forKind", [](og::VertexPipelineKind k) {
            // As for entryPoint: the library stops the program for a value
            // that names no pipeline.
            if (static_cast<std::size_t>(k) >= og::allVertexPipelines().size()) {
                throw py::value_error("VertexPipelineDesc.forKind: " + std::to_string(static_cast<unsigned>(k)) +
                                      " is no VertexPipelineKind");
            }
            return og::VertexPipelineDesc::forKind(k);
        }, py::arg("kind"))
        .def("module", [](const og::VertexPipelineDesc& d) { return std::string(d.module()); })
        .def("moduleParts", [names](const og::VertexPipelineDesc& d) { return names(d.moduleParts()); })
        .def("entryPoint", [](const og::VertexPipelineDesc& d) { return std::string(d.entryPoint()); })
        .def("bindings", [loads](const og::VertexPipelineDesc& d) {
            return loads(orvik_export::bindingsJson(d.bindings()));
        })
        .def("attributes", [loads](const og::VertexPipelineDesc& d) {
            return loads(orvik_export::attributesJson(d.attributes()));
        })
        .def("__eq__", [](const og::VertexPipelineDesc& a, const og::VertexPipelineDesc& b) {
            return a.kind == b.kind && a.shader == b.shader;
        }, py::is_operator())
        .def("__ne__", [](const og::VertexPipelineDesc& a, const og::VertexPipelineDesc& b) {
            return !(a.kind == b.kind && a.shader == b.shader);
        }, py::is_operator())
        .def("__hash__", [](const og::VertexPipelineDesc& d) { return static_cast<unsigned>(d.kind); })
        .def("__repr__", [](const og::VertexPipelineDesc& d) {
            return "VertexPipelineDesc.forKind(VertexPipelineKind." +
                   std::string(py::str(py::cast(d.kind).attr("name"))) + ")";
        });
    m.def("allVertexPipelines", [] {
        py::list l;
        for (const og::VertexPipelineDesc& d : og::allVertexPipelines()) l.append(py::cast(d));
        return l;
    });

    m.def("catalogue", [] { return py::module_::import("json").attr("loads")(orvik_export::catalogue().dump()); });
}

}  // namespace

}  // namespace orvik_py

PYBIND11_MODULE(_orvik, m) {
    m.attr("__version__") = ORVIK_PYTHON_VERSION;
    orvik_py::bindTypes(m);
    orvik_py::bindFunctions(m);
    orvik_py::bindMotions(m);
    orvik_py::bindBatches(m);
    orvik_py::bindShaders(m);
}
