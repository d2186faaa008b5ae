/*
 * Argument handling shared by the computed array methods: delivering a result into out=, reading
 * integers and axes, and resolving the bounds of clip. Python objects are validated and converted
 * here, with errors raised as Python exceptions, before the library sees plain values. For clip,
 * clip_bounds settles the result type first, because each bound is then converted to that type by
 * bound_value.
 */
#include "array_methods.hpp"

#include <algorithm>

#include "index_key.hpp"

namespace pytavrel {

py::object into_out(py::object result, const py::handle& out, const char* ufunc, bool same_kind) {
    if (out.is_none()) return result;
    py::object target = py::reinterpret_borrow<py::object>(out);
    // Like a ufunc, accepts out as a one-element tuple; the array inside it is what gets returned.
    if (PyTuple_Check(out.ptr()) && py::len(out) == 1) target = target[py::int_(0)];
    if (!is_module_array(target) && !py::isinstance<py::array>(target))
        throw py::type_error("return arrays must be of ArrayType");
    const py::object result_shape = result.attr("shape"), out_shape = target.attr("shape");
    // Shapes must be equal, since the assignment below could otherwise broadcast: a (3,) result is
    // refused for a (2, 3) out.
    if (!result_shape.equal(out_shape))
        throw py::value_error("non-broadcastable output operand with shape " + py::str(out_shape).cast<std::string>() +
                              " doesn't match the broadcast shape " + py::str(result_shape).cast<std::string>());
    // float64 into float32 passes this rule, float64 into int64 does not. Callers passing false
    // may give a null ufunc, which is read only here.
    if (same_kind) {
        const py::module_ np = py::module_::import("numpy");
        const py::object from = np.attr("dtype")(result.attr("dtype"));
        const py::object to = np.attr("dtype")(target.attr("dtype"));
        if (!np.attr("can_cast")(from, to, "same_kind").cast<bool>())
            throw py::type_error(std::string("Cannot cast ufunc '") + ufunc + "' output from " +
                                 py::repr(from).cast<std::string>() + " to " + py::repr(to).cast<std::string>() +
                                 " with casting rule 'same_kind'");
    }
    target.attr("__setitem__")(py::ellipsis(), result);
    return target;
}

std::int64_t index_argument(const py::handle& value, const char* what) {
    // bool is tested first because Python's bool is an int and would pass the index check.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        throw py::type_error(std::string(what) + "() argument must be an integer, not " + Py_TYPE(value.ptr())->tp_name);
    const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) throw py::error_already_set();
    const long long v = PyLong_AsLongLong(index.ptr());
    // -1 is also a valid value, so only a pending exception marks failure, such as an integer
    // beyond 64 bits.
    if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
    return v;
}

std::optional<std::int64_t> parse_single_axis(const py::handle& axis, std::int64_t ndim) {
    if (axis.is_none()) return std::nullopt;
    if (PyTuple_Check(axis.ptr())) throw py::type_error("axis must be an integer or None, not a tuple");
    const std::int64_t k = index_argument(axis, "axis");
    // A 0-axis array accepts axis 0 and -1, as NumPy's one-axis methods do.
    const std::int64_t extent = std::max<std::int64_t>(ndim, 1);
    if (k < -extent || k >= extent) raise_axis_error(k, ndim);
    // Without axes there is nothing to select, so a valid axis gives the same answer as None.
    if (ndim == 0) return std::nullopt;
    return k < 0 ? k + ndim : k;
}

namespace {

bool is_array_like(const py::handle& obj) {
    return is_module_array(obj) || py::isinstance<py::array>(obj) || PyList_Check(obj.ptr()) ||
           PyTuple_Check(obj.ptr());
}

// The value of a bound in the result type; absent when it is None, or a Python
// integer beyond an integer result's range on the side where it cannot bind,
// which NumPy drops for integer arrays (a boolean array converts it).
std::optional<tavrel::Scalar> bound_value(const py::handle& bound, tavrel::DType array_type,
                                          const py::object& result_dtype, tavrel::DType result, bool low) {
    if (bound.is_none()) return std::nullopt;
    // Only an integer array with an integer result can drop a bound; other cases go straight to
    // the conversion.
    if (PyLong_Check(bound.ptr()) && !PyBool_Check(bound.ptr()) && tavrel::is_integer(array_type) &&
        tavrel::is_integer(result)) {
        const py::object info = py::module_::import("numpy").attr("iinfo")(result_dtype);
        const py::object value = py::reinterpret_borrow<py::object>(bound);
        // For a uint8 result, low = -5 lies under the minimum 0 and limits nothing, so it is
        // dropped; low = 300 is kept and goes to the conversion.
        if (low && value < info.attr("min")) return std::nullopt;
        if (!low && value > info.attr("max")) return std::nullopt;
    }
    tavrel::Scalar v;
    if (numpy_number_value(bound, v) || element_value_from_python(bound, result, v)) return v;
    throw py::type_error(std::string("clip() bound must be a number or an array, not ") + Py_TYPE(bound.ptr())->tp_name);
}

}  // namespace

bool clip_bounds(tavrel::DType type, const py::handle& low, const py::handle& high, tavrel::DType& result,
                 std::optional<tavrel::Scalar>& low_value, std::optional<tavrel::Scalar>& high_value) {
    // Lists and tuples count as arrays too. The output arguments are still untouched when this
    // returns false.
    if (is_array_like(low) || is_array_like(high)) return false;
    for (const py::handle bound : {low, high}) {
        tavrel::Scalar ignored;
        const bool python_number = PyLong_Check(bound.ptr()) || PyFloat_Check(bound.ptr()) || PyComplex_Check(bound.ptr());
        // Checked before NumPy sees the bounds, so that a string, for example, gets clip's own
        // error instead of one from result_type.
        if (!bound.is_none() && !python_number && !numpy_number_value(bound, ignored))
            throw py::type_error(std::string("clip() bound must be a number or an array, not ") +
                                 Py_TYPE(bound.ptr())->tp_name);
    }
    py::list operands;
    operands.append(numpy_dtype_of(type));
    // The bounds are passed as objects, not as dtypes, so Python numbers stay weak: a float32
    // array with bound 0.5 stays float32. With both bounds None, the array's own type is the
    // result.
    for (const py::handle bound : {low, high})
        if (!bound.is_none()) operands.append(bound);
    const py::object result_dtype = py::module_::import("numpy").attr("result_type")(*operands);
    result = dtype_from_dtype_like(result_dtype);
    low_value = bound_value(low, type, result_dtype, result, true);
    high_value = bound_value(high, type, result_dtype, result, false);
    return true;
}

}  // namespace pytavrel
