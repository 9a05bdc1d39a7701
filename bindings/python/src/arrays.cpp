/*
 * Runs the library's batch loops straight on NumPy memory, so that Python callers pay for no copy
 * of their operands. Each array argument becomes an ArrayArg once its dtype, shape, layout and
 * alignment have been checked; the result goes to the caller's `out` or to a new array sized from
 * the inputs. Typed spans over those arrays are handed to the library with the GIL released, and
 * the result array is returned once the GIL is held again. The structured dtype of the camera
 * vertices is the one piece of shared state, made on first use and compared by identity
 * afterwards. The registration at the end also covers a few conversions of single values, and its
 * order decides which overload Python reaches.
 */
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding.hpp"
#include "docstrings.hpp"
#include "orvik_gpu/orvik_gpu.hpp"
#include "orvik_kernel/orvik_kernel.hpp"

namespace orvik_py {

namespace ok = orvik_kernel;
namespace og = orvik_gpu;

namespace {

// Gives the "got ..." half of an error message. A list comes out as "a list", and a float32 array
// of three points as "a float32 array of shape (3, 4)". It runs Python code for the names, so it
// needs the GIL.
std::string describe(py::handle obj) {
    if (!py::isinstance<py::array>(obj)) {
        return "a " + std::string(py::str(py::type::handle_of(obj).attr("__name__")));
    }
    // Borrowing only adds a reference to the same array; constructing a py::array from the object
    // could convert it instead.
    const auto a = py::reinterpret_borrow<py::array>(obj);
    std::string shape = "(";
    for (py::ssize_t k = 0; k < a.ndim(); ++k) {
        shape += (k == 0 ? "" : ", ") + std::to_string(a.shape(k));
    }
    // A one-dimensional shape gets the trailing comma of a Python tuple, so length 5 reads "(5,)",
    // while a zero-dimensional array reads "()".
    shape += a.ndim() == 1 ? ",)" : ")";
    return "a " + std::string(py::str(a.dtype())) + " array of shape " + shape;
}

/// An argument of a batch: a NumPy array of exactly the element type the
/// library reads, C-contiguous and aligned for it, of shape (n, cols) or
/// (n,) when cols is 0. Anything else is refused rather than copied, since a
/// converted copy would either hide a different result or, for an output,
/// take the results away from the caller.
struct ArrayArg {
    // Holds a reference, so the buffer outlives the loop that runs without the GIL even if another
    // thread drops its own reference meanwhile.
    py::array array;
    // Counts elements of the library's type, not scalars: a float64 array of shape (10, 16) has 10
    // rows, one PGL4 each.
    std::size_t rows = 0;
};

/// The element type of a batch's array: its NumPy dtype and the name the
/// errors give it.
struct Element {
    // Compared by identity in checked(), so it has to be the very object that the accepted arrays
    // carry.
    py::dtype dtype;
    const char* name;
};

// The last branch names every remaining type "uint32", so using this with a further scalar type
// needs a branch of its own, or the errors would name the wrong dtype.
template <typename T>
Element element() {
    return {py::dtype::of<T>(), std::is_same_v<T, double>          ? "float64"
                                : std::is_same_v<T, float>         ? "float32"
                                : std::is_same_v<T, std::uint8_t>  ? "uint8"
                                                                   : "uint32"};
}

// Tests run from the most basic property to the most specific: array and dtype, then shape,
// contiguity, alignment, and last writability for outputs. A wrong kind of object or dtype raises
// TypeError, the others ValueError. Here `cols` and `align` describe the C++ element while `e`
// describes its scalar, and the caller has to keep the two in agreement, since the span casts rely
// on it.
ArrayArg checked(py::handle obj, const Element& e, const char* fn, const char* arg, std::size_t cols,
                 std::size_t align, bool output) {
    // The message is built only on failure: a small batch should cost little
    // more than the call itself.
    const auto expected = [&](const std::string& why) {
        const std::string shape = cols == 0 ? "(n,)" : "(n, " + std::to_string(cols) + ")";
        return std::string(fn) + ": " + arg + " must be a C-contiguous " + e.name + " NumPy array of shape " + shape +
               "; got " + describe(obj) + why;
    };
    // The first test guards the second, which may only borrow a real array. Native NumPy scalar
    // dtypes are single shared objects, so identity accepts them and refuses a byte-swapped
    // float64. For a structured dtype the test is stricter than equality: another dtype object
    // with the same fields is refused too.
    if (!py::isinstance<py::array>(obj) || !py::reinterpret_borrow<py::array>(obj).dtype().is(e.dtype)) {
        throw py::type_error(expected(""));
    }
    auto a = py::reinterpret_borrow<py::array>(obj);
    // The dimension count is tested before shape(1) is read, which exists only from two dimensions
    // on. With cols 4, shape (10, 4) passes while (4,) and (10, 3) do not, so a single point has
    // to come as (1, 4).
    const bool shape_ok = cols == 0 ? a.ndim() == 1
                                    : a.ndim() == 2 && a.shape(1) == static_cast<py::ssize_t>(cols);
    if (!shape_ok) {
        throw py::value_error(expected(""));
    }
    // The spans step through consecutive addresses and know no strides. A row slice such as a[2:5]
    // keeps the flag, while a[::2] over several rows loses it and would make the loop read the
    // skipped rows.
    if ((a.flags() & py::array::c_style) == 0) {
        throw py::value_error(expected(" (not C-contiguous)"));
    }
    // The cast to the element type needs its alignment, which can exceed that of the scalar. With
    // align 16, a data address of 1000 leaves a remainder of 8 and is refused.
    if (reinterpret_cast<std::uintptr_t>(a.data()) % align != 0) {
        throw py::value_error(expected(" (its data is not aligned to " + std::to_string(align) + " bytes)"));
    }
    // Tested here, with the GIL held, because out() asks for mutable_data() only after the GIL is
    // released, and pybind11 throws there for a read-only array.
    if (output && !a.writeable()) {
        throw py::value_error(std::string(fn) + ": " + arg + " is read-only");
    }
    // Both accepted shapes have a first dimension, so shape(0) exists. Zero rows are accepted and
    // become an empty span.
    return ArrayArg{a, static_cast<std::size_t>(a.shape(0))};
}

// T is the scalar NumPy stores, not the C++ element: points are checked as double with cols 4 and
// the alignment of HomVec4, and viewed as HomVec4 only later, by in() and out().
template <typename T>
ArrayArg checked(py::handle obj, const char* fn, const char* arg, std::size_t cols, std::size_t align,
                 bool output) {
    return checked(obj, element<T>(), fn, arg, cols, align, output);
}

// Here T is the whole element, so sizeof(T) has to equal one checked row: 16 doubles, 128 bytes,
// for a PGL4. It only reads fields of the array and touches no reference count, which is why it
// can be called without the GIL.
template <typename T>
std::span<const T> in(const ArrayArg& a) {
    return {static_cast<const T*>(a.array.data()), a.rows};
}

// The writable counterpart of in(), for arrays that were checked with output set to true.
template <typename T>
std::span<T> out(ArrayArg& a) {
    return {static_cast<T*>(a.array.mutable_data()), a.rows};
}

/// Returns `given` checked as an output, or a new array of `rows` rows.
ArrayArg output(py::handle given, const Element& e, const char* fn, std::size_t rows, std::size_t cols,
                std::size_t align) {
    // Only None asks for a new array. A given one passes the same checks as an input, but its
    // length is not compared with `rows`: the span carries the array's own length to the library.
    if (given.is_none()) {
        // The shape is (rows,) when cols is 0 and (rows, cols) otherwise, which is what checked()
        // then expects of it.
        std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(rows)};
        if (cols != 0) {
            shape.push_back(static_cast<py::ssize_t>(cols));
        }
        // NumPy aligns new arrays to at least 16 bytes, as the f32 layouts need.
        return checked(py::array(e.dtype, shape), e, fn, "out", cols, align, true);
    }
    return checked(given, e, fn, "out", cols, align, true);
}

template <typename T>
ArrayArg output(py::handle given, const char* fn, std::size_t rows, std::size_t cols, std::size_t align) {
    return output(given, element<T>(), fn, rows, cols, align);
}

// Compares half-open byte ranges, so arrays that merely touch do not overlap: bytes 0 to 32 and 32
// to 64 give 32 < 32, which is false. Both arrays have to be C-contiguous, as checked() ensures;
// only then does nbytes() span all the memory between the first and last element.
bool overlap(const py::array& a, const py::array& b) {
    const auto* a0 = static_cast<const char*>(a.data());
    const auto* b0 = static_cast<const char*>(b.data());
    return a0 < b0 + b.nbytes() && b0 < a0 + a.nbytes();
}

// Each batch: check the arguments with the GIL held, then run the library's
// loop without it, so that other Python threads (another batch on other rows
// included) go on meanwhile. The arrays are kept alive by the ArrayArgs.

py::array applyBatch(const ok::PGL4& m, py::handle points, py::handle given) {
    ArrayArg src = checked<double>(points, "applyBatch", "points", 4, alignof(ok::HomVec4), false);
    ArrayArg dst = output<double>(given, "applyBatch", src.rows, 4, alignof(ok::HomVec4));
    {
        // Src and dst are declared outside this block, so the GIL is back before their references
        // are copied or dropped, also when the library call throws. Nothing inside the block may
        // create, copy or release a Python object.
        py::gil_scoped_release nogil;
        ok::applyBatch(m, in<ok::HomVec4>(src), out<ok::HomVec4>(dst));
    }
    // Returns the same array object the caller passed as `out`, or the new one.
    return dst.array;
}

// A matrix is one flat row of 16, so an array of shape (n, 4, 4) is refused. With 5 rows in a and
// 3 in b, a new result has 3 rows.
py::array mulBatch(py::handle a, py::handle b, py::handle given) {
    ArrayArg lhs = checked<double>(a, "mulBatch", "a", 16, alignof(ok::PGL4), false);
    ArrayArg rhs = checked<double>(b, "mulBatch", "b", 16, alignof(ok::PGL4), false);
    ArrayArg dst = output<double>(given, "mulBatch", std::min(lhs.rows, rhs.rows), 16, alignof(ok::PGL4));
    {
        py::gil_scoped_release nogil;
        ok::mulBatch(in<ok::PGL4>(lhs), in<ok::PGL4>(rhs), out<ok::PGL4>(dst));
    }
    return dst.array;
}

// Shares its Python name with the form on two arrays, so its errors say "mulBatch" as well.
py::array mulBatchParent(const ok::PGL4& parent, py::handle children, py::handle given) {
    ArrayArg src = checked<double>(children, "mulBatch", "children", 16, alignof(ok::PGL4), false);
    ArrayArg dst = output<double>(given, "mulBatch", src.rows, 16, alignof(ok::PGL4));
    {
        py::gil_scoped_release nogil;
        ok::mulBatch(parent, in<ok::PGL4>(src), out<ok::PGL4>(dst));
    }
    return dst.array;
}

// The distances are one scalar per point, hence cols 0 and a result of shape (n,), not (n, 1).
py::array fsDistanceBatch(py::handle positions, const ok::HomVec4& reference, py::handle given) {
    ArrayArg src = checked<double>(positions, "fsDistanceBatch", "positions", 4, alignof(ok::HomVec4), false);
    ArrayArg dst = output<double>(given, "fsDistanceBatch", src.rows, 0, alignof(double));
    {
        py::gil_scoped_release nogil;
        ok::fsDistanceBatch(in<ok::HomVec4>(src), reference, out<double>(dst));
    }
    return dst.array;
}

py::array detBatch(py::handle matrices, py::handle given) {
    ArrayArg src = checked<double>(matrices, "detBatch", "matrices", 16, alignof(ok::PGL4), false);
    ArrayArg dst = output<double>(given, "detBatch", src.rows, 0, alignof(double));
    {
        py::gil_scoped_release nogil;
        ok::detBatch(in<ok::PGL4>(src), out<double>(dst));
    }
    return dst.array;
}

py::array cpuPGLActionBatch(const ok::PGL4& m, py::handle points, py::handle given) {
    ArrayArg src = checked<double>(points, "cpuPGLActionBatch", "points", 4, alignof(ok::HomVec4), false);
    ArrayArg dst = output<double>(given, "cpuPGLActionBatch", src.rows, 4, alignof(ok::HomVec4));
    {
        py::gil_scoped_release nogil;
        og::cpuPGLActionBatch(m, in<ok::HomVec4>(src), out<ok::HomVec4>(dst));
    }
    return dst.array;
}

py::array cpuFSDistanceBatch(py::handle positions, const ok::HomVec4& reference, py::handle given) {
    ArrayArg src = checked<double>(positions, "cpuFSDistanceBatch", "positions", 4, alignof(ok::HomVec4), false);
    ArrayArg dst = output<double>(given, "cpuFSDistanceBatch", src.rows, 0, alignof(double));
    {
        py::gil_scoped_release nogil;
        og::cpuFSDistanceBatch(in<ok::HomVec4>(src), reference, out<double>(dst));
    }
    return dst.array;
}

py::array batchToGpu(py::handle points, py::handle given) {
    ArrayArg src = checked<double>(points, "batchToGpu", "points", 4, alignof(ok::HomVec4), false);
    // Each row shrinks from 32 bytes of doubles to 16 bytes of floats, and the alignment asked for
    // is that of the GPU struct, not of float.
    ArrayArg dst = output<float>(given, "batchToGpu", src.rows, 4, alignof(og::GpuHomVec4));
    // The elements differ in size: over the points, the library's ascending
    // order gives the conversions only for an output that starts where they
    // do; a float32 view of the same memory is refused as a likely mistake.
    if (overlap(src.array, dst.array)) {
        throw py::value_error("batchToGpu: out overlaps points; pass separate arrays");
    }
    {
        py::gil_scoped_release nogil;
        og::batchToGpu(in<ok::HomVec4>(src), out<og::GpuHomVec4>(dst));
    }
    return dst.array;
}

py::array pointsToLocalGpu(const ok::PGL4& frame, py::handle world, py::handle given) {
    ArrayArg src = checked<double>(world, "pointsToLocalGpu", "world", 4, alignof(ok::HomVec4), false);
    ArrayArg dst = output<float>(given, "pointsToLocalGpu", src.rows, 4, alignof(og::GpuHomVec4));
    // As for batchToGpu: the elements differ in size.
    if (overlap(src.array, dst.array)) {
        throw py::value_error("pointsToLocalGpu: out overlaps world; pass separate arrays");
    }
    {
        py::gil_scoped_release nogil;
        og::pointsToLocalGpu(frame, in<ok::HomVec4>(src), out<og::GpuHomVec4>(dst));
    }
    return dst.array;
}

py::array modelViewBatchToGpu(const ok::PGL4& view, py::handle models, py::handle given) {
    ArrayArg src = checked<double>(models, "modelViewBatchToGpu", "models", 16, alignof(ok::PGL4), false);
    ArrayArg dst = output<float>(given, "modelViewBatchToGpu", src.rows, 16, alignof(og::GpuPGL4));
    // A model takes 128 bytes and its converted matrix 64, so results written over the models
    // would not line up with them row for row.
    if (overlap(src.array, dst.array)) {
        throw py::value_error("modelViewBatchToGpu: out overlaps models; pass separate arrays");
    }
    {
        py::gil_scoped_release nogil;
        og::modelViewBatchToGpu(view, in<ok::PGL4>(src), out<og::GpuPGL4>(dst));
    }
    return dst.array;
}

py::array cpuS3CameraVertexBatch(const ok::PGL4& view, const ok::PGL4& projection, py::handle points,
                                 py::handle given) {
    ArrayArg src = checked<double>(points, "cpuS3CameraVertexBatch", "points", 4, alignof(ok::HomVec4), false);
    // The element is a record, not a scalar, so its dtype comes from cameraVertexDtype() instead
    // of element(), and the array is one-dimensional. An `out` supplied by the caller has to carry
    // that same cached dtype object.
    const Element vertex{cameraVertexDtype(), "CameraVertex.dtype"};
    ArrayArg dst = output(given, vertex, "cpuS3CameraVertexBatch", src.rows, 0, alignof(og::CameraVertex));
    // As for batchToGpu: the elements differ in size, and the library states
    // no result for an output over the input.
    if (overlap(src.array, dst.array)) {
        throw py::value_error("cpuS3CameraVertexBatch: out overlaps points; pass separate arrays");
    }
    {
        py::gil_scoped_release nogil;
        og::cpuS3CameraVertexBatch(view, projection, in<ok::HomVec4>(src), out<og::CameraVertex>(dst));
    }
    return dst.array;
}

// The two steps' batches may write into their own input, element for
// element (each element is read whole before it is written), but into no
// other overlapping memory: the library states no result for that.
void refuseShiftedOverlap(const ArrayArg& src, const ArrayArg& dst, const char* fn, const char* arg) {
    // Equal start addresses are allowed because both arrays then have rows of the same size and
    // row i meets row i. With states[0:3] as input and states[1:4] as output, result 0 would land
    // on state 1, so that is refused.
    if (overlap(src.array, dst.array) && src.array.data() != dst.array.data()) {
        throw py::value_error(std::string(fn) + ": out overlaps " + arg +
                              " without starting where it does; pass the same array or separate ones");
    }
}

// The casts in in() and out() view each row of 8 float64 as one state; padding in the struct would
// shift the rows after the first.
static_assert(sizeof(ok::GeodesicState) == 8 * sizeof(double), "a state is the 8 doubles q, v");

py::array cpuGeodesicRk4Batch(double dt, py::handle states, py::handle given) {
    ArrayArg src = checked<double>(states, "cpuGeodesicRk4Batch", "states", 8, alignof(ok::GeodesicState), false);
    ArrayArg dst = output<double>(given, "cpuGeodesicRk4Batch", src.rows, 8, alignof(ok::GeodesicState));
    refuseShiftedOverlap(src, dst, "cpuGeodesicRk4Batch", "states");
    {
        py::gil_scoped_release nogil;
        og::cpuGeodesicRk4Batch(dt, in<ok::GeodesicState>(src), out<ok::GeodesicState>(dst));
    }
    return dst.array;
}

py::array cpuIdempotentNewtonBatch(py::handle matrices, py::handle given) {
    ArrayArg src = checked<double>(matrices, "cpuIdempotentNewtonBatch", "matrices", 16, alignof(ok::PGL4), false);
    ArrayArg dst = output<double>(given, "cpuIdempotentNewtonBatch", src.rows, 16, alignof(ok::PGL4));
    refuseShiftedOverlap(src, dst, "cpuIdempotentNewtonBatch", "matrices");
    {
        py::gil_scoped_release nogil;
        og::cpuIdempotentNewtonBatch(in<ok::PGL4>(src), out<ok::PGL4>(dst));
    }
    return dst.array;
}

// The motions' batches: two point arrays of n rows each in, n the smaller
// length, as the library's length rule takes it.

template <typename Fn>
py::array pairPoints(const char* name, const char* second, py::handle p, py::handle q, py::handle given, Fn fn) {
    // The `second` name goes into the error messages, because the other operand is called v for
    // the exponential and q for the logarithm and the interpolation.
    ArrayArg a = checked<double>(p, name, "p", 4, alignof(ok::HomVec4), false);
    ArrayArg b = checked<double>(q, name, second, 4, alignof(ok::HomVec4), false);
    ArrayArg dst = output<double>(given, name, std::min(a.rows, b.rows), 4, alignof(ok::HomVec4));
    {
        py::gil_scoped_release nogil;
        // The callable runs without the GIL, so it may use the spans and plain C++ values but no
        // Python object.
        fn(in<ok::HomVec4>(a), in<ok::HomVec4>(b), out<ok::HomVec4>(dst));
    }
    return dst.array;
}

// Written out instead of going through pairPoints, whose result has four columns; a distance needs
// shape (n,).
py::array geodesicDistanceBatchPairs(py::handle p, py::handle q, py::handle given) {
    ArrayArg a = checked<double>(p, "geodesicDistanceBatch", "p", 4, alignof(ok::HomVec4), false);
    ArrayArg b = checked<double>(q, "geodesicDistanceBatch", "q", 4, alignof(ok::HomVec4), false);
    ArrayArg dst = output<double>(given, "geodesicDistanceBatch", std::min(a.rows, b.rows), 0, alignof(double));
    {
        py::gil_scoped_release nogil;
        ok::geodesicDistanceBatch(in<ok::HomVec4>(a), in<ok::HomVec4>(b), out<double>(dst));
    }
    return dst.array;
}

py::array geodesicDistanceBatchToOne(py::handle positions, const ok::HomVec4& reference, py::handle given) {
    ArrayArg src = checked<double>(positions, "geodesicDistanceBatch", "positions", 4, alignof(ok::HomVec4), false);
    ArrayArg dst = output<double>(given, "geodesicDistanceBatch", src.rows, 0, alignof(double));
    {
        py::gil_scoped_release nogil;
        ok::geodesicDistanceBatch(in<ok::HomVec4>(src), reference, out<double>(dst));
    }
    return dst.array;
}

// One t serves all the rows. The lambda captures it as a plain double, so it can be read without
// the GIL.
py::array geodesicInterpolateBatch(py::handle p, py::handle q, double t, py::handle given) {
    return pairPoints("geodesicInterpolateBatch", "q", p, q, given, [t](auto a, auto b, auto o) {
        ok::geodesicInterpolateBatch(a, b, t, o);
    });
}

py::array ballInViewBatch(const ok::PGL4& view, const ok::PGL4& projection, py::handle centers, py::handle radii,
                          py::handle given) {
    ArrayArg c = checked<double>(centers, "ballInViewBatch", "centers", 4, alignof(ok::HomVec4), false);
    ArrayArg r = checked<double>(radii, "ballInViewBatch", "radii", 0, alignof(double), false);
    // One byte per ball, for as many balls as have both a centre and a radius: 5 centres with 4
    // radii give 4 results. An alignment of 1 accepts any address.
    ArrayArg dst = output<std::uint8_t>(given, "ballInViewBatch", std::min(c.rows, r.rows), 0, 1);
    {
        py::gil_scoped_release nogil;
        ok::ballInViewBatch(view, projection, in<ok::HomVec4>(c), in<double>(r), out<std::uint8_t>(dst));
    }
    return dst.array;
}

ok::MeshRayHit geodesicRayMesh(const ok::GeodesicRay& ray, py::handle vertices, py::handle indices) {
    ArrayArg v = checked<double>(vertices, "geodesicRayMesh", "vertices", 4, alignof(ok::HomVec4), false);
    // Indices have to be uint32 already. NumPy's usual signed integer arrays are refused, not
    // converted, so callers choose the dtype when they build the array.
    ArrayArg i = checked<std::uint32_t>(indices, "geodesicRayMesh", "indices", 0, alignof(std::uint32_t), false);
    // Declared after both arrays and therefore destroyed first: the GIL is held again before their
    // references are dropped. The hit is returned as a C++ value, so nothing of Python is made
    // while the GIL is released.
    py::gil_scoped_release nogil;
    return ok::geodesicRayMesh(ray, in<ok::HomVec4>(v), in<std::uint32_t>(i));
}

}  // namespace

