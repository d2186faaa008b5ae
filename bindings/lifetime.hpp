// What keeps the memory of a Ref, a View or an iterator alive. Their records
// hold raw addresses; the Python object holds one strong reference, its
// anchor, in a slot after pybind11's instance data:
//   a Ref:      the ndarray it wraps, or the tuple of the ndarrays it gathers;
//   a View:     the root that owns what it addresses: the Owner, or the Ref
//               whose table of block addresses it reads (never an
//               intermediate View, so chains of derived Views stay one link
//               deep, as NumPy's views keep only their base);
//   an iterator: the root of the array it walks.
// The slot is traversed and cleared by Python's cycle collector, so cycles
// through it (an ndarray subclass holding a Ref of itself) are collected.
#pragma once

#include <cstddef>

#include <pybind11/pybind11.h>

namespace pytavrel {

namespace py = pybind11;

// Every class of the module is created with one of the two class attributes
// below, naming the C++ record its instances hold.
//
// Python lets `x.__class__ = C` change an instance's class only when both
// classes free their instances with the same function and their layouts
// agree, which every pybind11 class of equal size would. Each record type
// frees its instances with a function of its own, so an instance never changes
// to a class whose methods would read its record as another C++ type, on any
// path (`object.__class__` itself included); Python subclasses inherit the
// function and stay interchangeable with their class.
template <class Record, bool collected>
void free_instance(void* self) noexcept {
    if constexpr (collected) PyObject_GC_Del(self);
    else PyObject_Free(self);
}

py::custom_type_setup anchored_class_freed_by(std::size_t room_size, freefunc free_instance);
py::custom_type_setup record_class_freed_by(freefunc free_instance);

// The class attribute that gives a class's instances the anchor slot and makes
// them visible to the cycle collector. Instances also get room_size bytes
// after the slot, where new_instance places the record of instances it makes.
template <class Record>
py::custom_type_setup anchored_class(std::size_t room_size = 0) {
    return anchored_class_freed_by(room_size, &free_instance<Record, true>);
}

// The class attribute of a class whose instances need no anchor.
template <class Record>
py::custom_type_setup record_class() {
    return record_class_freed_by(&free_instance<Record, false>);
}

// The room for a record in obj, an instance of an anchored class, and its size
// for instances of type (0 for classes that are not anchored).
void* record_room(PyObject* obj);
std::size_t record_room_size(PyTypeObject* type);

// Sets the anchor of obj (an instance of an anchored class), replacing any earlier one.
void set_anchor(py::handle obj, py::handle anchor);

// The anchor of obj, or a null handle when it has none.
py::handle anchor_of(py::handle obj);

// A Python object of class T returned from a binding: its signature names T.
template <class T>
struct ObjectOf {
    py::object value;
};

// A Python object that is one of the kinds Ts (classes, or tavrel::Scalar for
// the scalar kinds): its signature names their union.
template <class... Ts>
struct ObjectOfEither {
    py::object value;
};

}  // namespace pytavrel

namespace pybind11::detail {

template <class T>
struct type_caster<pytavrel::ObjectOf<T>> {
    static constexpr auto name = make_caster<T>::name;
    static handle cast(pytavrel::ObjectOf<T> src, return_value_policy, handle) { return src.value.release(); }
};

template <class T, class... Ts>
struct type_caster<pytavrel::ObjectOfEither<T, Ts...>> {
    static constexpr auto name = make_caster<T>::name + (... + (const_name(" | ") + make_caster<Ts>::name));
    static handle cast(pytavrel::ObjectOfEither<T, Ts...> src, return_value_policy, handle) {
        return src.value.release();
    }
};

}  // namespace pybind11::detail
