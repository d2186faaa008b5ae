// The errors of calls that reach no binding body: the library's exception for
// operations NumPy has no loop for, and the "incompatible function arguments"
// text, which names the arguments' classes rather than their repr (an array's
// repr can run to kilobytes).
#pragma once

#include <pybind11/pybind11.h>

namespace pytavrel {

namespace py = pybind11;

// Routes every function of the class cls through the argument-error rewrite.
void route_argument_errors(py::handle cls);

// Registers OperandTypeError (a TypeError and a ValueError) and routes the
// functions of every class in the module through the argument-error rewrite.
// Called once the classes are registered.
void register_argument_errors(py::module_& m);

}  // namespace pytavrel
