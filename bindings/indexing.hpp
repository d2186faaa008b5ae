// Item access: parsing integer, slice, ellipsis and tuple keys into per-axis
// selections, and the View they select; item assignment through fill and assign.
#pragma once

#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "lifetime.hpp"
#include "numpy_interop.hpp"
#include "operators.hpp"
#include "scalar_caster.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// A slice resolved against an axis of the given extent: start, stop, step, length.
inline tavrel::IndexItem pyslice_to_slice(std::int64_t extent, const py::handle& slice) {
    Py_ssize_t start = 0, stop = 0, step = 0;
    if (PySlice_Unpack(slice.ptr(), &start, &stop, &step) < 0) throw py::error_already_set();
    const Py_ssize_t length = PySlice_AdjustIndices(static_cast<Py_ssize_t>(extent), &start, &stop, step);
    tavrel::IndexItem item;
    item.kind = tavrel::IndexItem::slice;
    item.start = start;
    item.stop = stop;
    item.step = step;
    item.length = length;
    return item;
}

inline std::int64_t index_value(const py::handle& obj) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(obj.ptr(), &overflow);
    if (overflow != 0 || (v == -1 && PyErr_Occurred())) {
        PyErr_Clear();
        throw py::cast_error("Unable to cast Python instance of type " + std::string(Py_TYPE(obj.ptr())->tp_name) +
                             " to C++ type 'int64_t'");
    }
    return v;
}

inline tavrel::IndexItem integer_item(const py::handle& obj, std::int64_t extent) {
    const std::int64_t v = index_value(obj);
    if (v < -extent || v >= extent) throw py::index_error("Index out of bounds!");
    tavrel::IndexItem item;
    item.kind = tavrel::IndexItem::integer;
    item.index = v;
    return item;
}

template <class Array>
std::vector<tavrel::IndexItem> pytuple_to_indices(const Array& a, const py::tuple& key) {
    const auto n = static_cast<std::int64_t>(key.size());
    if (n > a.ndim()) throw py::index_error("Too many indices for array!");
    std::vector<tavrel::IndexItem> items;
    items.reserve(static_cast<std::size_t>(n));
    bool seen_ellipsis = false;
    std::int64_t axis = 0;
    for (const py::handle entry : key) {
        if (entry.ptr() == Py_Ellipsis) {
            if (seen_ellipsis) throw py::index_error("Index arguments can only contain one ellipsis!");
            seen_ellipsis = true;
            tavrel::IndexItem item;
            item.kind = tavrel::IndexItem::ellipsis;
            items.push_back(item);
            axis += a.ndim() - n + 1;
        } else if (Py_TYPE(entry.ptr()) == &PySlice_Type) {
            items.push_back(pyslice_to_slice(a.shape[axis], entry));
            ++axis;
        } else if (PyLong_Check(entry.ptr())) {
            items.push_back(integer_item(entry, a.shape[axis]));
            ++axis;
        } else {
            throw py::index_error("Unsupported index type!");
        }
    }
    return items;
}

template <class Array>
std::vector<tavrel::IndexItem> parse_key(const Array& a, const py::handle& key) {
    PyObject* k = key.ptr();
    if (PyLong_Check(k)) return {integer_item(key, a.shape[0])};
    if (Py_TYPE(k) == &PySlice_Type) return {pyslice_to_slice(a.shape[0], key)};
    if (k == Py_Ellipsis) {
        tavrel::IndexItem item;
        item.kind = tavrel::IndexItem::ellipsis;
        return {item};
    }
    if (PyTuple_Check(k)) return pytuple_to_indices(a, py::reinterpret_borrow<py::tuple>(key));
    throw py::type_error("Invalid indexing argument!");
}

// The stride of a sliced axis. A slice of more than one position stays within
// the axis, so its stride fits whenever the array's byte span does; a slice of
// at most one position never steps, and a step that would overflow (a[::2**62])
// gives stride 0 there.
inline std::int64_t slice_stride(std::int64_t stride, const tavrel::IndexItem& item) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(stride, item.step, &product)) {
        if (item.length > 1) throw py::value_error("slice step overflows the stride of the axis");
        return 0;
    }
    return product;
}

