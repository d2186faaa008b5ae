// Python objects of the module's classes made and read without pybind11's
// general cast path. That path looks the class up by C++ type name (a string
// hash) on every call and allocates the record and the holder's control block
// separately; for a View result or an iterator step those costs exceed the
// work. Each class stays a pybind11 class with the smart holder: instances made
// here are registered as pybind11 registers them, so every other path (method
// arguments, casts of references, deallocation) treats them alike.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <pybind11/pybind11.h>

#include "lifetime.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// Runs body for a type slot called by Python, turning a C++ exception into the
// Python error pybind11 would set.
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

// The pybind11 record of the class registered for T in the interpreter
// running now. The main interpreter's is looked up once, after the class is
// created there; any other interpreter has classes of its own, which go away
// with it, so there it is looked up by name on each call.
template <class T>
class RegisteredClass {
public:
    static void remember() {
        const py::detail::type_info* info = py::detail::get_type_info(typeid(T), /*throw_if_missing=*/true);
        if (info->holder_enum_v != py::detail::holder_enum_t::smart_holder)
            py::pybind11_fail(std::string(info->type->tp_name) + ": new_instance needs the smart holder");
        if (PyInterpreterState_Get() == PyInterpreterState_Main()) main_info = info;
    }

    static const py::detail::type_info* current() {
        if (main_info != nullptr && PyInterpreterState_Get() == PyInterpreterState_Main()) return main_info;
        return py::detail::get_type_info(typeid(T), /*throw_if_missing=*/true);
    }

    // Whether instances of the class have room for the record in the object itself.
    static bool record_inside(const py::detail::type_info* info) {
        return std::is_trivially_destructible_v<T> && alignof(T) <= alignof(void*) &&
               record_room_size(info->type) >= sizeof(T);
    }

private:
    static inline const py::detail::type_info* main_info = nullptr;
};

// A new Python object of T's class owning value. Where the class has room for
// the record, it lives inside the object (it needs no destructor, and the
// holder's pointer owns nothing); else the record and the control block of
// the holder's shared pointer are one allocation.
template <class T>
py::object new_instance(T&& value) {
    using Record = std::remove_cvref_t<T>;
    const py::detail::type_info* info = RegisteredClass<Record>::current();
    auto object = py::reinterpret_steal<py::object>(py::detail::make_new_instance(info->type));
    auto* inst = reinterpret_cast<py::detail::instance*>(object.ptr());
    std::shared_ptr<Record> record;
    if (RegisteredClass<Record>::record_inside(info))
        record = std::shared_ptr<Record>(std::shared_ptr<Record>(),
                                         new (record_room(object.ptr())) Record(std::forward<T>(value)));
    else
        record = std::make_shared<Record>(std::forward<T>(value));
    py::detail::value_and_holder v_h = inst->get_value_and_holder(info);
    inst->owned = true;
    py::detail::register_instance(inst, record.get(), info);
    v_h.set_instance_registered();
    v_h.value_ptr() = record.get();
    new (std::addressof(v_h.holder<py::smart_holder>()))
        py::smart_holder(py::smart_holder::from_shared_ptr(std::move(record)));
    v_h.set_holder_constructed();
    return object;
}

// The record of obj when obj is a constructed instance of T's class (exactly),
// else nullptr.
template <class T>
const T* exact_record_of(PyObject* obj) {
    const py::detail::type_info* info = RegisteredClass<T>::current();
    if (Py_TYPE(obj) != info->type) return nullptr;
    py::detail::value_and_holder v_h = reinterpret_cast<py::detail::instance*>(obj)->get_value_and_holder(info);
    return v_h.holder_constructed() ? v_h.value_ptr<T>() : nullptr;
}

// The record of self, an instance of T's class or a subclass. Subclasses, and
// instances made by __new__ alone (which the array classes' argument loading
// refuses with TypeError), take pybind11's path.
template <class T>
const T& record_of(py::handle self) {
    if (const T* record = exact_record_of<T>(self.ptr())) return *record;
    return self.cast<const T&>();
}

// Calls visit.template operator()<Array>() with the class of the module's
// arrays that obj is an instance of (either layout, any storage, subclasses
// included) and returns true; false for any other object.
template <class Visit>
bool visit_module_array_class(py::handle obj, Visit&& visit) {
    PyTypeObject* type = Py_TYPE(obj.ptr());
    const auto try_class = [&]<class Array>() {
        if (!PyType_IsSubtype(type, RegisteredClass<Array>::current()->type)) return false;
        visit.template operator()<Array>();
        return true;
    };
    return try_class.template operator()<tavrel::Tavrel>() || try_class.template operator()<tavrel::TavrelRef>() ||
           try_class.template operator()<tavrel::TavrelView>() || try_class.template operator()<tavrel::SOArray>() ||
           try_class.template operator()<tavrel::SOArrayRef>() || try_class.template operator()<tavrel::SOArrayView>();
}

// The Python object whose record is a.
template <class T>
py::object object_of_record(const T& a) {
    py::handle found =
        py::detail::find_registered_python_instance(const_cast<T*>(&a), RegisteredClass<T>::current());
    if (!found) throw py::type_error("array object is not known to Python");
    return py::reinterpret_steal<py::object>(found);
}

}  // namespace pytavrel
