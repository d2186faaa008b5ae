/*
 * Turns a Python object into a typed Scalar by trying a fixed series of tests, and turns a Scalar
 * back into a Python object. scalar_from_python tries the exact kinds first and goes on to None,
 * __float__, __complex__, __int__ and bare truth values only when convert is set. Helpers that
 * return bool answer true with out filled, or false so that the next test runs; errors from Python
 * hooks travel as C++ exceptions. The order of the tests decides the resulting type.
 * element_value_from_python adds a step in front for integers that no 64-bit type holds.
 */
#include "scalar_caster.hpp"

#include <cstring>
#include <stdexcept>
#include <string_view>

namespace py = pybind11;
using tavrel::Scalar;

namespace pytavrel {
namespace {

// One character from a byte string: a single byte, or the two-byte UTF-8 form
// of a code point from U+0080 to U+00FF.
char character_from_bytes(const char* s, Py_ssize_t n) {
    if (n == 0) throw py::value_error("Cannot convert empty string to a character");
    if (n == 1) return s[0];
    const auto first = static_cast<unsigned char>(s[0]);
    if (n <= 4 && (first & 0x80)) {
        // The lead byte announces the length of one UTF-8 sequence, so a mismatch with n means
        // several characters. "éa" is C3 A9 61: the lead announces 2, n is 3, and the string is
        // refused as multi-character.
        const Py_ssize_t expected = (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : 4;
        if (expected == n) {
            // Lead bytes C0 to C3 cover the two-byte forms whose value fits in one byte: "é" is C3
            // A9, giving (3 << 6) + 0x29 = 0xE9. The euro sign, three bytes long, is one character
            // but gets the range error.
            if (n == 2 && (first & 0xFC) == 0xC0)
                return static_cast<char>(((first & 3) << 6) + (static_cast<unsigned char>(s[1]) & 0x3F));
            throw py::value_error("Character code point not in range(0x100)");
        }
    }
    throw py::value_error("Expected a character, but multi-character string found");
}

// Returns true and sets out for str, bytes and bytearray; false for a str that
// cannot be encoded and for other objects.
bool load_character(PyObject* o, Scalar& out) {
    const char* s = nullptr;
    Py_ssize_t n = 0;
    if (PyUnicode_Check(o)) {
        s = PyUnicode_AsUTF8AndSize(o, &n);
        if (!s) {
            // The encoding error is dropped because false means no match; left pending, it would
            // surface in a later PyErr_Occurred check.
            PyErr_Clear();
            return false;
        }
    } else if (PyBytes_Check(o)) {
        s = PyBytes_AS_STRING(o);
        n = PyBytes_GET_SIZE(o);
    } else if (PyByteArray_Check(o)) {
        s = PyByteArray_AS_STRING(o);
        n = PyByteArray_GET_SIZE(o);
    } else {
        return false;
    }
    out = Scalar(std::in_place_type<char>, character_from_bytes(s, n));
    return true;
}

// A Python int: the smallest unsigned type for non-negative values when
// prefer_unsigned, else the smallest signed type; uint64 above the signed range.
void load_integer(PyObject* value, bool prefer_unsigned, Scalar& out) {
    int overflow = 0;
    // On overflow the call returns -1 and sets the flag to the sign of the excess without raising,
    // so -1 alone may be the value, an overflow or an error.
    const long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
    if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (overflow > 0) {
        const unsigned long long u = PyLong_AsUnsignedLongLong(value);
        if (u == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
            PyErr_Clear();
            throw std::overflow_error("Python integer out of range for every 64-bit element type");
        }
        out = Scalar(std::in_place_type<std::uint64_t>, u);
        return;
    }
    if (overflow < 0) throw std::overflow_error("Python integer out of range for every 64-bit element type");
    // The type follows the value: with prefer_unsigned 200 becomes uint8, 300 uint16 and -1 int8;
    // without it 200 does not fit int8 and becomes int16.
    if (prefer_unsigned && v >= 0) {
        if (v <= 0xFF) out = Scalar(std::in_place_type<std::uint8_t>, static_cast<std::uint8_t>(v));
        else if (v <= 0xFFFF) out = Scalar(std::in_place_type<std::uint16_t>, static_cast<std::uint16_t>(v));
        else if (v <= 0xFFFFFFFFLL) out = Scalar(std::in_place_type<std::uint32_t>, static_cast<std::uint32_t>(v));
        else out = Scalar(std::in_place_type<std::uint64_t>, static_cast<std::uint64_t>(v));
        return;
    }
    if (std::in_range<std::int8_t>(v)) out = Scalar(std::in_place_type<std::int8_t>, static_cast<std::int8_t>(v));
    else if (std::in_range<std::int16_t>(v)) out = Scalar(std::in_place_type<std::int16_t>, static_cast<std::int16_t>(v));
    else if (std::in_range<std::int32_t>(v)) out = Scalar(std::in_place_type<std::int32_t>, static_cast<std::int32_t>(v));
    else out = Scalar(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(v));
}

// Objects with __index__ (NumPy integer scalars among them) by their value; an
// exception raised by the hook propagates.
bool load_index(PyObject* o, Scalar& out) {
    if (!PyIndex_Check(o)) return false;
    py::object value = py::reinterpret_steal<py::object>(PyNumber_Index(o));
    if (!value) throw py::error_already_set();
    // With prefer_unsigned false the value picks the smallest signed type, whatever width the
    // object had: a NumPy uint8 of 200 arrives as int16.
    load_integer(value.ptr(), false, out);
    return true;
}

// Compares the full dotted name of the object's own type, so NumPy types are recognised without
// its headers; a subclass with a name of its own does not match.
bool type_name_is(PyObject* o, std::string_view name) { return name == Py_TYPE(o)->tp_name; }

// NumPy datetimes and timedeltas (subclasses included) are instants and
// durations, not numbers, although they offer a truth value and __int__.
bool is_numpy_time(PyObject* o) {
    PyObject* mro = Py_TYPE(o)->tp_mro;
    if (!mro || !PyTuple_Check(mro)) return false;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(mro); ++i) {
        const std::string_view name = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i))->tp_name;
        if (name == "numpy.datetime64" || name == "numpy.timedelta64") return true;
    }
    return false;
}

