// The argument conversion of the six array classes. An object made by __new__
// alone (Tavrel.__new__(Tavrel), or TavrelView.__new__(TavrelView) of a class
// Python cannot construct) has no record yet; pybind11 would hand such an
// object's unconstructed storage to the method. Every method, property and operator
// receives its arrays through this conversion, so refusing here covers them all.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

#include "tavrel/array.hpp"

namespace pybind11::detail {

template <class Layout, class Storage>
class type_caster<tavrel::ArrayImpl<Layout, Storage>> : public type_caster_base<tavrel::ArrayImpl<Layout, Storage>> {
public:
    bool load(handle src, bool convert) { return this->template load_impl<type_caster>(src, convert); }

    // Called by load_impl for an instance of the class (or a subclass).
    void load_value(value_and_holder&& v_h) {
        if (!v_h.holder_constructed()) {
            const char* name = Py_TYPE(reinterpret_cast<PyObject*>(v_h.inst))->tp_name;
            throw type_error(std::string(name) + " object is not initialized: its constructor was never called!");
        }
        type_caster_base<tavrel::ArrayImpl<Layout, Storage>>::load_value(std::move(v_h));
    }
};

}  // namespace pybind11::detail
