// Advanced (integer-array) indexing: the copy an index reads and the elements
// it writes. Both walk the broadcast index shape; at each of its positions the
// indexed axes of the array are fixed, which leaves an operand over the kept
// axes that is copied to or from the matching part of the other side.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "convert.hpp"
#include "engine.hpp"
#include "instantiate.hpp"
#include "parallel.hpp"
#include "scalar_value.hpp"

namespace tavrel {
namespace engine {

namespace {

// An advanced index with its position arrays broadcast together and held as
// dense int64 arrays (converted a run at a time where they are not so already).
struct Positions {
    std::int64_t count = 0;
    std::int64_t axes[kMaxAxes] = {};
    std::int64_t reported_axes[kMaxAxes] = {};
    std::int64_t result_axis = 0;
    std::int64_t ndim = 0;
    std::int64_t shape[kMaxAxes] = {};
    const std::int64_t* at[kMaxAxes] = {};  // each: row-major over shape
    DenseCopy held[kMaxAxes];

    std::int64_t size() const noexcept {
        std::int64_t n = 1;
        for (std::int64_t k = 0; k < ndim; ++k) n *= shape[k];
        return n;
    }
};

// Positions that may share memory with `written` (the target of a scatter)
// are read from a copy: the writes must not move a later position outside
// the bounds checked before them.
Positions broadcast_positions(const AdvancedIndex& index, const Operand* written = nullptr) {
    Positions out;
    out.count = index.count;
    out.result_axis = index.result_axis;
    Operand arrays[kMaxAxes];
    Operand common;
    for (std::int64_t j = 0; j < index.count; ++j) {
        out.axes[j] = index.axes[j];
        out.reported_axes[j] = index.reported_axes[j];
        arrays[j] = describe(*index.positions[j]);
        Operand next;
        try {
            broadcast_shapes(common, arrays[j], next.ndim, next.shape);
        } catch (const std::invalid_argument&) {
            std::string shapes;
            for (std::int64_t i = 0; i < index.count; ++i) {
                const Operand array = describe(*index.positions[i]);
                shapes += shape_text(array.shape, array.ndim) + " ";
            }
            throw std::out_of_range("shape mismatch: indexing arrays could not be broadcast together with shapes " +
                                    shapes);
        }
        common.ndim = next.ndim;
        std::copy(next.shape, next.shape + next.ndim, common.shape);
    }
    out.ndim = common.ndim;
    std::copy(common.shape, common.shape + common.ndim, out.shape);
    for (std::int64_t j = 0; j < index.count; ++j) {
        Operand array = arrays[j];
        broadcast_to(array, out.ndim, out.shape);
        if (array.dtype != DType::int64 || !is_dense(array) || (written != nullptr && may_overlap(*written, array))) {
            out.held[j] = dense_copy(array, DType::int64);
            array = out.held[j].operand;
        }
        out.at[j] = reinterpret_cast<const std::int64_t*>(array.base);
    }
    return out;
}

// The shape an advanced index gives when it is applied to an operand of the given shape.
std::int64_t result_shape(const Positions& index, const Operand& op, std::int64_t* shape) {
    std::int64_t kept[kMaxAxes];
    std::int64_t nkept = 0;
    for (std::int64_t k = 0, j = 0; k < op.ndim; ++k) {
        if (j < index.count && index.axes[j] == k) ++j;
        else kept[nkept++] = op.shape[k];
    }
    const std::int64_t ndim = nkept + index.ndim;
    if (ndim > kMaxAxes)
        throw std::invalid_argument("an array has at most " + std::to_string(kMaxAxes) + " axes, got " +
                                    std::to_string(ndim));
    std::int64_t n = 0;
    for (std::int64_t k = 0; k < index.result_axis; ++k) shape[n++] = kept[k];
    for (std::int64_t k = 0; k < index.ndim; ++k) shape[n++] = index.shape[k];
    for (std::int64_t k = index.result_axis; k < nkept; ++k) shape[n++] = kept[k];
    return ndim;
}

[[noreturn, gnu::cold, gnu::noinline]] void throw_out_of_bounds(std::int64_t p, std::int64_t extent,
                                                                std::int64_t reported_axis) {
    throw std::out_of_range("index " + std::to_string(p) + " is out of bounds for axis " +
                            std::to_string(reported_axis) + " with size " + std::to_string(extent));
}

// Position p along an axis of `extent` positions, counted from 0 (negative
// ones count from the end); NumPy's IndexError when it lies outside.
inline std::int64_t position_in(std::int64_t p, std::int64_t extent, std::int64_t reported_axis) {
    const std::int64_t from_start = p < 0 ? p + extent : p;
    if (static_cast<std::uint64_t>(from_start) >= static_cast<std::uint64_t>(extent)) [[unlikely]]
        throw_out_of_bounds(p, extent, reported_axis);
    return from_start;
}

// Refuses positions outside their axis, as NumPy does, before anything is
// written. The walks check each position again as they use it: an index
// array that another thread rewrites meanwhile must not send a read or a
// write outside the array.
void check_positions(const Positions& index, const Operand& op) {
    const std::int64_t size = index.size();
    for (std::int64_t j = 0; j < index.count; ++j) {
        const std::int64_t extent = op.shape[index.axes[j]];
        const std::int64_t* p = index.at[j];
        for (std::int64_t i = 0; i < size; ++i) position_in(p[i], extent, index.reported_axes[j]);
    }
}

// Walks positions [first, last) of the index: for each, run(array part,
// result part). `array` is the indexed operand, `result` an operand of the
// result's shape.
template <class Run>
void for_each_index_position(const Positions& index, const Operand& array, const Operand& result,
                             std::int64_t first, std::int64_t last, Run&& run) {
    if (first >= last) return;
    std::int64_t array_at[kMaxAxes], result_at[kMaxAxes];
    for (std::int64_t k = 0; k < kMaxAxes; ++k) array_at[k] = result_at[k] = -1;
    std::int64_t counter[kMaxAxes] = {};
    for (std::int64_t k = index.ndim - 1, rest = first; k >= 0; --k) {
        counter[k] = rest % index.shape[k];
        rest /= index.shape[k];
    }
    for (std::int64_t i = first; i < last; ++i) {
        for (std::int64_t j = 0; j < index.count; ++j) {
            const std::int64_t k = index.axes[j];
            array_at[k] = position_in(index.at[j][i], array.shape[k], index.reported_axes[j]);
        }
        for (std::int64_t k = 0; k < index.ndim; ++k) result_at[index.result_axis + k] = counter[k];
        run(fix_axes(array, array_at), fix_axes(result, result_at));
        for (std::int64_t k = index.ndim - 1; k >= 0 && ++counter[k] == index.shape[k]; --k) counter[k] = 0;
    }
}

// An index that fixes every axis of the array names single elements, which
// are moved in one loop over the positions rather than as parts of no axes.
bool names_elements(const Positions& index, const Operand& array) { return index.count == array.ndim; }

// Finds the element that position i of such an index names in the array. It
// holds what it reads by value: stores through the element pointers it
// gives then cannot be taken to change it, so it stays in registers.
struct ElementLocator {
    Operand array;
    const std::int64_t* at[kMaxAxes] = {};  // the positions along axis k (index axes are the array's axes, in order)
    std::int64_t reported_axes[kMaxAxes] = {};

