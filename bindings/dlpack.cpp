#include "dlpack.hpp"

#include <Python.h>

#include <string>
#include <variant>

namespace pytavrel {

namespace {

using dlpack::DLManagedTensor;
using dlpack::DLManagedTensorVersioned;

// The names of a capsule before and after a consumer takes its tensor.
template <class Managed>
struct CapsuleName;
template <>
struct CapsuleName<DLManagedTensor> {
    static constexpr const char* unused = "dltensor";
};
template <>
struct CapsuleName<DLManagedTensorVersioned> {
    static constexpr const char* unused = "dltensor_versioned";
};

// One export: the managed tensor, the shape and strides it points to, and the
// reference that keeps the array (and so its memory) alive.
template <class Managed>
struct Export {
    Managed managed{};
    PyObject* keeper = nullptr;
    std::int64_t shape[tavrel::kMaxAxes] = {};
    std::int64_t strides[tavrel::kMaxAxes] = {};
};

// The tensor's deleter: the consumer calls it when done, from any thread.
template <class Managed>
void release_export(Managed* managed) noexcept {
    auto* owned = static_cast<Export<Managed>*>(managed->manager_ctx);
    const PyGILState_STATE gil = PyGILState_Ensure();
    Py_XDECREF(owned->keeper);
    PyGILState_Release(gil);
    delete owned;
}

// The capsule's destructor frees the tensor only when no consumer took it (a
// consumer renames the capsule to "used_..." and calls the deleter itself).
template <class Managed>
void destroy_capsule(PyObject* capsule) noexcept {
    if (!PyCapsule_IsValid(capsule, CapsuleName<Managed>::unused)) return;
    PyObject* pending = PyErr_GetRaisedException();
    auto* managed = static_cast<Managed*>(PyCapsule_GetPointer(capsule, CapsuleName<Managed>::unused));
    if (managed != nullptr && managed->deleter != nullptr) managed->deleter(managed);
    PyErr_SetRaisedException(pending);
}

// DLPack's type of the elements: integers, IEEE floating point and complex
// numbers without padding, and bool; none for vectors and complex256 (two
// extended-precision halves), which NumPy refuses too.
std::optional<dlpack::DLDataType> dlpack_type(tavrel::DType dtype) {
    using tavrel::DType;
    const auto bits = static_cast<std::uint8_t>(8 * tavrel::itemsize_of(dtype));
    switch (dtype) {
        case DType::bool_: return dlpack::DLDataType{dlpack::kDLBool, bits, 1};
        case DType::char_:
        case DType::int8:
        case DType::int16:
        case DType::int32:
        case DType::int64: return dlpack::DLDataType{dlpack::kDLInt, bits, 1};
        case DType::uint8:
        case DType::uint16:
        case DType::uint32:
        case DType::uint64: return dlpack::DLDataType{dlpack::kDLUInt, bits, 1};
        case DType::float16:
        case DType::float32:
        case DType::float64: return dlpack::DLDataType{dlpack::kDLFloat, bits, 1};
        case DType::complex64:
        case DType::complex128: return dlpack::DLDataType{dlpack::kDLComplex, bits, 1};
        default: return std::nullopt;
    }
}

template <class Managed>
py::object make_capsule(const py::object& keeper, const tavrel::ArrayOperand& array, const tavrel::StridedMemory& memory,
                        bool copied) {
    auto* owned = new Export<Managed>();
    std::visit(
        [&](const auto& view) {
            const std::int64_t itemsize = view.itemsize();
            for (std::int64_t k = 0; k < view.ndim(); ++k) {
                owned->shape[k] = view.shape[k];
                // An axis of at most one position never steps; its byte stride need not be a multiple.
                owned->strides[k] = memory.strides[k] % itemsize == 0 ? memory.strides[k] / itemsize : 0;
            }
            dlpack::DLTensor& tensor = owned->managed.dl_tensor;
            tensor.data = memory.data;
            tensor.device = {dlpack::kDLCPU, 0};
            tensor.ndim = static_cast<std::int32_t>(view.ndim());
            tensor.dtype = *dlpack_type(view.dtype());
            tensor.shape = owned->shape;
            tensor.strides = owned->strides;
            tensor.byte_offset = 0;
            if constexpr (std::is_same_v<Managed, DLManagedTensorVersioned>) {
                owned->managed.version = {1, 0};
                owned->managed.flags = (view.read_only ? dlpack::kFlagReadOnly : 0) | (copied ? dlpack::kFlagIsCopied : 0);
            }
        },
        array.view);
    owned->managed.manager_ctx = owned;
    owned->managed.deleter = &release_export<Managed>;
    owned->keeper = keeper.inc_ref().ptr();
    PyObject* capsule = PyCapsule_New(&owned->managed, CapsuleName<Managed>::unused, &destroy_capsule<Managed>);
    if (capsule == nullptr) {
        owned->managed.deleter(&owned->managed);
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(capsule);
}

// An entry of a requested version or device as a C long, with Python's errors
// for other types (TypeError) and integers beyond it (OverflowError), as NumPy's.
long request_entry(py::handle entry) {
    const long value = PyLong_AsLong(entry.ptr());
    if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
    return value;
}

}  // namespace

DLPackRequest dlpack_request(tavrel::DType dtype, const py::object& stream, const py::object& max_version,
                             const py::object& dl_device, const py::object& copy) {
    if (!stream.is_none()) throw py::value_error("only stream=None is supported: the array is in host memory");
    if (!dl_device.is_none()) {
        if (!PyTuple_Check(dl_device.ptr())) throw py::type_error("dl_device must be a tuple");
        const auto device = py::reinterpret_borrow<py::tuple>(dl_device);
        if (device.size() != 2 || request_entry(device[0]) != dlpack::kDLCPU || request_entry(device[1]) != 0)
            throw py::buffer_error("unsupported device requested: the array is in host memory, device (1, 0)");
    }
    DLPackRequest request;
    if (!max_version.is_none()) {
        if (!PyTuple_Check(max_version.ptr()) || PyTuple_GET_SIZE(max_version.ptr()) != 2)
            throw py::type_error("max_version must be None or a tuple with two elements.");
        request.versioned = request_entry(PyTuple_GET_ITEM(max_version.ptr(), 0)) >= 1;
        request_entry(PyTuple_GET_ITEM(max_version.ptr(), 1));
    }
    if (PyUnicode_Check(copy.ptr()))
        throw py::value_error("strings are not allowed for 'copy' keyword. Use True/False/None instead.");
    if (!copy.is_none()) request.copy = py::bool_(copy);
    if (!dlpack_type(dtype))
        throw py::buffer_error("DLPack has no type for elements of " + tavrel::to_string(dtype) +
                               ": it supports bool, integers, float and complex without padding");
    return request;
}

py::object dlpack_capsule(const py::object& keeper, const tavrel::ArrayOperand& array,
                          const std::optional<tavrel::StridedMemory>& memory, const DLPackRequest& request,
                          bool copied) {
    const std::string remedy = request.copy == false ? "" : " (copy=True exports a copy)";
    if (!memory)
        throw py::buffer_error("DLPack describes one block of memory with one data address, and this array is "
                               "gathered over several blocks" + remedy);
    std::visit(
        [&](const auto& view) {
            for (std::int64_t k = 0; k < view.ndim(); ++k)
                if (view.shape[k] > 1 && memory->strides[k] % view.itemsize() != 0)
                    throw py::buffer_error("DLPack only supports strides which are a multiple of itemsize" + remedy);
            if (view.read_only && !request.versioned)
                throw py::buffer_error("Cannot export a read-only array as the DLPack capsule of versions before "
                                       "1.0, which cannot signal read-only memory" + remedy);
        },
        array.view);
    if (request.versioned) return make_capsule<DLManagedTensorVersioned>(keeper, array, *memory, copied);
    return make_capsule<DLManagedTensor>(keeper, array, *memory, copied);
}

}  // namespace pytavrel
