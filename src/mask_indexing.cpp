// Boolean-mask indexing: the copy a mask reads and the elements it writes. The
// mask is laid over the axes of the View it indexes (stride 0 on the others),
// so that one walk over View and mask together meets the selected elements in
// the order of the result, run by run: a read compresses each run into the
// result, a write stores into the selected elements of each run.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert.hpp"
#include "cpu_dispatch.hpp"
#include "engine.hpp"
#include "instantiate.hpp"
#include "parallel.hpp"
#include "scalar_value.hpp"
#include "tavrel/element_access.hpp"
#include "traversal.hpp"

namespace tavrel {
namespace engine {

namespace {

// A mask byte selects when it is not zero, as NumPy reads bool elements.
[[gnu::always_inline]] inline bool selects(const char* m) { return load<bool>(m); }

// The mask bytes a contiguous mask is skipped by when none of them selects.
constexpr std::int64_t kGroup = 16;

[[gnu::always_inline]] inline bool none_selected(const char* m) {
    return (load<std::uint64_t>(m) | load<std::uint64_t>(m + 8)) == 0;
}

using CountFn = std::int64_t (*)(const char* mask, std::int64_t stride, std::int64_t n);

struct CountKernel {
    [[gnu::always_inline]] static std::int64_t run(const char* m, std::int64_t ms, std::int64_t n) {
        if (ms == 0) return selects(m) ? n : 0;
        std::int64_t total = 0;
        if (ms != 1) {
            for (std::int64_t i = 0; i < n; ++i) total += selects(m + i * ms);
            return total;
        }
        // Blocks whose count fits 32 bits, which the compiler vectorises.
        constexpr std::int64_t kBlock = std::int64_t{1} << 20;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(m);
        for (std::int64_t start = 0; start < n; start += kBlock) {
            const std::int64_t end = std::min(n, start + kBlock);
            std::uint32_t count = 0;
            for (std::int64_t i = start; i < end; ++i) count += bytes[i] != 0;
            total += count;
        }
        return total;
    }
};

using CompressFn = std::int64_t (*)(const char* src, std::int64_t ss, const char* m, std::int64_t ms, std::int64_t n,
                                    char* out, std::int64_t room);

// Copies the selected elements of a run to out, in order, at most `room` of
// them (the room must hold every selected one); returns how many.
template <class U>
struct CompressKernel {
    [[gnu::always_inline]] static std::int64_t run(const char* src, std::int64_t ss, const char* m, std::int64_t ms,
                                                   std::int64_t n, char* out, std::int64_t room) {
        constexpr auto item = static_cast<std::int64_t>(sizeof(U));
        if (ms == 0) {
            if (!selects(m)) return 0;
            for (std::int64_t i = 0; i < n; ++i) store<U>(out + i * item, load<U>(src + i * ss));
            return n;
        }
        // Every element is stored at the next free place, which only a selected
        // one advances: no branch to mispredict on a mixed mask. A group of
        // unselected elements is skipped whole, for sparse masks; stopping once
        // the room is full keeps the store inside it.
        std::int64_t i = 0, j = 0;
        if (ms == 1) {
            for (; i + kGroup <= n && room - j > kGroup; i += kGroup) {
                if (none_selected(m + i)) continue;
                for (std::int64_t g = i; g < i + kGroup; ++g) {
                    store<U>(out + j * item, load<U>(src + g * ss));
                    j += selects(m + g);
                }
            }
        }
        for (; i < n && j < room; ++i) {
            store<U>(out + j * item, load<U>(src + i * ss));
            j += selects(m + i * ms);
        }
        return j;
    }
};

using MaskedFillFn = void (*)(char* dst, std::int64_t ds, const char* m, std::int64_t ms, std::int64_t n,
                              const void* value);

// Writes value into the selected elements of a run, and only into those.
template <class U>
struct MaskedFillKernel {
    [[gnu::always_inline]] static void run(char* dst, std::int64_t ds, const char* m, std::int64_t ms, std::int64_t n,
                                           const void* value) {
        const U v = load<U>(static_cast<const char*>(value));
        if (ms == 0) {
            if (!selects(m)) return;
            for (std::int64_t i = 0; i < n; ++i) store<U>(dst + i * ds, v);
            return;
        }
        if (ds == static_cast<std::int64_t>(sizeof(U)) && ms == 1) {
            for (std::int64_t i = 0; i < n; ++i)
                if (selects(m + i)) store<U>(dst + i * sizeof(U), v);
            return;
        }
        for (std::int64_t i = 0; i < n; ++i)
            if (selects(m + i * ms)) store<U>(dst + i * ds, v);
    }
};

using PlaceFn = std::int64_t (*)(char* dst, std::int64_t ds, const char* m, std::int64_t ms, std::int64_t n,
                                 const char* src, std::int64_t room);

// Writes the next elements of the dense src, at most `room` of them, into the
// selected elements of a run, and only into those; returns how many were read.
template <class U>
struct PlaceKernel {
    [[gnu::always_inline]] static std::int64_t run(char* dst, std::int64_t ds, const char* m, std::int64_t ms,
                                                   std::int64_t n, const char* src, std::int64_t room) {
        constexpr auto item = static_cast<std::int64_t>(sizeof(U));
        if (ms == 0) {
            if (!selects(m)) return 0;
            n = std::min(n, room);
            for (std::int64_t i = 0; i < n; ++i) store<U>(dst + i * ds, load<U>(src + i * item));
            return n;
        }
        std::int64_t j = 0;
        auto place_run = [&](std::int64_t first, std::int64_t last) {
            for (std::int64_t i = first; i < last && j < room; ++i) {
                if (!selects(m + i * ms)) continue;
                store<U>(dst + i * ds, load<U>(src + j * item));
                ++j;
            }
        };
        if (ms != 1) {
            place_run(0, n);
            return j;
        }
        // A group of unselected elements is skipped whole, for sparse masks.
        for (std::int64_t first = 0; first < n; first += kGroup) {
            const std::int64_t last = std::min(n, first + kGroup);
            if (last - first < kGroup || !none_selected(m + first)) place_run(first, last);
        }
        return j;
    }
};

struct MaskKernels {
    CompressFn compress;
    MaskedFillFn fill;
    PlaceFn place;
};

template <class U>
MaskKernels kernels_of() {
    return {select_kernel<CompressKernel<U>, CompressFn>(), select_kernel<MaskedFillKernel<U>, MaskedFillFn>(),
            select_kernel<PlaceKernel<U>, PlaceFn>()};
}

MaskKernels mask_kernels(DType type) {
    return dispatch_size(itemsize_of(type), []<class U>() { return kernels_of<U>(); });
}

// The mask laid over the axes [axis, axis + mask.ndim) of the target, whose
// extents it has; the target's other axes get stride 0.
Operand mask_over(const Operand& mask, const Operand& target, std::int64_t axis) {
    if (mask.dtype != DType::bool_) throw std::invalid_argument("a mask must have elements of type bool");
    if (axis < 0 || axis + mask.ndim > target.ndim) throw std::invalid_argument("the mask has more axes than the array");
    Operand over = mask;
    over.ndim = target.ndim;
    for (std::int64_t k = 0; k < target.ndim; ++k) {
        over.shape[k] = target.shape[k];
        over.strides[k] = 0;
    }
    for (std::int64_t k = 0; k < mask.ndim; ++k) {
        if (mask.shape[k] != target.shape[axis + k])
            throw std::invalid_argument("the mask's extents differ from those of the axes it indexes");
        over.strides[axis + k] = mask.strides[k];
    }
    over.indirect_axis = mask.indirect_axis >= 0 ? mask.indirect_axis + axis : -1;
    return over;
}

// A walk over a target (operand 0) and the mask laid over it (operand 1), cut
// into parts for work of `bytes`.
struct MaskWalk {
    Operand target;
    Operand mask;
    Frame frame;
    SplitPlan plan;

