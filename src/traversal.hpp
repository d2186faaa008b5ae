// The one traversal behind every operation. Operands already broadcast to a
// common shape become a Frame; simplify() resolves indirect axes that select a
// single block, drops axes of extent 1 and merges axes that are contiguous in
// every operand; walk() runs the outer axes as an odometer, reading a block
// address only when the indirect axis's index changes (direct axes before it
// add their bytes to the address it reads), and hands each innermost
// run (pointers, length, byte strides) to a typed loop. walk_units() runs a
// part of the same walk, for work split over threads.
#pragma once

#include <algorithm>
#include <cstdint>

#include "operand.hpp"

namespace tavrel::engine {

inline constexpr int kMaxOperands = 3;

struct Frame {
    std::int64_t ndim = 0;
    std::int64_t shape[kMaxAxes + 1] = {};
    int nops = 0;
    struct Op {
        char* base;
        std::int64_t strides[kMaxAxes + 1];
        std::int64_t indirect_axis;
        std::int64_t post_offset;
    } ops[kMaxOperands] = {};

    std::int64_t size() const noexcept {
        std::int64_t n = 1;
        for (std::int64_t k = 0; k < ndim; ++k) n *= shape[k];
        return n;
    }
};

// The order in which the walk visits the axes: as given (anything whose
// result depends on the order of the visits, as cumulative sums do); with the
// gathered axes outermost, so that the innermost runs stay within blocks
// (element-wise work, which may visit elements in any order); or in memory
// order as NumPy's iterator sorts the axes of a reduction (its sums are then
// pairwise along the axis that steps least, whatever the array's axis order).
enum class AxisOrder { as_given, blocks_outermost, memory };

// Operands must have the same shape (broadcast first).
Frame make_frame(const Operand* const* operands, int nops, AxisOrder order = AxisOrder::as_given);

// The walk's position in every operand, axis by axis: at[o][k] is operand o's
// address with the axes before k applied. Until its indirect axis is entered,
// an operand's address is its table's, and the bytes of the direct axes before
// that one wait in deferred[o][k], added to the block address it looks up.
struct Cursor {
    char* at[kMaxOperands][kMaxAxes + 1];
    std::int64_t deferred[kMaxOperands][kMaxAxes + 1];

    explicit Cursor(const Frame& f) {
        for (int o = 0; o < f.nops; ++o) {
            at[o][0] = f.ops[o].base;
            deferred[o][0] = 0;
        }
    }
};

// Sets each operand's cursor past axis k at position i of it.
inline void enter_axis(const Frame& f, std::int64_t k, std::int64_t i, Cursor& c) {
    for (int o = 0; o < f.nops; ++o) {
        const auto& op = f.ops[o];
        const std::int64_t step = i * op.strides[k];
        if (k < op.indirect_axis) {
            c.at[o][k + 1] = c.at[o][k];
            c.deferred[o][k + 1] = c.deferred[o][k] + step;
        } else if (k == op.indirect_axis) {
            c.at[o][k + 1] = block_at(c.at[o][k] + step, op.post_offset) + c.deferred[o][k];
        } else {
            c.at[o][k + 1] = c.at[o][k] + step;
        }
    }
}

template <class Run>
void walk(const Frame& f, Run&& run) {
    if (f.size() == 0) return;
    const std::int64_t inner = f.ndim - 1;
    const std::int64_t n = f.shape[inner];
    std::int64_t inner_strides[kMaxOperands];
    char* ptrs[kMaxOperands];
    for (int o = 0; o < f.nops; ++o) inner_strides[o] = f.ops[o].strides[inner];
    if (inner == 0) {
        for (int o = 0; o < f.nops; ++o) ptrs[o] = f.ops[o].base;
        run(ptrs, n, inner_strides);
        return;
    }
    Cursor cursor(f);
    std::int64_t index[kMaxAxes + 1] = {};
    auto enter = [&](std::int64_t k) { enter_axis(f, k, index[k], cursor); };
    for (std::int64_t k = 0; k < inner; ++k) enter(k);
    for (;;) {
        for (int o = 0; o < f.nops; ++o) ptrs[o] = cursor.at[o][inner];
        run(ptrs, n, inner_strides);
        std::int64_t k = inner - 1;
        while (k >= 0 && ++index[k] == f.shape[k]) index[k--] = 0;
        if (k < 0) return;
        for (; k < inner; ++k) enter(k);
    }
}

// The number of innermost runs of the frame (the product of its outer extents).
inline std::int64_t whole_units(const Frame& f) noexcept {
    std::int64_t rows = 1;
    for (std::int64_t k = 0; k + 1 < f.ndim; ++k) rows *= f.shape[k];
    return rows;
}

// The walk restricted to units [first, last), where each innermost run is cut
// into blocks of `block` elements (the last one shorter) and the units number
// the blocks of the runs in walk order.
template <class Run>
void walk_units(const Frame& f, std::int64_t first, std::int64_t last, std::int64_t block, Run&& run) {
    if (first >= last || f.size() == 0) return;
    const std::int64_t inner = f.ndim - 1;
    const std::int64_t n = f.shape[inner];
    const std::int64_t per_row = (n + block - 1) / block;
    std::int64_t inner_strides[kMaxOperands];
    char* ptrs[kMaxOperands];
    for (int o = 0; o < f.nops; ++o) inner_strides[o] = f.ops[o].strides[inner];
    std::int64_t index[kMaxAxes + 1] = {};
    std::int64_t row = first / per_row, piece = first % per_row;
    for (std::int64_t k = inner - 1; k >= 0; --k) {
        index[k] = row % f.shape[k];
        row /= f.shape[k];
    }
    Cursor cursor(f);
    auto enter = [&](std::int64_t k) { enter_axis(f, k, index[k], cursor); };
    for (std::int64_t k = 0; k < inner; ++k) enter(k);
    for (std::int64_t unit = first;;) {
        const std::int64_t start = piece * block;
        for (int o = 0; o < f.nops; ++o) ptrs[o] = cursor.at[o][inner] + start * inner_strides[o];
        run(ptrs, std::min(block, n - start), inner_strides);
        if (++unit == last) return;
        if (++piece < per_row) continue;
        piece = 0;
        std::int64_t k = inner - 1;
        while (++index[k] == f.shape[k]) index[k--] = 0;
        for (; k < inner; ++k) enter(k);
    }
}

}  // namespace tavrel::engine
