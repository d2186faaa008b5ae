// Item access: the View a key's basic entries select, read as a View or an
// element, written through fill and assign; keys with advanced entries read a
// copy through gather and write in place through scatter.
#pragma once

#include <variant>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "dtype_like.hpp"
#include "index_key.hpp"
#include "object/layout.hpp"
#include "numpy_interop.hpp"
#include "operators.hpp"
#include "scalar_caster.hpp"
#include "tavrel/array.hpp"
#include "tavrel/key.hpp"

namespace pytavrel {

namespace py = pybind11;

// The View of a key made only of Python integers and slices (alone or in a
// tuple no longer than ndim), the common case, resolved axis by axis without
// building a key; false for any other key.
template <class Array>
bool select_integers_and_slices(const Array& a, const py::handle& key, typename Array::View& out) {
    const KeyItems items(key);
    PyObject* const* entries = items.entries;
    const Py_ssize_t n = items.count;
    if (n > a.ndim()) return false;
    for (Py_ssize_t i = 0; i < n; ++i)
        if (!PyLong_Check(entries[i]) && Py_TYPE(entries[i]) != &PySlice_Type) return false;
    tavrel::AxisDescr axes[tavrel::kMaxAxes];
    for (std::int64_t axis = 0; axis < a.ndim(); ++axis) {
        if (axis >= n) {
            axes[axis] = a.select_axis(axis);
        } else if (PyLong_Check(entries[axis])) {
            const tavrel::IndexItem item = tavrel::resolve_integer(index_value(entries[axis]), a.shape[axis]);
            axes[axis] = a.select_axis(axis, &item);
        } else {
            const tavrel::IndexItem item = tavrel::resolve_slice(a.shape[axis], slice_bounds(entries[axis]));
            axes[axis] = a.select_axis(axis, &item);
        }
    }
    out = a.template out_from_axes_ptr<typename Array::View>(a.data, axes);
    return true;
}

// The object whose lifetime the memory of parent's elements hangs on: parent
// itself for an Owner or a Ref, the root a View was given when it was made.
template <class View>
py::handle memory_root(const py::handle& parent) {
    if (PyObject_TypeCheck(parent.ptr(), RegisteredClass<View>::current()->type))
        if (const py::handle root = anchor_of(parent)) return root;
    return parent;
}

// A Python object for a View taken from parent, keeping parent's memory root alive.
template <class View>
py::object view_object(View&& view, const py::handle& parent) {
    py::object result = new_instance(std::move(view));
    set_anchor(result, memory_root<View>(parent));
    return result;
}

// a[i, j, ...] with one Python integer per axis, the commonest element read:
// the element read from its address without building a View. False, with
// nothing read, for any other key.
template <class Array>
bool read_element(const Array& a, const py::handle& key, py::object& out) {
    const KeyItems items(key);
    PyObject* const* entries = items.entries;
    const Py_ssize_t n = items.count;
    if (n != a.ndim()) return false;
    for (Py_ssize_t i = 0; i < n; ++i)
        if (!PyLong_Check(entries[i])) return false;
    std::int64_t index[tavrel::kMaxAxes];
    for (Py_ssize_t i = 0; i < n; ++i) {
        const std::int64_t v = tavrel::resolve_integer(index_value(entries[i]), a.shape[i]).index;
        index[i] = v < 0 ? v + a.shape[i] : v;
    }
    out = scalar_to_python(a.as_view().at(index));
    return true;
}

// a[key], where self is the Python object of a.
template <class Array>
py::object getitem(const Array& a, py::handle self, const py::handle& key) {
    if (py::object element; read_element(a, key, element)) return element;
    typename Array::View view;
    if (select_integers_and_slices(a, key, view)) {
        if (view.ndim() == 0) return scalar_to_python(view.get_scalar(view.data));
        return view_object(std::move(view), self);
    }
    ParsedKey parsed;
    parse_key(a.ndim(), key, parsed);
    tavrel::Selection<typename Array::View> selected;
    tavrel::select(a.as_view(), parsed.key, selected);
    // Advanced indexing reads a copy, as in NumPy.
    if (selected.mask) return new_instance(selected.view.gather_mask(*selected.mask, selected.mask_axis));
    if (selected.advanced.count > 0) return new_instance(selected.view.gather(selected.advanced));
    if (selected.view.ndim() == 0) return scalar_to_python(selected.view.get_scalar(selected.view.data));
    return view_object(std::move(selected.view), self);
}

// Calls with_array(record) for an ndarray, an array of the layout, a list or
// tuple of numbers (converted as NumPy converts it into numeric elements of
// target_type: to that type, of at most max_sequence_ndim axes) or a NumPy
// number that NumPy casts into elements of target_type (a 0-axis array of its
// own type), with_other_layout(operand) for an array of the other layout, and
// otherwise with_scalar(value) for a value that converts to one element.
template <class Layout, class WithArray, class WithOtherLayout, class WithScalar>
void write_value(const py::handle& value, tavrel::DType target_type, std::int64_t max_sequence_ndim,
                 WithArray&& with_array, WithOtherLayout&& with_other_layout, WithScalar&& with_scalar) {
    using View = tavrel::ArrayImpl<Layout, tavrel::ViewPolicy>;
    if (py::isinstance<py::array>(value)) {
        with_array(pyarray_to_view<View>(py::reinterpret_borrow<py::array>(value)));
        return;
    }
    const bool module_array = visit_module_array_class(value, [&]<class Other>() {
        const Other& source = record_of<Other>(value);
        if constexpr (std::is_same_v<typename Other::layout_type, Layout>) with_array(source);
        else with_other_layout(tavrel::ArrayOperand(source));
    });
    if (module_array) return;
    if ((PyList_Check(value.ptr()) || PyTuple_Check(value.ptr())) && tavrel::is_numeric(target_type)) {
        const auto converted = py::reinterpret_steal<py::array>(
            py::module_::import("numpy").attr("asarray")(value, numpy_dtype_of(target_type)).release());
        if (converted.ndim() > max_sequence_ndim)
            throw py::value_error("setting an array element with a sequence. The requested array would exceed the "
                                  "maximum number of dimension of " + std::to_string(max_sequence_ndim) + ".");
        with_array(pyarray_to_view<View>(converted));
        return;
    }
    tavrel::Scalar number;
    if (numpy_number_value(value, number) && tavrel::assigned_by_cast(tavrel::scalar_dtype(number), target_type)) {
        void* value_address = std::visit([](auto& x) { return static_cast<void*>(&x); }, number);
        with_array(tavrel::strided_view<Layout>(value_address, tavrel::scalar_dtype(number), 0, nullptr, nullptr, true));
        return;
    }
    // A value no conversion accepts (including strings that are not one
    // character and integers beyond 64 bits) is reported as such; an exception
    // raised by the value's own hooks and errors of the write itself pass through.
    tavrel::Scalar scalar;
    bool converted = false;
    try {
        converted = element_value_from_python(value, target_type, scalar);
    } catch (const py::error_already_set&) {
        throw;
    } catch (const std::exception&) {
    }
    if (!converted) throw py::type_error("Unrecognized type for assignment!");
    with_scalar(scalar);
}

template <class Array>
void setitem(const Array& a, const py::handle& key, const py::handle& value) {
    using Layout = typename Array::layout_type;
    typename Array::View view;
    const auto assign_to = [&value](const typename Array::View& target) {
        write_value<Layout>(
            value, target.dtype(), target.ndim(), [&](const auto& source) { target.assign(source); },
            [&](const tavrel::ArrayOperand& source) { target.assign(source); },
            [&](const tavrel::Scalar& scalar) { target.fill(scalar); });
    };
    if (select_integers_and_slices(a, key, view)) {
        assign_to(view);
        return;
    }
    ParsedKey parsed;
    parse_key(a.ndim(), key, parsed);
    tavrel::Selection<typename Array::View> selected;
    tavrel::select(a.as_view(), parsed.key, selected);
    const typename Array::View& target = selected.view;
    // Advanced indexing writes into the elements it selects, in place.
    if (selected.mask) {
        const tavrel::ArrayOperand& mask = *selected.mask;
        const std::int64_t axis = selected.mask_axis;
        // A mask over every axis writes a list of values, which NumPy takes of at most one axis.
        const bool list = std::visit([&](const auto& m) { return m.ndim() == target.ndim(); }, mask.view);
        const auto scatter = [&](const tavrel::ArrayOperand& source) {
            const std::int64_t ndim = std::visit([](const auto& s) { return s.ndim(); }, source.view);
            if (list && ndim > 1)
                throw py::type_error("NumPy boolean array indexing assignment requires a 0 or 1-dimensional input, "
                                     "input has " + std::to_string(ndim) + " dimensions");
            target.scatter_mask(mask, axis, source);
        };
        write_value<Layout>(
            value, target.dtype(), tavrel::kMaxAxes, [&](const auto& source) { scatter(tavrel::ArrayOperand(source)); },
            scatter,
            [&](const tavrel::Scalar& scalar) { target.scatter_mask_fill(mask, axis, scalar); });
    } else if (selected.advanced.count > 0) {
        const tavrel::AdvancedIndex& index = selected.advanced;
        write_value<Layout>(
            value, target.dtype(), tavrel::kMaxAxes,
            [&](const auto& source) { target.scatter(index, tavrel::ArrayOperand(source)); },
            [&](const tavrel::ArrayOperand& source) { target.scatter(index, source); },
            [&](const tavrel::Scalar& scalar) { target.scatter_fill(index, scalar); });
    } else {
        assign_to(target);
    }
}

}  // namespace pytavrel
