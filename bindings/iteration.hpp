// Iteration along axis 0: a Python iterator that yields, position by position,
// the View a[position] (a View even for a 1-axis array, where indexing gives a scalar).
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include "indexing.hpp"
#include "lifetime.hpp"

namespace pytavrel {

namespace py = pybind11;

template <class View>
struct ViewIterator {
    typename View::iterator current;
    typename View::iterator end;
};

// The iterator class for the Views of one layout: named "iterator" and not a
// module attribute, as the iterators pybind11 makes. Its anchor is the memory
// root of the array it walks, and every View it yields anchors on that root.
template <class View>
void register_view_iterator() {
    py::class_<ViewIterator<View>>(py::handle(), "iterator", py::module_local(), anchored_class())
        .def("__iter__", [](const py::object& self) { return self; })
        .def("__next__", [](const py::object& self) {
            // Only iterate() makes a usable iterator, and it always sets the anchor.
            if (!anchor_of(self)) throw py::type_error("iterator object is not initialized: it was not made by iter()!");
            auto& it = self.cast<ViewIterator<View>&>();
            if (it.current == it.end) throw py::stop_iteration();
            View item = *it.current;
            ++it.current;
            return view_object(std::move(item), anchor_of(self));
        });
}

template <class Array>
py::typing::Iterator<typename Array::View> iterate(const Array& a) {
    using View = typename Array::View;
    const auto end = a.end();
    const auto begin = a.begin();
    py::object it = py::cast(ViewIterator<View>{{begin.view, begin.position}, {end.view, end.position}});
    set_anchor(it, memory_root<View>(object_of_record(a)));
    return py::reinterpret_steal<py::typing::Iterator<View>>(it.release());
}

}  // namespace pytavrel
