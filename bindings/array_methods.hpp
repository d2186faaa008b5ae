// The computed ndarray methods of every array class, with NumPy's signatures:
// copy, flatten, tolist, item, conj/conjugate, round, clip, cumsum, cumprod,
// argmin, argmax, std, var and nonzero. Arguments are parsed here; the
// library computes each result as a new Owner, which out= receives by
// assignment.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <limits>
#include <optional>
#include <string>

#include "dtype_like.hpp"
#include "object/layout.hpp"
#include "numpy_interop.hpp"
#include "numpy_protocols.hpp"
#include "operators.hpp"
#include "reductions.hpp"
#include "scalar_caster.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// A result without axes as a Python scalar, else the Owner.
template <class Owner>
py::object scalar_or_array(Owner&& result) {
    if (result.ndim() == 0) return reduced_value(result.as_view().at(nullptr));
    return new_instance(std::move(result));
}

// Writes result into out (an array of the module or an ndarray of result's
// shape) and returns out; returns the result itself when out is None. With
// same_kind, a result NumPy's ufuncs would not cast into out is refused as
// they refuse it.
py::object into_out(py::object result, const py::handle& out, const char* ufunc, bool same_kind);

// An axis argument of a method that takes one axis (None, or an integer
// counted from the end when negative).
std::optional<std::int64_t> parse_single_axis(const py::handle& axis, std::int64_t ndim);

// The Python integer an index argument holds (anything with __index__, not bool).
std::int64_t index_argument(const py::handle& value, const char* what);

// numpy.clip's bounds for an array of element type `type`: the result type
// NumPy resolves (Python numbers weak), and each bound as a value, absent when
// None or, for a Python integer beyond an integer result's range, when it
// cannot bind. False when a bound is an array (NumPy computes those).
bool clip_bounds(tavrel::DType type, const py::handle& low, const py::handle& high, tavrel::DType& result,
                 std::optional<tavrel::Scalar>& low_value, std::optional<tavrel::Scalar>& high_value);

// A new Owner of the layout holding an ndarray's elements.
template <class Layout>
py::object owner_of_ndarray(const py::handle& nd) {
    using View = tavrel::ArrayImpl<Layout, tavrel::ViewPolicy>;
    const View source = pyarray_to_view<View>(py::reinterpret_borrow<py::array>(nd));
    auto owner = tavrel::make_owner<Layout>(source.shape.data(), source.ndim(), source.dtype());
    owner.as_view().assign(source);
    return new_instance(std::move(owner));
}

// NumPy's nested lists of the elements (the element itself without axes).
template <class Array>
py::object to_list(const Array& a) {
    py::list flat;
    a.as_view().for_each_element([&flat](const tavrel::Scalar& v) { flat.append(reduced_value(v)); });
    if (a.ndim() == 0) return flat[0];
    py::list level = flat;
    for (std::int64_t k = a.ndim() - 1; k >= 1; --k) {
        py::list grouped;
        const std::int64_t width = a.shape[k];
        std::int64_t groups = 1;
        for (std::int64_t d = 0; d < k; ++d) groups *= a.shape[d];
        for (std::int64_t g = 0; g < groups; ++g) {
            py::list group;
            for (std::int64_t i = 0; i < width; ++i) group.append(level[static_cast<std::size_t>(g * width + i)]);
            grouped.append(group);
        }
        level = grouped;
    }
    return level;
}

