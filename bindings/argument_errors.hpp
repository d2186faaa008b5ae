// The errors of calls that reach no binding body: the library's exception for
// operations NumPy has no loop for, and the "incompatible function arguments"
// text, which names the arguments' classes rather than their repr (an array's
// repr can run to kilobytes), and the refusal of __init__ and __setstate__ on an
// object already constructed, which pybind11 would ignore.
#pragma once

#include <pybind11/pybind11.h>

namespace pytavrel {

namespace py = pybind11;

// Routes every function of the class cls through the argument-error rewrite.
void route_argument_errors(py::handle cls);

// Registers OperandTypeError (a TypeError and a ValueError) with the module.
void register_operand_type_error(py::module_& m);

// Routes the module's functions and those of every class in it through the
// argument-error rewrite; __init__ and __setstate__ also refuse an object
// already constructed. Called once the classes and functions are registered.
void route_module_argument_errors(py::module_& m);

}  // namespace pytavrel
