// Parsing an index key into entries: integers (anything with __index__, 0-d
// integer ndarrays included), slices, one ellipsis, None, and the entries of
// advanced indexing (integer arrays and boolean masks, as ndarrays, arrays of
// this module or sequences). Python's True and False stay the integers 1 and
// 0. An ellipsis stands for the axes the other entries leave, none included.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// A slice resolved against an axis of the given extent: start, stop, step, length.
inline tavrel::IndexItem pyslice_to_slice(std::int64_t extent, const py::handle& slice) {
    Py_ssize_t start = 0, stop = 0, step = 0;
    if (PySlice_Unpack(slice.ptr(), &start, &stop, &step) < 0) throw py::error_already_set();
    const Py_ssize_t length = PySlice_AdjustIndices(static_cast<Py_ssize_t>(extent), &start, &stop, step);
    tavrel::IndexItem item;
    item.kind = tavrel::IndexItem::slice;
    item.start = start;
    item.stop = stop;
    item.step = step;
    item.length = length;
    return item;
}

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

inline tavrel::IndexItem integer_item(std::int64_t v, std::int64_t extent) {
    if (v < -extent || v >= extent) throw py::index_error("Index out of bounds!");
    tavrel::IndexItem item;
    item.kind = tavrel::IndexItem::integer;
    item.index = v;
    return item;
}

// One entry of a key. Slices are resolved, and integers checked, once the axis
// they apply to is known; `source` is the entry itself (borrowed from the key).
struct KeyEntry {
    enum Kind : std::int32_t { integer, slice, ellipsis, newaxis, positions, mask };
    Kind kind = integer;
    std::int64_t value = 0;  // integer
    std::int64_t mask_axes = 0;  // mask: its number of axes
    py::handle source;
    py::object array;  // positions: integer ndarray; mask: boolean ndarray
    // Axes of the indexed array the entry stands for (an ellipsis: found later).
    std::int64_t axes() const { return kind == newaxis ? 0 : kind == mask ? mask_axes : 1; }
};

// A parsed key, in fixed storage: a key has at most one entry per axis of the
// array plus one new axis per axis of the result.
struct ParsedKey {
    static constexpr std::int64_t kCapacity = 2 * tavrel::kMaxAxes;
    KeyEntry entries[kCapacity];
    std::int64_t count = 0;
    std::int64_t consumed = 0;  // axes named by entries other than an ellipsis
    bool has_ellipsis = false;
    bool advanced = false;
};

// True when obj is an array of this module (of either layout and any storage).
bool is_module_array(const py::handle& obj);

// Classifies one entry of a key; false when it is of no kind an index can be.
bool classify_entry(const py::handle& obj, KeyEntry& entry);

// Parses a key: a tuple is a list of entries, anything else one entry. Errors
// name the key as a whole ("Invalid indexing argument!") or an entry of a
// tuple ("Unsupported index type!"), as they always have.
inline void parse_key(std::int64_t ndim, const py::handle& key, ParsedKey& parsed) {
    const bool tuple = PyTuple_Check(key.ptr());
    const Py_ssize_t n = tuple ? PyTuple_GET_SIZE(key.ptr()) : 1;
    for (Py_ssize_t i = 0; i < n; ++i) {
        const py::handle obj = tuple ? py::handle(PyTuple_GET_ITEM(key.ptr(), i)) : key;
        if (parsed.count == ParsedKey::kCapacity) throw py::index_error("Too many indices for array!");
        KeyEntry& entry = parsed.entries[parsed.count++];
        if (!classify_entry(obj, entry)) {
            if (!tuple) throw py::type_error("Invalid indexing argument!");
            throw py::index_error("Unsupported index type!");
        }
        if (entry.kind == KeyEntry::ellipsis) {
            if (parsed.has_ellipsis) throw py::index_error("Index arguments can only contain one ellipsis!");
            parsed.has_ellipsis = true;
        }
        parsed.advanced = parsed.advanced || entry.kind == KeyEntry::positions || entry.kind == KeyEntry::mask;
        if (entry.kind != KeyEntry::ellipsis) parsed.consumed += entry.axes();
    }
    // A key that is not a tuple names at most the first axis, and a bad integer
    // or slice there is reported when it is resolved.
    if ((tuple || parsed.advanced) && parsed.consumed > ndim) throw py::index_error("Too many indices for array!");
}

}  // namespace pytavrel
