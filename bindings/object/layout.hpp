// The Python object layer: how an object of the module's classes is laid out,
// made, read and freed. Every use of pybind11's internals (pybind11::detail)
// in the bindings is in this folder; the rest of the bindings use only the
// API below and pybind11's public one.
//
// An instance of a class of the module is one allocation:
//
//   struct Object {
//       pybind11::detail::instance base;  // the object header, then pybind11's
//                                         // value pointer and holder
//       PyObject* anchor;                 // anchored classes only
//       alignas(void*) char room[N];      // anchored classes with room only
//   };
//
// record: the C++ value the methods read, held by a std::shared_ptr holder,
//   which fits in pybind11's instance (a larger holder, such as the smart
//   holder, costs every object a second allocation for the value pointer,
//   holder and flags). new_instance places the record in `room` when the class
//   has room for it and it needs no destructor (the holder's pointer then owns
//   nothing), else it allocates the record and the holder's control block
//   together. Constructors called from Python (pybind11's __init__) allocate
//   the record apart.
// registration: pybind11 registers the objects its own paths make (its
//   constructors and casts of values) in a table by record address, which
//   finds the object of a record; new_instance does not, since a View result
//   or an iterator step would pay an insertion and an erasure for a lookup
//   nothing does. A method that needs the object it is called on takes it as
//   SelfOf<Array>.
// anchor: one strong reference to what keeps the record's memory alive, since
//   Ref, View and iterator records hold raw addresses:
//     a Ref:       the ndarray it wraps, or the tuple of the ndarrays it gathers;
//     a View:      the root that owns what it addresses: the Owner, or the Ref
//                  whose table of block addresses it reads (never an
//                  intermediate View, so chains of derived Views stay one link
//                  deep, as NumPy's views keep only their base);
//     an iterator: the root of the array it walks.
// traverse/clear/dealloc: anchored classes are collected by Python's cycle
//   collector, which visits and clears the anchor (an ndarray subclass holding
//   a Ref of itself is a collectable cycle); dealloc destroys the record before
//   it releases the anchor, so nothing is freed while the record could reach it.
//   The objects new_instance made are freed here; any other by pybind11.
// slots: a class's type slots (operators, items, iteration) are declared when
//   the class is created, before Python derives methods from them; the methods
//   that stand for them go into the class's dictionary directly
//   (def_slot_method), since setting them as attributes would point the slots
//   at Python's generic dispatch through the methods.
// __class__ refusal: Python lets `x.__class__ = C` change an instance's class
//   only when both classes free their instances with the same function and
//   their layouts agree, which every pybind11 class of equal size would. Each
//   record type frees its instances with a function of its own, so an instance
//   never changes to a class whose methods would read its record as another C++
//   type, on any path (`object.__class__` itself included); Python subclasses
//   inherit the function and stay interchangeable with their class.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <pybind11/pybind11.h>

#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// The pybind11 class of every record type of the module.
template <class Record>
using PyClass = py::class_<Record, std::shared_ptr<Record>>;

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

// ---- Class creation -------------------------------------------------------

template <class Record, bool collected>
void free_instance(void* self) noexcept {
    if constexpr (collected) PyObject_GC_Del(self);
    else PyObject_Free(self);
}

// Sets a class's type slots when it is created, before Python derives
// anything from them.
using DeclareSlots = void (*)(PyTypeObject* type);

py::custom_type_setup anchored_class_freed_by(std::size_t room_size, freefunc free_instance, destructor dealloc,
                                              DeclareSlots declare_slots);
py::custom_type_setup record_class_freed_by(freefunc free_instance, destructor dealloc, DeclareSlots declare_slots);

template <class Record, bool anchored>
void dealloc_instance(PyObject* self) noexcept;

// Every class of the module is created with one of the two class attributes
// below, naming the C++ record its instances hold.
//
// The class attribute that gives a class's instances the anchor and makes
// them visible to the cycle collector, with room_size bytes of room.
template <class Record>
py::custom_type_setup anchored_class(std::size_t room_size = 0, DeclareSlots declare_slots = nullptr) {
    return anchored_class_freed_by(room_size, &free_instance<Record, true>, &dealloc_instance<Record, true>,
                                   declare_slots);
}

// The class attribute of a class whose instances need no anchor.
template <class Record>
py::custom_type_setup record_class(DeclareSlots declare_slots = nullptr) {
    return record_class_freed_by(&free_instance<Record, false>, &dealloc_instance<Record, false>, declare_slots);
}

// Puts value in the dictionary of type under name, without the slot update
// that setting the attribute would make.
void set_in_class_dict(py::handle type, const char* name, py::handle value);

// Removes name from the dictionary of type, without a slot update.
void remove_from_class_dict(py::handle type, const char* name);

