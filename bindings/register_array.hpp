// Registration of one array class: its constructors and the common method
// table that all six classes share. Instantiated once per layout, in
// tavrel_classes.cpp and soarray_classes.cpp.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "numpy_interop.hpp"
#include "scalar_caster.hpp"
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

template <class Array>
void register_common_array_methods(PyArrayClass<Array>& cls) {
    using Owner = typename Array::Owner;
    const auto keep_self = py::keep_alive<0, 1>();

    cls.def_property_readonly("shape", [](const Array& a) { return axis_tuple(a, a.shape); });
    cls.def_property_readonly("strides", [](const Array& a) { return axis_tuple(a, a.strides); });
    cls.def("__len__", [](const Array& a) -> std::int64_t { return a.ndim() >= 1 ? a.shape[0] : 0; });
    cls.def_property_readonly("size", &Array::size, "The number of items in the array type.");
    cls.def_property_readonly("ndim", &Array::ndim, "The number of dimensions in the array type.");
    cls.def_property_readonly("itemsize", &Array::itemsize, "The size in bytes of a single item in the array type.");
    cls.def_property_readonly("nbytes", &Array::nbytes, "The total size in bytes of all items in the array type.");
    cls.def_property_readonly("dtype", &Array::dtype, "The data type of the underlying elements.");
    cls.def_property_readonly("is_contiguous", &Array::is_contiguous, "Check if the underlying data is contiguous");
    cls.def("squeeze", &Array::squeeze, "Collapse and remove all axes of length 1.", keep_self);
    cls.def(
        "astype", [](const Array& a, tavrel::DType dtype) -> Owner { return a.astype(dtype); }, py::arg("dtype"),
        "Convert an Tavrel* to the specified data type.");
    cls.def("view", &Array::view, "Convert the array to a *View type for use in view-only APIs (like kernels).",
            keep_self);
    cls.def("fill", &Array::fill, "Broadcast a scalar value into an array.");
    cls.def(
        "__array__",
        [](const Array& a, const py::object& /*dtype*/, const py::object& copy) {
            if (copy.is(py::bool_(false)))
                throw py::value_error("Unable to avoid copy while creating an array as requested.");
            return tavrel_to_numpy(a);
        },
        py::arg("dtype") = py::none(), py::arg("copy") = py::none());
}

// The classes of one layout, in the order View, Ref, Owner.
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
    owner_cls.def(py::init([](const std::vector<std::int64_t>& shape, tavrel::DType dtype) {
                      return tavrel::make_owner<Layout>(shape.data(), static_cast<std::int64_t>(shape.size()), dtype);
                  }),
                  py::arg("shape"), py::arg("dtype") = tavrel::DType::float32);
    register_common_array_methods<Owner>(owner_cls);
}

void register_tavrel_classes(py::module_& m);
void register_soarray_classes(py::module_& m);

}  // namespace pytavrel
