// The reduction methods of every array class: sum, mean, min, max, prod, any
// and all with NumPy's keywords (axis, dtype, out, keepdims). NumPy's
// functions of the same names reach these methods through
// __array_function__, so they work on every class too.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>

#include "object/layout.hpp"
#include "numpy_interop.hpp"
#include "scalar_caster.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// The axes named by `axis` (None: every axis; an integer, negative ones
// counting from the end, or a tuple of distinct ones). Raises NumPy's
// AxisError for an axis out of range and ValueError for a repeated one.
tavrel::ReduceAxes parse_reduce_axes(const py::handle& axis, std::int64_t ndim, bool keepdims);

// Raises NumPy's AxisError for an axis outside ndim axes; `argument`, when
// given, names the argument before the text ("axis2: axis 2 is out of ...").
[[noreturn]] void raise_axis_error(long long axis, std::int64_t ndim, const char* argument = nullptr);

// The axis an integer argument names among ndim axes (negative ones count
// from the end); NumPy's AxisError when there is no such axis.
std::int64_t axis_argument(const py::handle& axis, std::int64_t ndim, const char* argument = nullptr);

// The type sum and mean compute in: None or any dtype-like (dtype_like.hpp).
std::optional<tavrel::DType> parse_reduce_dtype(const py::handle& dtype);

// The keywords NumPy passes only when its caller gives them: `initial` (for
// sum, max and min; None means none) is returned; `where` is refused unless it
// is True, and so is any unknown keyword.
std::optional<tavrel::Scalar> reduce_keywords(const char* method, const py::kwargs& kwargs, bool accepts_initial);

// A reduction's value without axes as Python gets it: a Python scalar, but a
// NumPy clongdouble for complex256, which a Python complex would round.
py::object reduced_value(const tavrel::Scalar& value);

// One reduction method call. With no arguments it is the reduction over every
// element as a Python scalar; a result without axes is a Python scalar too;
// otherwise a new Owner, or `out` itself when it is given.
template <class Array>
py::object reduce_call(const Array& a, tavrel::Reduction op, const py::handle& axis, const py::handle& dtype,
                       const py::handle& out, const py::handle& keepdims_flag,
                       const std::optional<tavrel::Scalar>& initial) {
    const int keepdims = PyObject_IsTrue(keepdims_flag.ptr());
    if (keepdims < 0) throw py::error_already_set();
    const std::optional<tavrel::DType> computing = parse_reduce_dtype(dtype);
    if (axis.is_none() && !computing && out.is_none() && !keepdims && !initial) {
        switch (op) {
            case tavrel::Reduction::sum: return reduced_value(a.sum());
            case tavrel::Reduction::mean: return reduced_value(a.mean());
            case tavrel::Reduction::min: return reduced_value(a.min());
            case tavrel::Reduction::max: return reduced_value(a.max());
            default: break;
        }
    }
    const tavrel::ReduceAxes axes = parse_reduce_axes(axis, a.ndim(), keepdims != 0);
    if (!out.is_none()) {
        auto into = [&](const auto& view) { a.reduce_into(op, axes, computing, view, initial); };
        if (py::isinstance<py::array>(out)) into(pyarray_to_view<typename Array::View>(py::reinterpret_borrow<py::array>(out)));
        else if (!visit_module_array_class(out, [&]<class Other>() { into(record_of<Other>(out).as_view()); }))
            throw py::type_error("return arrays must be of ArrayType");
        return py::reinterpret_borrow<py::object>(out);
    }
    typename Array::Owner result = a.reduce(op, axes, computing, initial);
    if (result.ndim() == 0) return reduced_value(result.as_view().get_scalar(result.data));
    return py::cast(std::move(result));
}

template <class Array, class Class>
void register_reductions(Class& cls) {
    using tavrel::Reduction;
    using Result = ObjectOfEither<tavrel::Scalar, typename Array::Owner>;
    auto with_dtype = [&cls](const char* name, Reduction op, bool accepts_initial, const char* doc) {
        cls.def(
            name,
            [op, name, accepts_initial](const Array& a, const py::object& axis, const py::object& dtype,
                                        const py::object& out, const py::object& keepdims, const py::kwargs& kwargs) {
                return Result{reduce_call(a, op, axis, dtype, out, keepdims, reduce_keywords(name, kwargs, accepts_initial))};
            },
            py::arg("axis") = py::none(), py::arg("dtype") = py::none(), py::arg("out") = py::none(),
            py::arg("keepdims") = false, doc);
    };
    auto without_dtype = [&cls](const char* name, Reduction op, const char* doc, bool accepts_initial = true) {
        cls.def(
            name,
            [op, name, accepts_initial](const Array& a, const py::object& axis, const py::object& out,
                                        const py::object& keepdims, const py::kwargs& kwargs) {
                return Result{reduce_call(a, op, axis, py::none(), out, keepdims,
                                          reduce_keywords(name, kwargs, accepts_initial))};
            },
            py::arg("axis") = py::none(), py::arg("out") = py::none(), py::arg("keepdims") = false, doc);
    };
    with_dtype("sum", Reduction::sum, true, "Sum of the elements over the given axes, as ndarray.sum.");
    without_dtype("max", Reduction::max, "Maximum of the elements over the given axes, as ndarray.max.");
    without_dtype("min", Reduction::min, "Minimum of the elements over the given axes, as ndarray.min.");
    with_dtype("mean", Reduction::mean, false, "Mean of the elements over the given axes, as ndarray.mean.");
    with_dtype("prod", Reduction::prod, true, "Product of the elements over the given axes, as ndarray.prod.");
    without_dtype("any", Reduction::any, "Whether any element over the given axes is true, as ndarray.any.", false);
    without_dtype("all", Reduction::all, "Whether every element over the given axes is true, as ndarray.all.", false);
}

}  // namespace pytavrel
