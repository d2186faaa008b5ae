// Direct type slots for the small calls: Python's a[key], a[key] = value,
// iter(a) and len(a), and reading shape, ndim, size and dtype, reach the
// bodies without pybind11's method dispatch (argument loading, overload
// resolution), which costs more than the work. The slots are declared when
// the class is created; the methods __getitem__, __setitem__, __iter__ and
// __len__ serve explicit calls and run the same bodies.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <string>
#include <string_view>

#include "dtype_like.hpp"
#include "dtype_members.hpp"
#include "indexing.hpp"
#include "object/layout.hpp"
#include "iteration.hpp"

namespace pytavrel {

namespace py = pybind11;

// One value per axis of a (its shape or strides) as a tuple of ints.
template <class Array>
py::typing::Tuple<py::int_, py::ellipsis> axis_tuple(const Array& a, const tavrel::AxisTable& values) {
    py::tuple out(static_cast<std::size_t>(a.ndim()));
    for (std::int64_t k = 0; k < a.ndim(); ++k) out[static_cast<std::size_t>(k)] = py::int_(values[k]);
    return py::reinterpret_steal<py::typing::Tuple<py::int_, py::ellipsis>>(out.release());
}

// len(a): the extent of the first axis, 0 for a 0-axis array.
template <class Array>
std::int64_t length_of(const Array& a) {
    return a.ndim() >= 1 ? a.shape[0] : 0;
}

template <class Array>
struct ItemSlots {
    static PyObject* subscript(PyObject* self, PyObject* key) {
        return python_call([&] { return getitem(record_of<Array>(self), self, key).release().ptr(); },
                           static_cast<PyObject*>(nullptr));
    }

    static int ass_subscript(PyObject* self, PyObject* key, PyObject* value) {
        // The classes have no __delitem__: deletion fails as Python's lookup of it does.
        if (value == nullptr) {
            PyErr_SetString(PyExc_AttributeError, "__delitem__");
            return -1;
        }
        return python_call(
            [&] {
                setitem(record_of<Array>(self), key, value);
                return 0;
            },
            -1);
    }

    static PyObject* iter(PyObject* self) {
        return python_call([&] { return iterate(record_of<Array>(self), self).release().ptr(); },
                           static_cast<PyObject*>(nullptr));
    }

    static Py_ssize_t length(PyObject* self) {
        return python_call([&] { return static_cast<Py_ssize_t>(length_of(record_of<Array>(self))); },
                           Py_ssize_t{-1});
    }
};

// The attributes read most often, as getset descriptors, which Python calls
// directly. Their docs are the properties' own texts; stubs/generate.py knows
// their types.
template <class Array>
struct AttributeSlots {
    template <class Body>
    static PyObject* get(PyObject* self, Body&& body) {
        return python_call([&] { return body(record_of<Array>(self)); }, static_cast<PyObject*>(nullptr));
    }

    static PyObject* shape(PyObject* self, void*) {
        return get(self, [](const Array& a) { return axis_tuple(a, a.shape).release().ptr(); });
    }
    static PyObject* ndim(PyObject* self, void*) {
        return get(self, [](const Array& a) { return PyLong_FromLongLong(a.ndim()); });
    }
    static PyObject* size(PyObject* self, void*) {
        return get(self, [](const Array& a) { return PyLong_FromLongLong(a.size()); });
    }
    static PyObject* dtype(PyObject* self, void*) {
        return get(self, [](const Array& a) { return dtype_member(a.dtype()); });
    }
    // NumPy asks an object for its dtype here first (np.result_type(a), np.can_cast(a, t)),
    // and takes only a numpy.dtype there; `dtype` is the DType member.
    static PyObject* numpy_dtype(PyObject* self, void*) {
        return get(self, [](const Array& a) { return numpy_dtype_of(a.dtype()).release().ptr(); });
    }

    static inline PyGetSetDef definitions[] = {
        {"shape", &shape, nullptr, nullptr, nullptr},
        {"ndim", &ndim, nullptr, "The number of dimensions in the array type.", nullptr},
        {"size", &size, nullptr, "The number of items in the array type.", nullptr},
        {"dtype", &dtype, nullptr, "The data type of the underlying elements.", nullptr},
        {"__numpy_dtype__", &numpy_dtype, nullptr, "NumPy's dtype of the elements (the dtype of the export).", nullptr},
    };
};

// Points the class's item, iteration and length slots at the direct bodies.
template <class Array>
void declare_item_slots(PyTypeObject* type) {
    using Slots = ItemSlots<Array>;
    type->tp_as_mapping->mp_subscript = &Slots::subscript;
    type->tp_as_mapping->mp_ass_subscript = &Slots::ass_subscript;
    type->tp_iter = &Slots::iter;
    type->tp_as_sequence->sq_length = &Slots::length;
    type->tp_as_mapping->mp_length = &Slots::length;
}

// Sets the class's attribute `name` to its getset descriptor (where the
// method table has it, so the class lists its attributes in that order).
template <class Array, class Class>
void def_attribute_slot(Class& cls, std::string_view name) {
    for (PyGetSetDef& definition : AttributeSlots<Array>::definitions) {
        if (definition.name != name) continue;
        auto descriptor = py::reinterpret_steal<py::object>(
            PyDescr_NewGetSet(reinterpret_cast<PyTypeObject*>(cls.ptr()), &definition));
        if (!descriptor) throw py::error_already_set();
        cls.attr(definition.name) = descriptor;
        return;
    }
    py::pybind11_fail("no attribute slot named " + std::string(name));
}

}  // namespace pytavrel
