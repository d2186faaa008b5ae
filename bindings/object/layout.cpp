/*
 * Builds the class-creation hooks that lay out and free the module's Python objects, and the
 * accessors that reach into that layout by byte offset. The two setup functions return callbacks
 * that pybind11 runs while a class is being created; these check the size pybind11 chose, then
 * install the deallocator, the freeing function and the subclass hook. After that, the anchor and
 * room functions trust the offsets without checking, so they must get instances of anchored
 * classes. Deallocation runs as begin_dealloc, destruction of the record, then end_dealloc.
 */
#include "layout.hpp"

#include <string>
#include <utility>

namespace pytavrel {

namespace {

// The anchor follows pybind11's instance data, which every class of the module
// starts with (none of them has a __dict__); the room follows the anchor.
constexpr Py_ssize_t kAnchorOffset = sizeof(py::detail::instance);
constexpr Py_ssize_t kRoomOffset = kAnchorOffset + sizeof(PyObject*);
static_assert(kRoomOffset % alignof(void*) == 0);

PyObject*& anchor_slot(PyObject* self) {
    return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) + kAnchorOffset);
}

// Instances own a reference to their heap-allocated class, so the class is visited too; otherwise
// cycles through it could not be collected. A null anchor is skipped.
extern "C" int traverse_anchor(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(anchor_slot(self));
    Py_VISIT(Py_TYPE(self));
    return 0;
}

extern "C" int clear_anchor(PyObject* self) {
    Py_CLEAR(anchor_slot(self));
    return 0;
}

// Python subclasses free their instances with their base's function when
// they agree with it on garbage collection, so that an instance may still move
// between a class of the module and its Python subclasses.
extern "C" PyObject* init_subclass(PyObject* cls, PyObject* args, PyObject* kwargs) {
    auto* type = reinterpret_cast<PyTypeObject*>(cls);
    PyTypeObject* base = type->tp_base;
    // A Python subclass of a class without collection can become collected, for example by gaining
    // a __dict__. Its memory then starts at a collector header, so the base's PyObject_Free would
    // be given the wrong address; such a subclass keeps its own tp_free.
    if (base != nullptr && PyType_HasFeature(type, Py_TPFLAGS_HAVE_GC) == PyType_HasFeature(base, Py_TPFLAGS_HAVE_GC))
        type->tp_free = base->tp_free;
    const auto object_hook = py::reinterpret_steal<py::object>(
        PyObject_GetAttrString(reinterpret_cast<PyObject*>(&PyBaseObject_Type), "__init_subclass__"));
    return object_hook ? PyObject_Call(object_hook.ptr(), args, kwargs) : nullptr;
}

PyMethodDef class_methods[] = {
    {"__init_subclass__", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(&init_subclass)),
     METH_VARARGS | METH_KEYWORDS | METH_CLASS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

void free_instances_with(PyTypeObject* type, freefunc free_instance) {
    if (type->tp_methods != nullptr)
        py::pybind11_fail(std::string(type->tp_name) + ": unexpected method table for the deallocation hook");
    type->tp_free = free_instance;
    type->tp_methods = class_methods;
}

}  // namespace

bool holds_constructed_record(PyObject* obj) {
    // This test comes before the cast, because an object of an unrelated type has no pybind11
    // instance data to read.
    if (py::detail::all_type_info(Py_TYPE(obj)).empty()) return false;
    for (const py::detail::value_and_holder& v_h : py::detail::values_and_holders(reinterpret_cast<py::detail::instance*>(obj)))
        if (v_h.holder_constructed()) return true;
    return false;
}