// The structured dtype is read off the C++ struct, so that it cannot drift
// from it: the offsets and size are the compiler's, padding included.
static_assert(std::is_standard_layout_v<og::CameraVertex>, "offsetof needs a standard-layout CameraVertex");
static_assert(sizeof(ok::HomVec4) == 4 * sizeof(double), "a position is the 4 doubles x, y, z, w");
static_assert(std::is_same_v<std::underlying_type_t<ok::AffineCard>, std::uint8_t>, "the chart is one byte");
// The three fields cover the struct: nothing before, between or after them
// but the padding that rounds the size up to the alignment.
static_assert(offsetof(og::CameraVertex, clip_position) == 0 &&
                  offsetof(og::CameraVertex, eye_position) == sizeof(ok::HomVec4) &&
                  offsetof(og::CameraVertex, card) == 2 * sizeof(ok::HomVec4) &&
                  sizeof(og::CameraVertex) - offsetof(og::CameraVertex, card) <= alignof(og::CameraVertex),
              "CameraVertex has a field the dtype does not describe");

py::dtype cameraVertexDtype() {
    // Made once, with the GIL held (no C++ static guard, which a thread
    // waiting for the GIL inside NumPy's import could deadlock on), and never
    // freed: a batch may need it until the interpreter's last call.
    static py::object* made = nullptr;
    if (made == nullptr) {
        // A pair of dtype and length makes a subarray field, so each position reads as 4 float64
        // and the field of n records has shape (n, 4).
        const py::object position = py::make_tuple(py::dtype::of<double>(), 4);
        py::dict layout;
        layout["names"] = py::make_tuple("clip_position", "eye_position", "card");
        layout["formats"] = py::make_tuple(position, position, py::dtype::of<std::uint8_t>());
        layout["offsets"] = py::make_tuple(offsetof(og::CameraVertex, clip_position),
                                         offsetof(og::CameraVertex, eye_position), offsetof(og::CameraVertex, card));
        // This is the step from one record to the next. The fields start at bytes 0, 32 and 64,
        // and the size includes the padding after the one-byte card, so that record i in NumPy is
        // element i of the C++ span.
        layout["itemsize"] = sizeof(og::CameraVertex);
        // align=True: NumPy checks each offset against its field's alignment
        // and reports the struct's, alignof(CameraVertex).
        py::object dtype = py::module_::import("numpy").attr("dtype")(layout, py::arg("align") = true);
        // The import and the call above can let another thread run, which may have finished this
        // same work. Testing again keeps the first object and drops the later one; replacing it
        // would make checked() refuse arrays created with the earlier dtype.
        if (made == nullptr) {
            made = new py::object(std::move(dtype));
        }
    }
    // Adds a reference for the caller, so that releasing the returned dtype leaves the cached one
    // alive.
    return py::reinterpret_borrow<py::dtype>(*made);
}

