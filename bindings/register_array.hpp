// Registration of one array class: its constructors and the common method
// table that all six classes share. Instantiated once per layout, in
// tavrel_classes.cpp and soarray_classes.cpp.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "dtype_like.hpp"
#include "indexing.hpp"
#include "item_slots.hpp"
#include "numpy_interop.hpp"
#include "pickling.hpp"
#include "reductions.hpp"
#include "scalar_caster.hpp"
#include "shape_caster.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

template <class Array>
using PyArrayClass = py::class_<Array, py::smart_holder>;

template <class Array>
py::tuple axis_tuple(const Array& a, const tavrel::AxisTable& values) {
    py::list out;
    for (std::int64_t k = 0; k < a.ndim(); ++k) out.append(values[k]);
    return py::tuple(out);
}

// The result of a binary operator, as a new owner-class object.
template <class Owner>
py::object owner_object(Owner&& result) {
    return py::cast(std::move(result));
}

// One operator group: op(Self), op(ndarray), rop(ndarray), op(Scalar).
template <class Array, class Op>
void def_binary(PyArrayClass<Array>& cls, const char* name, const char* rname, Op op) {
    using View = typename Array::View;
    cls.def(name, [op](const Array& a, const Array& b) { return owner_object(op(a, b)); }, py::is_operator());
    cls.def(name, [op](const Array& a, const py::array& nd) { return owner_object(op(a, pyarray_to_view<View>(nd))); },
            py::is_operator());
    cls.def(rname, [op](const Array& a, const py::array& nd) { return owner_object(op(pyarray_to_view<View>(nd), a)); },
            py::is_operator());
    cls.def(name, [op](const Array& a, const tavrel::Scalar& s) { return owner_object(op(a, s)); }, py::is_operator());
}

// One in-place operator: op=(Self), op=(ndarray), op=(Scalar). The result is a
// copy of self: a deep copy for an owner, a record over the same memory (which
// keeps self, and so that memory, alive) for a Ref or View.
template <class Array, class Op>
void def_inplace(PyArrayClass<Array>& cls, const char* name, Op op) {
    using View = typename Array::View;
    auto def = [&](auto&& body) {
        if constexpr (Array::is_owner) cls.def(name, body, py::is_operator());
        else cls.def(name, body, py::is_operator(), py::keep_alive<0, 1>());
    };
    def([op](Array& a, const Array& b) -> Array { return op(a, b); });
    def([op](Array& a, const py::array& nd) -> Array { return op(a, pyarray_to_view<View>(nd)); });
    def([op](Array& a, const tavrel::Scalar& s) -> Array { return op(a, s); });
}

