#pragma once

// Shared by the two translation units of the extension: the module's
// conversions from Python values and the registration of each part.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>

namespace orvik_py {

namespace py = pybind11;

/// Returns the N numbers of `obj`, a sequence or a one-dimensional NumPy
/// array of length N; `what` names the argument in the errors. Strings,
/// None, non-numeric elements and arrays of another kind are TypeError, a
/// wrong length or shape ValueError.
template <std::size_t N>
std::array<double, N> numbers(py::handle obj, const char* what);

extern template std::array<double, 4> numbers<4>(py::handle, const char*);
extern template std::array<double, 16> numbers<16>(py::handle, const char*);

/// Returns the NumPy structured dtype of orvik_gpu::CameraVertex, byte for
/// byte: fields clip_position and eye_position (4 float64 each) and card
/// (uint8), then the struct's padding. Made on first use, which imports NumPy.
py::dtype cameraVertexDtype();

/// Registers the batch functions, which read and write NumPy arrays in place.
void bindBatches(py::module_& m);

}  // namespace orvik_py
