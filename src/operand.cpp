#include "operand.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "traversal.hpp"

namespace tavrel {

bool may_share_memory(const ArrayOperand& a, const ArrayOperand& b) {
    return engine::may_overlap(engine::describe(a), engine::describe(b));
}

std::optional<StridedMemory> strided_memory(const ArrayOperand& a) {
    const engine::Operand op = engine::describe(a);
    StridedMemory memory;
    memory.data = op.base;
    for (std::int64_t k = 0; k < op.ndim; ++k) memory.strides[k] = op.strides[k];
    const std::int64_t p = op.indirect_axis;
    if (p >= 0) {
        if (op.shape[p] > 1) return std::nullopt;
        memory.strides[p] = 0;
        // No element to address when the axis is empty.
        memory.data = op.shape[p] == 1 ? block_at(op.base, op.post_offset) : nullptr;
    }
    return memory;
}

std::optional<GatheredBlocks> gathered_blocks(const ArrayOperand& a) {
    const engine::Operand op = engine::describe(a);
    const std::int64_t p = op.indirect_axis;
    if (p < 0 || op.shape[p] <= 1) return std::nullopt;
    GatheredBlocks gathered;
    gathered.axis = p;
    for (std::int64_t i = 0; i < op.shape[p]; ++i) gathered.blocks.push_back(block_at(op.base + i * op.strides[p], 0));
    return gathered;
}

std::string shape_text(const std::int64_t* sizes, std::int64_t ndim, const char* separator) {
    std::string s = "(";
    for (std::int64_t k = 0; k < ndim; ++k) {
        if (k) s += separator;
        s += std::to_string(sizes[k]);
    }
    if (ndim == 1) s += ",";
    return s + ")";
}

}  // namespace tavrel

