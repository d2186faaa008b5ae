/*
 * Converts the Python arguments of a reduction call into the values the array code computes with,
 * and a result without axes back into a Python object. Axes travel as a bit mask, bit k standing
 * for axis k, built from indices already checked against ndim. Bad arguments leave as Python
 * exceptions, so a caller that parses first computes nothing on bad input.
 */
#include "reductions.hpp"

#include <pybind11/numpy.h>

#include <complex>
#include <string>
#include <variant>

#include "dtype_like.hpp"

namespace pytavrel {

void raise_axis_error(long long axis, std::int64_t ndim, const char* argument) {
    const py::object axis_error = py::module_::import("numpy.exceptions").attr("AxisError");
    const py::object error = argument ? axis_error(axis, ndim, argument) : axis_error(axis, ndim);
    // error_already_set takes over the pending Python error, so the error must be set before the
    // throw.
    PyErr_SetObject(axis_error.ptr(), error.ptr());
    throw py::error_already_set();
}

namespace {

// The Python integer an axis argument holds; NumPy refuses booleans, which
// Python would otherwise take as 0 and 1.
long long axis_value(const py::handle& item) {
    if (PyBool_Check(item.ptr())) throw py::type_error("an integer is required");
    // Accepts whatever implements __index__, such as NumPy integers, and refuses floats.
    const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(item.ptr()));
    if (!index) throw py::error_already_set();
    const long long k = PyLong_AsLongLong(index.ptr());
    // -1 is both a valid axis and the failure return, so only a pending error tells them apart.
    if (k == -1 && PyErr_Occurred()) throw py::error_already_set();
    return k;
}

}  // namespace

std::int64_t axis_argument(const py::handle& axis, std::int64_t ndim, const char* argument) {
    const long long k = axis_value(axis);
    // With ndim 3, -3 to 2 pass and -1 becomes 2; with ndim 0 every axis is refused.
    if (k < -ndim || k >= ndim) raise_axis_error(k, ndim, argument);
    return k < 0 ? k + ndim : k;
}

tavrel::ReduceAxes parse_reduce_axes(const py::handle& axis, std::int64_t ndim, bool keepdims) {
    tavrel::ReduceAxes axes{0, keepdims};
    if (axis.is_none()) {
        // The shift is done in 64 bits so that ndim 32 stays defined; ndim 3 gives 0b111.
        axes.mask = static_cast<std::uint32_t>((std::uint64_t{1} << ndim) - 1);
        return axes;
    }
    auto add = [&](const py::handle& item) {
        const auto bit = std::uint32_t{1} << axis_argument(item, ndim);
        // Bits are compared after wrapping, so (0, -3) on three axes is a duplicate. An empty
        // tuple leaves the mask 0, unlike None.
        if (axes.mask & bit) throw py::value_error("duplicate value in 'axis'");
        axes.mask |= bit;
    };
    if (PyTuple_Check(axis.ptr())) {
        for (const py::handle item : py::reinterpret_borrow<py::tuple>(axis)) add(item);
    } else {
        add(axis);
    }
    return axes;
}

py::object reduced_value(const tavrel::Scalar& value) {
    if (const auto* extended = std::get_if<std::complex<long double>>(&value)) {
        py::array_t<std::complex<long double>> holder(1);
        holder.mutable_at(0) = *extended;
        // Indexing the one-element array yields a NumPy scalar, which keeps the long double
        // precision.
        return holder[py::int_(0)];
    }
    return scalar_to_python(value);
}

std::optional<tavrel::DType> parse_reduce_dtype(const py::handle& dtype) {
    if (dtype.is_none()) return std::nullopt;
    return dtype_from_dtype_like(dtype);
}

std::optional<tavrel::Scalar> reduce_keywords(const char* method, const py::kwargs& kwargs, bool accepts_initial) {
    std::optional<tavrel::Scalar> initial;
    for (const auto& [key, value] : kwargs) {
        const std::string name = py::str(key);
        if (name == "where") {
            // This tests identity, so np.True_ or 1 is refused.
            if (value.is(py::bool_(true))) continue;
            throw py::type_error(std::string(method) + "() supports no 'where' mask; only where=True");
        }
        // Without accepts_initial, even initial=None falls through to the unexpected keyword
        // error.
        if (name == "initial" && accepts_initial) {
            if (value.is_none()) continue;
            tavrel::Scalar start;
            if (!scalar_from_python(value, true, start))
                throw py::type_error(std::string(method) + "() initial must be a number, got " +
                                     py::repr(value).cast<std::string>());
            initial = start;
            continue;
        }
        throw py::type_error(std::string(method) + "() got an unexpected keyword argument '" + name + "'");
    }
    return initial;
}

}  // namespace pytavrel