// Defines the method `name` of a class whose syntax reaches a slot declared
// when the class was created. Python derives a method from each slot; this
// one replaces it. Defined as an attribute, it would point the slot at
// Python's generic dispatch through the method instead.
template <class Record, class Body, class... Extra>
void def_slot_method(PyClass<Record>& cls, const char* name, Body&& body, const Extra&... extra) {
    const py::cpp_function method(std::forward<Body>(body), py::name(name), py::is_method(cls),
                                  py::sibling(py::getattr(cls, name, py::none())), extra...);
    set_in_class_dict(cls, name, method);
}

// The pybind11 record of the class registered for T in the interpreter
// running now. The main interpreter's is looked up once, by remember() after
// the class is created there; any other interpreter has classes of its own,
// which go away with it, so there it is looked up by name on each call.
template <class T>
class RegisteredClass {
public:
    static void remember() {
        const py::detail::type_info* info = py::detail::get_type_info(typeid(T), /*throw_if_missing=*/true);
        if (info->holder_enum_v != py::detail::holder_enum_t::std_shared_ptr ||
            info->holder_size_in_ptrs > py::detail::instance_simple_holder_in_ptrs() ||
            py::detail::all_type_info(info->type).size() != 1)
            py::pybind11_fail(std::string(info->type->tp_name) + ": new_instance needs a std::shared_ptr holder");
        if (PyInterpreterState_Get() == PyInterpreterState_Main()) main_info = info;
    }

    static const py::detail::type_info* current() {
        if (main_info != nullptr && PyInterpreterState_Get() == PyInterpreterState_Main()) return main_info;
        return py::detail::get_type_info(typeid(T), /*throw_if_missing=*/true);
    }

    static PyTypeObject* type() { return current()->type; }

    // The record of the class when type is the class itself, else nullptr.
    // The main interpreter's class is recognized without asking which
    // interpreter runs (a thread-local read).
    static const py::detail::type_info* of_exact_type(PyTypeObject* type) {
        if (main_info != nullptr && main_info->type == type) return main_info;
        const py::detail::type_info* info = current();
        return info->type == type ? info : nullptr;
    }

    // Whether obj is an instance of the class or of a subclass.
    static bool has_instance(PyObject* obj) {
        if (main_info != nullptr && main_info->type == Py_TYPE(obj)) return true;
        return PyObject_TypeCheck(obj, type());
    }

private:
    static inline const py::detail::type_info* main_info = nullptr;
};

// ---- The room and the anchor ----------------------------------------------

// The room of obj, an instance of an anchored class, and its size for
// instances of type (0 for classes that are not anchored).
void* record_room(PyObject* obj);
std::size_t record_room_size(PyTypeObject* type);

// Sets the anchor of obj (an instance of an anchored class), replacing any earlier one.
void set_anchor(py::handle obj, py::handle anchor);

// The anchor of obj, or a null handle when it has none.
py::handle anchor_of(py::handle obj);

// Takes the anchor out of obj (null when it has none), leaving none.
PyObject* take_anchor(PyObject* obj);

// Untracks self and clears its weak references, before its record goes.
void begin_dealloc(PyObject* self) noexcept;

// Frees the memory of self and releases its class, after its record went.
void end_dealloc(PyObject* self) noexcept;

// The deallocation of every class of the module. The objects new_instance
// makes (the std::shared_ptr holder in the instance, not registered) are freed
// here directly; any other through pybind11. Their records run no Python code
// when destroyed. The record is destroyed before the anchor is released, so
// nothing is freed while the record could still reach it.
template <class Record, bool anchored>
void dealloc_instance(PyObject* self) noexcept {
    PyObject* anchor = anchored ? take_anchor(self) : nullptr;
    auto* inst = reinterpret_cast<py::detail::instance*>(self);
    if (inst->simple_layout && inst->simple_holder_constructed && !inst->simple_instance_registered &&
        !inst->has_patients) {
        begin_dealloc(self);
        py::detail::value_and_holder v_h(inst, nullptr, 0, 0);
        std::destroy_at(std::addressof(v_h.holder<std::shared_ptr<Record>>()));
        v_h.set_holder_constructed(false);
        v_h.value_ptr() = nullptr;
        end_dealloc(self);
    } else {
        py::detail::pybind11_object_dealloc(self);
    }
    Py_XDECREF(anchor);
}

// ---- Making objects -------------------------------------------------------

// A new Python object of T's class owning value, not registered.
template <class T>
py::object new_instance(T&& value) {
    using Record = std::remove_cvref_t<T>;
    const py::detail::type_info* info = RegisteredClass<Record>::current();
    // The layout pybind11 would choose for the class (checked by remember()),
    // without its lookup of the class's types.
    auto object = py::reinterpret_steal<py::object>(info->type->tp_alloc(info->type, 0));
    if (!object) throw py::error_already_set();
    auto* inst = reinterpret_cast<py::detail::instance*>(object.ptr());
    inst->simple_layout = true;
    inst->simple_value_holder[0] = nullptr;
    inst->simple_holder_constructed = false;
    inst->simple_instance_registered = false;
    std::shared_ptr<Record> record;
    const bool inside = std::is_trivially_destructible_v<Record> && alignof(Record) <= alignof(void*) &&
                        record_room_size(info->type) >= sizeof(Record);
    if (inside)
        record = std::shared_ptr<Record>(std::shared_ptr<Record>(),
                                         new (record_room(object.ptr())) Record(std::forward<T>(value)));
    else
        record = std::make_shared<Record>(std::forward<T>(value));
    py::detail::value_and_holder v_h = inst->get_value_and_holder(info);
    inst->owned = true;
    v_h.value_ptr() = record.get();
    new (std::addressof(v_h.holder<std::shared_ptr<Record>>())) std::shared_ptr<Record>(std::move(record));
    v_h.set_holder_constructed();
    return object;
}