namespace tavrel::engine {

bool broadcast_to(Operand& op, std::int64_t ndim, const std::int64_t* shape) {
    if (op.ndim > ndim) return false;
    const std::int64_t lead = ndim - op.ndim;
    Operand out = op;
    out.ndim = ndim;
    for (std::int64_t k = 0; k < ndim; ++k) {
        out.shape[k] = shape[k];
        if (k < lead) {
            out.strides[k] = 0;
            continue;
        }
        const std::int64_t extent = op.shape[k - lead];
        if (extent == shape[k]) {
            out.strides[k] = op.strides[k - lead];
        } else if (extent == 1) {
            out.strides[k] = 0;
        } else {
            return false;
        }
    }
    out.indirect_axis = op.indirect_axis >= 0 ? op.indirect_axis + lead : -1;
    op = out;
    return true;
}

void broadcast_shapes(const Operand& a, const Operand& b, std::int64_t& ndim, std::int64_t* shape) {
    ndim = std::max(a.ndim, b.ndim);
    for (std::int64_t k = 0; k < ndim; ++k) {
        const std::int64_t ka = k - (ndim - a.ndim), kb = k - (ndim - b.ndim);
        const std::int64_t ea = ka >= 0 ? a.shape[ka] : 1, eb = kb >= 0 ? b.shape[kb] : 1;
        if (ea != eb && ea != 1 && eb != 1)
            throw std::invalid_argument("operands could not be broadcast together with shapes " +
                                        shape_text(a.shape, a.ndim) + " " + shape_text(b.shape, b.ndim) + " ");
        shape[k] = ea == 1 ? eb : ea;
    }
}

namespace {

// Removes axis 0, which has extent 1; an indirect axis 0 is resolved to its one block.
void drop_leading_unit_axis(Operand& op) {
    if (op.indirect_axis == 0) {
        op.base = block_at(op.base, op.post_offset);
        op.post_offset = 0;
    }
    op.indirect_axis = op.indirect_axis > 0 ? op.indirect_axis - 1 : -1;
    for (std::int64_t k = 1; k < op.ndim; ++k) {
        op.shape[k - 1] = op.shape[k];
        op.strides[k - 1] = op.strides[k];
    }
    --op.ndim;
}

}  // namespace

bool broadcast_value(Operand& source, std::int64_t ndim, const std::int64_t* shape) {
    // As in NumPy's assignment, a source may carry extra leading axes of extent 1.
    Operand out = source;
    while (out.ndim > ndim && out.shape[0] == 1) drop_leading_unit_axis(out);
    if (!broadcast_to(out, ndim, shape)) return false;
    source = out;
    return true;
}

void broadcast_source(Operand& source, const Operand& target) {
    const Operand original = source;
    if (!broadcast_value(source, target.ndim, target.shape))
        throw std::invalid_argument("could not broadcast input array from shape " +
                                    shape_text(original.shape, original.ndim) + " into shape " +
                                    shape_text(target.shape, target.ndim));
}

bool is_dense(const Operand& op) {
    if (op.indirect_axis >= 0) return false;
    std::int64_t stride = itemsize_of(op.dtype);
    for (std::int64_t k = op.ndim - 1; k >= 0; --k) {
        if (op.shape[k] != 1 && op.strides[k] != stride) return false;
        stride *= op.shape[k];
    }
    return true;
}

Operand fix_axes(const Operand& op, const std::int64_t* at) {
    Operand out;
    out.dtype = op.dtype;
    std::int64_t direct = 0;  // bytes of the fixed direct axes
    for (std::int64_t k = 0; k < op.ndim; ++k) {
        if (at[k] < 0) {
            out.shape[out.ndim] = op.shape[k];
            out.strides[out.ndim] = op.strides[k];
            if (k == op.indirect_axis) out.indirect_axis = out.ndim;
            ++out.ndim;
        } else if (k != op.indirect_axis) {
            direct += at[k] * op.strides[k];
        }
    }
    const std::int64_t p = op.indirect_axis;
    if (p < 0) {
        out.base = op.base + direct;
    } else if (at[p] >= 0) {
        out.base = block_at(op.base + at[p] * op.strides[p], op.post_offset) + direct;
    } else {
        out.base = op.base;
        out.post_offset = op.post_offset + direct;
    }
    return out;
}

Operand scalar_operand(const void* address, DType type) {
    Operand op;
    op.base = static_cast<char*>(const_cast<void*>(address));
    op.dtype = type;
    return op;
}

Operand dense_operand(void* base, DType type, std::int64_t ndim, const std::int64_t* shape) {
    Operand op;
    op.base = static_cast<char*>(base);
    op.dtype = type;
    op.ndim = ndim;
    std::int64_t stride = itemsize_of(type);
    for (std::int64_t k = ndim - 1; k >= 0; --k) {
        op.shape[k] = shape[k];
        op.strides[k] = stride;
        stride *= shape[k];
    }
    return op;
}

namespace {

// Calls f(lo, hi) with the byte range [lo, hi) of every block the operand
// touches: the span of the direct axes from each block the indirect axis reads.
template <class F>
void for_each_block_range(const Operand& op, F&& f) {
    if (op.size() == 0) return;
    auto span = [&](const char* start) {
        const char* lo = start;
        const char* hi = start + itemsize_of(op.dtype);
        for (std::int64_t k = 0; k < op.ndim; ++k) {
            if (k == op.indirect_axis) continue;
            const std::int64_t reach = (op.shape[k] - 1) * op.strides[k];
            (reach < 0 ? lo : hi) += reach;
        }
        f(lo, hi);
    };
    const std::int64_t p = op.indirect_axis;
    if (p < 0) {
        span(op.base);
        return;
    }
    for (std::int64_t i = 0; i < op.shape[p]; ++i) span(block_at(op.base + i * op.strides[p], op.post_offset));
}

}  // namespace

bool may_overlap(const Operand& a, const Operand& b) {
    bool overlap = false;
    for_each_block_range(a, [&](const char* alo, const char* ahi) {
        if (overlap) return;
        for_each_block_range(b, [&](const char* blo, const char* bhi) {
            if (alo < bhi && blo < ahi) overlap = true;
        });
    });
    return overlap;
}

bool has_internal_overlap(const Operand& op) {
    if (op.size() <= 1) return false;
    // Within a block: sorted by step, each axis must step past everything the
    // smaller axes reach.
    std::int64_t steps[kMaxAxes], extents[kMaxAxes];
    std::int64_t count = 0;
    for (std::int64_t k = 0; k < op.ndim; ++k) {
        if (op.shape[k] == 1 || k == op.indirect_axis) continue;
        if (op.strides[k] == 0) return true;
        steps[count] = op.strides[k] < 0 ? -op.strides[k] : op.strides[k];
        extents[count++] = op.shape[k];
    }
    std::int64_t order[kMaxAxes];
    for (std::int64_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order, order + count, [&](std::int64_t x, std::int64_t y) { return steps[x] < steps[y]; });
    std::int64_t reach = itemsize_of(op.dtype);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t k = order[i];
        if (steps[k] < reach) return true;
        reach += steps[k] * (extents[k] - 1);
    }
    if (op.indirect_axis < 0) return false;
    // Across blocks: no two block ranges may intersect (a table entry read
    // twice gives the same range twice). Sorted by start, a range intersects
    // an earlier one exactly when it starts before the furthest end so far.
    std::vector<std::pair<const char*, const char*>> ranges;
    ranges.reserve(static_cast<std::size_t>(op.shape[op.indirect_axis]));
    for_each_block_range(op, [&](const char* lo, const char* hi) { ranges.emplace_back(lo, hi); });
    std::sort(ranges.begin(), ranges.end());
    const char* end = nullptr;
    for (const auto& [lo, hi] : ranges) {
        if (end != nullptr && lo < end) return true;
        end = std::max(end, hi);
    }
    return false;
}

