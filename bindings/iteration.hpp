// Iteration along axis 0: a Python iterator that yields, position by position,
// the View a[position] (a View even for a 1-axis array, where indexing gives a scalar).
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include "argument_errors.hpp"
#include "indexing.hpp"
#include "object/layout.hpp"

namespace pytavrel {

namespace py = pybind11;

template <class View>
struct ViewIterator {
    typename View::iterator current;
    typename View::iterator end;
};

// The next View of the iterator self, or nullptr without an error set once it
// is exhausted. Only iterate() makes a usable iterator, and it always sets the
// anchor, which every yielded View shares.
template <class View>
PyObject* next_view(PyObject* self) {
    const py::handle root = anchor_of(self);
    if (!root) throw py::type_error("iterator object is not initialized: it was not made by iter()!");
    auto& it = const_cast<ViewIterator<View>&>(record_of<ViewIterator<View>>(self));
    if (it.current == it.end) return nullptr;
    View item = *it.current;
    ++it.current;
    return view_object(std::move(item), root).release().ptr();
}

template <class View>
PyObject* iterator_next(PyObject* self) noexcept {
    return python_call([self] { return next_view<View>(self); }, static_cast<PyObject*>(nullptr));
}

template <class View>
void declare_iterator_slots(PyTypeObject* type) {
    type->tp_iter = PyObject_SelfIter;
    type->tp_iternext = &iterator_next<View>;
}

// The iterator class for the Views of one layout: named "iterator" and not a
// module attribute, as the iterators pybind11 makes. Its anchor is the memory
// root of the array it walks, and every View it yields anchors on that root.
// Python's next() reaches next_view through the type's slot directly; the
// registered __next__ runs the same body for explicit calls.
template <class View>
void register_view_iterator() {
    using Iterator = ViewIterator<View>;
    PyClass<Iterator> cls(py::handle(), "iterator", py::module_local(),
                          anchored_class<Iterator>(sizeof(Iterator), &declare_iterator_slots<View>));
    def_slot_method(cls, "__iter__", [](const py::object& self) { return self; });
    def_slot_method(cls, "__next__", [](const py::object& self) {
        PyObject* item = next_view<View>(self.ptr());
        if (item == nullptr) throw py::stop_iteration();
        return py::reinterpret_steal<py::object>(item);
    });
    RegisteredClass<Iterator>::remember();
    // Not a module attribute, so the module's pass over its classes does not see it.
    route_argument_errors(cls);
}

// An iterator over a, whose Python object is self.
template <class Array>
py::typing::Iterator<typename Array::View> iterate(const Array& a, py::handle self) {
    using View = typename Array::View;
    const auto end = a.end();
    const auto begin = a.begin();
    py::object it = new_instance(ViewIterator<View>{{begin.view, begin.position}, {end.view, end.position}});
    set_anchor(it, memory_root<View>(self));
    return py::reinterpret_steal<py::typing::Iterator<View>>(it.release());
}

}  // namespace pytavrel