    ElementLocator(const Positions& index, const Operand& indexed) : array(indexed) {
        std::copy(index.at, index.at + index.count, at);
        std::copy(index.reported_axes, index.reported_axes + index.count, reported_axes);
    }

    char* operator()(std::int64_t i) const {
        std::int64_t where[kMaxAxes];
        for (std::int64_t k = 0; k < array.ndim; ++k) where[k] = position_in(at[k][i], array.shape[k], reported_axes[k]);
        return element_address(array, where);
    }
};

// Copies the elements positions [first, last) name into out, dense in their order.
void gather_elements(const Positions& index, const Operand& array, char* out, std::int64_t first, std::int64_t last) {
    dispatch_size(itemsize_of(array.dtype), [&]<class U>() {
        const ElementLocator element(index, array);
        for (std::int64_t i = first; i < last; ++i) std::memcpy(out + i * sizeof(U), element(i), sizeof(U));
    });
}

// Writes source (of the index's shape, broadcast) into the elements the
// positions name, in order, so that the last of repeated positions stays.
void scatter_elements(const Positions& index, const Operand& array, const Operand& source) {
    dispatch_size(itemsize_of(array.dtype), [&]<class U>() {
        const ElementLocator element(index, array);
        const Operand values = source;
        std::int64_t counter[kMaxAxes] = {};
        const std::int64_t size = index.size();
        for (std::int64_t i = 0; i < size; ++i) {
            std::memcpy(element(i), element_address(values, counter), sizeof(U));
            for (std::int64_t k = values.ndim - 1; k >= 0 && ++counter[k] == values.shape[k]; --k) counter[k] = 0;
        }
    });
}

// Copies src into dst (same shape and element type); single elements skip the traversal.
struct PartCopy {
    std::int64_t item;

