// Parsing a Python index key into the library's key entries: integers
// (anything with __index__, 0-d integer ndarrays included), slices, one
// ellipsis, None, and the entries of advanced indexing (integer arrays and
// boolean masks, as ndarrays, arrays of this module or sequences). Python's
// True and False stay the integers 1 and 0.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "tavrel/key.hpp"

namespace pytavrel {

namespace py = pybind11;

inline std::int64_t index_value(const py::handle& obj) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(obj.ptr(), &overflow);
    if (overflow != 0 || (v == -1 && PyErr_Occurred())) {
        PyErr_Clear();
        throw py::cast_error("Unable to cast Python instance of type " + std::string(Py_TYPE(obj.ptr())->tp_name) +
                             " to C++ type 'int64_t'");
    }
    return v;
}

// A slice member as Python reads it: None is absent, anything with __index__
// is an integer, clamped to 64 bits.
inline std::optional<std::int64_t> slice_bound(PyObject* member) {
    if (member == Py_None) return std::nullopt;
    if (PyLong_Check(member)) {
        int overflow = 0;
        const long long v = PyLong_AsLongLongAndOverflow(member, &overflow);
        if (overflow != 0) return overflow > 0 ? INT64_MAX : INT64_MIN;
        return v;
    }
    if (!PyIndex_Check(member))
        throw py::type_error("slice indices must be integers or None or have an __index__ method");
    const Py_ssize_t v = PyNumber_AsSsize_t(member, nullptr);
    if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
    return v;
}

inline tavrel::SliceBounds slice_bounds(const py::handle& slice) {
    const auto* s = reinterpret_cast<PySliceObject*>(slice.ptr());
    return {slice_bound(s->start), slice_bound(s->stop), slice_bound(s->step)};
}

// The entries of a key: those of a tuple, or the key itself.
struct KeyItems {
    explicit KeyItems(const py::handle& key) : single(key.ptr()) {
        if (PyTuple_Check(single)) {
            entries = &PyTuple_GET_ITEM(single, 0);
            count = PyTuple_GET_SIZE(single);
        }
    }
    KeyItems(const KeyItems&) = delete;  // entries may point at single
    PyObject* single;
    PyObject* const* entries = &single;
    Py_ssize_t count = 1;

    bool is_tuple() const { return entries != &single; }
};

// A key's entries, with the Python objects and operands its arrays are read
// through (in the order of their entries), which live as long as the parsed key.
struct ParsedKey {
    tavrel::Key key;
    std::vector<py::object> arrays;
    std::vector<tavrel::ArrayOperand> operands;
};

// True when obj is an array of this module (of either layout and any storage).
bool is_module_array(const py::handle& obj);

// Parses a key for an array of ndim axes: a tuple is a list of entries,
// anything else one entry. Errors name the key as a whole ("Invalid indexing
// argument!") or an entry of a tuple ("Unsupported index type!"), as they
// always have.
void parse_key(std::int64_t ndim, const py::handle& key, ParsedKey& parsed);

}  // namespace pytavrel
