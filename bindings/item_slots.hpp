// Direct type slots for the small calls: Python's a[key], a[key] = value and
// iter(a) reach the bodies without pybind11's method dispatch (argument
// loading, overload resolution), which costs more than the work. The
// registered __getitem__, __setitem__ and __iter__ stay for explicit calls;
// the slots run the same bodies.
#pragma once

#include <pybind11/pybind11.h>

#include "indexing.hpp"
#include "instances.hpp"
#include "iteration.hpp"

namespace pytavrel {

namespace py = pybind11;

template <class Array>
struct ItemSlots {
    static inline objobjargproc inherited_ass_subscript = nullptr;

    static PyObject* subscript(PyObject* self, PyObject* key) {
        return python_call([&] { return getitem(record_of<Array>(self), self, key).release().ptr(); },
                           static_cast<PyObject*>(nullptr));
    }

    static int ass_subscript(PyObject* self, PyObject* key, PyObject* value) {
        // Deletion keeps the behaviour of the class as registered.
        if (value == nullptr) return inherited_ass_subscript(self, key, value);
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
};

// Points the class's item and iteration slots at the direct bodies.
template <class Array, class Class>
void install_item_slots(Class& cls) {
    using Slots = ItemSlots<Array>;
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    Slots::inherited_ass_subscript = type->tp_as_mapping->mp_ass_subscript;
    type->tp_as_mapping->mp_subscript = &Slots::subscript;
    type->tp_as_mapping->mp_ass_subscript = &Slots::ass_subscript;
    type->tp_iter = &Slots::iter;
    PyType_Modified(type);
}

}  // namespace pytavrel