    void operator()(const Operand& dst, const Operand& src) const {
        if (dst.ndim != 0) return copy_cast(dst, src);
        std::memcpy(dst.base, src.base, static_cast<std::size_t>(item));
    }
};

void scatter_operand(const Operand& target, const AdvancedIndex& key, Operand source) {
    const Positions index = broadcast_positions(key, &target);
    std::int64_t shape[kMaxAxes];
    const std::int64_t ndim = result_shape(index, target, shape);
    conversion(source.dtype, target.dtype);
    const PartCopy copy{itemsize_of(target.dtype)};
    const Operand original = source;
    if (!broadcast_value(source, ndim, shape))
        throw std::invalid_argument("shape mismatch: value array of shape " + shape_text(original.shape, original.ndim) +
                                    " could not be broadcast to indexing result of shape " + shape_text(shape, ndim));
    check_positions(index, target);
    // A source that shares memory with the target is read from a copy taken
    // first, and so is one of another element type, converted there a run at a time.
    DenseCopy held;
    if (original.dtype != target.dtype || may_overlap(target, original)) {
        held = dense_copy(original, target.dtype);
        source = held.operand;
        broadcast_value(source, ndim, shape);
    }
    // Positions repeated in the index are written in order, the last value staying.
    const LockReleased unlocked(source.size() * itemsize_of(target.dtype) >= kReleaseBytes);
    if (names_elements(index, target)) return scatter_elements(index, target, source);
    for_each_index_position(index, target, source, 0, index.size(),
                            [&](const Operand& dst, const Operand& src) { copy(dst, src); });
}

}  // namespace
}  // namespace engine

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::gather(const AdvancedIndex& key) const
    requires is_view
{
    const engine::Positions index = engine::broadcast_positions(key);
    const engine::Operand source = engine::describe(*this);
    std::int64_t shape[kMaxAxes];
    const std::int64_t ndim = engine::result_shape(index, source, shape);
    // Positions that name single elements are checked as they are copied (a
    // pass of its own would cost a quarter of the time); positions that name
    // parts are checked before the result, which may be far larger, is made.
    const bool elements = engine::names_elements(index, source);
    if (!elements) engine::check_positions(index, source);
    Owner out = make_owner<L>(shape, ndim, this->dtype());
    const engine::PartCopy copy{itemsize_of(this->dtype())};
    const engine::Operand result = engine::describe(out);
    const std::int64_t bytes = out.nbytes();
    const engine::LockReleased unlocked(bytes >= engine::kReleaseBytes);
    // Each position writes its own part of the result.
    const std::int64_t positions = index.size();
    const std::int64_t parts = bytes >= engine::kSplitBytes ? std::min<std::int64_t>(positions, 2 * engine::split_threads()) : 1;
    auto gather_part = [&](std::int64_t i) {
        if (elements)
            return engine::gather_elements(index, source, static_cast<char*>(out.data), positions * i / parts,
                                           positions * (i + 1) / parts);
        engine::for_each_index_position(index, source, result, positions * i / parts, positions * (i + 1) / parts,
                                        [&](const engine::Operand& src, const engine::Operand& dst) { copy(dst, src); });
    };
    // Parts that run at once may each find a position outside its axis; the
    // error names the first in the order of the index arrays, as NumPy's does.
    try {
        engine::run_tasks(parts, gather_part);
    } catch (const std::out_of_range&) {
        engine::check_positions(index, source);
        throw;
    }
    return out;
}

template <class L, class S>
void ArrayImpl<L, S>::scatter(const AdvancedIndex& index, const ArrayOperand& source) const
    requires is_view
{
    engine::check_writable(this->read_only);
    engine::scatter_operand(engine::describe(*this), index, engine::describe(source));
}

template <class L, class S>
void ArrayImpl<L, S>::scatter_fill(const AdvancedIndex& index, Scalar value) const
    requires is_view
{
    engine::check_writable(this->read_only);
    engine::ElementBuffer element;
    engine::scalar_to_element(value, this->dtype(), element.bytes);
    engine::scatter_operand(engine::describe(*this), index, engine::scalar_operand(element.bytes, this->dtype()));
}

#define TAVREL_INSTANTIATE_VIEW(L)                                                                          \
    template ArrayImpl<L, ViewPolicy>::Owner ArrayImpl<L, ViewPolicy>::gather(const AdvancedIndex&) const; \
    template void ArrayImpl<L, ViewPolicy>::scatter_fill(const AdvancedIndex&, Scalar) const;              \
    template void ArrayImpl<L, ViewPolicy>::scatter(const AdvancedIndex&, const ArrayOperand&) const;
TAVREL_INSTANTIATE_VIEW(TavrelOffsetsPolicy)
TAVREL_INSTANTIATE_VIEW(SOArrayPolicy)
#undef TAVREL_INSTANTIATE_VIEW

}  // namespace tavrel
