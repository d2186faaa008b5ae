// NumPy's dtype of each element type, and the reverse: the element type that a
// NumPy dtype-like names (a DType member, a numpy.dtype, a scalar type such as
// numpy.float32 or float, or a name such as "float32" or "vdouble3").
#pragma once

#include <pybind11/pybind11.h>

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

namespace pybind11::detail {

template <>
struct type_caster<pytavrel::DTypeLike> {
    PYBIND11_TYPE_CASTER(pytavrel::DTypeLike, make_caster<tavrel::DType>::name +
                                                  const_name(" | numpy.dtype[typing.Any] | type | str"));

    // What names no element type raises dtype_from_dtype_like's own
    // "Unsupported type: ...!", as do errors of the object's hooks.
    bool load(handle src, bool) {
        value.value = pytavrel::dtype_from_dtype_like(src);
        return true;
    }

    static handle cast(const pytavrel::DTypeLike& src, return_value_policy policy, handle parent) {
        return make_caster<tavrel::DType>::cast(src.value, policy, parent);
    }
};

}  // namespace pybind11::detail
