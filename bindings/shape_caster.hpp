// The shape argument of the owner constructors: any iterable of integers except
// str and bytes (lists, tuples, sets, generators, dictionary views, map and zip
// objects). Items are integers or objects with __index__; floats are refused;
// other numbers (objects with __int__) convert by int(), truncating; a size
// beyond 64 bits raises NumPy's ValueError. An object
// that does not convert (TypeError) lets other overloads try the argument; any
// other error raised by the object's hooks (KeyboardInterrupt, MemoryError, a
// ValueError of its own) propagates unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include <pybind11/pybind11.h>

namespace pytavrel {

struct ShapeArg {
    std::vector<std::int64_t> sizes;
};

}  // namespace pytavrel

namespace pybind11::detail {

// False when the Python error set is a TypeError (cleared), else raises it.
inline bool not_converted() {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw error_already_set();
    PyErr_Clear();
    return false;
}

template <>
struct type_caster<pytavrel::ShapeArg> {
    PYBIND11_TYPE_CASTER(pytavrel::ShapeArg, io_name("collections.abc.Sequence[typing.SupportsInt]",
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

    static handle cast(const pytavrel::ShapeArg&, return_value_policy, handle) = delete;
};

}  // namespace pybind11::detail