namespace {

// Sets moved to the operands with their axes in the given order (axis k of
// each is its axis order[k]); false, leaving moved unset, when the order is the
// identity.
bool permuted_operands(const Operand* const* operands, int nops, const std::int64_t* order, Operand* moved) {
    const std::int64_t ndim = operands[0]->ndim;
    bool identity = true;
    for (std::int64_t k = 0; k < ndim; ++k) identity = identity && order[k] == k;
    if (identity) return false;
    for (int o = 0; o < nops; ++o) {
        const Operand& src = *operands[o];
        Operand& dst = moved[o];
        dst = src;
        dst.indirect_axis = -1;
        for (std::int64_t k = 0; k < ndim; ++k) {
            dst.shape[k] = src.shape[order[k]];
            dst.strides[k] = src.strides[order[k]];
            if (order[k] == src.indirect_axis) dst.indirect_axis = k;
        }
    }
    return true;
}

// Every axis that is indirect in one of the operands in front of the others,
// each group keeping its order.
void blocks_outermost(const Operand* const* operands, int nops, std::int64_t* order) {
    const std::int64_t ndim = operands[0]->ndim;
    std::int64_t count = 0;
    auto gathered = [&](std::int64_t k) {
        for (int o = 0; o < nops; ++o)
            if (operands[o]->indirect_axis == k) return true;
        return false;
    };
    for (std::int64_t k = 0; k < ndim; ++k)
        if (gathered(k)) order[count++] = k;
    for (std::int64_t k = 0; k < ndim; ++k)
        if (!gathered(k)) order[count++] = k;
}

// NumPy's iterator order: from the innermost axis outwards, each axis moves
// inward past another only when every operand that steps along both steps
// less along it (an operand with stride 0 on either has no say); a gathered
// axis counts as stepping farther than any direct one.
void memory_order(const Operand* const* operands, int nops, std::int64_t* order) {
    const std::int64_t ndim = operands[0]->ndim;
    auto step = [&](int o, std::int64_t k) -> std::uint64_t {
        const Operand& op = *operands[o];
        if (k == op.indirect_axis) return std::numeric_limits<std::uint64_t>::max();
        const std::int64_t s = op.strides[k];
        return s < 0 ? 0 - static_cast<std::uint64_t>(s) : static_cast<std::uint64_t>(s);
    };
    std::int64_t inner[kMaxAxes];  // axes from the innermost out
    for (std::int64_t i = 0; i < ndim; ++i) inner[i] = ndim - 1 - i;
    for (std::int64_t i0 = 1; i0 < ndim; ++i0) {
        const std::int64_t moving = inner[i0];
        std::int64_t to = i0;
        for (std::int64_t i1 = i0 - 1; i1 >= 0; --i1) {
            bool ambiguous = true, inward = false;
            for (int o = 0; o < nops; ++o) {
                const std::uint64_t s0 = step(o, moving), s1 = step(o, inner[i1]);
                if (s0 == 0 || s1 == 0) continue;
                if (s1 <= s0) inward = false;
                else if (ambiguous) inward = true;
                ambiguous = false;
            }
            if (ambiguous) continue;
            if (!inward) break;
            to = i1;
        }
        for (std::int64_t i = i0; i > to; --i) inner[i] = inner[i - 1];
        inner[to] = moving;
    }
    for (std::int64_t k = 0; k < ndim; ++k) order[k] = inner[ndim - 1 - k];
}

}  // namespace