// The View a key selects.
template <class Array>
typename Array::View select(const Array& a, const py::handle& key) {
    const std::vector<tavrel::IndexItem> items = parse_key(a, key);
    const auto n = static_cast<std::int64_t>(items.size());
    tavrel::AxisDescr axes[tavrel::kMaxAxes];
    std::int64_t k = 0;
    auto whole = [&](std::int64_t axis) {
        axes[axis] = {axis, a.shape[axis], a.strides[axis], a.axis_offsets[axis], a.is_indirect(axis), false, 0};
    };
    for (const tavrel::IndexItem& item : items) {
        if (item.kind == tavrel::IndexItem::ellipsis) {
            for (std::int64_t j = 0; j < a.ndim() - n + 1; ++j, ++k) whole(k);
        } else if (item.kind == tavrel::IndexItem::integer) {
            const std::int64_t position = item.index < 0 ? item.index + a.shape[k] : item.index;
            axes[k] = {k, 1, a.strides[k], position, a.is_indirect(k), true, 0};
            ++k;
        } else {
            tavrel::AxisDescr d{k, item.length, slice_stride(a.strides[k], item), 0, a.is_indirect(k), false, 0};
            // An empty slice addresses nothing; its start may lie one step past
            // the axis, where the offset need not fit.
            const std::int64_t start = item.length > 0 ? item.start : 0;
            if constexpr (std::is_same_v<typename Array::layout_type, tavrel::TavrelOffsetsPolicy>) {
                d.position = a.axis_offsets[k] + start * a.strides[k];
            } else {
                d.position = a.axis_offsets[k];
                d.extra_offset = start * a.strides[k];
            }
            axes[k] = d;
            ++k;
        }
    }
    for (; k < a.ndim(); ++k) whole(k);
    return a.template out_from_axes_ptr<typename Array::View>(a.data, axes);
}

// The object whose lifetime the memory of parent's elements hangs on: parent
// itself for an Owner or a Ref, the root a View was given when it was made.
template <class View>
py::handle memory_root(const py::handle& parent) {
    if (py::isinstance<View>(parent))
        if (const py::handle root = anchor_of(parent)) return root;
    return parent;
}

// A Python object for a View taken from parent, keeping parent's memory root alive.
template <class View>
py::object view_object(View&& view, const py::handle& parent) {
    py::object result = py::cast(std::move(view));
    set_anchor(result, memory_root<View>(parent));
    return result;
}

// The Python object of the array whose record is a.
template <class Array>
py::object object_of_record(const Array& a) {
    return py::cast(&a, py::return_value_policy::reference);
}

template <class Array>
py::object getitem(const Array& a, const py::handle& key) {
    typename Array::View v = select(a, key);
    if (v.ndim() == 0) return scalar_to_python(v.get_scalar(v.data));
    return view_object(std::move(v), object_of_record(a));
}

template <class Array, class Other>
bool assign_if(const typename Array::View& target, const py::handle& value) {
    if (!py::isinstance<Other>(value)) return false;
    target.assign(value.cast<const Other&>());
    return true;
}

template <class Array>
void setitem(const Array& a, const py::handle& key, const py::handle& value) {
    using Layout = typename Array::layout_type;
    using View = typename Array::View;
    const View target = select(a, key);
    if (py::isinstance<py::array>(value)) {
        target.assign(pyarray_to_view<View>(py::reinterpret_borrow<py::array>(value)));
        return;
    }
    if (assign_if<Array, tavrel::ArrayImpl<Layout, tavrel::OwnerPolicy>>(target, value) ||
        assign_if<Array, tavrel::ArrayImpl<Layout, tavrel::RefPolicy>>(target, value) ||
        assign_if<Array, tavrel::ArrayImpl<Layout, tavrel::ViewPolicy>>(target, value))
        return;
    // A value no conversion accepts (including strings that are not one
    // character and integers beyond 64 bits) is reported as such; an exception
    // raised by the value's own hooks and errors of fill itself pass through.
    tavrel::Scalar scalar;
    if (numpy_number_value(value, scalar) && assigned_by_cast(scalar, target.dtype())) {
        target.assign(tavrel::ArrayOperand::of_value(scalar));
        return;
    }
    bool converted = false;
    try {
        converted = scalar_from_python(value, true, scalar);
    } catch (const py::error_already_set&) {
        throw;
    } catch (const std::exception&) {
    }
    if (!converted) throw py::type_error("Unrecognized type for assignment!");
    target.fill(scalar);
}

}  // namespace pytavrel
