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

// Writes src (already broadcast to dst's shape) into dst, converting element
// types. A large dst is written with streaming stores unless keep_cached is
// set: for a copy read right after, or memory just mapped, whose pages the
// kernel zeroes into the cache so that a plain store finds them there.
void copy_cast(const Operand& dst, const Operand& src, bool keep_cached = false);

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
