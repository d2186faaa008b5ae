// Advanced (integer-array) indexing: the copy an index reads and the elements
// it writes. Both walk the broadcast index shape; at each of its positions the
// indexed axes of the array are fixed, which leaves an operand over the kept
// axes that is copied to or from the matching part of the other side.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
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

// An advanced index with its position arrays broadcast together, each read as
// int64 values one step apart in the row-major order of the broadcast shape:
// strided ones in place (the columns of an (n, k) array, which
// numpy.unravel_index gives), others from a dense copy converted a run at a
// time. Broadcast ones are copied too, as NumPy does: an index too large to
// hold is refused with MemoryError before it is walked.
struct Positions {
    std::int64_t count = 0;
    std::int64_t axes[kMaxAxes] = {};
    std::int64_t reported_axes[kMaxAxes] = {};
    std::int64_t result_axis = 0;
    std::int64_t ndim = 0;
    std::int64_t shape[kMaxAxes] = {};
    const std::int64_t* at[kMaxAxes] = {};
    std::int64_t step[kMaxAxes] = {};  // in elements
    DenseCopy held[kMaxAxes];

    // Index array j's position number i, in the row-major order of the broadcast shape.
    std::int64_t position(std::int64_t j, std::int64_t i) const noexcept { return at[j][i * step[j]]; }

    std::int64_t size() const noexcept {
        std::int64_t n = 1;
        for (std::int64_t k = 0; k < ndim; ++k) n *= shape[k];
        return n;
    }
};

// The step in elements that leads from each element of an int64 operand to the
// next in row-major order, when one step other than 0 does so over every axis.
std::optional<std::int64_t> uniform_step(const Operand& op) {
    constexpr std::int64_t item = sizeof(std::int64_t);
    if (op.dtype != DType::int64 || op.indirect_axis >= 0 || reinterpret_cast<std::uintptr_t>(op.base) % item != 0)
        return std::nullopt;
    std::optional<std::int64_t> step;
    std::int64_t inner = 1;
    for (std::int64_t k = op.ndim - 1; k >= 0; --k) {
        if (op.shape[k] == 1) continue;
        if (op.strides[k] % item != 0 || op.strides[k] == 0) return std::nullopt;
        std::int64_t expected = 0;
        if (!step) step = op.strides[k] / item;
        else if (__builtin_mul_overflow(*step, inner, &expected) || op.strides[k] / item != expected) return std::nullopt;
        if (__builtin_mul_overflow(inner, op.shape[k], &inner)) return std::nullopt;
    }
    return step.value_or(0);
}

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
        std::optional<std::int64_t> step = uniform_step(array);
        if (!step || (written != nullptr && may_overlap(*written, array))) {
            out.held[j] = dense_copy(array, DType::int64);
            array = out.held[j].operand;
            step = 1;
        }
        out.at[j] = reinterpret_cast<const std::int64_t*>(array.base);
        out.step[j] = *step;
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
    engine::check_axis_count(ndim);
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
void check_positions(const Positions& index, const Operand& op, bool large = false) {
    const std::int64_t size = index.size();
    const auto check_range = [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t j = 0; j < index.count; ++j) {
            const std::int64_t extent = op.shape[index.axes[j]];
            for (std::int64_t i = first; i < last; ++i) position_in(index.position(j, i), extent, index.reported_axes[j]);
        }
    };
    const std::int64_t parts = large ? 2 * split_threads() : 1;
    if (parts == 1) return check_range(0, size);
    auto check_part = [&](std::int64_t i) { check_range(size * i / parts, size * (i + 1) / parts); };
    // The error names the first position outside its axis in the order of the index arrays, as NumPy's does.
    try {
        run_tasks(parts, check_part);
    } catch (const std::out_of_range&) {
        check_range(0, size);
        throw;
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
            array_at[k] = position_in(index.position(j, i), array.shape[k], index.reported_axes[j]);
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
    // The positions along axis k (index axes are the array's axes, in order), step[k] apart.
    const std::int64_t* at[kMaxAxes] = {};
    std::int64_t step[kMaxAxes] = {};
    std::int64_t reported_axes[kMaxAxes] = {};

    ElementLocator(const Positions& index, const Operand& indexed) : array(indexed) {
        std::copy(index.at, index.at + index.count, at);
        std::copy(index.step, index.step + index.count, step);
        std::copy(index.reported_axes, index.reported_axes + index.count, reported_axes);
    }

    char* operator()(std::int64_t i) const {
        std::int64_t where[kMaxAxes];
        locate(i, where);
        return element_address(array, where);
    }

    // Position i's element when its position along axis 0 lies in [first, last), else nullptr.
    char* within(std::int64_t i, std::int64_t first, std::int64_t last) const {
        std::int64_t where[kMaxAxes];
        locate(i, where);
        return where[0] >= first && where[0] < last ? element_address(array, where) : nullptr;
    }

private:
    // Each position is read once: one another thread rewrites cannot pass
    // the check and then be used with a different value.
    void locate(std::int64_t i, std::int64_t* where) const {
        for (std::int64_t k = 0; k < array.ndim; ++k)
            where[k] = position_in(at[k][i * step[k]], array.shape[k], reported_axes[k]);
    }
};

