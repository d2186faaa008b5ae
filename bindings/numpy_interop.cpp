#include "numpy_interop.hpp"

#include "dtype_like.hpp"

#include <limits>
#include <string>

namespace pytavrel {

namespace {

// NumPy type numbers of the accepted inbound types, in the order they are tried.
constexpr struct {
    int type_number;
    tavrel::DType dtype;
} kInbound[] = {
    {2, tavrel::DType::uint8},       {4, tavrel::DType::uint16},     {6, tavrel::DType::uint32},
    {8, tavrel::DType::uint64},      {1, tavrel::DType::int8},       {3, tavrel::DType::int16},
    {5, tavrel::DType::int32},       {7, tavrel::DType::int64},      {0, tavrel::DType::bool_},
    {11, tavrel::DType::float32},    {12, tavrel::DType::float64},   {14, tavrel::DType::complex64},
    {15, tavrel::DType::complex128}, {16, tavrel::DType::complex256}, {23, tavrel::DType::float16},
};

std::string shape_text(const NdarrayInfo& info) { return tavrel::shape_text(info.shape, info.ndim, ", "); }

std::string strides_text(const NdarrayInfo& info) { return tavrel::shape_text(info.strides, info.ndim, ", "); }

// Strides matter only on axes that address more than one element, and not at
// all in an empty array.
bool strides_differ(const NdarrayInfo& info, const NdarrayInfo& first) {
    bool empty = false;
    for (std::int64_t k = 0; k < info.ndim; ++k) empty = empty || info.shape[k] == 0;
    for (std::int64_t k = 0; k < info.ndim && !empty; ++k)
        if (info.shape[k] > 1 && info.strides[k] != first.strides[k]) return true;
    return false;
}

// Checked arithmetic for sizes: false when the result does not fit in 64 bits.
bool multiply_fits(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }
bool add_fits(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_add_overflow(a, b, &out); }

// Bytes between the lowest and the highest byte an ndarray addresses, plus one
// item; false when that does not fit in 64 bits (possible with crafted strides).
bool byte_span_fits(const NdarrayInfo& info) {
    std::int64_t span = tavrel::itemsize_of(info.dtype);
    for (std::int64_t k = 0; k < info.ndim; ++k)
        if (info.shape[k] == 0) return true;
    for (std::int64_t k = 0; k < info.ndim; ++k) {
        if (info.shape[k] == 1) continue;
        if (info.strides[k] == std::numeric_limits<std::int64_t>::min()) return false;
        std::int64_t reach = 0;
        const std::int64_t step = info.strides[k] < 0 ? -info.strides[k] : info.strides[k];
        if (!multiply_fits(info.shape[k] - 1, step, reach) || !add_fits(span, reach, span)) return false;
    }
    return true;
}

}  // namespace

tavrel::DType pydtype_to_dtype(py::handle dtype) {
    // Equivalence, not identity: an unpickled descriptor, one with metadata or
    // np.longlong describes the same elements as the built-in one, while a
    // byte-swapped or structured descriptor does not.
    for (const auto& row : kInbound) {
        if (!dtype) break;
        if (numpy_type_equivalent(row.type_number, dtype)) return row.dtype;
    }
    std::string text = "<NULL>";
    if (dtype) text = py::str(dtype).cast<std::string>();
    throw py::type_error("Unsupported type: " + text + "!");
}

NdarrayInfo inspect_ndarray(const py::array& array, std::int64_t max_ndim, const char* role) {
    NdarrayInfo info;
    const py::ssize_t ndim = array.ndim();
    if (ndim > max_ndim)
        throw py::value_error(std::string(role) + " can have at most " + std::to_string(max_ndim) + " axes, got " +
                              std::to_string(ndim));
    info.dtype = pydtype_to_dtype(array.dtype());
    info.data = const_cast<void*>(array.data());
    info.ndim = ndim;
    for (py::ssize_t k = 0; k < ndim; ++k) {
        info.shape[k] = array.shape(k);
        info.strides[k] = array.strides(k);
    }
    info.writeable = array.writeable();
    if (!byte_span_fits(info))
        throw py::value_error(std::string(role) + " spans more bytes than 64 bits can count (strides " +
                              strides_text(info) + ")");
    return info;
}

std::vector<NdarrayInfo> inspect_ndarray_list(const py::tuple& items) {
    const auto count = static_cast<std::int64_t>(items.size());
    if (count == 0) pydtype_to_dtype(py::handle());
    std::vector<NdarrayInfo> infos;
    infos.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const py::handle item = items[static_cast<std::size_t>(i)];
        if (!py::isinstance<py::array>(item))
            throw py::type_error("list item " + std::to_string(i) + " is not a numpy.ndarray (got " +
                                 std::string(Py_TYPE(item.ptr())->tp_name) + ")");
        infos.push_back(inspect_ndarray(py::reinterpret_borrow<py::array>(item), tavrel::kMaxAxes - 1,
                                        "an array gathered into a Ref"));
        const NdarrayInfo& first = infos.front();
        const NdarrayInfo& info = infos.back();
        auto differs = [&](const std::string& what, const std::string& got, const std::string& expected) {
            throw py::value_error("list item " + std::to_string(i) + " has " + what + " " + got + " but item 0 has " +
                                  what + " " + expected + "; gathered arrays must agree");
        };
        if (info.dtype != first.dtype) differs("dtype", tavrel::to_string(info.dtype), tavrel::to_string(first.dtype));
        if (shape_text(info) != shape_text(first)) differs("shape", shape_text(info), shape_text(first));
        if (strides_differ(info, first)) differs("strides", strides_text(info), strides_text(first));
    }
    // The gathered array's element and byte counts must be countable, as NumPy
    // requires of every array.
    const NdarrayInfo& first = infos.front();
    std::int64_t total = count * tavrel::itemsize_of(first.dtype);
    for (std::int64_t k = 0; k < first.ndim; ++k)
        if (first.shape[k] == 0) total = 0;
    for (std::int64_t k = 0; k < first.ndim; ++k)
        if (!multiply_fits(total, first.shape[k], total))
            throw py::value_error("gathering " + std::to_string(count) + " arrays of shape " + shape_text(first) +
                                  " makes an array too big: its size in bytes does not fit in 64 bits");
    return infos;
}

py::object ndarray_over_memory(py::handle keeper, tavrel::DType dtype, std::int64_t ndim, const std::int64_t* shape,
                               const std::int64_t* strides, void* data, bool read_only) {
    const std::vector<py::ssize_t> sizes(shape, shape + ndim);
    const std::vector<py::ssize_t> steps(strides, strides + ndim);
    py::array array(py::reinterpret_borrow<py::dtype>(numpy_dtype_of(dtype)), sizes, steps, data, keeper);
    if (read_only) array.attr("setflags")(py::arg("write") = false);
    return array;
}

void register_vector_dtypes() {
    // The registry is shared by the extension modules of the process; register only once.
    if (vector_dtypes_registered()) return;
    PYBIND11_NUMPY_DTYPE(tavrel::Float2, x, y);
    PYBIND11_NUMPY_DTYPE(tavrel::Float3, x, y, z);
    PYBIND11_NUMPY_DTYPE(tavrel::Float4, x, y, z, w);
    PYBIND11_NUMPY_DTYPE(tavrel::Double2, x, y);
    PYBIND11_NUMPY_DTYPE(tavrel::Double3, x, y, z);
    PYBIND11_NUMPY_DTYPE(tavrel::Double4, x, y, z, w);
}

}  // namespace pytavrel
