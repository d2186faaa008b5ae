#include "lifetime.hpp"

#include <string>
#include <vector>

namespace pytavrel {

namespace {

// The slot follows pybind11's instance data, which every class of the module
// starts with (none of them has a __dict__).
constexpr Py_ssize_t kAnchorOffset = sizeof(py::detail::instance);
constexpr Py_ssize_t kRoomOffset = kAnchorOffset + sizeof(PyObject*);
static_assert(kRoomOffset % alignof(void*) == 0);

PyObject*& anchor_slot(PyObject* self) {
    return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) + kAnchorOffset);
}

extern "C" int traverse_anchor(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(anchor_slot(self));
    Py_VISIT(Py_TYPE(self));
    return 0;
}

extern "C" int clear_anchor(PyObject* self) {
    Py_CLEAR(anchor_slot(self));
    return 0;
}

// The record is destroyed before its anchor is released, so nothing is freed
// while the record could still reach it.
extern "C" void dealloc_anchored(PyObject* self) {
    PyObject* anchor = anchor_slot(self);
    anchor_slot(self) = nullptr;
    py::detail::pybind11_object_dealloc(self);
    Py_XDECREF(anchor);
}

// `x.__class__ = C`: Python itself accepts any two classes whose instances
// have the same size and slots, which all pybind11 classes of equal size
// share, whatever C++ record they hold. The record's class (the pybind11 class
// among the bases) must be the same on both sides; Python's own checks of the
// instance layout then still apply.
extern "C" PyObject* get_class(PyObject* self, void*) { return Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(self))); }

extern "C" int set_class(PyObject* self, PyObject* value, void*) {
    if (value != nullptr && PyType_Check(value)) {
        auto* to = reinterpret_cast<PyTypeObject*>(value);
        const std::vector<py::detail::type_info*> from_records = py::detail::all_type_info(Py_TYPE(self));
        if (py::detail::all_type_info(to) != from_records) {
            PyErr_Format(PyExc_TypeError, "__class__ assignment: '%s' object layout differs from '%s'", to->tp_name,
                         Py_TYPE(self)->tp_name);
            return -1;
        }
    }
    const auto object_attributes = py::reinterpret_steal<py::object>(PyType_GetDict(&PyBaseObject_Type));
    PyObject* object_class = PyDict_GetItemString(object_attributes.ptr(), "__class__");
    return Py_TYPE(object_class)->tp_descr_set(object_class, self, value);
}

PyGetSetDef class_getset[] = {
    {"__class__", get_class, set_class, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

void guard_class_assignment(PyTypeObject* type) {
    if (type->tp_getset != nullptr)
        py::pybind11_fail(std::string(type->tp_name) + ": unexpected attribute table for the __class__ guard");
    type->tp_getset = class_getset;
}

}  // namespace

py::custom_type_setup anchored_class(std::size_t room_size) {
    return py::custom_type_setup([room_size](PyHeapTypeObject* heap_type) {
        PyTypeObject* type = &heap_type->ht_type;
        if (type->tp_basicsize != kAnchorOffset || type->tp_dictoffset != 0)
            py::pybind11_fail(std::string(type->tp_name) + ": unexpected instance layout for the anchor slot");
        type->tp_basicsize = kRoomOffset + static_cast<Py_ssize_t>(room_size);
        type->tp_flags |= Py_TPFLAGS_HAVE_GC;
        type->tp_traverse = traverse_anchor;
        type->tp_clear = clear_anchor;
        type->tp_dealloc = dealloc_anchored;
        guard_class_assignment(type);
    });
}

py::custom_type_setup record_class() {
    return py::custom_type_setup([](PyHeapTypeObject* heap_type) { guard_class_assignment(&heap_type->ht_type); });
}

void set_anchor(py::handle obj, py::handle anchor) {
    PyObject*& slot = anchor_slot(obj.ptr());
    Py_XSETREF(slot, Py_NewRef(anchor.ptr()));
}

py::handle anchor_of(py::handle obj) { return anchor_slot(obj.ptr()); }

void* record_room(PyObject* obj) { return reinterpret_cast<char*>(obj) + kRoomOffset; }

std::size_t record_room_size(PyTypeObject* type) {
    if (type->tp_dealloc != dealloc_anchored) return 0;
    return static_cast<std::size_t>(type->tp_basicsize - kRoomOffset);
}

}  // namespace pytavrel