// A record made by a constructor called from Python, with the anchor that
// keeps its memory alive.
template <class Record>
struct Anchored {
    Record record;
    py::object anchor;
};

// Defines an __init__ overload of cls, an anchored class: make(args...)
// returns the Anchored record.
template <class... Args, class Record, class Make, class... Extra>
void def_anchored_constructor(PyClass<Record>& cls, Make make, const Extra&... extra) {
    cls.def(
        "__init__",
        [make](py::detail::value_and_holder& v_h, Args... args) {
            Anchored<Record> made = make(std::forward<Args>(args)...);
            py::detail::initimpl::construct<PyClass<Record>>(v_h, std::move(made.record), false);
            set_anchor(reinterpret_cast<PyObject*>(v_h.inst), made.anchor);
        },
        py::detail::is_new_style_constructor(), extra...);
}

// ---- Reading objects ------------------------------------------------------

// Whether obj is an instance of a class registered with pybind11 whose record
// (any of its C++ bases') is already constructed.
bool holds_constructed_record(PyObject* obj);

// The record of obj when obj is a constructed instance of T's class (exactly),
// else nullptr.
template <class T>
const T* exact_record_of(PyObject* obj) {
    const py::detail::type_info* info = RegisteredClass<T>::of_exact_type(Py_TYPE(obj));
    if (info == nullptr) return nullptr;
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
    const auto try_class = [&]<class Array>() {
        if (!RegisteredClass<Array>::has_instance(obj.ptr())) return false;
        visit.template operator()<Array>();
        return true;
    };
    return try_class.template operator()<tavrel::Tavrel>() || try_class.template operator()<tavrel::TavrelRef>() ||
           try_class.template operator()<tavrel::TavrelView>() || try_class.template operator()<tavrel::SOArray>() ||
           try_class.template operator()<tavrel::SOArrayRef>() || try_class.template operator()<tavrel::SOArrayView>();
}

// The object a method is called on and its record: the argument type of
// methods that return self or anchor a result on it. Its signature names the
// class, and it converts as the record does (a foreign self is refused with
// TypeError).
template <class Array>
struct SelfOf {
    py::handle object;
    const Array* record = nullptr;

    const Array& operator*() const { return *record; }
    const Array* operator->() const { return record; }
};

// ---- Results named in signatures ------------------------------------------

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

// The argument conversion of the six array classes. An object made by __new__
// alone (Tavrel.__new__(Tavrel), or TavrelView.__new__(TavrelView) of a class
// Python cannot construct) has no record yet; pybind11 would hand such an
// object's unconstructed storage to the method. Every method, property and
// operator receives its arrays through this conversion, so refusing here
// covers them all.
template <class Layout, class Storage>
class type_caster<tavrel::ArrayImpl<Layout, Storage>> : public type_caster_base<tavrel::ArrayImpl<Layout, Storage>> {
public:
    bool load(handle src, bool convert) {
        if (const auto* record = pytavrel::exact_record_of<tavrel::ArrayImpl<Layout, Storage>>(src.ptr())) {
            this->value = const_cast<tavrel::ArrayImpl<Layout, Storage>*>(record);
            return true;
        }
        return this->template load_impl<type_caster>(src, convert);
    }

    // Called by load_impl for an instance of the class (or a subclass).
    void load_value(value_and_holder&& v_h) {
        if (!v_h.holder_constructed()) {
            const char* name = Py_TYPE(reinterpret_cast<PyObject*>(v_h.inst))->tp_name;
            throw type_error(std::string(name) + " object is not initialized: its constructor was never called!");
        }
        type_caster_base<tavrel::ArrayImpl<Layout, Storage>>::load_value(std::move(v_h));
    }
};

template <class Array>
struct type_caster<pytavrel::SelfOf<Array>> {
    PYBIND11_TYPE_CASTER(pytavrel::SelfOf<Array>, make_caster<Array>::name);

    bool load(handle src, bool convert) {
        value.object = src;
        value.record = pytavrel::exact_record_of<Array>(src.ptr());
        if (value.record != nullptr) return true;
        make_caster<Array> record;
        if (!record.load(src, convert)) return false;
        value.record = &cast_op<const Array&>(record);
        return true;
    }
};

}  // namespace pybind11::detail
