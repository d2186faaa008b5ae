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

// Whether obj is a Python int (not a bool) beyond both 64-bit ranges.
bool is_integer_beyond_64_bits(pybind11::handle obj);

// A Python int as a float64, as NumPy converts one beyond 64 bits where a
// float type takes it; OverflowError where it exceeds float64 as well.
tavrel::Scalar integer_as_float64(pybind11::handle obj);

// obj as a value stored into elements of type element_type, converted with
// conversions allowed: as scalar_from_python, except that an integer beyond
// both 64-bit ranges becomes a float64 where the elements are floating or
// complex (NumPy converts it to their float type) and true where they are
// booleans (it is not zero).
bool element_value_from_python(pybind11::handle obj, tavrel::DType element_type, tavrel::Scalar& out);

pybind11::object scalar_to_python(const tavrel::Scalar& value);

}  // namespace pytavrel