py::custom_type_setup anchored_class_freed_by(std::size_t room_size, freefunc free_instance, destructor dealloc,
                                              DeclareSlots declare_slots) {
    return py::custom_type_setup([room_size, free_instance, dealloc, declare_slots](PyHeapTypeObject* heap_type) {
        PyTypeObject* type = &heap_type->ht_type;
        // The size must match exactly, since the anchor is placed right where pybind11's data
        // ends; a __dict__ pointer there would share its bytes.
        if (type->tp_basicsize != kAnchorOffset || type->tp_dictoffset != 0)
            py::pybind11_fail(std::string(type->tp_name) + ": unexpected instance layout for the anchor slot");
        // A room_size of 24 gives kRoomOffset + 24, from which record_room_size gets 24 back; 0
        // leaves just the anchor.
        type->tp_basicsize = kRoomOffset + static_cast<Py_ssize_t>(room_size);
        type->tp_flags |= Py_TPFLAGS_HAVE_GC;
        type->tp_traverse = traverse_anchor;
        type->tp_clear = clear_anchor;
        type->tp_dealloc = dealloc;
        free_instances_with(type, free_instance);
        if (declare_slots != nullptr) declare_slots(type);
    });
}

py::custom_type_setup record_class_freed_by(freefunc free_instance, destructor dealloc, DeclareSlots declare_slots) {
    return py::custom_type_setup([free_instance, dealloc, declare_slots](PyHeapTypeObject* heap_type) {
        PyTypeObject* type = &heap_type->ht_type;
        if (type->tp_basicsize != kAnchorOffset)
            py::pybind11_fail(std::string(type->tp_name) + ": unexpected instance layout for a record class");
        type->tp_dealloc = dealloc;
        free_instances_with(type, free_instance);
        if (declare_slots != nullptr) declare_slots(type);
    });
}

void set_in_class_dict(py::handle type, const char* name, py::handle value) {
    const auto dict = py::reinterpret_steal<py::object>(PyType_GetDict(reinterpret_cast<PyTypeObject*>(type.ptr())));
    // Anything there before (the method Python derived from a slot) goes, so
    // that the class lists its methods in the order they are defined.
    if (PyDict_PopString(dict.ptr(), name, nullptr) < 0 || PyDict_SetItemString(dict.ptr(), name, value.ptr()) != 0)
        throw py::error_already_set();
    // Writing to the dictionary bypasses Python's method cache, which could go on returning the
    // previous entry without this call.
    PyType_Modified(reinterpret_cast<PyTypeObject*>(type.ptr()));
}

void remove_from_class_dict(py::handle type, const char* name) {
    const auto dict = py::reinterpret_steal<py::object>(PyType_GetDict(reinterpret_cast<PyTypeObject*>(type.ptr())));
    // A missing name is an error here (KeyError), whereas set_in_class_dict accepts one.
    if (PyDict_DelItemString(dict.ptr(), name) != 0) throw py::error_already_set();
    PyType_Modified(reinterpret_cast<PyTypeObject*>(type.ptr()));
}

void set_anchor(py::handle obj, py::handle anchor) {
    PyObject*& slot = anchor_slot(obj.ptr());
    // The new reference is stored before the old one is released, so setting the same anchor again
    // is harmless and code run by the release finds the new anchor.
    Py_XSETREF(slot, Py_NewRef(anchor.ptr()));
}

py::handle anchor_of(py::handle obj) { return anchor_slot(obj.ptr()); }

// The caller receives the slot's reference and must release it.
PyObject* take_anchor(PyObject* obj) { return std::exchange(anchor_slot(obj), nullptr); }

void begin_dealloc(PyObject* self) noexcept {
    // The collector must not traverse an object that is being torn down.
    if (PyType_IS_GC(Py_TYPE(self))) PyObject_GC_UnTrack(self);
    if (reinterpret_cast<py::detail::instance*>(self)->weakrefs != nullptr) PyObject_ClearWeakRefs(self);
}

void end_dealloc(PyObject* self) noexcept {
    // The class is read first because self is gone after tp_free, and released last because it
    // supplies tp_free.
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

void* record_room(PyObject* obj) { return reinterpret_cast<char*>(obj) + kRoomOffset; }

std::size_t record_room_size(PyTypeObject* type) {
    if (type->tp_traverse != traverse_anchor) return 0;
    return static_cast<std::size_t>(type->tp_basicsize - kRoomOffset);
}

}  // namespace pytavrel
