// NumPy's functions whose result is a view of their argument, answered for an
// array of the module with Views of its own memory: writes through them land
// in the array, as they land in NumPy's argument.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>

namespace pytavrel {

namespace py = pybind11;

// func(*args, **kwargs) when func is one of those functions and its array
// argument an array of the module; empty otherwise. NumPy checks the call
// first on a stand-in of the array's shape and type, so that what it refuses
// is refused with its own error, and the shape of its answer is the shape of
// the View.
std::optional<py::object> view_function(const py::object& func, const py::tuple& args, const py::dict& kwargs);

}  // namespace pytavrel
