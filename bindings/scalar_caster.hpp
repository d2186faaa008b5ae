// Conversion between Python objects and Scalar, the one element value that
// crosses the boundary. Python values keep their precision: float becomes
// float64, complex complex128, NumPy scalars their own type, and integers the
// smallest type that holds them. Include this header wherever Scalar is bound.
#pragma once

#include <pybind11/pybind11.h>

#include "object/conversions.hpp"
#include "tavrel/scalar.hpp"

namespace pytavrel {

// Fills out and returns true when obj converts; throws ValueError for strings
// that are not one character and OverflowError for integers beyond 64 bits. An
// exception raised by obj's own hooks (__index__, __float__, ...) propagates as
// py::error_already_set.
bool scalar_from_python(pybind11::handle obj, bool convert, tavrel::Scalar& out);

pybind11::object scalar_to_python(const tavrel::Scalar& value);

}  // namespace pytavrel
