// DLPack export (__dlpack__, __dlpack_device__) of arrays whose elements lie
// in one block of host memory: an Owner, a View inside one block, a Ref of one
// ndarray. The consumer receives the array's own memory and a capsule whose
// deleter keeps the array alive until the consumer is done. DLPack describes
// one data address, so an array gathered over several blocks is exported only
// as a copy (copy=True).
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>

#include "object/layout.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// The DLPack ABI (version 1.0), as the protocol's public header declares it.
namespace dlpack {

inline constexpr std::int32_t kDLCPU = 1;
enum TypeCode : std::uint8_t { kDLInt = 0, kDLUInt = 1, kDLFloat = 2, kDLComplex = 5, kDLBool = 6 };

struct DLDevice {
    std::int32_t device_type;
    std::int32_t device_id;
};

struct DLDataType {
    std::uint8_t code;
    std::uint8_t bits;
    std::uint16_t lanes;
};

struct DLTensor {
    void* data;
    DLDevice device;
    std::int32_t ndim;
    DLDataType dtype;
    std::int64_t* shape;
    std::int64_t* strides;  // in elements
    std::uint64_t byte_offset;
};

struct DLManagedTensor {
    DLTensor dl_tensor;
    void* manager_ctx;
    void (*deleter)(DLManagedTensor* self);
};

struct DLPackVersion {
    std::uint32_t major;
    std::uint32_t minor;
};

inline constexpr std::uint64_t kFlagReadOnly = 1ULL << 0;
inline constexpr std::uint64_t kFlagIsCopied = 1ULL << 1;

struct DLManagedTensorVersioned {
    DLPackVersion version;
    void* manager_ctx;
    void (*deleter)(DLManagedTensorVersioned* self);
    std::uint64_t flags;
    DLTensor dl_tensor;
};

}  // namespace dlpack

// What the consumer asked for: the capsule kind (versioned when its
// max_version is 1.0 or later) and whether a copy is required (true),
// forbidden (false) or made only if needed (none, which here never copies).
// Checks the stream (None only), the device (None or (1, 0)) and that DLPack
// has a type for the elements, raising as NumPy does.
struct DLPackRequest {
    bool versioned = false;
    std::optional<bool> copy;
};
DLPackRequest dlpack_request(tavrel::DType dtype, const py::object& stream, const py::object& max_version,
                             const py::object& dl_device, const py::object& copy);

// The capsule of the elements of keeper, an array of the module, laid out as
// memory says (none when they lie in several blocks, which raises BufferError).
py::object dlpack_capsule(const py::object& keeper, const tavrel::ArrayOperand& array,
                          const std::optional<tavrel::StridedMemory>& memory, const DLPackRequest& request,
                          bool copied);

template <class Array, class Class>
void register_dlpack(Class& cls) {
    cls.def("__dlpack_device__", [](const Array&) { return py::make_tuple(dlpack::kDLCPU, 0); },
            "The DLPack device of the array: (1, 0), host memory.");
    cls.def(
        "__dlpack__",
        [](SelfOf<Array> self, const py::object& stream, const py::object& max_version, const py::object& dl_device,
           const py::object& copy) {
            const Array& a = *self;
            const DLPackRequest request = dlpack_request(a.dtype(), stream, max_version, dl_device, copy);
            if (request.copy.value_or(false)) {
                py::object owner = new_instance(a.astype(a.dtype()));
                const tavrel::ArrayOperand copied(record_of<typename Array::Owner>(owner));
                return dlpack_capsule(owner, copied, tavrel::strided_memory(copied), request, true);
            }
            const tavrel::ArrayOperand array(a);
            return dlpack_capsule(py::reinterpret_borrow<py::object>(self.object), array,
                                  tavrel::strided_memory(array), request, false);
        },
        py::kw_only(), py::arg("stream") = py::none(), py::arg("max_version") = py::none(),
        py::arg("dl_device") = py::none(), py::arg("copy") = py::none(),
        "A DLPack capsule over the array's memory, which must lie in one block (copy=True exports a copy).");
}

}  // namespace pytavrel
