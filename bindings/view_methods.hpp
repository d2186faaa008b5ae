// The ndarray methods that return Views of an array's own elements, with
// NumPy's signatures: T, transpose, swapaxes, real, imag, reshape, ravel and
// diagonal.
// The Views keep the array's memory alive as indexing's Views do; reshape and
// ravel return a new Owner where no View can hold the result, as NumPy copies.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "array_methods.hpp"
#include "index_key.hpp"
#include "indexing.hpp"
#include "object/layout.hpp"
#include "reductions.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// The axis order transpose(*axes) names: reversed for no axes or None, else
// one entry per axis (a sequence, or the integers given separately).
void transpose_order(const py::args& args, std::int64_t ndim, std::int64_t* order);

// The sizes reshape(*shape) names for an array of `size` elements: one entry
// may be negative and stands for what the others leave. Returns the count.
std::int64_t reshape_sizes(const py::args& args, std::int64_t size, std::int64_t* sizes);

// The View a key of basic entries (integers, slices, None, Ellipsis) selects
// from a, anchored on self; a View even when it has no axes.
template <class Array>
py::object basic_view(const Array& a, py::handle self, const py::handle& key) {
    ParsedKey parsed;
    parse_key(a.ndim(), key, parsed);
    tavrel::Selection<typename Array::View> selected;
    tavrel::select(a.as_view(), parsed.key, selected);
    return view_object(std::move(selected.view), self);
}

// The View of view's elements whose axes step together through its axes as
// advanced_together describes, read-only when read_only is. Where the
// gathered axis would step together with another, no View can say it: the
// elements are then a new read-only Owner (the functions that ask this give
// read-only views in NumPy).
template <class View>
py::object stepped_together(const View& view, py::handle parent, const std::int64_t* extents,
                            const std::uint32_t* advances, std::int64_t ndim, bool read_only) {
    if (auto together = view.advanced_together(extents, advances, ndim)) {
        together->read_only = together->read_only || read_only;
        return view_object(std::move(*together), parent);
    }
    const auto dense = view.copy();
    auto copied = dense.as_view().advanced_together(extents, advances, ndim)->copy();
    copied.read_only = true;
    return new_instance(std::move(copied));
}

// a.diagonal(offset, axis1, axis2) as NumPy's: the axes other than the two,
// then the diagonal, read-only.
template <class Array>
py::object diagonal_of(const Array& a, py::handle self, const py::object& offset, const py::object& axis1,
                       const py::object& axis2) {
    const std::int64_t ndim = a.ndim();
    if (ndim < 2) throw py::value_error("diag requires an array of at least two dimensions");
    const std::int64_t first = axis_argument(axis1, ndim, "axis1");
    const std::int64_t second = axis_argument(axis2, ndim, "axis2");
    if (first == second) throw py::value_error("axis1 and axis2 cannot be the same");
    const std::int64_t shift = index_argument(offset, "offset");
    // The diagonal starts shift positions along axis2 (or -shift along axis1).
    py::list key;
    for (std::int64_t k = 0; k < ndim; ++k) key.append(py::slice(py::none(), py::none(), py::none()));
    const std::int64_t start = shift > 0 ? std::min(shift, a.shape[second])
                                         : (shift < -a.shape[first] ? a.shape[first] : -shift);
    key[shift > 0 ? second : first] = py::slice(py::int_(start), py::none(), py::none());
    const py::object shifted = basic_view(a, self, py::tuple(key));
    const auto& start_view = record_of<typename Array::View>(shifted);
    std::int64_t extents[tavrel::kMaxAxes];
    std::uint32_t advances[tavrel::kMaxAxes];
    std::int64_t r = 0;
    for (std::int64_t k = 0; k < ndim; ++k)
        if (k != first && k != second) extents[r] = a.shape[k], advances[r++] = 1u << k;
    extents[r] = std::min(start_view.shape[first], start_view.shape[second]);
    advances[r] = (1u << first) | (1u << second);
    return stepped_together(start_view, shifted, extents, advances, ndim - 1, true);
}

// The axes `axis` names among ndim axes (an integer or a sequence of them),
// checked as NumPy's normalize_axis_tuple checks them.
std::vector<std::int64_t> axis_tuple(const py::handle& axis, std::int64_t ndim, const char* argument = nullptr);

