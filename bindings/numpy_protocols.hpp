// NumPy's two override protocols for the array classes. __array_ufunc__ runs
// the operators that have a kernel here natively and every other ufunc on
// exported copies; outputs that are arrays of the module are written in
// place. __array_function__ sends the NumPy functions that have a counterpart
// here to it, and every other one to NumPy on exported copies. Neither ever
// answers NotImplemented, whose TypeError would embed the arrays' text.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace pytavrel {

namespace py = pybind11;

// A new ndarray with the elements of obj when obj is an array of this module, else obj.
py::object exported_if_module_array(const py::handle& obj);

// For an array of the module (inside lists and tuples too), an ndarray of
// the same shape and dtype that addresses a single element; obj otherwise.
// Functions that read only shapes and dtypes run on it.
py::object stand_in_deep(py::handle obj);

py::object array_ufunc(const py::object& ufunc, const std::string& method, const py::args& args,
                       const py::kwargs& kwargs);

py::object array_function(const py::object& func, const py::object& types, const py::tuple& args,
                          const py::dict& kwargs);

}  // namespace pytavrel