// ndarray.item(*args): the only element, the element at a flat position, or
// at one position per axis.
template <class Array>
py::object item(const Array& a, const py::args& args) {
    py::tuple given = args;
    if (given.size() == 1 && PyTuple_Check(given[0].ptr())) given = py::reinterpret_borrow<py::tuple>(given[0]);
    std::int64_t index[tavrel::kMaxAxes] = {};
    const std::int64_t size = a.size();
    if (given.empty()) {
        if (size != 1) throw py::value_error("can only convert an array of size 1 to a Python scalar");
    } else if (given.size() == 1) {
        std::int64_t flat = index_argument(given[0], "item");
        if (flat < -size || flat >= size)
            throw py::index_error("index " + std::to_string(flat) + " is out of bounds for size " + std::to_string(size));
        if (flat < 0) flat += size;
        for (std::int64_t k = a.ndim() - 1; k >= 0; --k) {
            index[k] = flat % a.shape[k];
            flat /= a.shape[k];
        }
    } else if (static_cast<std::int64_t>(given.size()) == a.ndim()) {
        for (std::int64_t k = 0; k < a.ndim(); ++k) {
            std::int64_t i = index_argument(given[static_cast<std::size_t>(k)], "item");
            if (i < -a.shape[k] || i >= a.shape[k])
                throw py::index_error("index " + std::to_string(i) + " is out of bounds for axis " + std::to_string(k) +
                                      " with size " + std::to_string(a.shape[k]));
            index[k] = i < 0 ? i + a.shape[k] : i;
        }
    } else {
        throw py::value_error("incorrect number of indices for array");
    }
    return reduced_value(a.as_view().at(index));
}

template <class Array>
py::object clip_method(const Array& a, py::handle self, const py::object& low, const py::object& high,
                       const py::object& out, const py::kwargs& kwargs) {
    for (const auto& [key, value] : kwargs)
        throw py::type_error("clip() got an unexpected keyword argument '" + py::str(key).cast<std::string>() + "'");
    tavrel::DType result_type;
    std::optional<tavrel::Scalar> low_value, high_value;
    if (clip_bounds(a.dtype(), low, high, result_type, low_value, high_value))
        return into_out(new_instance(a.as_view().clip(low_value, high_value, result_type)), out, "clip", true);
    // Array bounds: NumPy computes on exported copies.
    const py::object computed = py::module_::import("numpy").attr("clip")(
        exported_if_module_array(self), exported_if_module_array(low), exported_if_module_array(high));
    return into_out(owner_of_ndarray<typename Array::layout_type>(computed), out, "clip", true);
}