// Positions are turned into addresses a batch at a time and each element is
// requested from memory as soon as its address is known, before the first
// one is moved: random positions into a large array miss the cache, and the
// requests of a batch wait for memory together rather than one after another
// (measured, one thread: a gather of random elements from 72 MB 1.7 times as
// fast; batches of 64 to 256 measured alike, 8 gained little).
constexpr std::int64_t kAddressBatch = 128;

// Copies the elements positions [first, last) name into out, dense in their order.
void gather_elements(const Positions& index, const Operand& array, char* out, std::int64_t first, std::int64_t last) {
    dispatch_size(itemsize_of(array.dtype), [&]<class U>() {
        const ElementLocator element(index, array);
        const char* from[kAddressBatch];
        for (std::int64_t i = first; i < last; i += kAddressBatch) {
            const std::int64_t n = std::min(kAddressBatch, last - i);
            for (std::int64_t j = 0; j < n; ++j) __builtin_prefetch(from[j] = element(i + j));
            for (std::int64_t j = 0; j < n; ++j) std::memcpy(out + (i + j) * sizeof(U), from[j], sizeof(U));
        }
    });
}

// Writes source (of the index's shape, broadcast) into the elements the
// positions name, in order, so that the last of repeated positions stays.
// `tasks` tasks share the array's axis 0 in ranges: each walks every position
// and writes those in its range, so that each element is written by one task
// in the order of the positions, whatever the number of threads.
void scatter_elements(const Positions& index, const Operand& array, const Operand& source, std::int64_t tasks) {
    dispatch_size(itemsize_of(array.dtype), [&]<class U>() {
        const ElementLocator element(index, array);
        const std::int64_t size = index.size(), extent = array.shape[0];
        auto write_range = [&](std::int64_t t) {
            const std::int64_t first = extent * t / tasks, last = extent * (t + 1) / tasks;
            std::int64_t counter[kMaxAxes] = {};
            char* to[kAddressBatch];
            const char* from[kAddressBatch];
            std::int64_t pending = 0;
            const auto write_pending = [&] {
                for (std::int64_t j = 0; j < pending; ++j) std::memcpy(to[j], from[j], sizeof(U));
                pending = 0;
            };
            for (std::int64_t i = 0; i < size; ++i) {
                if (char* target = element.within(i, first, last)) {
                    __builtin_prefetch(to[pending] = target, 1);
                    from[pending] = element_address(source, counter);
                    if (++pending == kAddressBatch) write_pending();
                }
                for (std::int64_t k = source.ndim - 1; k >= 0 && ++counter[k] == source.shape[k]; --k) counter[k] = 0;
            }
            write_pending();
        };
        run_tasks(tasks, write_range);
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
    // The positions read and the elements written.
    const std::int64_t bytes = index.size() * index.count * 8 + source.size() * itemsize_of(target.dtype);
    const LockReleased unlocked(bytes >= kReleaseBytes);
    check_positions(index, target, bytes >= kSplitBytes);
    // A source that shares memory with the target is read from a copy taken
    // first, and so is one of another element type, converted there a run at a time.
    DenseCopy held;
    if (original.dtype != target.dtype || may_overlap(target, original)) {
        held = dense_copy(original, target.dtype);
        source = held.operand;
        broadcast_value(source, ndim, shape);
    }
    // Positions repeated in the index are written in order, the last value staying.
    // Ranges of axis 0 hold separate elements only where no two of the target's
    // elements share memory (one ndarray gathered twice, a stride of 0); else
    // one task writes them all, in order.
    if (names_elements(index, target)) {
        const bool split = bytes >= kSplitBytes && !has_internal_overlap(target);
        // (A split has positions, all checked, so axis 0 is not empty.)
        return scatter_elements(index, target, source, split ? std::min<std::int64_t>(split_threads(), target.shape[0]) : 1);
    }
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
