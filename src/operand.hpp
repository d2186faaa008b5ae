// The uniform description every operation works on, whatever the layout and
// storage of its operands: extents, byte strides, and for at most one indirect
// axis a table of block addresses. Also NumPy-style broadcasting of operands.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tavrel/array.hpp"

namespace tavrel::engine {

// Refuses a result of more axes than a record holds.
inline void check_axis_count(std::int64_t ndim) {
    if (ndim > kMaxAxes)
        throw std::invalid_argument("an array has at most " + std::to_string(kMaxAxes) + " axes, got " +
                                    std::to_string(ndim));
}

// Element location: with no indirect axis, base + sum of index[k] * strides[k].
// With one, the table entry at base + index[p] * strides[p] (p the indirect
// axis) names a block, and the element lies at that block address +
// post_offset + the direct axes' steps, wherever those axes stand (before or
// after the indirect one): a direct axis never moves through the table.
struct Operand {
    char* base = nullptr;  // address of element 0, or of the table for an indirect axis
    std::int64_t ndim = 0;
    std::int64_t shape[kMaxAxes] = {};
    std::int64_t strides[kMaxAxes] = {};  // bytes; for the indirect axis, bytes between table entries
    std::int64_t indirect_axis = -1;      // -1 when every axis is direct
    std::int64_t post_offset = 0;         // bytes added to a block address read from the table
    DType dtype = DType::float32;

    std::int64_t size() const noexcept {
        std::int64_t n = 1;
        for (std::int64_t k = 0; k < ndim; ++k) n *= shape[k];
        return n;
    }
};

// Moves the operand's start by `bytes` along axis k: through the table for the
// indirect axis, in every block for a direct one.
inline void advance(Operand& op, std::int64_t k, std::int64_t bytes) noexcept {
    if (op.indirect_axis >= 0 && k != op.indirect_axis) op.post_offset += bytes;
    else op.base += bytes;
}

// The address of the element at index (one position per axis).
inline char* element_address(const Operand& op, const std::int64_t* index) noexcept {
    std::int64_t direct = 0;
    for (std::int64_t k = 0; k < op.ndim; ++k)
        if (k != op.indirect_axis) direct += index[k] * op.strides[k];
    if (op.indirect_axis < 0) return op.base + direct;
    const std::int64_t p = op.indirect_axis;
    return block_at(op.base + index[p] * op.strides[p], op.post_offset) + direct;
}

template <class Layout, class Storage>
Operand describe(const ArrayImpl<Layout, Storage>& a);

inline Operand describe(const ArrayOperand& a) {
    return std::visit([](const auto& view) { return describe(view); }, a.view);
}

template <class Layout, class Storage>
Operand describe(const ArrayImpl<Layout, Storage>& a) {
    Operand op;
    op.ndim = a.ndim();
    op.dtype = a.dtype();
    char* base = static_cast<char*>(a.data);
    std::int64_t post = 0;
    for (std::int64_t k = 0; k < op.ndim; ++k) {
        op.shape[k] = a.shape[k];
        const bool indirect = a.is_indirect(k);
        if constexpr (std::is_same_v<Layout, TavrelOffsetsPolicy>) {
            if (indirect) {
                op.indirect_axis = k;
                // An axis of at most one position never steps; its entry stride
                // (from a slice with a huge step) may not fit once counted in bytes.
                op.strides[k] = a.shape[k] > 1 ? a.strides[k] * static_cast<std::int64_t>(sizeof(void*)) : 0;
                base += a.axis_offsets[k] * static_cast<std::int64_t>(sizeof(void*));
            } else {
                op.strides[k] = a.strides[k];
                if (a.buffer_axis >= 0) post += a.axis_offsets[k];
                else base += a.axis_offsets[k];
            }
        } else {
            op.strides[k] = a.strides[k];
            if (indirect) {
                if (op.indirect_axis >= 0) throw std::logic_error("array record has more than one indirect axis");
                op.indirect_axis = k;
                post += a.axis_offsets[k];
            }
        }
    }
    if constexpr (std::is_same_v<Layout, TavrelOffsetsPolicy>)
        if (a.buffer_axis >= 0) post += a.post_offset;
    op.base = base;
    op.post_offset = post;
    return op;
}

// Right-aligns op to the given shape by NumPy's rules; axes of extent 1 get stride 0.
// Returns false when the shapes do not broadcast.
bool broadcast_to(Operand& op, std::int64_t ndim, const std::int64_t* shape);

// The shape two operands broadcast to; throws ValueError with NumPy's text otherwise.
void broadcast_shapes(const Operand& a, const Operand& b, std::int64_t& ndim, std::int64_t* shape);

// Broadcasts a value to the shape it is written into, as NumPy's assignment
// does: extra leading axes of extent 1 dropped, then right-aligned. Returns
// false (leaving source as it was) when the shapes do not broadcast.
bool broadcast_value(Operand& source, std::int64_t ndim, const std::int64_t* shape);

// Broadcasts a source to a target's shape for assignment, which never changes the target.
void broadcast_source(Operand& source, const Operand& target);

// Whether op is row-major and dense over its own shape: its elements in walk order, one after another.
bool is_dense(const Operand& op);

// The operand with each axis k for which at[k] >= 0 fixed at that position; the
// other axes stay, in order. A fixed indirect axis is resolved to its block.
Operand fix_axes(const Operand& op, const std::int64_t* at);

// An Operand for one value held at address (a 0-axis operand).
Operand scalar_operand(const void* address, DType type);

// A dense row-major Operand over memory at base.
Operand dense_operand(void* base, DType type, std::int64_t ndim, const std::int64_t* shape);

// Whether the memory two operands may touch can overlap (conservative: compares
// the address ranges of every block).
bool may_overlap(const Operand& a, const Operand& b);

// Whether two elements of the operand may share memory (conservative: a
// stride 0 on an axis of extent > 1, axes that may interleave, blocks whose
// address ranges intersect).
bool has_internal_overlap(const Operand& op);

}  // namespace tavrel::engine
