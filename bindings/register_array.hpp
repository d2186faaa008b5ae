// Registration of one array class: its constructors and the common method
// table that all six classes share. Instantiated once per layout, in
// tavrel_classes.cpp and soarray_classes.cpp.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <optional>
#include <string>
#include <type_traits>

#include "object/layout.hpp"
#include "array_methods.hpp"
#include "dlpack.hpp"
#include "dtype_like.hpp"
#include "indexing.hpp"
#include "item_slots.hpp"
#include "iteration.hpp"
#include "numpy_interop.hpp"
#include "numpy_protocols.hpp"
#include "operators.hpp"
#include "pickling.hpp"
#include "reductions.hpp"
#include "scalar_caster.hpp"
#include "shape_caster.hpp"
#include "tavrel/array.hpp"
#include "view_methods.hpp"

namespace pytavrel {

namespace py = pybind11;

template <class Array>
using PyArrayClass = PyClass<Array>;

// The type slots of an array class, declared when it is created.
template <class Array>
void declare_array_slots(PyTypeObject* type) {
    declare_item_slots<Array>(type);
    declare_operator_slots<Array>(type);
}

template <class Array>
void register_common_array_methods(PyArrayClass<Array>& cls) {
    using Owner = typename Array::Owner;
    using View = typename Array::View;

    cls.def("__repr__", &Array::repr, py::is_operator());
    def_attribute_slot<Array>(cls, "shape");
    cls.def_property_readonly("strides", [](const Array& a) { return axis_tuple(a, a.strides); });
    def_slot_method(cls, "__len__", &length_of<Array>);
    def_slot_method(cls, "__iter__", [](SelfOf<Array> self) { return iterate(*self, self.object); });
    def_attribute_slot<Array>(cls, "size");
    def_attribute_slot<Array>(cls, "ndim");
    cls.def_property_readonly("itemsize", &Array::itemsize, "The size in bytes of a single item in the array type.");
    cls.def_property_readonly("nbytes", &Array::nbytes, "The total size in bytes of all items in the array type.");
    def_attribute_slot<Array>(cls, "dtype");
    def_attribute_slot<Array>(cls, "__numpy_dtype__");
    cls.def_property_readonly("is_contiguous", &Array::is_contiguous, "Check if the underlying data is contiguous");
    cls.def(
        "squeeze",
        [](SelfOf<Array> self, const py::object& axis) {
            const Array& a = *self;
            if (axis.is_none()) return ObjectOf<View>{view_object(a.squeeze(), self.object)};
            py::list key;
            for (std::int64_t k = 0; k < a.ndim(); ++k) key.append(py::slice(py::none(), py::none(), py::none()));
            for (const std::int64_t k : axis_tuple(axis, a.ndim())) {
                if (a.shape[k] != 1)
                    throw py::value_error("cannot select an axis to squeeze out which has size not equal to one");
                key[k] = py::int_(0);
            }
            return ObjectOf<View>{basic_view(a, self.object, py::tuple(key))};
        },
        py::arg("axis") = py::none(),
        "Collapse and remove all axes of length 1. With axis, only the axes it names, each of length 1.");
    // As NumPy's astype, copy=False hands back the array itself when it already has the type.
    using AstypeResult =
        std::conditional_t<std::is_same_v<Array, Owner>, ObjectOf<Owner>, ObjectOfEither<Owner, Array>>;
    cls.def(
        "astype",
        [](SelfOf<Array> self, DTypeLike dtype, bool copy) {
            if (!copy && dtype.value == self->dtype())
                return AstypeResult{py::reinterpret_borrow<py::object>(self.object)};
            return AstypeResult{new_instance(self->astype(dtype.value))};
        },
        py::arg("dtype"), py::arg("copy") = true, "Convert an Tavrel* to the specified data type.");
    cls.def(
        "view", [](SelfOf<Array> self) { return ObjectOf<View>{view_object(self->view(), self.object)}; },
        "Convert the array to a *View type for use in view-only APIs (like kernels).");
    def_slot_method(
        cls, "__getitem__",
        [](SelfOf<Array> self, const py::object& key) {
            return ObjectOfEither<tavrel::Scalar, View, Owner>{getitem(*self, self.object, key)};
        },
        py::is_operator());
    def_slot_method(
        cls, "__setitem__",
        [](const Array& a, const py::object& key, const py::object& value) { setitem(a, key, value); },
        py::is_operator());
    // Python derives __delitem__ from the item assignment slot; the classes have none.
    remove_from_class_dict(cls, "__delitem__");
    cls.def("fill", &fill_with<Array>, "Broadcast a scalar value into an array.");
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
    register_computed_methods<Array>(cls);
    register_view_methods<Array>(cls);

    register_operators(cls);

    cls.def(
        "__array__",
        [](const Array& a, const py::object& dtype, const py::object& copy) -> py::array {
            // The export always copies; a caller that forbids copying (False or np.False_) must hear so.
            if (!copy.is_none() && !py::bool_(copy))
                throw py::value_error("Unable to avoid copy while creating an array as requested.");
            py::object exported = tavrel_to_numpy(a);
            if (dtype.is_none()) return py::reinterpret_steal<py::array>(exported.release());
            return py::reinterpret_steal<py::array>(exported.attr("astype")(dtype, py::arg("copy") = false).release());
        },
        py::arg("dtype") = py::none(), py::arg("copy") = py::none());
    // Libraries that take "array-likes" by the to_numpy() convention (plotting
    // libraries among them) then see one dataset, not a sequence of Views.
    cls.def(
        "to_numpy", [](const Array& a) { return py::reinterpret_steal<py::array>(tavrel_to_numpy(a).release()); },
        "The elements as a new ndarray (a copy).");
    cls.def_property_readonly_static("__array_priority__", [](const py::object&) { return 100.0; });
    // self is typed, so that a foreign self is refused with TypeError as by every other method.
    cls.def(
        "__array_ufunc__",
        [](const Array& /*self*/, const py::object& ufunc, const std::string& method, const py::args& args,
           const py::kwargs& kwargs) { return array_ufunc(ufunc, method, args, kwargs); },
        py::arg("ufunc"), py::arg("method"));
    cls.def(
        "__array_function__",
        [](const Array& /*self*/, const py::object& func, const py::object& types,
           const py::typing::Tuple<py::object, py::ellipsis>& args, const py::typing::Dict<py::str, py::object>& kwargs) {
            return array_function(func, types, args, kwargs);
        },
        py::arg("func"), py::arg("types"), py::arg("args"), py::arg("kwargs"));
    register_pickling<Array>(cls);
    register_dlpack<Array>(cls);
    // `value in a` as NumPy answers it: whether any element equals value.
    cls.def("__contains__", [](SelfOf<Array> self, const py::object& value) {
        const py::object equal = binary_operator(self, value, tavrel::BinOp::eq, false);
        if (equal.is(py::handle(Py_NotImplemented)))
            throw py::type_error(std::string("'in' is not supported for ") + Py_TYPE(value.ptr())->tp_name);
        using Owner = typename Array::Owner;
        // An operand that overrides __array_ufunc__ gave the comparison its own result.
        if (const Owner* owner = exact_record_of<Owner>(equal.ptr()))
            return std::get<std::int64_t>(owner->sum()) != 0;
        return py::module_::import("numpy").attr("any")(equal).cast<bool>();
    });
}

// The three classes of one layout, created in the order View, Ref, Owner before
// any method is attached, since a signature names a class by its Python name
// only if that class is registered by then; then each class gets its
// constructors and the common method table, in the same order.
template <class Layout>
void register_layout(py::module_& m, const char* view_name, const char* ref_name, const char* owner_name) {
    using View = tavrel::ArrayImpl<Layout, tavrel::ViewPolicy>;
    using Ref = tavrel::ArrayImpl<Layout, tavrel::RefPolicy>;
    using Owner = tavrel::ArrayImpl<Layout, tavrel::OwnerPolicy>;

    PyArrayClass<View> view_cls(m, view_name, anchored_class<View>(sizeof(View), &declare_array_slots<View>));
    PyArrayClass<Ref> ref_cls(m, ref_name, anchored_class<Ref>(0, &declare_array_slots<Ref>));
    PyArrayClass<Owner> owner_cls(m, owner_name, record_class<Owner>(&declare_array_slots<Owner>));
    RegisteredClass<View>::remember();
    RegisteredClass<Ref>::remember();
    RegisteredClass<Owner>::remember();
    register_view_iterator<View>();
    register_common_array_methods<View>(view_cls);

    // The Ref holds raw addresses: its anchor is the ndarray, or one snapshot
    // (tuple) of the items of a list or of any other iterable (a tuple, a
    // generator), the same items the record was built from.
    def_anchored_constructor<const py::array&, bool>(
        ref_cls,
        [](const py::array& data, bool read_only) {
            return Anchored<Ref>{pyarray_to_ref<Layout>(data, read_only), data};
        },
        py::arg("data"), py::arg("read_only") = false);
    auto gathered = [](const py::object& data, bool read_only) {
        py::tuple items(data);
        return Anchored<Ref>{pylist_to_ref<Layout>(items, read_only), std::move(items)};
    };
    def_anchored_constructor<const py::list&, bool>(ref_cls, gathered, py::arg("data"), py::arg("read_only") = false);
    def_anchored_constructor<const py::iterable&, bool>(ref_cls, gathered, py::arg("data"),
                                                        py::arg("read_only") = false);
    register_common_array_methods<Ref>(ref_cls);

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
