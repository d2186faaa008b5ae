// Exchange with NumPy: the dtype mapping, wrapping ndarrays and lists of
// ndarrays as records without copying, and exporting records as new ndarrays.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <vector>

#include "object/conversions.hpp"
#include "object/layout.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// The DType of an ndarray's dtype: any descriptor equivalent to one of the
// fifteen accepted numeric types in native byte order. Throws TypeError
// "Unsupported type: <dtype>!".
tavrel::DType pydtype_to_dtype(py::handle dtype);

// What a record needs to know of one ndarray, read from the ndarray itself.
struct NdarrayInfo {
    void* data = nullptr;
    std::int64_t ndim = 0;
    std::int64_t shape[tavrel::kMaxAxes] = {};
    std::int64_t strides[tavrel::kMaxAxes] = {};
    tavrel::DType dtype = tavrel::DType::float32;
    bool writeable = false;
};

// Reads an ndarray's data address, shape, strides, element type and flags from
// the ndarray object itself (never from a buffer it exports, which a subclass
// may redirect), refusing more than max_ndim (at most 10) axes before reading
// any, and arrays whose span of bytes does not fit in 64 bits.
NdarrayInfo inspect_ndarray(const py::array& array, std::int64_t max_ndim, const char* role);

template <class View>
View pyarray_to_view(const py::array& array) {
    const NdarrayInfo info = inspect_ndarray(array, tavrel::kMaxAxes, "an array");
    return tavrel::strided_view<typename View::layout_type>(info.data, info.dtype, info.ndim, info.shape, info.strides,
                                                            !info.writeable);
}

// A Ref over blocks that share one shape, strides and element type; axis 0 selects the block.
template <class Layout>
tavrel::ArrayImpl<Layout, tavrel::RefPolicy> make_ref(const NdarrayInfo& first, const std::vector<void*>& blocks,
                                                       bool read_only) {
    return tavrel::gathered_ref<Layout>(blocks, first.dtype, first.ndim, first.shape, first.strides, read_only);
}

template <class Layout>
tavrel::ArrayImpl<Layout, tavrel::RefPolicy> pyarray_to_ref(const py::array& array, bool read_only) {
    const NdarrayInfo info = inspect_ndarray(array, tavrel::kMaxAxes - 1, "an array wrapped by a Ref");
    return make_ref<Layout>(info, {info.data}, read_only || !info.writeable);
}

// Reads every item of a snapshot of a list of ndarrays that must agree in shape,
// strides and dtype, and whose elements together can be counted in 64 bits.
std::vector<NdarrayInfo> inspect_ndarray_list(const py::tuple& items);

// A Ref over the items of items, a snapshot (tuple) of the list the caller gave:
// hooks an item runs while it is inspected cannot change which items are read.
template <class Layout>
tavrel::ArrayImpl<Layout, tavrel::RefPolicy> pylist_to_ref(const py::tuple& items, bool read_only) {
    const std::vector<NdarrayInfo> infos = inspect_ndarray_list(items);
    std::vector<void*> blocks;
    blocks.reserve(infos.size());
    for (const NdarrayInfo& info : infos) {
        blocks.push_back(info.data);
        read_only = read_only || !info.writeable;
    }
    return make_ref<Layout>(infos.front(), blocks, read_only);
}

// An ndarray over memory that keeper keeps alive (its base), read-only when read_only is.
py::object ndarray_over_memory(py::handle keeper, tavrel::DType dtype, std::int64_t ndim, const std::int64_t* shape,
                               const std::int64_t* strides, void* data, bool read_only);

// Registers NumPy structured dtypes (fields x, y, z, w) for the vector types, once.
void register_vector_dtypes();

// Runs step.template operator()<T>() for the element type of t.
template <class Step>
py::object host_dispatch(tavrel::DType t, Step& step) {
    if (static_cast<int>(t) < 0 || static_cast<int>(t) >= tavrel::kDTypeCount)
        throw std::runtime_error("Tried to dispatch unsupported type!");
    return tavrel::dispatch(t, step);
}

template <class T> struct numpy_element { using type = T; };
template <> struct numpy_element<char> { using type = std::int8_t; };

// A new C-contiguous ndarray holding a copy of the array's elements.
template <class Array>
py::object tavrel_to_numpy(const Array& a) {
    auto step = [&a]<class T>() -> py::object {
        if constexpr (tavrel::is_vector_v<T>) register_vector_dtypes();
        std::vector<py::ssize_t> shape(a.shape.begin(), a.shape.begin() + a.ndim());
        py::array_t<typename numpy_element<T>::type> out(shape);
        a.template copy_into_astype<T>(reinterpret_cast<T*>(out.mutable_data()));
        return out;
    };
    return host_dispatch(a.dtype(), step);
}

}  // namespace pytavrel