// pybind11 tries overloads in the order they are registered. A py::handle parameter accepts any
// object, so bad arrays reach the checks above and their messages instead of pybind11's general
// overload error; for the same reason an overload taking only handles has to come after the more
// specific one.
void bindBatches(py::module_& m) {
    // The one-point form first: an array is no HomVec4, so it falls through
    // to the form on two arrays.
    m.def("geodesicDistanceBatch", &geodesicDistanceBatchToOne, py::arg("positions"), py::arg("reference"),
          py::arg("out") = py::none(), doc::geodesicDistanceBatch);
    m.def("geodesicDistanceBatch", &geodesicDistanceBatchPairs, py::arg("p"), py::arg("q"), py::arg("out") = py::none(),
          doc::geodesicDistanceBatch);
    m.def("geodesicLogBatch", [](py::handle p, py::handle q, py::handle given) {
        return pairPoints("geodesicLogBatch", "q", p, q, given, [](auto a, auto b, auto o) { ok::geodesicLogBatch(a, b, o); });
    }, py::arg("p"), py::arg("q"), py::arg("out") = py::none(), doc::geodesicLogBatch);
    m.def("geodesicExpBatch", [](py::handle p, py::handle v, py::handle given) {
        return pairPoints("geodesicExpBatch", "v", p, v, given, [](auto a, auto b, auto o) { ok::geodesicExpBatch(a, b, o); });
    }, py::arg("p"), py::arg("v"), py::arg("out") = py::none(), doc::geodesicExpBatch);
    m.def("geodesicInterpolateBatch", &geodesicInterpolateBatch, py::arg("p"), py::arg("q"), py::arg("t"),
          py::arg("out") = py::none(), doc::geodesicInterpolateBatch);
    m.def("ballInViewBatch", &ballInViewBatch, py::arg("view"), py::arg("projection"), py::arg("centers"),
          py::arg("radii"), py::arg("out") = py::none(), doc::ballInViewBatch);
    m.def("geodesicRayMesh", &geodesicRayMesh, py::arg("ray"), py::arg("vertices"), py::arg("indices"),
          doc::geodesicRayMesh);
    m.def("applyBatch", &applyBatch, py::arg("m"), py::arg("points"), py::arg("out") = py::none(), doc::applyBatch);
    m.def("fsDistanceBatch", &fsDistanceBatch, py::arg("positions"), py::arg("reference"), py::arg("out") = py::none(), doc::fsDistanceBatch);
    // The parent form first: an array is no PGL4, so it falls through to the
    // form on two arrays, whose checks then name what is wrong with it.
    m.def("mulBatch", &mulBatchParent, py::arg("parent"), py::arg("children"), py::arg("out") = py::none(), doc::mulBatch);
    m.def("mulBatch", &mulBatch, py::arg("a"), py::arg("b"), py::arg("out") = py::none(), doc::mulBatch);
    m.def("detBatch", &detBatch, py::arg("matrices"), py::arg("out") = py::none(), doc::detBatch);
    m.def("cpuPGLActionBatch", &cpuPGLActionBatch, py::arg("m"), py::arg("points"), py::arg("out") = py::none(), doc::cpuPGLActionBatch);
    m.def("cpuFSDistanceBatch", &cpuFSDistanceBatch, py::arg("positions"), py::arg("reference"), py::arg("out") = py::none(), doc::cpuFSDistanceBatch);
    m.def("cpuGeodesicRk4Batch", &cpuGeodesicRk4Batch, py::arg("dt"), py::arg("states"), py::arg("out") = py::none(), doc::cpuGeodesicRk4Batch);
    m.def("cpuIdempotentNewtonBatch", &cpuIdempotentNewtonBatch, py::arg("matrices"), py::arg("out") = py::none(), doc::cpuIdempotentNewtonBatch);
    m.def("cpuS3CameraVertex", &og::cpuS3CameraVertex, py::arg("view"), py::arg("projection"), py::arg("position"), doc::cpuS3CameraVertex);
    m.def("cpuS3CameraVertexBatch", &cpuS3CameraVertexBatch, py::arg("view"), py::arg("projection"),
          py::arg("points"), py::arg("out") = py::none(), doc::cpuS3CameraVertexBatch);
    m.def("cullPlanesToGpu", [](const ok::PGL4& view, const ok::PGL4& projection) {
        py::array_t<float> r({6, 4});
        const og::GpuCullPlanes g = og::cullPlanesToGpu(view, projection);
        float* d = r.mutable_data();
        // One plane per row, in the order x, y, z, w: k = 2 fills d[8] to d[11], which is row 2 of
        // the (6, 4) array.
        for (std::size_t k = 0; k < 6; ++k) {
            d[4 * k] = g.normals[k].x, d[4 * k + 1] = g.normals[k].y, d[4 * k + 2] = g.normals[k].z,
                  d[4 * k + 3] = g.normals[k].w;
        }
        return r;
    }, py::arg("view"), py::arg("projection"), doc::cullPlanesToGpu);
    m.def("cpuS3CullBalls", [](const ok::PGL4& view, const ok::PGL4& projection, py::handle centers, py::handle radii) {
        ArrayArg c = checked<double>(centers, "cpuS3CullBalls", "centers", 4, alignof(ok::HomVec4), false);
        ArrayArg r = checked<double>(radii, "cpuS3CullBalls", "radii", 0, alignof(double), false);
        // The number of indices is known only after the cull, so this gives the library room for
        // one index per ball that has both a centre and a radius.
        py::array_t<std::uint32_t> all(static_cast<py::ssize_t>(std::min(c.rows, r.rows)));
        std::size_t count = 0;
        {
            py::gil_scoped_release nogil;
            count = og::cpuS3CullBalls(view, projection, in<ok::HomVec4>(c), in<double>(r),
                                       std::span<std::uint32_t>(all.mutable_data(), static_cast<std::size_t>(all.size())));
        }
        // Built from a pointer without an owner, the array copies the first `count` indices, and
        // the larger buffer is freed on return. With room for 4 and a count of 2 the caller gets
        // length 2; a count of 0 gives an empty array.
        return py::array_t<std::uint32_t>(static_cast<py::ssize_t>(count), all.data());
    }, py::arg("view"), py::arg("projection"), py::arg("centers"), py::arg("radii"), doc::cpuS3CullBalls);
    m.def("batchToGpu", &batchToGpu, py::arg("points"), py::arg("out") = py::none(), doc::batchToGpu);
    m.def("cpuS3ObjectVertex", &og::cpuS3ObjectVertex, py::arg("view"), py::arg("model"), py::arg("projection"),
          py::arg("position"), doc::cpuS3ObjectVertex);
    m.def("pointsToLocalGpu", &pointsToLocalGpu, py::arg("frame"), py::arg("world"), py::arg("out") = py::none(), doc::pointsToLocalGpu);
    m.def("modelViewBatchToGpu", &modelViewBatchToGpu, py::arg("view"), py::arg("models"),
          py::arg("out") = py::none(), doc::modelViewBatchToGpu);
    m.def("modelViewToGpu", [](const ok::PGL4& view, const ok::PGL4& model) {
        // A flat array of 16, the same form as one row of modelViewBatchToGpu's result.
        py::array_t<float> r(16);
        const og::GpuPGL4 g = og::modelViewToGpu(view, model);
        std::copy(g.data.begin(), g.data.end(), r.mutable_data());
        return r;
    }, py::arg("view"), py::arg("model"), doc::modelViewToGpu);
    m.def("homVec4ToGpu", [](const ok::HomVec4& p) {
        py::array_t<float> r(4);
        const og::GpuHomVec4 g = og::homVec4ToGpu(p);
        float* d = r.mutable_data();
        // Copied field by field, so the order x, y, z, w in the array does not depend on how the
        // struct is laid out.
        d[0] = g.x, d[1] = g.y, d[2] = g.z, d[3] = g.w;
        return r;
    }, py::arg("p"), doc::homVec4ToGpu);
    m.def("pgl4ToGpu", [](const ok::PGL4& a) {
        py::array_t<float> r(16);
        const og::GpuPGL4 g = og::pgl4ToGpu(a);
        std::copy(g.data.begin(), g.data.end(), r.mutable_data());
        return r;
    }, py::arg("m"), doc::pgl4ToGpu);
}

}  // namespace orvik_py