Frame make_frame(const Operand* const* operands, int nops, AxisOrder order) {
    Operand moved[kMaxOperands];
    const Operand* moved_ptrs[kMaxOperands];
    if (order != AxisOrder::as_given) {
        std::int64_t axes[kMaxAxes];
        if (order == AxisOrder::blocks_outermost) blocks_outermost(operands, nops, axes);
        else memory_order(operands, nops, axes);
        if (permuted_operands(operands, nops, axes, moved)) {
            for (int o = 0; o < nops; ++o) moved_ptrs[o] = &moved[o];
            operands = moved_ptrs;
        }
    }
    Frame f;
    f.nops = nops;
    const std::int64_t ndim = operands[0]->ndim;
    std::int64_t shape[kMaxAxes];
    for (std::int64_t k = 0; k < ndim; ++k) shape[k] = operands[0]->shape[k];
    Frame::Op ops[kMaxOperands];
    for (int o = 0; o < nops; ++o) {
        const Operand& src = *operands[o];
        Frame::Op& op = ops[o];
        op.base = src.base;
        op.indirect_axis = src.indirect_axis;
        op.post_offset = src.post_offset;
        for (std::int64_t k = 0; k < ndim; ++k) op.strides[k] = src.strides[k];
        // An indirect axis that always selects the same table entry (extent 1 or
        // stride 0) is a single block: read it once.
        const std::int64_t p = op.indirect_axis;
        if (p >= 0) {
            if (shape[p] == 1 || op.strides[p] == 0) {
                op.base = block_at(op.base, op.post_offset);
                op.indirect_axis = -1;
                op.strides[p] = 0;
            }
        }
    }
    auto indirect_in_source = [&](std::int64_t k) {
        for (int o = 0; o < nops; ++o)
            if (ops[o].indirect_axis == k) return true;
        return false;
    };
    auto indirect_in_frame = [&](std::int64_t k) {
        for (int o = 0; o < nops; ++o)
            if (f.ops[o].indirect_axis == k) return true;
        return false;
    };
    for (int o = 0; o < nops; ++o) {
        f.ops[o].base = ops[o].base;
        f.ops[o].post_offset = ops[o].post_offset;
        f.ops[o].indirect_axis = -1;
    }
    // Keep axes of extent > 1 (and indirect ones), merging each into the previous
    // kept axis when that one is contiguous over it in every operand.
    for (std::int64_t k = 0; k < ndim; ++k) {
        const bool indirect = indirect_in_source(k);
        if (shape[k] == 1 && !indirect) continue;
        const std::int64_t last = f.ndim - 1;
        bool merge = last >= 0 && !indirect && !indirect_in_frame(last);
        for (int o = 0; o < nops && merge; ++o) merge = f.ops[o].strides[last] == ops[o].strides[k] * shape[k];
        if (merge) {
            for (int o = 0; o < nops; ++o) f.ops[o].strides[last] = ops[o].strides[k];
            f.shape[last] *= shape[k];
            continue;
        }
        f.shape[f.ndim] = shape[k];
        for (int o = 0; o < nops; ++o) {
            f.ops[o].strides[f.ndim] = ops[o].strides[k];
            if (ops[o].indirect_axis == k) f.ops[o].indirect_axis = f.ndim;
        }
        ++f.ndim;
    }
    // The innermost run must be direct in every operand.
    if (f.ndim == 0 || indirect_in_frame(f.ndim - 1)) {
        f.shape[f.ndim] = 1;
        for (int o = 0; o < nops; ++o) f.ops[o].strides[f.ndim] = 0;
        ++f.ndim;
    }
    return f;
}

}  // namespace tavrel::engine
