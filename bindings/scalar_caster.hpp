// Conversion between Python objects and Scalar, the one element value that
// crosses the boundary. Python values keep their precision: float becomes
// float64, complex complex128, NumPy scalars their own type, and integers the
// smallest type that holds them. Include this header wherever Scalar is bound.
#pragma once

#include <pybind11/pybind11.h>

#include "tavrel/scalar.hpp"

namespace pytavrel {

// Fills out and returns true when obj converts; throws ValueError for strings
// that are not one character and OverflowError for integers beyond 64 bits. An
// exception raised by obj's own hooks (__index__, __float__, ...) propagates as
// py::error_already_set.
bool scalar_from_python(pybind11::handle obj, bool convert, tavrel::Scalar& out);

pybind11::object scalar_to_python(const tavrel::Scalar& value);

}  // namespace pytavrel

namespace pybind11::detail {

template <>
struct type_caster<tavrel::Scalar> {
    PYBIND11_TYPE_CASTER(tavrel::Scalar,
                         const_name("bool | str | int | float | complex | ") + make_caster<tavrel::Float2>::name +
                             const_name(" | ") + make_caster<tavrel::Float3>::name + const_name(" | ") +
                             make_caster<tavrel::Float4>::name + const_name(" | ") +
                             make_caster<tavrel::Double2>::name + const_name(" | ") +
                             make_caster<tavrel::Double3>::name + const_name(" | ") +
                             make_caster<tavrel::Double4>::name);

    bool load(handle src, bool convert) { return pytavrel::scalar_from_python(src, convert, value); }

    static handle cast(const tavrel::Scalar& src, return_value_policy, handle) {
        return pytavrel::scalar_to_python(src).release();
    }
};

}  // namespace pybind11::detail
