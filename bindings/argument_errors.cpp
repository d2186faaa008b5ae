#include "argument_errors.hpp"

#include <cstring>
#include <string>

#include "object/layout.hpp"
#include "tavrel/element_types.hpp"

namespace pytavrel {

namespace {

// Every pybind11 function shares one dispatcher (METH_FASTCALL |
// METH_KEYWORDS); it is read off a function made for that purpose, so no
// internal symbol is named.
using FastDispatcher = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
FastDispatcher pybind11_dispatcher = nullptr;
constexpr int kDispatcherFlags = METH_FASTCALL | METH_KEYWORDS;

std::string class_name(PyObject* obj) { return Py_TYPE(obj)->tp_name; }

// The message of a TypeError from pybind11's dispatcher with its "Invoked
// with:" list (the arguments' repr) replaced by the arguments' classes; empty
// for any other error.
std::string with_argument_classes(PyObject* error, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // pybind11 sets its own error directly: a plain TypeError without traceback.
    if (Py_TYPE(error) != reinterpret_cast<PyTypeObject*>(PyExc_TypeError)) return {};
    const py::object traceback = py::reinterpret_steal<py::object>(PyException_GetTraceback(error));
    if (traceback) return {};
    const py::object text_object = py::reinterpret_steal<py::object>(PyObject_Str(error));
    const char* text = text_object ? PyUnicode_AsUTF8(text_object.ptr()) : nullptr;
    if (text == nullptr) return {};
    // "<name>(): incompatible ... arguments. ...\nInvoked with: ...", the name being one word.
    const char* incompatible = std::strstr(text, "(): incompatible ");
    const char* invoked = std::strstr(text, "\nInvoked with: ");
    if (incompatible == nullptr || invoked == nullptr || std::strchr(text, ' ') != incompatible + 3) return {};
    // Constructors list their arguments after self, as pybind11 does.
    const bool constructor = std::strstr(text, "incompatible constructor arguments") != nullptr;
    std::string message(text, invoked);
    message += "\nInvoked with arguments of classes:";
    const Py_ssize_t nkwargs = kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t i = constructor ? 1 : 0; i < nargs + nkwargs; ++i) {
        message += message.back() == ':' ? " " : ", ";
        if (i >= nargs) {
            const char* name = PyUnicode_AsUTF8(PyTuple_GET_ITEM(kwnames, i - nargs));
            message += std::string(name != nullptr ? name : "?") + "=";
        }
        message += class_name(args[i]);
    }
    return message;
}

extern "C" PyObject* dispatch_naming_classes(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                             PyObject* kwnames) {
    PyObject* result = pybind11_dispatcher(self, args, nargs, kwnames);
    if (result != nullptr || !PyErr_ExceptionMatches(PyExc_TypeError)) return result;
    PyObject* error = PyErr_GetRaisedException();
    const std::string message = with_argument_classes(error, args, nargs, kwnames);
    PyErr_Clear();
    if (message.empty()) {
        PyErr_SetRaisedException(error);
    } else {
        Py_DECREF(error);
        PyErr_SetString(PyExc_TypeError, message.c_str());
    }
    return nullptr;
}

// __init__ and __setstate__ of an object already constructed: pybind11 would
// ignore the call and leave the object as it was, and replacing the memory of an
// array under its Views would be unsafe, so the call is refused.
extern "C" PyObject* dispatch_constructing(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
    if (nargs > 0 && holds_constructed_record(args[0])) {
        PyErr_Format(PyExc_TypeError,
                     "%s object is already constructed: __init__ and __setstate__ cannot replace its contents",
                     Py_TYPE(args[0])->tp_name);
        return nullptr;
    }
    return dispatch_naming_classes(self, args, nargs, kwnames);
}

void reroute(PyObject* function, bool constructs) {
    if (function != nullptr && PyInstanceMethod_Check(function)) function = PyInstanceMethod_GET_FUNCTION(function);
    if (function == nullptr || !PyCFunction_Check(function)) return;
    PyMethodDef* def = reinterpret_cast<PyCFunctionObject*>(function)->m_ml;
    if (def->ml_flags == kDispatcherFlags &&
        reinterpret_cast<void*>(def->ml_meth) == reinterpret_cast<void*>(pybind11_dispatcher))
        def->ml_meth = reinterpret_cast<PyCFunction>(
            reinterpret_cast<void*>(constructs ? &dispatch_constructing : &dispatch_naming_classes));
}

// The functions behind one attribute of a class: a method, a static method
// or the accessors of a property.
void reroute_attribute(const std::string& name, py::handle attribute) {
    if (PyInstanceMethod_Check(attribute.ptr()) || PyCFunction_Check(attribute.ptr()))
        return reroute(attribute.ptr(), name == "__init__" || name == "__setstate__");
    for (const char* accessor : {"__func__", "fget", "fset"})
        if (py::hasattr(attribute, accessor)) reroute(attribute.attr(accessor).ptr(), false);
}

}  // namespace

void route_argument_errors(py::handle cls) {
    if (pybind11_dispatcher == nullptr) {
        const py::cpp_function probe([] {});
        const PyMethodDef* probe_def = reinterpret_cast<PyCFunctionObject*>(probe.ptr())->m_ml;
        if (probe_def->ml_flags != kDispatcherFlags)
            py::pybind11_fail("unexpected calling convention of pybind11 functions");
        pybind11_dispatcher = reinterpret_cast<FastDispatcher>(reinterpret_cast<void*>(probe_def->ml_meth));
    }
    PyObject* attributes = reinterpret_cast<PyTypeObject*>(cls.ptr())->tp_dict;
    for (const auto& [name, attribute] : py::reinterpret_borrow<py::dict>(attributes))
        reroute_attribute(py::str(name), attribute);
}

void register_operand_type_error(py::module_& m) {
    py::register_exception<tavrel::operand_type_error>(m, "OperandTypeError",
                                                       py::make_tuple(py::handle(PyExc_TypeError), py::handle(PyExc_ValueError)));
}

void route_module_argument_errors(py::module_& m) {
    for (const auto& [name, value] : m.attr("__dict__").cast<py::dict>()) {
        if (PyType_Check(value.ptr())) route_argument_errors(value);
        else reroute(value.ptr(), false);
    }
}

}  // namespace pytavrel
