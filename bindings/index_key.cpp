#include "index_key.hpp"

#include "object/layout.hpp"

namespace pytavrel {

namespace {

// An ndarray used as an index: a 0-d integer array is an integer, other integer
// arrays are positions, boolean arrays are masks; other element types cannot index.
void array_entry(const py::array& nd, KeyEntry& entry) {
    const char kind = nd.dtype().kind();
    if (kind == 'b') {
        entry.kind = KeyEntry::mask;
        entry.mask_axes = nd.ndim();
        entry.array = nd;
    } else if ((kind == 'i' || kind == 'u') && nd.ndim() == 0) {
        entry.kind = KeyEntry::integer;
        entry.value = index_value(py::reinterpret_steal<py::object>(PyNumber_Index(nd.ptr())));
    } else if (kind == 'i' || kind == 'u') {
        entry.kind = KeyEntry::positions;
        entry.array = nd;
    } else {
        throw py::index_error("arrays used as indices must be of integer (or boolean) type");
    }
}

bool is_sequence(PyObject* o) {
    return PySequence_Check(o) && !PyUnicode_Check(o) && !PyBytes_Check(o) && !PyByteArray_Check(o);
}

}  // namespace

bool classify_entry(const py::handle& obj, KeyEntry& entry) {
    PyObject* o = obj.ptr();
    entry.source = obj;
    if (PyLong_Check(o)) {
        entry.kind = KeyEntry::integer;
        entry.value = index_value(obj);
        return true;
    }
    if (Py_TYPE(o) == &PySlice_Type) {
        entry.kind = KeyEntry::slice;
        return true;
    }
    if (o == Py_Ellipsis) {
        entry.kind = KeyEntry::ellipsis;
        return true;
    }
    if (o == Py_None) {
        entry.kind = KeyEntry::newaxis;
        return true;
    }
    if (py::isinstance<py::array>(obj)) {
        array_entry(py::reinterpret_borrow<py::array>(obj), entry);
        return true;
    }
    // A boolean array of this module is a mask as it is, read without an export.
    const bool module_mask = visit_module_array_class(obj, [&]<class Array>() {
        const Array& a = record_of<Array>(obj);
        if (a.dtype() != tavrel::DType::bool_) return;
        entry.kind = KeyEntry::mask;
        entry.mask_axes = a.ndim();
        entry.array = py::reinterpret_borrow<py::object>(obj);
    });
    if (module_mask && entry.kind == KeyEntry::mask) return true;
    const bool has_index = PyIndex_Check(o);
    if (has_index) {
        PyObject* integer = PyNumber_Index(o);
        if (integer != nullptr) {
            entry.kind = KeyEntry::integer;
            entry.value = index_value(py::reinterpret_steal<py::object>(integer));
            return true;
        }
        // NumPy's booleans refuse __index__: they index as 0-d masks.
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
        PyErr_Clear();
    }
    // Anything NumPy reads as an array (sequences, objects with __array__ such as
    // NumPy's scalars and the arrays of this module) indexes as that array.
    if (!has_index && !is_sequence(o) && !PyObject_HasAttrString(o, "__array__")) return false;
    py::module_ numpy = py::module_::import("numpy");
    py::array nd = numpy.attr("asarray")(obj);
    // An empty sequence holds no element to give it a type; NumPy reads it as positions.
    if (nd.size() == 0 && is_sequence(o) && !is_module_array(obj)) nd = numpy.attr("asarray")(obj, "int64");
    array_entry(nd, entry);
    return true;
}

}  // namespace pytavrel