template <class Array>
py::object array_ufunc(const py::object& self, const py::object& ufunc, const std::string& method, const py::args& args,
                       const py::kwargs& kwargs) {
    // "at" works in place on its operand, which an exported copy cannot be.
    if (method == "at") return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    if (kwargs.contains("out")) {
        py::object out = kwargs["out"];
        py::tuple outs = py::isinstance<py::tuple>(out) ? py::reinterpret_borrow<py::tuple>(out) : py::make_tuple(out);
        for (const py::handle o : outs)
            if (is_module_array(o)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    }
    py::list inputs;
    for (const py::handle x : args) {
        if (py::isinstance(x, self.get_type())) inputs.append(tavrel_to_numpy(x.cast<const Array&>()));
        else inputs.append(x);
    }
    py::object target = method == "__call__" ? ufunc : ufunc.attr(method.c_str());
    return target(*py::tuple(inputs), **kwargs);
}

template <class Array>
void register_common_array_methods(PyArrayClass<Array>& cls) {
    using Owner = typename Array::Owner;
    const auto keep_self = py::keep_alive<0, 1>();

    cls.def("__repr__", &Array::repr, py::is_operator());
    cls.def_property_readonly("shape", [](const Array& a) { return axis_tuple(a, a.shape); });
    cls.def_property_readonly("strides", [](const Array& a) { return axis_tuple(a, a.strides); });
    cls.def("__len__", [](const Array& a) -> std::int64_t { return a.ndim() >= 1 ? a.shape[0] : 0; });
    // Each yielded View keeps the iterator, and through it the array, alive.
    cls.def(
        "__iter__",
        [](const Array& a) {
            return py::make_iterator<py::return_value_policy::move>(a.begin(), a.end(), py::keep_alive<0, 1>());
        },
        keep_self);
    cls.def_property_readonly("size", &Array::size, "The number of items in the array type.");
    cls.def_property_readonly("ndim", &Array::ndim, "The number of dimensions in the array type.");
    cls.def_property_readonly("itemsize", &Array::itemsize, "The size in bytes of a single item in the array type.");
    cls.def_property_readonly("nbytes", &Array::nbytes, "The total size in bytes of all items in the array type.");
    cls.def_property_readonly("dtype", &Array::dtype, "The data type of the underlying elements.");
    cls.def_property_readonly("is_contiguous", &Array::is_contiguous, "Check if the underlying data is contiguous");
    cls.def("squeeze", &Array::squeeze, "Collapse and remove all axes of length 1.", keep_self);
    cls.def(
        "astype", [](const Array& a, DTypeLike dtype) -> Owner { return a.astype(dtype.value); }, py::arg("dtype"),
        "Convert an Tavrel* to the specified data type.");
    cls.def("view", &Array::view, "Convert the array to a *View type for use in view-only APIs (like kernels).",
            keep_self);
    cls.def("__getitem__", [](const Array& a, const py::object& key) { return getitem(a, key); }, py::is_operator());
    cls.def(
        "__setitem__", [](const Array& a, const py::object& key, const py::object& value) { setitem(a, key, value); },
        py::is_operator());
    cls.def("fill", &Array::fill, "Broadcast a scalar value into an array.");
    cls.def(
        "to_host",
        [](const Array&, std::optional<tavrel::DType>) { throw std::runtime_error("Array is already on host!"); },
        py::arg("dtype") = py::none(),
        "Transfer a device array to host. If already on the host, return the same array.");
    cls.def(
        "to_device",
        [](const Array&, std::optional<tavrel::DType>) {
            throw std::runtime_error("Device transfer not available on this platform!");
        },
        py::arg("dtype") = py::none(),
        "Transfer a host array to device. If already on device, return the same array.");
    register_reductions<Array>(cls);

    def_binary(cls, "__add__", "__radd__", [](const auto& x, const auto& y) { return x + y; });
    def_binary(cls, "__sub__", "__rsub__", [](const auto& x, const auto& y) { return x - y; });
    def_binary(cls, "__mul__", "__rmul__", [](const auto& x, const auto& y) { return x * y; });
    def_binary(cls, "__truediv__", "__rtruediv__", [](const auto& x, const auto& y) { return x / y; });
    def_inplace(cls, "__iadd__", [](Array& x, const auto& y) -> Array& { return x += y; });
    def_inplace(cls, "__isub__", [](Array& x, const auto& y) -> Array& { return x -= y; });
    def_inplace(cls, "__imul__", [](Array& x, const auto& y) -> Array& { return x *= y; });
    def_inplace(cls, "__itruediv__", [](Array& x, const auto& y) -> Array& { return x /= y; });
    def_binary(cls, "__eq__", "__req__", [](const auto& x, const auto& y) { return x == y; });
    def_binary(cls, "__ne__", "__rne__", [](const auto& x, const auto& y) { return x != y; });
    def_binary(cls, "__lt__", "__rlt__", [](const auto& x, const auto& y) { return x < y; });
    def_binary(cls, "__le__", "__rle__", [](const auto& x, const auto& y) { return x <= y; });
    def_binary(cls, "__gt__", "__rgt__", [](const auto& x, const auto& y) { return x > y; });
    def_binary(cls, "__ge__", "__rge__", [](const auto& x, const auto& y) { return x >= y; });
    def_binary(cls, "__and__", "__rand__", [](const auto& x, const auto& y) { return x && y; });
    def_binary(cls, "__or__", "__ror__", [](const auto& x, const auto& y) { return x || y; });
    def_inplace(cls, "__iand__", [](Array& x, const auto& y) -> Array& { return x &= y; });
    def_inplace(cls, "__ior__", [](Array& x, const auto& y) -> Array& { return x |= y; });

    cls.def(
        "__array__",
        [](const Array& a, const py::object& dtype, const py::object& copy) {
            // The export always copies; a caller that forbids copying (False or np.False_) must hear so.
            if (!copy.is_none() && !py::bool_(copy))
                throw py::value_error("Unable to avoid copy while creating an array as requested.");
            py::object exported = tavrel_to_numpy(a);
            if (dtype.is_none()) return exported;
            return exported.attr("astype")(dtype, py::arg("copy") = false);
        },
        py::arg("dtype") = py::none(), py::arg("copy") = py::none());
    cls.def_property_readonly_static("__array_priority__", [](const py::object&) { return 100.0; });
    // self is typed, so that a foreign self is refused with TypeError as by every other method.
    cls.def("__array_ufunc__", [](const Array& self, const py::object& ufunc, const std::string& method,
                                  const py::args& args, const py::kwargs& kwargs) {
        return array_ufunc<Array>(py::cast(&self, py::return_value_policy::reference), ufunc, method, args, kwargs);
    });
    register_pickling<Array>(cls);
    install_item_slots<Array>(cls);
}

// The three classes of one layout, in the order View, Ref, Owner, each followed
// at once by its constructors and the common method table. A signature names a
// class by its Python name only if that class is registered by then, so the View
// and Ref tables show the Owner class by its C++ name (the stubs map it back).
template <class Layout>
void register_layout(py::module_& m, const char* view_name, const char* ref_name, const char* owner_name) {
    using View = tavrel::ArrayImpl<Layout, tavrel::ViewPolicy>;
    using Ref = tavrel::ArrayImpl<Layout, tavrel::RefPolicy>;
    using Owner = tavrel::ArrayImpl<Layout, tavrel::OwnerPolicy>;

    PyArrayClass<View> view_cls(m, view_name);
    register_common_array_methods<View>(view_cls);

    PyArrayClass<Ref> ref_cls(m, ref_name);
    // The Ref holds raw addresses: it keeps the ndarray, or the items of the
    // list as they were when it was built, alive for as long as it exists.
    ref_cls.def(py::init([](const py::array& data, bool read_only) { return pyarray_to_ref<Layout>(data, read_only); }),
                py::arg("data"), py::arg("read_only") = false, py::keep_alive<1, 2>());
    ref_cls.def(
        "__init__",
        [](py::detail::value_and_holder& v_h, const py::list& data, bool read_only) {
            Ref record = pylist_to_ref<Layout>(data, read_only);
            py::tuple sources(data);
            py::detail::initimpl::construct<PyArrayClass<Ref>>(v_h, std::move(record), false);
            py::detail::keep_alive_impl(reinterpret_cast<PyObject*>(v_h.inst), sources);
        },
        py::detail::is_new_style_constructor(), py::arg("data"), py::arg("read_only") = false);
    register_common_array_methods<Ref>(ref_cls);

    PyArrayClass<Owner> owner_cls(m, owner_name);
    owner_cls.def(py::init([](const ShapeArg& shape, DTypeLike dtype) {
                      return tavrel::make_owner<Layout>(shape.sizes.data(), static_cast<std::int64_t>(shape.sizes.size()),
                                                        dtype.value);
                  }),
                  py::arg("shape"), py::arg("dtype") = tavrel::DType::float32);
    register_common_array_methods<Owner>(owner_cls);
}

void register_tavrel_classes(py::module_& m);
void register_soarray_classes(py::module_& m);

}  // namespace pytavrel