// An object whose type offers a truth value and nothing else a number or a
// container would: no arithmetic, no length, no items (so ranges, sequences and
// durations are not taken as booleans).
bool defines_only_truth_value(PyObject* o) {
    const PyTypeObject* type = Py_TYPE(o);
    // Classes written in Python have these tables whether or not they define the methods, so the
    // slots inside are tested and not just the table pointers.
    const PyNumberMethods* nb = type->tp_as_number;
    if (!nb || !nb->nb_bool) return false;
    if (nb->nb_add || nb->nb_subtract || nb->nb_multiply) return false;
    const PySequenceMethods* sq = type->tp_as_sequence;
    const PyMappingMethods* mp = type->tp_as_mapping;
    return !(sq && (sq->sq_length || sq->sq_item)) && !(mp && (mp->mp_length || mp->mp_subscript));
}

// NumPy's fixed-precision scalars that are not Python float or complex subclasses.
bool load_numpy_floating(PyObject* o, Scalar& out) {
    if (type_name_is(o, "numpy.float16")) {
        // The bits from the scalar's buffer, so that a NaN keeps its payload.
        Py_buffer view;
        if (PyObject_GetBuffer(o, &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
        tavrel::Half v{};
        // The size is checked before the copy, and the view is released before the result is acted
        // on, so both outcomes give the buffer back.
        const bool ok = view.len == static_cast<Py_ssize_t>(sizeof v);
        if (ok) std::memcpy(&v, view.buf, sizeof v);
        PyBuffer_Release(&view);
        if (!ok) return false;
        out = Scalar(std::in_place_type<tavrel::Half>, v);
        return true;
    }
    if (type_name_is(o, "numpy.float32")) {
        const double v = PyFloat_AsDouble(o);
        if (v == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        out = Scalar(std::in_place_type<float>, static_cast<float>(v));
        return true;
    }
    if (type_name_is(o, "numpy.longdouble")) {
        // A long double is rounded to double here, unlike the complex form below, which keeps its
        // width.
        const double v = PyFloat_AsDouble(o);
        if (v == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        out = Scalar(std::in_place_type<double>, v);
        return true;
    }
    if (type_name_is(o, "numpy.complex64")) {
        const Py_complex c = PyComplex_AsCComplex(o);
        if (PyErr_Occurred()) throw py::error_already_set();
        out = Scalar(std::in_place_type<std::complex<float>>, static_cast<float>(c.real), static_cast<float>(c.imag));
        return true;
    }
    if (type_name_is(o, "numpy.clongdouble")) {
        // The buffer of a NumPy scalar holds its value at full precision.
        Py_buffer view;
        if (PyObject_GetBuffer(o, &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
        std::complex<long double> v;
        const bool ok = view.len == static_cast<Py_ssize_t>(sizeof v);
        if (ok) std::memcpy(static_cast<void*>(&v), view.buf, sizeof v);
        PyBuffer_Release(&view);
        if (!ok) return false;
        out = Scalar(std::in_place_type<std::complex<long double>>, v);
        return true;
    }
    return false;
}

template <class V>
bool load_vector(py::handle o, Scalar& out) {
    if (!py::isinstance<V>(o)) return false;
    out = Scalar(std::in_place_type<V>, o.cast<V>());
    return true;
}

bool load_any_vector(py::handle o, Scalar& out) {
    return load_vector<tavrel::Float2>(o, out) || load_vector<tavrel::Float3>(o, out) ||
           load_vector<tavrel::Float4>(o, out) || load_vector<tavrel::Double2>(o, out) ||
           load_vector<tavrel::Double3>(o, out) || load_vector<tavrel::Double4>(o, out);
}

}  // namespace

bool scalar_from_python(py::handle obj, bool convert, Scalar& out) {
    PyObject* o = obj.ptr();
    if (!o) return false;
    // Exact kinds, without implicit conversions.
    if (o == Py_True || o == Py_False) {
        // Identity is enough because True and False are singletons. This must precede
        // PyLong_Check: bool is a subclass of int, and True would otherwise load as a uint8 of 1.
        out = Scalar(std::in_place_type<bool>, o == Py_True);
        return true;
    }
    if (type_name_is(o, "numpy.bool") || type_name_is(o, "numpy.bool_")) {
        const int truth = PyObject_IsTrue(o);
        if (truth < 0) throw py::error_already_set();
        out = Scalar(std::in_place_type<bool>, truth == 1);
        return true;
    }
    if (load_character(o, out)) return true;
    if (PyLong_Check(o)) {
        load_integer(o, true, out);
        return true;
    }
    // The guard keeps a float subclass that also defines __index__ a floating value. Python ints
    // were already taken above.
    if (!PyFloat_Check(o) && load_index(o, out)) return true;
    if (PyFloat_Check(o)) {
        out = Scalar(std::in_place_type<double>, PyFloat_AsDouble(o));
        return true;
    }
    if (PyComplex_Check(o)) {
        out = Scalar(std::in_place_type<std::complex<double>>, PyComplex_RealAsDouble(o), PyComplex_ImagAsDouble(o));
        return true;
    }
    if (load_numpy_floating(o, out)) return true;
    if (load_any_vector(obj, out)) return true;
    // From here on a value may change its kind, so calls with convert false stop. NumPy times are
    // turned away even when it is true.
    if (!convert || is_numpy_time(o)) return false;

    // Other objects convert by their value (__float__, __complex__, __int__ in
    // that order); what has only a truth value becomes a boolean. A type without
    // any of these does not convert; an exception raised by one of its hooks
    // (KeyboardInterrupt, MemoryError, ...) propagates unchanged.
    if (o == Py_None) {
        out = Scalar(std::in_place_type<bool>, false);
        return true;
    }
    PyNumberMethods* nb = Py_TYPE(o)->tp_as_number;
    // An object offering several hooks takes the first: Decimal("2") has __float__, __complex__
    // and __int__ and becomes the float64 2.0.
    if (nb && nb->nb_float) {
        const double v = PyFloat_AsDouble(o);
        if (v == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        out = Scalar(std::in_place_type<double>, v);
        return true;
    }
    // PyNumberMethods has no slot for __complex__, so it is looked up by name, on the type as
    // Python does for special methods; an attribute stored on the instance does not count.
    const int has_complex = PyObject_HasAttrStringWithError(reinterpret_cast<PyObject*>(Py_TYPE(o)), "__complex__");
    if (has_complex < 0) throw py::error_already_set();
    if (has_complex) {
        const Py_complex c = PyComplex_AsCComplex(o);
        if (PyErr_Occurred()) throw py::error_already_set();
        out = Scalar(std::in_place_type<std::complex<double>>, c.real, c.imag);
        return true;
    }
    if (nb && nb->nb_int) {
        py::object value = py::reinterpret_steal<py::object>(PyNumber_Long(o));
        if (!value) throw py::error_already_set();
        load_integer(value.ptr(), false, out);
        return true;
    }
    if (defines_only_truth_value(o)) {
        const int truth = PyObject_IsTrue(o);
        if (truth < 0) throw py::error_already_set();
        out = Scalar(std::in_place_type<bool>, truth == 1);
        return true;
    }
    return false;
}

// Below the int64 range the answer is true at once, within it false. Above it the unsigned
// conversion decides: 2**63 still fits uint64 and gives false, 2**64 gives true. The error raised
// on the way is cleared, so no exception stays pending.
bool is_integer_beyond_64_bits(py::handle obj) {
    PyObject* o = obj.ptr();
    if (!PyLong_Check(o) || PyBool_Check(o)) return false;
    int overflow = 0;
    PyLong_AsLongLongAndOverflow(o, &overflow);
    if (overflow <= 0) return overflow < 0;
    PyLong_AsUnsignedLongLong(o);
    if (!PyErr_Occurred()) return false;
    PyErr_Clear();
    return true;
}

Scalar integer_as_float64(py::handle obj) {
    const double v = PyLong_AsDouble(obj.ptr());
    if (v == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return Scalar(std::in_place_type<double>, v);
}

bool element_value_from_python(py::handle obj, tavrel::DType element_type, Scalar& out) {
    const tavrel::Kind kind = tavrel::kind_of(element_type);
    const bool takes_any_integer =
        kind == tavrel::Kind::floating || kind == tavrel::Kind::complex || kind == tavrel::Kind::boolean;
    // This has to run before scalar_from_python, which throws for such integers. 2**70 becomes a
    // float64 for floating or complex elements and true for booleans; for other kinds the test is
    // skipped and load_integer throws.
    if (takes_any_integer && is_integer_beyond_64_bits(obj)) {
        out = kind == tavrel::Kind::boolean ? Scalar(std::in_place_type<bool>, true) : integer_as_float64(obj);
        return true;
    }
    return scalar_from_python(obj, true, out);
}

py::object scalar_to_python(const Scalar& value) {
    return std::visit(
        []<class T>(const T& v) -> py::object {
            // bool and char come before the integer branches because the traits count both as
            // integral: is_unsigned_v<bool> holds, so a bool would come back as the int 1 or 0.
            if constexpr (std::is_same_v<T, bool>) {
                return py::bool_(v);
            } else if constexpr (std::is_same_v<T, char>) {
                // Where char is signed, 0xE9 would be -23, which is no code point; the cast yields
                // U+00E9 again, the reverse of character_from_bytes.
                return py::reinterpret_steal<py::object>(PyUnicode_FromOrdinal(static_cast<unsigned char>(v)));
            } else if constexpr (std::is_unsigned_v<T>) {
                return py::reinterpret_steal<py::object>(PyLong_FromUnsignedLongLong(v));
            } else if constexpr (std::is_integral_v<T>) {
                return py::reinterpret_steal<py::object>(PyLong_FromLongLong(v));
            } else if constexpr (std::is_floating_point_v<T>) {
                return py::float_(static_cast<double>(v));
            } else if constexpr (tavrel::is_half_v<T>) {
                return py::float_(tavrel::half_to_double(v));
            } else if constexpr (tavrel::is_complex_v<T>) {
                // Python's complex holds two doubles, so a complex long double kept in full by
                // load_numpy_floating is rounded on the way out.
                return py::reinterpret_steal<py::object>(
                    PyComplex_FromDoubles(static_cast<double>(v.real()), static_cast<double>(v.imag())));
            } else {
                return py::cast(v);
            }
        },
        value);
}

}  // namespace pytavrel
