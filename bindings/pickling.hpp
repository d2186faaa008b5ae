// Pickling and copying. Before protocol 5, every class pickles as the Owner of
// its layout, whose state is the shape, the element type and the elements as
// raw bytes in row-major order, so that a Ref or View (whose memory belongs to
// others) comes back as an independent Owner. From protocol 5 on, as NumPy's
// ndarray, an array whose memory is contiguous travels as that memory, as
// pickle.PickleBuffer objects that pickle hands to a buffer_callback (out of
// band, not copied) or else writes into the pickle: an Owner or a View of one
// contiguous block as that block, a Ref of contiguous blocks as its blocks.
// Loaded over out-of-band buffers, the result shares their memory (a View over
// the one buffer, a Ref over the blocks) and keeps them alive; loaded from a
// pickle that holds the bytes, it is an independent Owner as before. Any other
// array (gathered over several blocks, or strided) is copied into the
// pickle's state, as NumPy copies a non-contiguous ndarray. copy.copy and
// copy.deepcopy copy into a new Owner directly.
#pragma once

#include <pybind11/pybind11.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "numpy_interop.hpp"
#include "object/layout.hpp"
#include "shape_caster.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

template <class Array>
py::tuple pickle_state(const Array& a) {
    py::list shape;
    for (std::int64_t k = 0; k < a.ndim(); ++k) shape.append(a.shape[k]);
    PyObject* raw = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(a.nbytes()));
    if (raw == nullptr) throw py::error_already_set();
    auto elements = py::reinterpret_steal<py::bytes>(raw);
    auto copy = [&]<class T>() { a.template copy_into_astype<T>(reinterpret_cast<T*>(PyBytes_AS_STRING(raw))); };
    tavrel::dispatch(a.dtype(), copy);
    return py::make_tuple(shape, a.dtype(), elements);
}

// One part of a pickled state, converted as T; a part of another type raises
// TypeError naming the part and what it must be.
template <class T>
T state_part(const py::tuple& state, std::size_t index, const char* part, const char* expected) {
    std::optional<T> value = load_as<T>(state[index], false);
    if (!value)
        throw py::type_error(std::string("pickled state: the ") + part + " must be " + expected + ", not " +
                             Py_TYPE(state[index].ptr())->tp_name);
    return std::move(*value);
}

template <class Owner>
Owner owner_from_pickle_state(const py::tuple& state) {
    if (state.size() != 3) throw py::value_error("pickled state must be (shape, dtype, bytes)");
    const auto shape = state_part<ShapeArg>(state, 0, "shape", "a sequence of integers");
    const auto dtype = state_part<tavrel::DType>(state, 1, "dtype", "a DType member");
    if (!PyBytes_Check(state[2].ptr()))
        throw py::type_error(std::string("pickled state: the elements must be bytes, not ") +
                             Py_TYPE(state[2].ptr())->tp_name);
    const auto elements = py::reinterpret_borrow<py::bytes>(state[2]);
    const auto size = static_cast<std::int64_t>(PyBytes_GET_SIZE(elements.ptr()));
    // The bytes must fill the array exactly, checked before anything is
    // allocated (make_owner refuses negative extents and too many axes).
    std::int64_t expected = tavrel::itemsize_of(dtype);
    bool fits = true, negative = false;
    for (const std::int64_t extent : shape.sizes) {
        negative = negative || extent < 0;
        fits = fits && !__builtin_mul_overflow(expected, extent, &expected);
    }
    if (!negative && (!fits || size != expected))
        throw py::value_error("pickled state holds " + std::to_string(size) + " bytes for an array of " +
                              (fits ? std::to_string(expected) : std::string("more than 2**63")) + " bytes");
    Owner out = tavrel::make_owner<typename Owner::layout_type>(
        shape.sizes.data(), static_cast<std::int64_t>(shape.sizes.size()), dtype);
    if (size) std::memcpy(out.data, PyBytes_AS_STRING(elements.ptr()), static_cast<std::size_t>(size));
    // A bool element is 0 or 1 in every array this module makes.
    if (dtype == tavrel::DType::bool_)
        for (auto* byte = static_cast<std::uint8_t*>(out.data); byte != static_cast<std::uint8_t*>(out.data) + size; ++byte)
            *byte = *byte != 0;
    return out;
}

// Unpickling creates an empty Owner and hands it the state. pickle accepts
// copyreg.__newobj__ only for the object's own class, so it is wrapped.
template <class Array>
py::tuple reduce_to_owner_state(const Array& a) {
    py::object create = py::module_::import("functools")
                            .attr("partial")(py::module_::import("copyreg").attr("__newobj__"),
                                             py::type::of<typename Array::Owner>());
    return py::make_tuple(create, py::tuple(), pickle_state(a));
}

// The reduction of a pickle that carries the memory of blocks, each an ndarray
// over one block of the array (keeping the array alive), all of one shape and
// strides: none when the blocks are not contiguous. A block that is contiguous
// in column-major order travels transposed, so that its buffer is contiguous
// in row-major order, as NumPy's ndarray does.
py::object reduce_to_buffers(const py::type& result_class, const std::vector<py::object>& blocks, tavrel::DType dtype);

// The pickle of an array as the memory it lies in (protocol 5 on): an Owner or
// a View as its one block, a Ref as its blocks; none for an array gathered
// over several blocks or strided, whose elements are copied into the state.
template <class Array>
py::object reduce_as_buffers(SelfOf<Array> self) {
    const Array& a = *self;
    std::vector<py::object> blocks;
    if constexpr (Array::is_ref) {
        // A Ref is always as gathered_ref built it: axis 0 reads its table of block addresses.
        const auto* table = static_cast<void* const*>(a.data);
        for (std::int64_t i = 0; i < a.shape[0]; ++i)
            blocks.push_back(ndarray_over_memory(self.object, a.dtype(), a.ndim() - 1, a.shape.data() + 1,
                                                 a.strides.data() + 1, table[i], a.read_only));
        return reduce_to_buffers(py::type::of<Array>(), blocks, a.dtype());
    } else {
        const std::optional<tavrel::StridedMemory> memory = tavrel::strided_memory(tavrel::ArrayOperand(a));
        if (!memory) return py::none();
        blocks.push_back(ndarray_over_memory(self.object, a.dtype(), a.ndim(), a.shape.data(), memory->strides.data(),
                                             memory->data, a.read_only));
        return reduce_to_buffers(py::type::of<typename Array::View>(), blocks, a.dtype());
    }
}

// The module function that loads an array pickled as buffers.
void register_buffer_unpickling(py::module_& m);

template <class Array, class Class>
void register_pickling(Class& cls) {
    using Owner = typename Array::Owner;
    cls.def("__reduce__", &reduce_to_owner_state<Array>);
    cls.def(
        "__reduce_ex__",
        [](SelfOf<Array> self, int protocol) -> py::object {
            if (protocol >= 5)
                if (py::object buffers = reduce_as_buffers(self); !buffers.is_none()) return buffers;
            return reduce_to_owner_state(*self);
        },
        py::arg("protocol"));
    cls.def("__copy__", [](const Array& a) -> Owner { return a.astype(a.dtype()); });
    cls.def("__deepcopy__", [](const Array& a, const py::dict&) -> Owner { return a.astype(a.dtype()); },
            py::arg("memo"));
    if constexpr (Array::is_owner)
        cls.def(py::pickle([](const Owner& a) { return pickle_state(a); },
                           [](const py::tuple& state) { return owner_from_pickle_state<Owner>(state); }));
}

}  // namespace pytavrel