    MaskWalk(const Operand& target_operand, const Operand& mask_operand, std::int64_t axis, std::int64_t bytes)
        : target(target_operand), mask(mask_over(mask_operand, target_operand, axis)) {
        const Operand* ops[] = {&target, &mask};
        frame = make_frame(ops, 2);
        plan = plan_split(frame, bytes >= kSplitBytes ? split_threads() : 1);
    }
    // The plan points at the frame.
    MaskWalk(const MaskWalk&) = delete;
    MaskWalk& operator=(const MaskWalk&) = delete;

    // The number of elements of the target each part selects.
    std::vector<std::int64_t> count_parts() const {
        std::vector<std::int64_t> counts(static_cast<std::size_t>(plan.parts), 0);
        if (frame.size() == 0) return counts;
        const CountFn count = select_kernel<CountKernel, CountFn>();
        auto task = [&](std::int64_t i) {
            std::int64_t selected = 0;
            plan.part(i).walk([&](char* const* p, std::int64_t n, const std::int64_t* s) { selected += count(p[1], s[1], n); });
            counts[static_cast<std::size_t>(i)] = selected;
        };
        run_tasks(plan.parts, task);
        return counts;
    }

    // Walks the parts again, on the pool, each knowing where its selected
    // elements stand among all of them: run(p, n, s, first, room) takes a run
    // whose selected elements are numbered from `first` on, handles at most
    // `room` of them (what the count found left for its part: a mask another
    // thread changes since cannot push a part past its share), and returns
    // how many it handled.
    template <class Run>
    void walk_selected(const std::vector<std::int64_t>& counts, Run&& run) const {
        std::vector<std::int64_t> firsts(counts.size(), 0);
        for (std::size_t i = 1; i < counts.size(); ++i) firsts[i] = firsts[i - 1] + counts[i - 1];
        auto task = [&](std::int64_t i) {
            std::int64_t first = firsts[static_cast<std::size_t>(i)];
            std::int64_t room = counts[static_cast<std::size_t>(i)];
            plan.part(i).walk([&](char* const* p, std::int64_t n, const std::int64_t* s) {
                const std::int64_t handled = run(p, n, s, first, room);
                first += handled;
                room -= handled;
            });
        };
        run_tasks(plan.parts, task);
    }
};

// The number of true elements of a mask, counted on its own.
std::int64_t count_true(const Operand& mask) {
    const Operand* ops[] = {&mask};
    const Frame frame = make_frame(ops, 1);
    const CountFn count = select_kernel<CountKernel, CountFn>();
    std::int64_t selected = 0;
    walk(frame, [&](char* const* p, std::int64_t n, const std::int64_t* s) { selected += count(p[0], s[0], n); });
    return selected;
}

// The shape a mask over axes [axis, axis + mask_ndim) of the target gives,
// where it selects `selected` of their positions.
std::int64_t masked_shape(const Operand& target, std::int64_t axis, std::int64_t mask_ndim, std::int64_t selected,
                          std::int64_t* shape) {
    std::int64_t ndim = 0;
    for (std::int64_t k = 0; k < axis; ++k) shape[ndim++] = target.shape[k];
    shape[ndim++] = selected;
    for (std::int64_t k = axis + mask_ndim; k < target.ndim; ++k) shape[ndim++] = target.shape[k];
    return ndim;
}

// The number of positions the mask selects, from the elements selected over
// the whole target (each position selects the same number of them).
std::int64_t positions_selected(const Operand& target, const Operand& mask, std::int64_t elements) {
    const std::int64_t mask_size = mask.size();
    const std::int64_t per_position = mask_size == 0 ? 0 : target.size() / mask_size;
    return per_position != 0 ? elements / per_position : count_true(mask);
}

std::int64_t sum(const std::vector<std::int64_t>& counts) {
    std::int64_t total = 0;
    for (const std::int64_t c : counts) total += c;
    return total;
}

// Writes the value into the selected elements of the target.
void masked_fill(const MaskWalk& w, const void* value) {
    const MaskedFillFn fill = mask_kernels(w.target.dtype).fill;
    walk_split(w.frame, w.target.size() * (itemsize_of(w.target.dtype) + 1), [&](const FramePart& part) {
        part.walk([&](char* const* p, std::int64_t n, const std::int64_t* s) { fill(p[0], s[0], p[1], s[1], n, value); });
    });
}

// A mask that shares memory with the target it writes is read from a copy,
// so that no write changes what it selects.
Operand mask_for_write(const Operand& target, const Operand& mask, DenseCopy& held) {
    if (!may_overlap(target, mask)) return mask;
    held = dense_copy(mask);
    return held.operand;
}

}  // namespace
}  // namespace engine

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::gather_mask(const ArrayOperand& mask, std::int64_t axis) const
    requires is_view
{
    const engine::Operand source = engine::describe(*this);
    const engine::Operand mask_operand = engine::describe(mask);
    const std::int64_t item = itemsize_of(this->dtype());
    const std::int64_t bytes = source.size() * (item + 1);
    const engine::LockReleased unlocked(bytes >= engine::kReleaseBytes);
    const engine::MaskWalk w(source, mask_operand, axis, bytes);
    const std::vector<std::int64_t> counts = w.count_parts();
    std::int64_t shape[kMaxAxes];
    const std::int64_t selected = engine::positions_selected(source, mask_operand, engine::sum(counts));
    const std::int64_t ndim = engine::masked_shape(source, axis, mask_operand.ndim, selected, shape);
    Owner out = make_owner<L>(shape, ndim, this->dtype());
    if (out.size() == 0) return out;
    const engine::CompressFn compress = engine::mask_kernels(this->dtype()).compress;
    char* result = static_cast<char*>(out.data);
    w.walk_selected(counts, [&](char* const* p, std::int64_t n, const std::int64_t* s, std::int64_t first,
                                std::int64_t room) {
        return compress(p[0], s[0], p[1], s[1], n, result + first * item, room);
    });
    return out;
}

template <class L, class S>
void ArrayImpl<L, S>::scatter_mask_fill(const ArrayOperand& mask, std::int64_t axis, Scalar value) const
    requires is_view
{
    engine::check_writable(this->read_only);
    engine::ElementBuffer element;
    engine::scalar_to_element(value, this->dtype(), element.bytes);
    const engine::Operand target = engine::describe(*this);
    engine::DenseCopy held;
    const engine::Operand mask_operand = engine::mask_for_write(target, engine::describe(mask), held);
    engine::masked_fill(engine::MaskWalk(target, mask_operand, axis, 0), element.bytes);
}

template <class L, class S>
void ArrayImpl<L, S>::scatter_mask(const ArrayOperand& mask, std::int64_t axis, const ArrayOperand& source) const
    requires is_view
{
    engine::check_writable(this->read_only);
    const engine::Operand target = engine::describe(*this);
    const engine::Operand original = engine::describe(source);
    engine::conversion(original.dtype, target.dtype);
    engine::DenseCopy held_mask;
    const engine::Operand mask_operand = engine::mask_for_write(target, engine::describe(mask), held_mask);
    const std::int64_t item = itemsize_of(this->dtype());
    const std::int64_t bytes = target.size() * (item + 1);
    const engine::LockReleased unlocked(bytes >= engine::kReleaseBytes);
    // Elements that share memory are written in order, the last value staying: on one thread.
    const engine::MaskWalk w(target, mask_operand, axis, engine::has_internal_overlap(target) ? 0 : bytes);
    const std::vector<std::int64_t> counts = w.count_parts();
    std::int64_t shape[kMaxAxes];
    const std::int64_t selected = engine::positions_selected(target, mask_operand, engine::sum(counts));
    const std::int64_t ndim = engine::masked_shape(target, axis, mask_operand.ndim, selected, shape);
    // A mask over every axis writes a list of values, which NumPy takes of the selected count or one.
    if (mask_operand.ndim == target.ndim && original.ndim == 1 && original.shape[0] != 1 && original.shape[0] != selected)
        throw std::invalid_argument("NumPy boolean array indexing assignment cannot assign " +
                                    std::to_string(original.shape[0]) + " input values to the " +
                                    std::to_string(selected) + " output values where the mask is true");
    engine::Operand src = original;
    if (!engine::broadcast_value(src, ndim, shape))
        throw std::invalid_argument("shape mismatch: value array of shape " +
                                    shape_text(original.shape, original.ndim) +
                                    " could not be broadcast to indexing result of shape " +
                                    shape_text(shape, ndim));
    // One value for every selected element is a fill.
    bool one_value = true;
    for (std::int64_t k = 0; k < src.ndim; ++k) one_value = one_value && (src.shape[k] == 1 || src.strides[k] == 0);
    if (one_value && src.size() > 0) {
        // The source's first element, converted to the target's type.
        engine::Operand first = original;
        for (std::int64_t k = 0; k < first.ndim; ++k) first.shape[k] = 1;
        engine::ElementBuffer element;
        engine::copy_cast(engine::dense_operand(element.bytes, target.dtype, first.ndim, first.shape), first);
        engine::masked_fill(w, element.bytes);
        return;
    }
    if (src.size() == 0) return;
    // The values in the order they are written, of the target's type: the
    // source itself when it is so already and shares no memory with the
    // target, otherwise a copy converted a run at a time.
    engine::DenseCopy held;
    if (src.dtype != target.dtype || !engine::is_dense(src) || engine::may_overlap(target, original)) {
        held = engine::dense_copy(src, target.dtype);
        src = held.operand;
    }
    const engine::PlaceFn place = engine::mask_kernels(target.dtype).place;
    w.walk_selected(counts, [&](char* const* p, std::int64_t n, const std::int64_t* s, std::int64_t first,
                                std::int64_t room) {
        return place(p[0], s[0], p[1], s[1], n, src.base + first * item, room);
    });
}

#define TAVREL_INSTANTIATE_VIEW(L)                                                                               \
    template ArrayImpl<L, ViewPolicy>::Owner ArrayImpl<L, ViewPolicy>::gather_mask(const ArrayOperand&,          \
                                                                                   std::int64_t) const;          \
    template void ArrayImpl<L, ViewPolicy>::scatter_mask_fill(const ArrayOperand&, std::int64_t, Scalar) const; \
    template void ArrayImpl<L, ViewPolicy>::scatter_mask(const ArrayOperand&, std::int64_t,                     \
                                                         const ArrayOperand&) const;
TAVREL_INSTANTIATE_VIEW(TavrelOffsetsPolicy)
TAVREL_INSTANTIATE_VIEW(SOArrayPolicy)
#undef TAVREL_INSTANTIATE_VIEW

}  // namespace tavrel
