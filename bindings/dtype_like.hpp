// NumPy's dtype of each element type, and the reverse: the element type that a
// NumPy dtype-like names (a DType member, a numpy.dtype, a scalar type such as
// numpy.float32 or float, or a name such as "float32" or "vdouble3").
#pragma once

#include <pybind11/pybind11.h>

#include "object/conversions.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// The dtype export produces for the element type: char as int8, vectors as
// their structured dtype.
py::object numpy_dtype_of(tavrel::DType t);

// The element type obj names; TypeError "Unsupported type: <obj>!" for
// anything that names no element type of this module. Errors other than
// NumPy's "not a dtype" (TypeError) raised by obj's hooks propagate.
tavrel::DType dtype_from_dtype_like(const py::handle& obj);

// An argument that accepts any dtype-like.
struct DTypeLike {
    tavrel::DType value = tavrel::DType::float32;
};

}  // namespace pytavrel
