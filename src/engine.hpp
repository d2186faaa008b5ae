// Element-moving operations of the engine, shared by the array members.
#pragma once

#include <memory>

#include "operand.hpp"

namespace tavrel::engine {

// An element moved as its bytes, for element sizes without an integer type.
template <std::size_t N>
struct Bytes {
    unsigned char b[N];
};

// Calls f.template operator()<U>() with U the unsigned integer or Bytes of
// the element size: moving elements depends only on their size, not their type.
template <class F>
decltype(auto) dispatch_size(std::int64_t item, F&& f) {
    switch (item) {
        case 1: return f.template operator()<std::uint8_t>();
        case 2: return f.template operator()<std::uint16_t>();
        case 4: return f.template operator()<std::uint32_t>();
        case 8: return f.template operator()<std::uint64_t>();
        case 12: return f.template operator()<Bytes<12>>();
        case 16: return f.template operator()<Bytes<16>>();
        case 24: return f.template operator()<Bytes<24>>();
        case 32: return f.template operator()<Bytes<32>>();
    }
    throw type_error("Unkonwn type!");
}

// What dst's memory is to a copy: memory in use, which a large copy writes
// with streaming stores; a copy read right after, kept in the cache; or a new
// ndarray's memory, kept in the cache too. The C library maps a new ndarray of
// 32 MiB or more afresh each time, and the kernel zeroes its pages on first
// touch: such a copy runs on one thread, since first touches from two threads
// at once contend in the kernel (measured up to six times slower here).
enum class CopyTarget { in_use, read_next, new_pages };

// Writes src (already broadcast to dst's shape) into dst, converting element types.
void copy_cast(const Operand& dst, const Operand& src, CopyTarget target = CopyTarget::in_use);

// Writes one element value (of dst's type) into every element of dst.
void fill_operand(const Operand& dst, const void* value);

// Throws ValueError "assignment destination is read-only" when read_only is set.
void check_writable(bool read_only);

// A dense row-major copy of op, in its own element type or converted to
// another (a run at a time), for sources that overlap a target or are read
// in an order of their own.
struct DenseCopy {
    OwnedBuffer buffer;
    Operand operand;
};
DenseCopy dense_copy(const Operand& op, DType type);
inline DenseCopy dense_copy(const Operand& op) { return dense_copy(op, op.dtype); }

}  // namespace tavrel::engine
