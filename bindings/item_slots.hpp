// Direct type slots for the small calls: Python's a[key], a[key] = value and
// iter(a) reach the bodies without pybind11's method dispatch (argument
// loading, overload resolution), which costs more than the work. The
// registered __getitem__, __setitem__ and __iter__ stay for explicit calls;
// the slots run the same bodies.
#pragma once

#include <pybind11/pybind11.h>

#include "indexing.hpp"

namespace pytavrel {

namespace py = pybind11;

// Runs body, turning a C++ exception into the Python error pybind11 would set.
template <class Body>
auto python_call(Body&& body, decltype(body()) failure) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (...) {
        py::detail::try_translate_exceptions();
    }
    return failure;
}

// Iteration along axis 0, yielding the View a[position] at each step; holds
// the array object, which each yielded View also keeps alive.
template <class Array>
struct RowIterator {
    py::object array;
    typename Array::iterator position;
    typename Array::iterator end;

    // The next View, or nullptr once exhausted (StopIteration, without an error set).
    PyObject* next() {
        if (position == end) return nullptr;
        typename Array::View row = *position;
        ++position;
        return view_object(std::move(row), array).release().ptr();
    }
};

template <class Array>
struct ItemSlots {
    static inline objobjargproc inherited_ass_subscript = nullptr;

    static PyObject* subscript(PyObject* self, PyObject* key) {
        return python_call([&] { return getitem(py::handle(self).cast<const Array&>(), key).release().ptr(); },
                           static_cast<PyObject*>(nullptr));
    }

    static int ass_subscript(PyObject* self, PyObject* key, PyObject* value) {
        // Deletion keeps the behaviour of the class as registered.
        if (value == nullptr) return inherited_ass_subscript(self, key, value);
        return python_call(
            [&] {
                setitem(py::handle(self).cast<const Array&>(), key, value);
                return 0;
            },
            -1);
    }

    static PyObject* iter(PyObject* self) {
        return python_call(
            [&] {
                const Array& a = py::handle(self).cast<const Array&>();
                return py::cast(RowIterator<Array>{py::reinterpret_borrow<py::object>(self), a.begin(), a.end()})
                    .release()
                    .ptr();
            },
            static_cast<PyObject*>(nullptr));
    }

    static PyObject* iternext(PyObject* self) {
        return python_call([&] { return py::handle(self).cast<RowIterator<Array>&>().next(); },
                           static_cast<PyObject*>(nullptr));
    }
};

// Registers the iterator type (module-local, like pybind11's own iterators) and
// points the class's item and iteration slots at the direct bodies.
template <class Array, class Class>
void install_item_slots(Class& cls) {
    using Slots = ItemSlots<Array>;
    py::class_<RowIterator<Array>, py::smart_holder> iterator_cls(py::handle(), "iterator", py::module_local());
    iterator_cls.def("__iter__", [](py::object self) { return self; });
    iterator_cls.def("__next__", [](RowIterator<Array>& it) -> py::object {
        PyObject* row = it.next();
        if (row == nullptr) throw py::stop_iteration();
        return py::reinterpret_steal<py::object>(row);
    });
    reinterpret_cast<PyTypeObject*>(iterator_cls.ptr())->tp_iternext = &Slots::iternext;

    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    Slots::inherited_ass_subscript = type->tp_as_mapping->mp_ass_subscript;
    type->tp_as_mapping->mp_subscript = &Slots::subscript;
    type->tp_as_mapping->mp_ass_subscript = &Slots::ass_subscript;
    type->tp_iter = &Slots::iter;
    PyType_Modified(type);
}

}  // namespace pytavrel
