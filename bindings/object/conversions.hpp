// How the module's own argument and result types cross the boundary: one
// pybind11 conversion per type, all of them here, next to the object layout.
// Each type is declared in its own header (shape_caster.hpp, scalar_caster.hpp,
// dtype_like.hpp, operators.hpp), which includes this file, so no file can
// see the type without its conversion. The conversions of those types are
// templates constrained to them, compiled where the type is complete.
#pragma once

#include <concepts>
#include <optional>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

struct ShapeArg;
struct DTypeLike;
struct AssignedValue;

bool scalar_from_python(py::handle obj, bool convert, tavrel::Scalar& out);
bool is_integer_beyond_64_bits(py::handle obj);
py::object scalar_to_python(const tavrel::Scalar& value);
tavrel::DType dtype_from_dtype_like(const py::handle& obj);
bool numpy_number_value(py::handle obj, tavrel::Scalar& out);

// obj converted as an argument of type T is, or nothing when it does not convert.
template <class T>
std::optional<T> load_as(py::handle obj, bool convert) {
    py::detail::make_caster<T> caster;
    if (!caster.load(obj, convert)) return std::nullopt;
    return py::detail::cast_op<T>(std::move(caster));
}

// A Python object that signatures annotate as Text (for values pybind11 has no
// names for, such as the attributes of NumPy's dtypes).
template <py::typing::StringLiteral Text>
class Annotated : public py::object {
    PYBIND11_OBJECT_DEFAULT(Annotated, py::object, PyObject_Type)
};

// Whether the NumPy dtype object dtype describes the same elements as NumPy's
// built-in dtype of type_number.
bool numpy_type_equivalent(int type_number, py::handle dtype);

// Whether the structured dtypes of the vector types are registered with
// pybind11's NumPy support (shared by the extension modules of the process).
bool vector_dtypes_registered();

}  // namespace pytavrel

namespace pybind11::detail {

template <pybind11::typing::StringLiteral Text>
struct handle_type_name<pytavrel::Annotated<Text>> {
    static constexpr auto name = const_name(Text.name);
};

// Half-precision elements are NumPy's float16 (type number 23, NPY_HALF).
template <>
struct npy_format_descriptor<tavrel::Half> {
    static constexpr auto name = const_name("numpy.float16");
    static constexpr int value = 23;
    static pybind11::dtype dtype() { return pybind11::dtype(value); }
};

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

// See shape_caster.hpp for what converts.
template <class T>
    requires std::same_as<T, pytavrel::ShapeArg>
struct type_caster<T> {
    PYBIND11_TYPE_CASTER(T, io_name("collections.abc.Sequence[typing.SupportsInt]",
                                    "collections.abc.Sequence[typing.SupportsInt]"));

    bool load(handle src, bool convert) {
        PyObject* o = src.ptr();
        if (PyUnicode_Check(o) || PyBytes_Check(o) || PyByteArray_Check(o)) return false;
        if (!convert && !PySequence_Check(o)) return false;
        object iterator = reinterpret_steal<object>(PyObject_GetIter(o));
        if (!iterator) return not_converted();
        std::vector<std::int64_t> sizes;
        while (object item = reinterpret_steal<object>(PyIter_Next(iterator.ptr()))) {
            // int() would also parse text (str, bytes, buffers): only numbers are sizes.
            PyNumberMethods* number_methods = Py_TYPE(item.ptr())->tp_as_number;
            const bool has_int = number_methods && number_methods->nb_int;
            if (PyFloat_Check(item.ptr()) || (!PyIndex_Check(item.ptr()) && !has_int)) return false;
            object number = reinterpret_steal<object>(PyIndex_Check(item.ptr()) ? PyNumber_Index(item.ptr())
                                                                               : PyNumber_Long(item.ptr()));
            if (!number) return not_converted();
            int overflow = 0;
            const long long v = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
            if (overflow != 0) throw value_error("Maximum allowed dimension exceeded");
            if (v == -1 && PyErr_Occurred()) return not_converted();
            sizes.push_back(v);
        }
        if (PyErr_Occurred()) return not_converted();
        value.sizes = std::move(sizes);
        return true;
    }

    static handle cast(const T&, return_value_policy, handle) = delete;

private:
    // False when the Python error set is a TypeError (cleared), else raises it.
    static bool not_converted() {
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw error_already_set();
        PyErr_Clear();
        return false;
    }
};

template <class T>
    requires std::same_as<T, pytavrel::DTypeLike>
struct type_caster<T> {
    PYBIND11_TYPE_CASTER(T, make_caster<tavrel::DType>::name + const_name(" | numpy.dtype[typing.Any] | type | str"));

    // What names no element type raises dtype_from_dtype_like's own
    // "Unsupported type: ...!", as do errors of the object's hooks.
    bool load(handle src, bool) {
        value.value = pytavrel::dtype_from_dtype_like(src);
        return true;
    }

    static handle cast(const T& src, return_value_policy policy, handle parent) {
        return make_caster<tavrel::DType>::cast(src.value, policy, parent);
    }
};

template <class T>
    requires std::same_as<T, pytavrel::AssignedValue>
struct type_caster<T> {
    PYBIND11_TYPE_CASTER(T, make_caster<tavrel::Scalar>::name);

    bool load(handle src, bool convert) {
        value.numpy_number = pytavrel::numpy_number_value(src, value.value);
        if (value.numpy_number) return true;
        if (pytavrel::is_integer_beyond_64_bits(src)) {
            value.integer_beyond_64_bits = reinterpret_borrow<object>(src);
            return true;
        }
        return pytavrel::scalar_from_python(src, convert, value.value);
    }
};

}  // namespace pybind11::detail
