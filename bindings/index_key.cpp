#include "index_key.hpp"

#include "numpy_interop.hpp"
#include "object/layout.hpp"

namespace pytavrel {

namespace {

using tavrel::KeyEntry;

// An ndarray used as an index: a 0-d integer array is an integer, other integer
// arrays are positions, boolean arrays are masks; other element types cannot index.
void array_entry(const py::array& nd, KeyEntry& entry, py::object& array) {
    const char kind = nd.dtype().kind();
    if (kind == 'b') {
        entry.kind = KeyEntry::mask;
        entry.mask_axes = nd.ndim();
        array = nd;
    } else if ((kind == 'i' || kind == 'u') && nd.ndim() == 0) {
        entry.kind = KeyEntry::integer;
        // An ndarray subclass may override __index__, which may raise.
        PyObject* integer = PyNumber_Index(nd.ptr());
        if (integer == nullptr) throw py::error_already_set();
        entry.value = index_value(py::reinterpret_steal<py::object>(integer));
    } else if (kind == 'i' || kind == 'u') {
        entry.kind = KeyEntry::positions;
        array = nd;
    } else {
        throw py::index_error("arrays used as indices must be of integer (or boolean) type");
    }
}

bool is_sequence(PyObject* o) {
    return PySequence_Check(o) && !PyUnicode_Check(o) && !PyBytes_Check(o) && !PyByteArray_Check(o);
}

// Classifies one entry of a key into entry, the array it reads held in
// `array`; false when it is of no kind an index can be.
bool classify_entry(const py::handle& obj, KeyEntry& entry, py::object& array) {
    PyObject* o = obj.ptr();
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
        array_entry(py::reinterpret_borrow<py::array>(obj), entry, array);
        return true;
    }
    // A boolean array of this module is a mask as it is, read without an export.
    const bool module_mask = visit_module_array_class(obj, [&]<class Array>() {
        const Array& a = record_of<Array>(obj);
        if (a.dtype() != tavrel::DType::bool_) return;
        entry.kind = KeyEntry::mask;
        entry.mask_axes = a.ndim();
        array = py::reinterpret_borrow<py::object>(obj);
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
    array_entry(nd, entry, array);
    return true;
}

// The operand an entry's array is read through: a boolean array of this
// module as it is, an ndarray through a View over its elements (positions
// in the machine's byte order, read from a copy when they are not).
tavrel::ArrayOperand entry_operand(const KeyEntry& entry, py::object& array) {
    if (!py::isinstance<py::array>(array)) {
        std::optional<tavrel::ArrayOperand> operand;
        visit_module_array_class(array, [&]<class Other>() { operand.emplace(record_of<Other>(array)); });
        return *operand;
    }
    auto nd = py::reinterpret_borrow<py::array>(array);
    if (nd.ndim() > tavrel::kMaxAxes) {
        // A mask names one axis of the array for each of its own.
        if (entry.kind == KeyEntry::mask) throw py::index_error("Too many indices for array!");
        throw py::index_error("an array has at most " + std::to_string(tavrel::kMaxAxes) + " axes, got " +
                              std::to_string(nd.ndim()));
    }
    if (!nd.dtype().attr("isnative").cast<bool>()) {
        nd = nd.attr("astype")(nd.dtype().attr("newbyteorder")("="));
        array = nd;
    }
    return tavrel::ArrayOperand(pyarray_to_view<tavrel::TavrelView>(nd));
}

}  // namespace

void parse_key(std::int64_t ndim, const py::handle& key, ParsedKey& parsed) {
    const KeyItems items(key);
    tavrel::Key& k = parsed.key;
    k.single = !items.is_tuple();
    for (Py_ssize_t i = 0; i < items.count; ++i) {
        KeyEntry entry;
        py::object array;
        if (!classify_entry(items.entries[i], entry, array)) {
            if (k.single) throw py::type_error("Invalid indexing argument!");
            throw py::index_error("Unsupported index type!");
        }
        k.add(entry);
        if (array) parsed.arrays.push_back(std::move(array));
    }
    // As in NumPy, a key that names too many axes is refused before its slices and arrays are read.
    k.check_named_axes(ndim);
    parsed.operands.reserve(parsed.arrays.size());
    for (std::int64_t i = 0; i < k.count; ++i) {
        KeyEntry& entry = k.entries[i];
        if (entry.kind == KeyEntry::slice) {
            entry.bounds = slice_bounds(items.entries[i]);
        } else if (entry.kind == KeyEntry::positions || entry.kind == KeyEntry::mask) {
            parsed.operands.push_back(entry_operand(entry, parsed.arrays[parsed.operands.size()]));
            entry.array = &parsed.operands.back();
        }
    }
}

}  // namespace pytavrel
