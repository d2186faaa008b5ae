#include "pickling.hpp"

#include <string>
#include <utility>
#include <vector>

namespace pytavrel {

namespace {

constexpr const char* kUnpickleFunction = "_from_buffers";

// The bytes of one pickled buffer, exported through a memoryview that holds
// the export (and so the buffer's owner) for as long as it lives.
struct PickledBuffer {
    py::object memoryview;
    void* data = nullptr;
    std::int64_t size = 0;
    bool read_only = false;
    // pickle rebuilds a buffer it wrote into the pickle (in band) as bytes or
    // bytearray, which nothing else holds.
    bool in_band = false;
};

PickledBuffer pickled_buffer(py::handle buffer) {
    PickledBuffer out;
    out.in_band = PyBytes_CheckExact(buffer.ptr()) || PyByteArray_CheckExact(buffer.ptr());
    if (!PyObject_CheckBuffer(buffer.ptr()))
        throw py::type_error(std::string("pickled buffers: a buffer must support the buffer protocol, not ") +
                             Py_TYPE(buffer.ptr())->tp_name);
    out.memoryview = py::reinterpret_steal<py::object>(PyMemoryView_FromObject(buffer.ptr()));
    if (!out.memoryview) throw py::error_already_set();
    const Py_buffer* view = PyMemoryView_GET_BUFFER(out.memoryview.ptr());
    if (!PyBuffer_IsContiguous(view, 'A')) throw py::value_error("pickled buffers: a buffer must be contiguous");
    out.data = view->buf;
    out.size = view->len;
    out.read_only = view->readonly != 0;
    return out;
}

// Byte strides of a dense block of the given shape, in row-major order or
// column-major (fortran) order, and its size in bytes; refuses negative
// extents and sizes that do not fit in 64 bits (even with an empty axis).
std::int64_t dense_strides(const ShapeArg& shape, std::int64_t itemsize, bool fortran, std::int64_t* strides) {
    const auto ndim = static_cast<std::int64_t>(shape.sizes.size());
    std::int64_t step = itemsize, span = itemsize;
    bool fits = true;
    for (std::int64_t i = 0; i < ndim; ++i) {
        const std::int64_t k = fortran ? i : ndim - 1 - i;
        const std::int64_t extent = shape.sizes[static_cast<std::size_t>(k)];
        if (extent < 0) throw py::value_error("pickled buffers: negative dimensions are not allowed");
        strides[k] = step;
        fits = fits && !__builtin_mul_overflow(step, std::max<std::int64_t>(extent, 1), &step) &&
               !__builtin_mul_overflow(span, extent, &span);
    }
    if (!fits) throw py::value_error("pickled buffers: the array would hold more than 2**63 bytes");
    return span;
}

// The array rebuilt over buffers: a Ref over one block per buffer, or a View
// over one buffer; an independent Owner when every buffer was written into
// the pickle (its bytes belong to nothing else).
template <class Layout>
py::object array_over_buffers(bool gathered, const std::vector<PickledBuffer>& buffers, tavrel::DType dtype,
                              const ShapeArg& shape, bool fortran) {
    const auto ndim = static_cast<std::int64_t>(shape.sizes.size());
    if (ndim > tavrel::kMaxAxes - (gathered ? 1 : 0))
        throw py::value_error("pickled buffers: a block has " + std::to_string(ndim) + " axes, more than " +
                              std::to_string(tavrel::kMaxAxes - (gathered ? 1 : 0)));
    if (gathered ? buffers.empty() : buffers.size() != 1)
        throw py::value_error(std::string("pickled buffers: ") + (gathered ? "a Ref needs at least one buffer"
                                                                            : "a View needs exactly one buffer"));
    tavrel::AxisTable strides{};
    const std::int64_t block_bytes = dense_strides(shape, tavrel::itemsize_of(dtype), fortran, strides.data());
    bool read_only = false, in_band = true;
    py::tuple anchors(buffers.size());
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        if (buffers[i].size != block_bytes)
            throw py::value_error("pickled buffers: a buffer holds " + std::to_string(buffers[i].size) +
                                  " bytes for a block of " + std::to_string(block_bytes) + " bytes");
        read_only = read_only || buffers[i].read_only;
        in_band = in_band && buffers[i].in_band;
        anchors[i] = buffers[i].memoryview;
        blocks.push_back(buffers[i].data);
    }
    using View = tavrel::ArrayImpl<Layout, tavrel::ViewPolicy>;
    using Ref = tavrel::ArrayImpl<Layout, tavrel::RefPolicy>;
    py::object result;
    if (gathered) {
        result = new_instance(tavrel::gathered_ref<Layout>(blocks, dtype, ndim, shape.sizes.data(), strides.data(),
                                                           read_only));
        set_anchor(result, anchors);
        if (in_band) return new_instance(record_of<Ref>(result).astype(dtype));
    } else {
        result = new_instance(
            tavrel::strided_view<Layout>(blocks[0], dtype, ndim, shape.sizes.data(), strides.data(), read_only));
        set_anchor(result, anchors[0]);
        if (in_band) return new_instance(record_of<View>(result).astype(dtype));
    }
    return result;
}

// _from_buffers(class, buffers, dtype, shape, order): the reconstructor named
// in pickles of arrays as buffers. Every part is checked before anything is
// built, and each buffer must hold exactly one block of the shape.
py::object unpickle_from_buffers(const py::args& parts) {
    if (parts.size() != 5)
        throw py::type_error(std::string(kUnpickleFunction) + " takes (class, buffers, dtype, shape, order)");
    const py::handle cls = parts[0];
    const auto dtype = state_part<tavrel::DType>(parts, 2, "dtype", "a DType member");
    const auto shape = state_part<ShapeArg>(parts, 3, "shape", "a sequence of integers");
    const auto order = state_part<std::string>(parts, 4, "order", "a str");
    if (order != "C" && order != "F") throw py::value_error("pickled buffers: the order must be 'C' or 'F'");
    if (!PyTuple_Check(parts[1].ptr()))
        throw py::type_error(std::string("pickled buffers: the buffers must be a tuple, not ") +
                             Py_TYPE(parts[1].ptr())->tp_name);
    std::vector<PickledBuffer> buffers;
    for (const py::handle buffer : py::reinterpret_borrow<py::tuple>(parts[1])) buffers.push_back(pickled_buffer(buffer));
    const bool fortran = order == "F";
    const auto is = [&]<class Array>() { return cls.is(py::type::of<Array>()); };
    if (is.operator()<tavrel::TavrelRef>() || is.operator()<tavrel::TavrelView>())
        return array_over_buffers<tavrel::TavrelOffsetsPolicy>(is.operator()<tavrel::TavrelRef>(), buffers, dtype,
                                                               shape, fortran);
    if (is.operator()<tavrel::SOArrayRef>() || is.operator()<tavrel::SOArrayView>())
        return array_over_buffers<tavrel::SOArrayPolicy>(is.operator()<tavrel::SOArrayRef>(), buffers, dtype, shape,
                                                         fortran);
    throw py::type_error("pickled buffers: the class must be a Ref or View class of the module");
}

}  // namespace

py::object reduce_to_buffers(const py::type& result_class, const std::vector<py::object>& blocks, tavrel::DType dtype) {
    if (blocks.empty()) return py::none();
    const py::object first = blocks.front();
    const py::object flags = first.attr("flags");
    const bool row_major = py::bool_(flags.attr("c_contiguous"));
    if (!row_major && !py::bool_(flags.attr("f_contiguous"))) return py::none();
    const py::object pickle_buffer = py::module_::import("pickle").attr("PickleBuffer");
    py::tuple buffers(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i)
        buffers[i] = pickle_buffer(row_major ? blocks[i] : blocks[i].attr("T"));
    const py::object unpickle = py::module_::import("_pytavrel").attr(kUnpickleFunction);
    return py::make_tuple(unpickle,
                          py::make_tuple(result_class, buffers, dtype, first.attr("shape"), row_major ? "C" : "F"));
}

void register_buffer_unpickling(py::module_& m) {
    m.def(kUnpickleFunction, &unpickle_from_buffers,
          "Rebuilds an array pickled as buffers (pickle protocol 5): a View or Ref over the buffers when they "
          "were handed out of band, an independent Owner when the pickle held their bytes.");
}

}  // namespace pytavrel
