// Element-moving operations of the engine, shared by the array members.
#pragma once

#include <memory>

#include "operand.hpp"

namespace tavrel::engine {

// Writes src (already broadcast to dst's shape) into dst, converting element types.
void copy_cast(const Operand& dst, const Operand& src);

// Writes one element value (of dst's type) into every element of dst.
void fill_operand(const Operand& dst, const void* value);

// Throws ValueError "assignment destination is read-only" when read_only is set.
void check_writable(bool read_only);

// A dense copy of op in its own element type, for sources that overlap a target.
struct DenseCopy {
    OwnedBuffer buffer;
    Operand operand;
};
DenseCopy dense_copy(const Operand& op);

}  // namespace tavrel::engine