template <class Array, class Class>
void register_computed_methods(Class& cls) {
    using tavrel::Reduction;
    using Owner = typename Array::Owner;
    using Result = ObjectOfEither<tavrel::Scalar, Owner>;
    auto check_order = [](const std::string& order) {
        if (order != "C" && order != "K" && order != "A")
            throw py::value_error("order must be 'C', 'K' or 'A' (arrays of this module have no Fortran order)");
    };
    cls.def(
        "copy", [check_order](const Array& a, const std::string& order) { check_order(order); return a.as_view().copy(); },
        py::arg("order") = "C", "A new Owner holding the elements, as ndarray.copy.");
    cls.def(
        "flatten", [check_order](const Array& a, const std::string& order) { check_order(order); return a.as_view().flatten(); },
        py::arg("order") = "C", "A new one-axis Owner holding the elements in row-major order, as ndarray.flatten.");
    cls.def("tolist", [](const Array& a) { return to_list(a); },
            "The elements as nested lists of Python values, as ndarray.tolist.");
    cls.def("item", [](const Array& a, const py::args& args) { return item(a, args); },
            "One element as a Python value, as ndarray.item.");
    const auto conjugate = [](const Array& a) { return a.as_view().conj(); };
    cls.def("conj", conjugate, "The complex conjugate, as ndarray.conj.");
    cls.def("conjugate", conjugate, "The complex conjugate, as ndarray.conjugate.");
    cls.def(
        "round",
        [](const Array& a, const py::object& decimals, const py::object& out) {
            // NumPy takes decimals as a C int.
            const std::int64_t places = index_argument(decimals, "round");
            if (places > std::numeric_limits<int>::max() || places < std::numeric_limits<int>::min()) {
                PyErr_SetString(PyExc_OverflowError, places > 0 ? "signed integer is greater than maximum"
                                                                : "signed integer is less than minimum");
                throw py::error_already_set();
            }
            return ObjectOf<Owner>{into_out(new_instance(a.as_view().round(places)), out, "round", true)};
        },
        py::arg("decimals") = 0, py::arg("out") = py::none(),
        "The elements rounded to the given number of decimals, as ndarray.round.");
    cls.def(
        "clip",
        [](SelfOf<Array> self, const py::object& min, const py::object& max, const py::object& out,
           const py::kwargs& kwargs) {
            return ObjectOf<Owner>{clip_method(*self, self.object, min, max, out, kwargs)};
        },
        py::arg("min") = py::none(), py::arg("max") = py::none(), py::arg("out") = py::none(),
        "The elements limited to [min, max], as ndarray.clip.");
    auto cumulative = [&cls](const char* name, Reduction op, const char* doc) {
        cls.def(
            name,
            [op](const Array& a, const py::object& axis, const py::object& dtype, const py::object& out) {
                return ObjectOf<Owner>{into_out(
                    new_instance(a.as_view().accumulate(op, parse_single_axis(axis, a.ndim()), parse_reduce_dtype(dtype))), out,
                    nullptr, false)};
            },
            py::arg("axis") = py::none(), py::arg("dtype") = py::none(), py::arg("out") = py::none(), doc);
    };
    cumulative("cumsum", Reduction::sum, "Cumulative sum along an axis, as ndarray.cumsum.");
    cumulative("cumprod", Reduction::prod, "Cumulative product along an axis, as ndarray.cumprod.");
    auto arg_extreme = [&cls](const char* name, bool max, const char* doc) {
        cls.def(
            name,
            [max](const Array& a, const py::object& axis, const py::object& out, bool keepdims) {
                Owner found = a.as_view().arg_extreme(max, parse_single_axis(axis, a.ndim()), keepdims);
                if (!out.is_none()) return Result{into_out(new_instance(std::move(found)), out, nullptr, false)};
                return Result{scalar_or_array(std::move(found))};
            },
            py::arg("axis") = py::none(), py::arg("out") = py::none(), py::kw_only(), py::arg("keepdims") = false,
            doc);
    };
    arg_extreme("argmax", true, "Position of the first maximum, as ndarray.argmax.");
    arg_extreme("argmin", false, "Position of the first minimum, as ndarray.argmin.");
    auto spread = [&cls](const char* name, bool standard_deviation, const char* doc) {
        cls.def(
            name,
            [name, standard_deviation](const Array& a, const py::object& axis, const py::object& dtype,
                                       const py::object& out, const py::object& ddof, const py::object& keepdims,
                                       const py::kwargs& kwargs) {
                std::int64_t degrees = index_argument(ddof, name);
                py::dict rest;
                for (const auto& [key, value] : kwargs) {
                    if (py::str(key).cast<std::string>() == "correction") degrees = index_argument(value, name);
                    else rest[key] = value;
                }
                reduce_keywords(name, py::reinterpret_borrow<py::kwargs>(rest), false);
                const int keep = PyObject_IsTrue(keepdims.ptr());
                if (keep < 0) throw py::error_already_set();
                Owner result = a.variance(parse_reduce_axes(axis, a.ndim(), keep != 0), parse_reduce_dtype(dtype),
                                          degrees, standard_deviation);
                if (!out.is_none()) return Result{into_out(new_instance(std::move(result)), out, nullptr, false)};
                return Result{scalar_or_array(std::move(result))};
            },
            py::arg("axis") = py::none(), py::arg("dtype") = py::none(), py::arg("out") = py::none(),
            py::arg("ddof") = 0, py::arg("keepdims") = false, doc);
    };
    spread("std", true, "Standard deviation over the given axes, as ndarray.std.");
    spread("var", false, "Variance over the given axes, as ndarray.var.");
    cls.def(
        "nonzero",
        [](const Array& a) {
            py::list columns;
            for (Owner& column : a.as_view().nonzero()) columns.append(new_instance(std::move(column)));
            return py::reinterpret_steal<py::typing::Tuple<Owner, py::ellipsis>>(py::tuple(columns).release());
        },
        "Positions of the non-zero elements, one int64 array per axis, as ndarray.nonzero.");
}

}  // namespace pytavrel