template <class Array, class Class>
void register_view_methods(Class& cls) {
    using View = typename Array::View;
    using Owner = typename Array::Owner;
    using ViewOrOwner = ObjectOfEither<View, Owner>;
    auto permuted = [](SelfOf<Array> self, const std::int64_t* order) {
        const Array& a = *self;
        return ObjectOf<View>{view_object(a.as_view().permuted(order), self.object)};
    };
    cls.def_property_readonly(
        "T",
        [permuted](SelfOf<Array> self) {
            const Array& a = *self;
            std::int64_t order[tavrel::kMaxAxes];
            for (std::int64_t k = 0; k < a.ndim(); ++k) order[k] = a.ndim() - 1 - k;
            return permuted(self, order);
        },
        "The View with the axes reversed, as ndarray.T.");
    cls.def(
        "transpose",
        [permuted](SelfOf<Array> self, const py::args& axes) {
            const Array& a = *self;
            std::int64_t order[tavrel::kMaxAxes];
            transpose_order(axes, a.ndim(), order);
            return permuted(self, order);
        },
        "The View with the axes permuted (reversed when none are given), as ndarray.transpose.");
    cls.def(
        "swapaxes",
        [permuted](SelfOf<Array> self, const py::object& axis1, const py::object& axis2) {
            const Array& a = *self;
            std::int64_t order[tavrel::kMaxAxes];
            for (std::int64_t k = 0; k < a.ndim(); ++k) order[k] = k;
            // NumPy checks axis1 first: the order of the two calls decides which error a bad pair reports.
            const std::int64_t first = axis_argument(axis1, a.ndim(), "axis1");
            const std::int64_t second = axis_argument(axis2, a.ndim(), "axis2");
            std::swap(order[first], order[second]);
            return permuted(self, order);
        },
        py::arg("axis1"), py::arg("axis2"), "The View with two axes interchanged, as ndarray.swapaxes.");
    // The parts of complex elements are Views; a real array is its own real
    // part, and its imaginary part a new read-only Owner of zeros, as in NumPy.
    auto part = [](SelfOf<Array> self, bool imaginary) -> py::object {
        const Array& a = *self;
        if (a.dtype() == tavrel::DType::complex256)
            throw py::type_error("the parts of complex256 elements are extended-precision floats, which no array "
                                 "of this module holds");
        if (tavrel::kind_of(a.dtype()) == tavrel::Kind::complex)
            return view_object(a.as_view().complex_part(imaginary), self.object);
        if (!imaginary) return py::reinterpret_borrow<py::object>(self.object);
        return new_instance(a.as_view().imaginary_zeros());
    };
    auto set_part = [part](SelfOf<Array> self, const py::object& value, bool imaginary) {
        const Array& a = *self;
        if (tavrel::kind_of(a.dtype()) != tavrel::Kind::complex && imaginary)
            throw py::type_error("array does not have imaginary part to set");
        const py::object target = part(self, imaginary);
        if (PyObject_SetItem(target.ptr(), Py_Ellipsis, value.ptr()) < 0) throw py::error_already_set();
    };
    cls.def_property(
        "real", [part](SelfOf<Array> self) { return ObjectOfEither<View, Array>{part(self, false)}; },
        [set_part](SelfOf<Array> self, const py::object& value) { set_part(self, value, false); },
        "The real parts of the elements, as ndarray.real.");
    cls.def_property(
        "imag", [part](SelfOf<Array> self) { return ObjectOfEither<View, Owner>{part(self, true)}; },
        [set_part](SelfOf<Array> self, const py::object& value) { set_part(self, value, true); },
        "The imaginary parts of the elements, as ndarray.imag.");
    cls.def(
        "diagonal",
        [](SelfOf<Array> self, const py::object& offset, const py::object& axis1, const py::object& axis2) {
            return ObjectOfEither<View, Owner>{diagonal_of(*self.record, self.object, offset, axis1, axis2)};
        },
        py::arg("offset") = 0, py::arg("axis1") = 0, py::arg("axis2") = 1,
        "The read-only View of a diagonal, as ndarray.diagonal: the other axes first, then the diagonal (a new "
        "read-only Owner when the diagonal steps through the gathered axis and another at once).");
    cls.def(
        "reshape",
        [](SelfOf<Array> self, const py::args& shape, const std::string& order, const py::object& copy) {
            const Array& a = *self;
            if (order != "C")
                throw py::value_error("order must be 'C' (arrays of this module have no Fortran order)");
            std::int64_t sizes[tavrel::kMaxAxes + 1];
            const std::int64_t ndim = reshape_sizes(shape, a.size(), sizes);
            const int always_copy = copy.is_none() ? 0 : PyObject_IsTrue(copy.ptr());
            if (always_copy < 0) throw py::error_already_set();
            if (!always_copy)
                if (auto view = a.as_view().reshaped(sizes, ndim))
                    return ViewOrOwner{view_object(std::move(*view), self.object)};
            if (!copy.is_none() && !always_copy)
                throw py::value_error("Unable to avoid creating a copy while reshaping.");
            Owner out = tavrel::make_owner<typename Array::layout_type>(sizes, ndim, a.dtype());
            out.as_view().reshaped(a.shape.data(), a.ndim())->assign(a.as_view());
            return ViewOrOwner{new_instance(std::move(out))};
        },
        py::kw_only(), py::arg("order") = "C", py::arg("copy") = py::none(),
        "The elements with another shape (one size may be -1), a View where the strides allow it, else a new "
        "Owner, as ndarray.reshape.");
    cls.def(
        "ravel",
        [](SelfOf<Array> self, const std::string& order) {
            const Array& a = *self;
            // A View exactly when the elements lie one after another in row-major order, as in NumPy.
            auto flat = a.as_view().raveled();
            const bool dense = flat.has_value();
            if (order != "C" && !(dense && (order == "A" || order == "K")))
                throw py::value_error("order must be 'C' (arrays of this module have no Fortran order)");
            if (dense) return ViewOrOwner{view_object(std::move(*flat), self.object)};
            return ViewOrOwner{new_instance(a.as_view().flatten())};
        },
        py::arg("order") = "C",
        "The elements as one axis in row-major order: a View when they lie so in memory, else a new Owner, as "
        "ndarray.ravel.");
}

}  // namespace pytavrel
