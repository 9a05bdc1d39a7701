#include "orvik_kernel/internal/strict_fp.hpp"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <span>
#include <string>

#include "binding.hpp"
#include "orvik_gpu/orvik_gpu.hpp"
#include "orvik_kernel/orvik_kernel.hpp"

namespace orvik_py {

namespace ok = orvik_kernel;
namespace og = orvik_gpu;

namespace {

std::string describe(py::handle obj) {
    if (!py::isinstance<py::array>(obj)) {
        return "a " + std::string(py::str(py::type::handle_of(obj).attr("__name__")));
    }
    const auto a = py::reinterpret_borrow<py::array>(obj);
    std::string shape = "(";
    for (py::ssize_t k = 0; k < a.ndim(); ++k) {
        shape += (k == 0 ? "" : ", ") + std::to_string(a.shape(k));
    }
    shape += a.ndim() == 1 ? ",)" : ")";
    return "a " + std::string(py::str(a.dtype())) + " array of shape " + shape;
}

/// An argument of a batch: a NumPy array of exactly the element type the
/// library reads, C-contiguous and aligned for it, of shape (n, cols) or
/// (n,) when cols is 0. Anything else is refused rather than copied, since a
/// converted copy would either hide a different result or, for an output,
/// take the results away from the caller.
struct ArrayArg {
    py::array array;
    std::size_t rows = 0;
};

template <typename T>
ArrayArg checked(py::handle obj, const char* fn, const char* arg, std::size_t cols, std::size_t align,
                 bool output) {
    // The message is built only on failure: a small batch should cost little
    // more than the call itself.
    const auto expected = [&](const std::string& why) {
        const std::string dtype = std::is_same_v<T, double> ? "float64" : "float32";
        const std::string shape = cols == 0 ? "(n,)" : "(n, " + std::to_string(cols) + ")";
        return std::string(fn) + ": " + arg + " must be a C-contiguous " + dtype + " NumPy array of shape " + shape +
               "; got " + describe(obj) + why;
    };
    if (!py::isinstance<py::array>(obj) || !py::reinterpret_borrow<py::array>(obj).dtype().is(py::dtype::of<T>())) {
        throw py::type_error(expected(""));
    }
    auto a = py::reinterpret_borrow<py::array>(obj);
    const bool shape_ok = cols == 0 ? a.ndim() == 1
                                    : a.ndim() == 2 && a.shape(1) == static_cast<py::ssize_t>(cols);
    if (!shape_ok) {
        throw py::value_error(expected(""));
    }
    if ((a.flags() & py::array::c_style) == 0) {
        throw py::value_error(expected(" (not C-contiguous)"));
    }
    if (reinterpret_cast<std::uintptr_t>(a.data()) % align != 0) {
        throw py::value_error(expected(" (its data is not aligned to " + std::to_string(align) + " bytes)"));
    }
    if (output && !a.writeable()) {
        throw py::value_error(std::string(fn) + ": " + arg + " is read-only");
    }
    return ArrayArg{a, static_cast<std::size_t>(a.shape(0))};
}

template <typename T>
std::span<const T> in(const ArrayArg& a) {
    return {static_cast<const T*>(a.array.data()), a.rows};
}

template <typename T>
std::span<T> out(ArrayArg& a) {
    return {static_cast<T*>(a.array.mutable_data()), a.rows};
}

/// Returns `given` checked as an output, or a new array of `rows` rows.
template <typename T>
ArrayArg output(py::handle given, const char* fn, std::size_t rows, std::size_t cols, std::size_t align) {
    if (given.is_none()) {
        std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(rows)};
        if (cols != 0) {
            shape.push_back(static_cast<py::ssize_t>(cols));
        }
        // NumPy aligns new arrays to at least 16 bytes, as the f32 layouts need.
        return checked<T>(py::array_t<T>(shape), fn, "out", cols, align, true);
    }
    return checked<T>(given, fn, "out", cols, align, true);
}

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
        py::gil_scoped_release nogil;
        ok::applyBatch(m, in<ok::HomVec4>(src), out<ok::HomVec4>(dst));
    }
    return dst.array;
}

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
    ArrayArg dst = output<float>(given, "batchToGpu", src.rows, 4, alignof(og::GpuHomVec4));
    // The library states no result for a conversion into its own input (the
    // elements differ in size, so a row would be read after it was written).
    if (overlap(src.array, dst.array)) {
        throw py::value_error("batchToGpu: out overlaps points; pass separate arrays");
    }
    {
        py::gil_scoped_release nogil;
        og::batchToGpu(in<ok::HomVec4>(src), out<og::GpuHomVec4>(dst));
    }
    return dst.array;
}

// The two steps' batches may write into their own input, element for
// element (each element is read whole before it is written), but into no
// other overlapping memory: the library states no result for that.
void refuseShiftedOverlap(const ArrayArg& src, const ArrayArg& dst, const char* fn, const char* arg) {
    if (overlap(src.array, dst.array) && src.array.data() != dst.array.data()) {
        throw py::value_error(std::string(fn) + ": out overlaps " + arg +
                              " without starting where it does; pass the same array or separate ones");
    }
}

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

}  // namespace

void bindBatches(py::module_& m) {
    m.def("applyBatch", &applyBatch, py::arg("m"), py::arg("points"), py::arg("out") = py::none());
    m.def("fsDistanceBatch", &fsDistanceBatch, py::arg("positions"), py::arg("reference"), py::arg("out") = py::none());
    m.def("detBatch", &detBatch, py::arg("matrices"), py::arg("out") = py::none());
    m.def("cpuPGLActionBatch", &cpuPGLActionBatch, py::arg("m"), py::arg("points"), py::arg("out") = py::none());
    m.def("cpuFSDistanceBatch", &cpuFSDistanceBatch, py::arg("positions"), py::arg("reference"), py::arg("out") = py::none());
    m.def("cpuGeodesicRk4Step", &og::cpuGeodesicRk4Step, py::arg("y"), py::arg("dt"));
    m.def("cpuGeodesicRk4Batch", &cpuGeodesicRk4Batch, py::arg("dt"), py::arg("states"), py::arg("out") = py::none());
    m.def("cpuIdempotentNewtonStep", &og::cpuIdempotentNewtonStep, py::arg("p"));
    m.def("cpuIdempotentNewtonBatch", &cpuIdempotentNewtonBatch, py::arg("matrices"), py::arg("out") = py::none());
    m.def("batchToGpu", &batchToGpu, py::arg("points"), py::arg("out") = py::none());
    m.def("homVec4ToGpu", [](const ok::HomVec4& p) {
        py::array_t<float> r(4);
        const og::GpuHomVec4 g = og::homVec4ToGpu(p);
        float* d = r.mutable_data();
        d[0] = g.x, d[1] = g.y, d[2] = g.z, d[3] = g.w;
        return r;
    }, py::arg("p"));
    m.def("pgl4ToGpu", [](const ok::PGL4& a) {
        py::array_t<float> r(16);
        const og::GpuPGL4 g = og::pgl4ToGpu(a);
        std::copy(g.data.begin(), g.data.end(), r.mutable_data());
        return r;
    }, py::arg("m"));
}

}  // namespace orvik_py
