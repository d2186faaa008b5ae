#include "operators.hpp"

#include <pybind11/numpy.h>

#include <cstring>
#include <string_view>

#include "numpy_interop.hpp"
#include "scalar_caster.hpp"
#include "tavrel/dispatch.hpp"
#include "tavrel/element_access.hpp"

namespace pytavrel {
namespace {

using tavrel::BinOp;
using tavrel::DType;
using tavrel::Kind;

// Whether obj is a NumPy number or boolean scalar (numpy.number, numpy.bool;
// not datetimes, timedeltas, strings or void). The classes are looked up once
// NumPy has been imported: no NumPy scalar exists before.
bool is_numpy_number(PyObject* obj) {
    static PyObject* number = nullptr;
    static PyObject* boolean = nullptr;
    if (!number) {
        PyObject* numpy = PyImport_GetModule(py::str("numpy").ptr());
        if (!numpy) {
            PyErr_Clear();
            return false;
        }
        boolean = PyObject_GetAttrString(numpy, "bool");
        number = boolean ? PyObject_GetAttrString(numpy, "number") : nullptr;
        Py_DECREF(numpy);
        if (!number) throw py::error_already_set();
    }
    return PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(number)) ||
           PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(boolean));
}

// The element type of a NumPy number from its buffer format; extended
// precision, which no array holds, is told apart for the caller.
enum class NumpyNumber { none, element, extended };

NumpyNumber numpy_number_type(std::string_view format, std::int64_t itemsize, DType& type) {
    while (!format.empty() && (format.front() == '@' || format.front() == '=' || format.front() == '<'))
        format.remove_prefix(1);
    const bool complex = !format.empty() && format.front() == 'Z';
    if (complex) format.remove_prefix(1);
    if (format.size() != 1) return NumpyNumber::none;
    const char c = format.front();
    if (complex) {
        if (c == 'f') type = DType::complex64;
        else if (c == 'd') type = DType::complex128;
        else if (c == 'g') type = DType::complex256;
        else return NumpyNumber::none;
        return NumpyNumber::element;
    }
    switch (c) {
        case '?': type = DType::bool_; return NumpyNumber::element;
        case 'e': type = DType::float16; return NumpyNumber::element;
        case 'f': type = DType::float32; return NumpyNumber::element;
        case 'd': type = DType::float64; return NumpyNumber::element;
        case 'g': return NumpyNumber::extended;
        case 'b': case 'h': case 'i': case 'l': case 'q': {
            constexpr DType signed_types[] = {DType::int8, DType::int16, DType::int32, DType::int64};
            type = signed_types[itemsize == 1 ? 0 : itemsize == 2 ? 1 : itemsize == 4 ? 2 : 3];
            return NumpyNumber::element;
        }
        case 'B': case 'H': case 'I': case 'L': case 'Q': {
            constexpr DType unsigned_types[] = {DType::uint8, DType::uint16, DType::uint32, DType::uint64};
            type = unsigned_types[itemsize == 1 ? 0 : itemsize == 2 ? 1 : itemsize == 4 ? 2 : 3];
            return NumpyNumber::element;
        }
        default: return NumpyNumber::none;
    }
}

// Reads a NumPy number into out: extended precision as complex256 with a zero
// imaginary part (exact).
NumpyNumber read_numpy_number(PyObject* o, tavrel::Scalar& out) {
    Py_buffer view;
    if (PyObject_GetBuffer(o, &view, PyBUF_FORMAT) != 0) {
        PyErr_Clear();
        return NumpyNumber::none;
    }
    DType type = DType::bool_;
    NumpyNumber number = numpy_number_type(view.format ? view.format : "B", view.itemsize, type);
    const auto read = [&]<class T>() {
        out = tavrel::Scalar(std::in_place_type<T>, tavrel::load<T>(static_cast<const char*>(view.buf)));
    };
    if (number == NumpyNumber::element && view.len != tavrel::itemsize_of(type)) number = NumpyNumber::none;
    if (number == NumpyNumber::element) tavrel::dispatch(type, read);
    long double extended = 0;
    if (number == NumpyNumber::extended && view.len != static_cast<Py_ssize_t>(sizeof extended))
        number = NumpyNumber::none;
    if (number == NumpyNumber::extended) {
        std::memcpy(&extended, view.buf, sizeof extended);
        out = tavrel::Scalar(std::in_place_type<std::complex<long double>>, extended, 0.0L);
    }
    PyBuffer_Release(&view);
    return number;
}

// A NumPy number as a strong scalar of the operator `op` with an array of
// type self_type: its value in out.value and a 0-axis operand over it.
// Returns false for NumPy scalars that are not numbers.
bool load_numpy_number(PyObject* o, DType self_type, BinOp op, OtherOperand& out) {
    switch (read_numpy_number(o, out.value)) {
        case NumpyNumber::none: return false;
        case NumpyNumber::element: break;
        case NumpyNumber::extended:
            if (!tavrel::takes_extended_scalar(self_type, op)) throw py::type_error("Unsupported type: float128!");
            break;
    }
    out.array.emplace(tavrel::ArrayOperand::of_value(out.value));
    out.taken = true;
    return true;
}

}  // namespace

// A 0-axis ndarray, which NumPy reads as its one element where a value is
// taken. No ndarray exists before NumPy is imported, and this must not import it.
static bool is_zero_axis_ndarray(PyObject* o) {
    if (PyFloat_CheckExact(o) || PyLong_CheckExact(o) || PyBool_Check(o) || PyComplex_CheckExact(o)) return false;
    const auto numpy = py::reinterpret_steal<py::object>(PyImport_GetModule(py::str("numpy").ptr()));
    if (!numpy) {
        PyErr_Clear();
        return false;
    }
    return py::isinstance<py::array>(o) && py::reinterpret_borrow<py::array>(o).ndim() == 0;
}

bool numpy_number_value(py::handle obj, tavrel::Scalar& out) {
    return (is_numpy_number(obj.ptr()) || is_zero_axis_ndarray(obj.ptr())) &&
           read_numpy_number(obj.ptr(), out) != NumpyNumber::none;
}

bool module_array_operand(py::handle obj, std::optional<tavrel::ArrayOperand>& out) {
    return visit_module_array_class(obj, [&]<class Array>() { out.emplace(record_of<Array>(obj)); });
}

void classify_operand(py::handle obj, DType self_type, BinOp op, OtherOperand& out) {
    PyObject* o = obj.ptr();
    if (PyFloat_CheckExact(o) || PyLong_CheckExact(o) || PyBool_Check(o) || PyComplex_CheckExact(o)) {
        out.taken = scalar_from_python(obj, true, out.value);
        return;
    }
    if (module_array_operand(obj, out.array)) {
        out.taken = true;
        return;
    }
    if (py::isinstance<py::array>(obj)) {
        out.array.emplace(pyarray_to_view<tavrel::TavrelView>(py::reinterpret_borrow<py::array>(obj)));
        out.taken = true;
        return;
    }
    if (is_numpy_number(o) && load_numpy_number(o, self_type, op, out)) return;
    out.taken = scalar_from_python(obj, true, out.value);
}

}  // namespace pytavrel
