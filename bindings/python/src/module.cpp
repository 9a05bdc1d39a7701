/*
 * Builds the Python extension module _orvik on top of the C++ kernel and GPU libraries, using
 * pybind11. Sequences and arrays from Python pass through one strict reader that yields doubles or
 * raises a Python exception, and small factories turn those doubles into points, matrices and SIMD
 * lanes. Indices and enum values are checked on this side before the library sees them, because a
 * refusal there stops the process. At import the value types are registered first, then the
 * functions, batches and shader tables that use them. Results go back as bound objects, tuples,
 * new arrays, or JSON parsed into dicts.
 */
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "binding.hpp"
#include "docstrings.hpp"
#include "orvik_catalogue/catalogue.hpp"
#include "orvik_gpu/orvik_gpu.hpp"
#include "orvik_kernel/internal/portable_math.hpp"
#include "orvik_kernel/orvik_kernel.hpp"

namespace orvik_py {

namespace ok = orvik_kernel;
namespace og = orvik_gpu;

// Reads exactly N real numbers from a Python sequence or one-dimensional array. A wrong kind of
// object raises TypeError and a wrong count or shape raises ValueError, with messages that begin
// with `what`. NaN and infinities pass through unchanged. The caller must hold the GIL, as the
// Python C API is used throughout.
template <std::size_t N>
std::array<double, N> numbers(py::handle obj, const char* what) {
    const std::string expected = std::string(what) + " takes " + std::to_string(N) + " numbers";
    // Strings and bytes are sequences too, so they must be refused before the general sequence
    // test. The elements of bytes are integers, so b"abcd" would otherwise be read as 97, 98, 99,
    // 100.
    if (obj.is_none() || py::isinstance<py::str>(obj) || py::isinstance<py::bytes>(obj)) {
        throw py::type_error(expected + ", not " + std::string(py::str(py::type::handle_of(obj).attr("__name__"))));
    }
    // Arrays are judged by dtype and shape as a whole, before any element is read. Floating,
    // signed and unsigned kinds are accepted, while boolean, complex, object and string arrays are
    // TypeErrors.
    if (py::isinstance<py::array>(obj)) {
        const auto a = py::reinterpret_borrow<py::array>(obj);
        const char kind = a.dtype().kind();
        if (kind != 'f' && kind != 'i' && kind != 'u') {
            throw py::type_error(expected + ", not an array of dtype " + std::string(py::str(a.dtype())));
        }
        // The rank is tested first, since a zero-dimensional array has no shape(0) to ask for.
        // Shapes (4, 1) and (1, 4) are refused for N = 4 rather than flattened.
        if (a.ndim() != 1 || a.shape(0) != static_cast<py::ssize_t>(N)) {
            // Casting the shape to a Python tuple prints it as NumPy does, so an array of three
            // numbers is reported as "got shape (3,)".
            throw py::value_error(expected + ": expected an array of shape (" + std::to_string(N) + ",), got shape " +
                                  std::string(py::str(py::tuple(py::cast(std::vector<py::ssize_t>(
                                      a.shape(), a.shape() + a.ndim()))))));
        }
    } else if (!PySequence_Check(obj.ptr())) {
        // Sets, generators and plain numbers end up here, because they cannot be indexed by
        // position.
        throw py::type_error(expected + ", not " + std::string(py::str(py::type::handle_of(obj).attr("__name__"))));
    }
    const auto seq = py::reinterpret_borrow<py::sequence>(obj);
    if (seq.size() != N) {
        throw py::value_error(expected + ", got " + std::to_string(seq.size()));
    }
    std::array<double, N> r{};
    for (std::size_t k = 0; k < N; ++k) {
        // Holding a reference keeps the element alive and makes the check, the conversion and the
        // error message look at the same object, even if the sequence builds its items on demand.
        const py::object item = seq[k];
        // Catches what has no numeric conversion and names its position: [1, None, 3, 4] reports
        // that element 1 is a NoneType.
        if (py::isinstance<py::str>(item) || !PyNumber_Check(item.ptr())) {
            throw py::type_error(expected + "; element " + std::to_string(k) + " is a " +
                                 std::string(py::str(py::type::handle_of(item).attr("__name__"))));
        }
        // PyFloat_AsDouble, not a pybind11 cast: a number that is no real
        // one (complex) must be a TypeError, not a RuntimeError.
        r[k] = PyFloat_AsDouble(item.ptr());
        // PyFloat_AsDouble returns -1.0 on failure, but -1.0 is also a valid element, so only a
        // pending Python error tells the two apart. That error is cleared before the message is
        // built, since building it calls back into Python. Other conversion failures, such as an
        // integer too large for a double, become the same TypeError.
        if (r[k] == -1.0 && PyErr_Occurred() != nullptr) {
            PyErr_Clear();
            throw py::type_error(expected + "; element " + std::to_string(k) + " is a " +
                                 std::string(py::str(py::type::handle_of(item).attr("__name__"))) +
                                 ", not a real number");
        }
    }
    return r;
}

// The template's body is in this source file, so another translation unit that calls numbers<N>
// links only if its N is instantiated here. A new size used elsewhere needs its own line.
template std::array<double, 4> numbers<4>(py::handle, const char*);
template std::array<double, 16> numbers<16>(py::handle, const char*);

namespace {

/// Returns `v` as Python reads it back: the shortest round-trip digits, and
/// the non-finite values spelled so that they need no import.
std::string literal(double v) {
    // Python's repr would print a bare nan or inf, which are not names Python knows without an
    // import. The sign of a NaN is not kept.
    if (std::isnan(v)) return "float('nan')";
    if (std::isinf(v)) return v > 0 ? "float('inf')" : "-float('inf')";
    // Python's own repr gives 0.1 for 0.1 and 1.0 for 1, where std::to_string would cut every
    // value to six decimals.
    return std::string(py::repr(py::float_(v)));
}

/// Raises the IndexError for coordinate `given`: the library's report for an
/// index past the end, Python's wording for a negative one beyond −4 (the
/// library has no negative indices to report).
[[noreturn]] void pointIndexError(py::ssize_t given) {
    if (given < 0) {
        throw py::index_error("orvik: HomVec4 index " + std::to_string(given) + " out of range for length 4");
    }
    // Here `given` is not negative, so the cast to size_t keeps its value. The exception copies
    // the text, so the buffer may go out of scope when it is thrown.
    char report[256];
    ok::detail::homVec4IndexOutOfBoundsMessage(report, sizeof report, static_cast<std::size_t>(given));
    throw py::index_error(report);
}

/// Returns index `i` of a length-4 axis, Python's negative indices counted
/// from the end. An index the library would refuse raises IndexError with the
/// library's report, before the library is called: its refusal would end the
/// interpreter.
std::size_t pointIndex(py::ssize_t i) {
    // For example, -1 becomes 3 and -4 becomes 0, while -5 becomes -1 and is refused below. The
    // error is given `i` rather than `k`, so that the message shows the index the caller wrote.
    const py::ssize_t k = i < 0 ? i + 4 : i;
    if (k < 0 || k > 3) pointIndexError(i);
    return static_cast<std::size_t>(k);
}

/// Returns (row, col) for PGL4's get and set, checked and reported as
/// pointIndex does, with the library's report naming the flat index.
std::pair<std::size_t, std::size_t> entryIndex(std::pair<py::ssize_t, py::ssize_t> rc) {
    // Each axis wraps on its own, so (-1, 0) means row 3, column 0.
    const py::ssize_t r = rc.first < 0 ? rc.first + 4 : rc.first;
    const py::ssize_t c = rc.second < 0 ? rc.second + 4 : rc.second;
    // Negative values are dealt with first because they would turn into huge numbers when cast to
    // size_t for the library's report. If one index is too low and the other too high, as in (-5,
    // 7), this message is the one raised.
    if (r < 0 || c < 0) {
        throw py::index_error("orvik: PGL4 index (" + std::to_string(rc.first) + ", " + std::to_string(rc.second) +
                              ") out of range for 4 rows and 4 columns");
    }
    // Both indices are now at least 0, and at least one is past 3, as in (4, 0).
    if (r > 3 || c > 3) {
        char report[256];
        ok::detail::pgl4IndexOutOfBoundsMessage(report, sizeof report, static_cast<std::size_t>(r),
                                                static_cast<std::size_t>(c));
        throw py::index_error(report);
    }
    return {static_cast<std::size_t>(r), static_cast<std::size_t>(c)};
}

// Serves the one-argument constructor, unpickling and, through that constructor, the implicit
// conversion of arguments. All of them therefore accept and refuse the same inputs.
ok::HomVec4 pointOf(py::handle seq) {
    const auto v = numbers<4>(seq, "HomVec4");
    return ok::HomVec4::init(v[0], v[1], v[2], v[3]);
}

// Takes 16 flat numbers in column-major order: the second number is row 1, column 0, and the fifth
// is row 0, column 1. A nested list of four rows has length 4 and is refused by numbers<16>.
ok::PGL4 matrixOf(py::handle seq) {
    // A two-dimensional array would also fail in numbers<16>, but only with a complaint about its
    // shape. Catching it first lets the message explain the storage order and point to the
    // constructor that takes rows.
    if (py::isinstance<py::array>(seq) && py::reinterpret_borrow<py::array>(seq).ndim() == 2) {
        throw py::value_error("PGL4 takes 16 numbers in storage order (column-major); for a (4, 4) array "
                              "indexed [row, col], use PGL4.fromRowMajor");
    }
    return ok::PGL4::init(numbers<16>(seq, "PGL4"));
}

// Takes a (4, 4) array or a sequence of four rows, indexed [row][col], and leaves the reordering
// into column-major storage to the library's fromRowMajor.
ok::PGL4 matrixOfRows(py::handle rows) {
    const std::string what = "PGL4.fromRowMajor takes 4 rows of 4 numbers";
    // Only the shape is checked here. The dtype is checked once per row, since indexing a
    // two-dimensional array gives one-dimensional arrays that numbers<4> examines in turn.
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
    // Left uninitialised because the loop fills all 16 entries before use: numbers<4> either
    // returns four values or throws, and a throw leaves the function.
    double m[4][4];
    for (std::size_t r = 0; r < 4; ++r) {
        const auto row = numbers<4>(seq[r], "a row of PGL4.fromRowMajor");
        for (std::size_t c = 0; c < 4; ++c) m[r][c] = row[c];
    }
    return ok::PGL4::fromRowMajor(m);
}

// Writes the point as a constructor call, such as HomVec4(1.0, 0.0, 0.0, 1.0), which Python can
// evaluate again.
std::string reprOf(const ok::HomVec4& p) {
    return "HomVec4(" + literal(p.x) + ", " + literal(p.y) + ", " + literal(p.z) + ", " + literal(p.w) + ")";
}

// Lists the 16 entries in storage order, the order in which PGL4(...) reads them, so the text
// evaluates to the same layout and not to the transpose.
std::string reprOf(const ok::PGL4& m) {
    std::string s = "PGL4([";
    for (std::size_t k = 0; k < 16; ++k) s += (k == 0 ? "" : ", ") + literal(m.data[k]);
    return s + "])";
}

// Copies n doubles into a new tuple. The pointer must cover at least n values, as nothing here can
// check it.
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

// The order matters inside this function. pybind11 writes a method's signature text when the
// method is registered, so a type bound later would appear there under its C++ name. The implicit
// conversion to HomVec4 looks the class up and fails if it is not yet registered.
void bindTypes(py::module_& m) {
    py::enum_<ok::AffineCard>(m, "AffineCard")
        .value("UW", ok::AffineCard::UW)
        .value("UX", ok::AffineCard::UX)
        .value("UY", ok::AffineCard::UY)
        .value("UZ", ok::AffineCard::UZ);

    // Four separate numbers and one sequence of four are both accepted by the constructor.
    // Indexing goes through pointIndex, so the library's operator[] only receives 0 to 3.
    // Iteration works on a tuple taken at the start, so changing the point during a loop does not
    // alter the values still to come. Pickling stores the same tuple and rebuilds the point with
    // pointOf.
    py::class_<ok::HomVec4>(m, "HomVec4")
        .def(py::init([](double x, double y, double z, double w) { return ok::HomVec4::init(x, y, z, w); }),
             py::arg("x"), py::arg("y"), py::arg("z"), py::arg("w"))
        .def(py::init(&pointOf), py::arg("coordinates"))
        .def_readwrite("x", &ok::HomVec4::x)
        .def_readwrite("y", &ok::HomVec4::y)
        .def_readwrite("z", &ok::HomVec4::z)
        .def_readwrite("w", &ok::HomVec4::w)
        .def_static("init", &ok::HomVec4::init, py::arg("x"), py::arg("y"), py::arg("z"), py::arg("w"), doc::HomVec4_init)
        .def_static("fromCartesian", &ok::HomVec4::fromCartesian, py::arg("x"), py::arg("y"), py::arg("z"), doc::HomVec4_fromCartesian)
        .def("cartesian3", [](const ok::HomVec4& p) { return tupleOf(p.cartesian3().data(), 3); }, doc::HomVec4_cartesian3)
        .def("norm", &ok::HomVec4::norm, doc::HomVec4_norm)
        .def("normalize", &ok::HomVec4::normalize, doc::HomVec4_normalize)
        .def("dot", &ok::HomVec4::dot, py::arg("b"), doc::HomVec4_dot)
        .def("isSamePoint", &ok::HomVec4::isSamePoint, py::arg("b"), py::arg("tol"), doc::HomVec4_isSamePoint)
        .def("isAntipodalTo", &ok::HomVec4::isAntipodalTo, py::arg("b"), py::arg("tol"), doc::HomVec4_isAntipodalTo)
        .def("pickBestCard", &ok::HomVec4::pickBestCard, doc::HomVec4_pickBestCard)
        .def("isFinite", &ok::HomVec4::isFinite, doc::HomVec4_isFinite)
        .def("__getitem__", [](const ok::HomVec4& p, py::ssize_t i) { return p[pointIndex(i)]; })
        .def("__setitem__", [](ok::HomVec4& p, py::ssize_t i, double v) { p[pointIndex(i)] = v; })
        .def("__len__", [](const ok::HomVec4&) { return 4; })
        .def("__iter__", [](const ok::HomVec4& p) { return py::iter(tupleOf(p)); })
        .def("__array__", [](const ok::HomVec4& p, py::object dtype) {
            // The array is a new float64 copy, so writing to it leaves the point unchanged. A
            // requested dtype is applied afterwards with astype.
            py::array_t<double> a(4);
            for (std::size_t k = 0; k < 4; ++k) a.mutable_data()[k] = p[k];
            return dtype.is_none() ? py::object(a) : a.attr("astype")(dtype);
        }, py::arg("dtype") = py::none())
        .def("__matmul__", &ok::HomVec4::dot, py::is_operator())
        // Equal to points only: the implicit conversion from four numbers is
        // for arguments, and a list is no point to compare with.
        .def("__eq__", [](const ok::HomVec4& a, py::handle b) -> py::object {
            // NotImplemented makes Python try the other operand and then fall back to identity, so
            // comparing a point with a list gives False instead of an exception. The borrow adds a
            // reference to the shared NotImplemented object, which the returned object later
            // releases.
            if (!py::isinstance<ok::HomVec4>(b)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(a == b.cast<const ok::HomVec4&>());
        }, py::is_operator())
        .def("__ne__", [](const ok::HomVec4& a, py::handle b) -> py::object {
            // Must stay the exact negation of __eq__, including the type test. As NaN equals
            // nothing, a point holding NaN is != to itself.
            if (!py::isinstance<ok::HomVec4>(b)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(!(a == b.cast<const ok::HomVec4&>()));
        }, py::is_operator())
        .def("__repr__", [](const ok::HomVec4& p) { return reprOf(p); })
        .def(py::pickle([](const ok::HomVec4& p) { return tupleOf(p); },
                        [](const py::tuple& t) { return pointOf(t); }))
        // Mutable, and equal under IEEE ==, where +0 equals -0 and NaN
        // equals nothing: no hash could agree with that equality.
        .attr("__hash__") = py::none();

    // A function that takes a point also takes what a point is made from:
    // four numbers as a sequence or a (4,) array. A value of any other shape
    // fails the conversion, and the call is the TypeError of its arguments.
    py::implicitly_convertible<py::sequence, ok::HomVec4>();

    // `data` is a tuple copy, so entries change only through set or m[row, col] = v. PGL4 gets no
    // implicit conversion here, which is why its == can take a typed operand: is_operator turns a
    // failed match into NotImplemented, while HomVec4 has to test the type by hand.
    py::class_<ok::PGL4>(m, "PGL4")
        .def(py::init(&matrixOf), py::arg("data"))
        .def_property_readonly("data", [](const ok::PGL4& a) { return tupleOf(a.data.data(), 16); })
        .def_static("identity", &ok::PGL4::identity, doc::PGL4_identity)
        .def_static("init", [](py::handle data) { return matrixOf(data); }, py::arg("data"), doc::PGL4_init)
        .def_static("fromRowMajor", &matrixOfRows, py::arg("rows"), doc::PGL4_fromRowMajor)
        .def("get", [](const ok::PGL4& a, py::ssize_t row, py::ssize_t col) {
            // entryIndex must run before a.get, which receives only values from 0 to 3. Binding
            // the library's get directly would pass Python's raw indices to it.
            const auto [r, c] = entryIndex({row, col});
            return a.get(r, c);
        }, py::arg("row"), py::arg("col"), doc::PGL4_get)
        .def("set", [](ok::PGL4& a, py::ssize_t row, py::ssize_t col, double v) {
            const auto [r, c] = entryIndex({row, col});
            a.set(r, c, v);
        }, py::arg("row"), py::arg("col"), py::arg("val"), doc::PGL4_set)
        .def("__getitem__", [](const ok::PGL4& a, std::pair<py::ssize_t, py::ssize_t> rc) {
            // Python passes the two indices in m[i, j] as one tuple, hence the pair parameter. A
            // single index such as m[1] is no pair and raises a TypeError.
            const auto [r, c] = entryIndex(rc);
            return a.get(r, c);
        })
        .def("__setitem__", [](ok::PGL4& a, std::pair<py::ssize_t, py::ssize_t> rc, double v) {
            const auto [r, c] = entryIndex(rc);
            a.set(r, c, v);
        })
        .def("apply", &ok::PGL4::apply, py::arg("v"), doc::PGL4_apply)
        .def_static("mul", &ok::PGL4::mul, py::arg("a"), py::arg("b"), doc::PGL4_mul)
        .def("transpose", &ok::PGL4::transpose, doc::PGL4_transpose)
        .def("det", &ok::PGL4::det, doc::PGL4_det)
        .def("normalizeDet", &ok::PGL4::normalizeDet, doc::PGL4_normalizeDet)
        .def("inverse", &ok::PGL4::inverse, py::arg("delta"), py::arg("max_iter"), doc::PGL4_inverse)
        .def("inverseResidual", &ok::PGL4::inverseResidual, py::arg("x"), doc::PGL4_inverseResidual)
        .def("inverseResidualBelow", &ok::PGL4::inverseResidualBelow, py::arg("x"), py::arg("tol"), doc::PGL4_inverseResidualBelow)
        .def("isFinite", &ok::PGL4::isFinite, doc::PGL4_isFinite)
        .def("affineInverse", &ok::PGL4::affineInverse, doc::PGL4_affineInverse)
        // One overload that looks at the operand's type: two overloads would
        // make every `m @ p` try, and fail, the product first, which costs
        // more than the product.
        // The array protocol: a new (4, 4) float64 array indexed [row, col],
        // so that a[i, j] == m.get(i, j) (a copy; the storage is column-major).
        .def("__array__", [](const ok::PGL4& a, py::object dtype) {
            py::array_t<double> r({4, 4});
            // The unchecked view does no bounds tests per access, so the loop limits must match
            // the (4, 4) shape above. Reading through a.get turns column-major storage into [row,
            // col] indexing; copying a.data straight across would give the transpose.
            auto v = r.mutable_unchecked<2>();
            for (std::size_t i = 0; i < 4; ++i) {
                for (std::size_t j = 0; j < 4; ++j) v(i, j) = a.get(i, j);
            }
            return dtype.is_none() ? py::object(r) : r.attr("astype")(dtype);
        }, py::arg("dtype") = py::none())
        .def("__matmul__", [](const ok::PGL4& a, py::handle b) -> py::object {
            // The operand arrives as a plain handle, so no implicit conversion takes place: m @
            // [1, 2, 3, 4] is not treated as a point, although m.apply([1, 2, 3, 4]) is. For other
            // types NotImplemented lets Python try the right operand's __rmatmul__ before it
            // raises TypeError.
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

    // Attribute access returns a reference into the ray, so ray.origin.x = 2.0 changes the ray and
    // the reference keeps the ray alive. Unpacking with o, d = ray gives copies, and changing
    // those leaves the ray as it was. QuaternionPair and GeodesicState behave the same way.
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
            // Uses Python's repr directly instead of literal(), so an infinite value prints as inf
            // and not as an expression that can be evaluated.
            return "RayHit(" + std::string(py::repr(py::float_(h.t))) + ", " + std::string(py::repr(py::float_(h.u))) +
                   ", " + std::string(py::repr(py::float_(h.v))) + ")";
        });
    // No constructor is bound, so Python code receives these objects from library calls and cannot
    // build one. `hit` can be written, `triangle` cannot.
    py::class_<ok::MeshRayHit>(m, "MeshRayHit")
        .def_readwrite("hit", &ok::MeshRayHit::hit)
        .def_property_readonly("triangle", [](const ok::MeshRayHit& h) -> py::object {
            // No triangle is None rather than SIZE_MAX.
            if (h.triangle == SIZE_MAX) return py::none();
            return py::int_(h.triangle);
        })
        .def("__repr__", [](const ok::MeshRayHit& h) {
            // Tests the same SIZE_MAX sentinel as the property, so that the text and the attribute
            // agree. The u and v of the hit are left out.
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
            // The values are matched to the struct's members by position. The two positions have
            // the same type, so swapping them in the struct would still compile but exchange their
            // meaning here.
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
            // The enum's Python name supplies the last part, giving for example AffineCard.UW.
            return "CameraVertex(" + reprOf(v.clip_position) + ", " + reprOf(v.eye_position) + ", AffineCard." +
                   std::string(py::str(py::cast(v.card).attr("name"))) + ")";
        });
}

// Needs the types from bindTypes already registered, so that signatures show Python names.
// functions.inc is spliced into this function's body, so its lines are statements that rely on `m`
// and the namespace aliases being in scope.
void bindFunctions(py::module_& m) {
    // The constants are copied into Python objects at import. Rebinding one in Python does not
    // change the value the library uses.
    m.attr("W_EPS") = ok::W_EPS;
    m.attr("ZERO_NORM_EPS") = ok::ZERO_NORM_EPS;
    m.attr("R_TOLMERA_KM") = ok::R_TOLMERA_KM;

    // The free functions of points, matrices, geodesic states and numbers,
    // one line each, written from their declarations by tools/api/api.py.
#include "functions.inc"

    // Picking: rays, hits and views are no points or matrices, so they are
    // bound here rather than written from their declarations.
    m.def("cameraRay", &ok::cameraRay, py::arg("view"), py::arg("projection"), py::arg("ndc_x"), py::arg("ndc_y"),
          doc::cameraRay);
    m.def("geodesicRayPoint", &ok::geodesicRayPoint, py::arg("ray"), py::arg("t"), doc::geodesicRayPoint);
    // Parameters of type HomVec4 may be given as four numbers, through the implicit conversion set
    // up in bindTypes. No such conversion is registered here for rays or matrices, which must be
    // passed as the bound objects.
    m.def("geodesicRayBall", &ok::geodesicRayBall, py::arg("ray"), py::arg("center"), py::arg("radius"),
          doc::geodesicRayBall);
    m.def("geodesicRayTriangle", &ok::geodesicRayTriangle, py::arg("ray"), py::arg("a"), py::arg("b"), py::arg("c"),
          doc::geodesicRayTriangle);
    m.def("ballInView", &ok::ballInView, py::arg("view"), py::arg("projection"), py::arg("center"), py::arg("radius"),
          doc::ballInView);

    // F32x4 has no Python class, so the operands come in as handles and lanesOf converts them,
    // with the same checks and messages as points.
    m.def("simdDot4", [](py::handle a, py::handle b) { return ok::simdDot4(lanesOf(a), lanesOf(b)); },
          py::arg("a"), py::arg("b"), doc::simdDot4);
    m.def("simdNormalize3", [](py::handle v) {
        const ok::F32x4 r = ok::simdNormalize3(lanesOf(v));
        // Widening f32 to double is exact, so the result shows single precision as it is: a lane
        // holding 0.6f reads in Python as 0.6000000238418579.
        const double lanes[4] = {r[0], r[1], r[2], r[3]};
        return tupleOf(lanes, 4);
    }, py::arg("v"), doc::simdNormalize3);

    m.def("_portableMathSelected", &ok::internal::portableMathSelected);
    // For the digest test only, which hashes the arc sine on its own.
    m.def("_portableAsin", &ok::internal::portableAsin, py::arg("x"));
}

// Each enum is registered before the functions and descriptor classes that use it. The lambdas
// registered here run long after this function has returned, so they capture the local helpers by
// value; capturing by reference would leave them dangling.
void bindShaders(py::module_& m) {
    m.attr("WORKGROUP_SIZE") = og::WORKGROUP_SIZE;
    // Pointer and length are passed together, so the text need not end in a null character.
    m.attr("VERTEX_ENTRY_POINT") = py::str(og::VERTEX_ENTRY_POINT.data(), og::VERTEX_ENTRY_POINT.size());

    // Every text under its constant's name, and the table itself as a dict
    // in the library's order: the names come from WGSL_TEXTS, never from here.
    py::dict texts;
    // The dict entry and the module attribute share one Python string. A text added to WGSL_TEXTS
    // therefore shows up in both places without a change here. A name equal to an attribute
    // already set on the module would replace that attribute.
    for (const og::WgslText& t : og::WGSL_TEXTS) {
        const py::str name(t.name.data(), t.name.size());
        const py::str text(t.text.data(), t.text.size());
        texts[name] = text;
        m.attr(name) = text;
    }
    m.attr("WGSL_TEXTS") = texts;

    // Returns only the names of the parts, in the order the library gives them, as a new list for
    // each call.
    const auto names = [](std::span<const og::WgslText> parts) {
        py::list l;
        for (const og::WgslText& t : parts) l.append(py::str(t.name.data(), t.name.size()));
        return l;
    };
    // The text is copied into a std::string, which pybind11 decodes as UTF-8 into a Python str
    // that does not depend on the library's storage.
    m.def("buildWgslModule", [] { return std::string(og::buildWgslModule()); }, doc::buildWgslModule);
    m.def("buildWgslVertexModule", [] { return std::string(og::buildWgslVertexModule()); }, doc::buildWgslVertexModule);
    m.def("wgslModuleParts", [names] { return names(og::wgslModuleParts()); }, doc::wgslModuleParts);
    m.def("wgslVertexModuleParts", [names] { return names(og::wgslVertexModuleParts()); }, doc::wgslVertexModuleParts);

    // The names are repeated by hand and also appear in the repr of a descriptor. A kind added in
    // C++ has to be added here too, or Python has no name for it.
    py::enum_<og::ComputePipelineKind>(m, "ComputePipelineKind")
        .value("fs_distance_batch", og::ComputePipelineKind::fs_distance_batch)
        .value("pgl_action_batch", og::ComputePipelineKind::pgl_action_batch)
        .value("geodesic_rk4_step", og::ComputePipelineKind::geodesic_rk4_step)
        .value("idempotent_newton", og::ComputePipelineKind::idempotent_newton)
        .value("s3_cull_balls", og::ComputePipelineKind::s3_cull_balls);
    m.def("entryPoint", [](og::ComputePipelineKind k) {
        // A Python enum accepts any integer; the library stops the program
        // for a value that names no pipeline.
        if (static_cast<std::size_t>(k) >= og::allComputePipelines().size()) {
            throw py::value_error("entryPoint: " + std::to_string(static_cast<unsigned>(k)) +
                                  " is no ComputePipelineKind");
        }
        return std::string(og::entryPoint(k));
    }, py::arg("kind"), doc::entryPoint);

    m.def("pipelineModuleParts", [names](og::ComputePipelineKind k) {
        // Repeats entryPoint's range test because this call also hands the raw enum value to the
        // library. The cast in the message prints the number, as an unnamed value has no useful
        // name.
        if (static_cast<std::size_t>(k) >= og::allComputePipelines().size()) {
            throw py::value_error("pipelineModuleParts: " + std::to_string(static_cast<unsigned>(k)) +
                                  " is no ComputePipelineKind");
        }
        return names(og::pipelineModuleParts(k));
    }, py::arg("kind"), doc::pipelineModuleParts);

    py::enum_<og::VertexPipelineKind>(m, "VertexPipelineKind")
        .value("dehomogenize_vertex", og::VertexPipelineKind::dehomogenize_vertex)
        .value("s3_camera_vertex", og::VertexPipelineKind::s3_camera_vertex)
        .value("s3_object_vertex", og::VertexPipelineKind::s3_object_vertex);

    // The descriptor's lists as the dicts catalogue() holds for them, built
    // by the same code, so that a descriptor and the document agree.
    const auto loads = [](const orvik_export::Json& json) {
        // The value passes through JSON text, so Python gets plain dicts and lists, built anew on
        // each call. Changing them affects neither the descriptor nor a later call. Importing json
        // each time is cheap, since Python caches loaded modules.
        return py::module_::import("json").attr("loads")(json.dump());
    };
    // Has no constructor: descriptors come from forKind or allComputePipelines. All properties are
    // read-only, so the kind that the hash depends on cannot change while a descriptor is a dict
    // key.
    py::class_<og::ComputePipelineDesc>(m, "ComputePipelineDesc")
        .def_property_readonly("shader", [](const og::ComputePipelineDesc& d) { return std::string(d.shader); })
        .def_readonly("workgroup_size", &og::ComputePipelineDesc::workgroup_size)
        .def_readonly("kind", &og::ComputePipelineDesc::kind)
        .def_static("forKind", [](og::ComputePipelineKind k) {
            // As for entryPoint: the library stops the program for a value
            // that names no pipeline.
            if (static_cast<std::size_t>(k) >= og::allComputePipelines().size()) {
                throw py::value_error("ComputePipelineDesc.forKind: " + std::to_string(static_cast<unsigned>(k)) +
                                      " is no ComputePipelineKind");
            }
            return og::ComputePipelineDesc::forKind(k);
        }, py::arg("kind"), doc::ComputePipelineDesc_forKind)
        .def("module", [](const og::ComputePipelineDesc& d) { return std::string(d.module()); }, doc::ComputePipelineDesc_module)
        .def("entryPoint", [](const og::ComputePipelineDesc& d) { return std::string(d.entryPoint()); }, doc::ComputePipelineDesc_entryPoint)
        .def("bindings", [loads](const og::ComputePipelineDesc& d) {
            return loads(orvik_export::bindingsJson(d.bindings()));
        }, doc::ComputePipelineDesc_bindings)
        .def("__eq__", [](const og::ComputePipelineDesc& a, const og::ComputePipelineDesc& b) {
            // The kind alone decides equality, and __hash__ uses the kind too, so equal
            // descriptors hash alike. If another field is ever compared, __ne__ must change with
            // it.
            return a.kind == b.kind;
        }, py::is_operator())
        .def("__ne__", [](const og::ComputePipelineDesc& a, const og::ComputePipelineDesc& b) {
            return a.kind != b.kind;
        }, py::is_operator())
        .def("__hash__", [](const og::ComputePipelineDesc& d) { return static_cast<unsigned>(d.kind); })
        .def("__repr__", [](const og::ComputePipelineDesc& d) {
            return "ComputePipelineDesc.forKind(ComputePipelineKind." +
                   std::string(py::str(py::cast(d.kind).attr("name"))) + ")";
        });
    m.def("allComputePipelines", [] {
        py::list l;
        // Casting a const reference copies the descriptor, so the list does not point into the
        // library's table.
        for (const og::ComputePipelineDesc& d : og::allComputePipelines()) l.append(py::cast(d));
        return l;
    }, doc::allComputePipelines);

    // Follows ComputePipelineDesc, but has vertex attributes in place of a workgroup size and
    // compares its shader as well as its kind.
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
        }, py::arg("kind"), doc::VertexPipelineDesc_forKind)
        .def("module", [](const og::VertexPipelineDesc& d) { return std::string(d.module()); }, doc::VertexPipelineDesc_module)
        .def("moduleParts", [names](const og::VertexPipelineDesc& d) { return names(d.moduleParts()); }, doc::VertexPipelineDesc_moduleParts)
        .def("entryPoint", [](const og::VertexPipelineDesc& d) { return std::string(d.entryPoint()); }, doc::VertexPipelineDesc_entryPoint)
        .def("bindings", [loads](const og::VertexPipelineDesc& d) {
            return loads(orvik_export::bindingsJson(d.bindings()));
        }, doc::VertexPipelineDesc_bindings)
        .def("attributes", [loads](const og::VertexPipelineDesc& d) {
            return loads(orvik_export::attributesJson(d.attributes()));
        }, doc::VertexPipelineDesc_attributes)
        .def("__eq__", [](const og::VertexPipelineDesc& a, const og::VertexPipelineDesc& b) {
            // The hash covers only the kind, which is still consistent: equal descriptors have
            // equal kinds. Two that differ only in shader would share a hash but compare unequal.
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
    }, doc::allVertexPipelines);

    // Builds and parses the whole document on each call, so callers get independent objects, and
    // should keep the result if they need it repeatedly.
    m.def("catalogue", [] { return py::module_::import("json").attr("loads")(orvik_export::catalogue().dump()); });
}

}  // namespace

}  // namespace orvik_py

// The name given here must match the compiled file's name, because Python looks for an init
// function derived from it. bindTypes has to come first: signatures and any default arguments of
// bound types are resolved when a function is registered, not when it is called.
PYBIND11_MODULE(_orvik, m) {
    m.attr("__version__") = ORVIK_PYTHON_VERSION;
    orvik_py::bindTypes(m);
    orvik_py::bindFunctions(m);
    orvik_py::bindBatches(m);
    orvik_py::bindShaders(m);
}
