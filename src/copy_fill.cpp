// Owner construction, fill, assignment, type conversion, export copies, view and squeeze.
#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "convert.hpp"
#include "cpu_dispatch.hpp"
#include "tavrel/element_access.hpp"
#include "engine.hpp"
#include "instantiate.hpp"
#include "parallel.hpp"
#include "scalar_value.hpp"
#include "streaming.hpp"
#include "traversal.hpp"

namespace tavrel {
namespace engine {

// Called by fill and assign before anything else, so a refused call leaves the destination as it
// was.
void check_writable(bool read_only) {
    if (read_only) throw std::invalid_argument("assignment destination is read-only");
}

namespace {

// The buffer a contiguous output run is produced in before it is streamed out.
constexpr std::int64_t kStagingBytes = 8192;

// The size from which the C library maps each allocation afresh (the top of
// its dynamic threshold), so that a new ndarray's pages are untouched.
constexpr std::int64_t kFreshlyMappedBytes = std::int64_t{32} << 20;

}  // namespace

// Copies src into dst element by element, converting where the types differ. The conversion is
// looked up first, so an impossible pair throws before a byte is written. Both operands then share
// one frame, and each run of it takes the cheapest path that its strides allow. The operands must
// not overlap, since the runs are copied with memcpy or converted in place order; assign sees to
// that through dense_copy.
void copy_cast(const Operand& dst, const Operand& src, CopyTarget target) {
    const ConvertFn convert = conversion(src.dtype, dst.dtype);
    // dst comes first, so in the walk below p[0] and s[0] belong to the target, p[1] and s[1] to
    // the source.
    const Operand* ops[] = {&dst, &src};
    const Frame frame = make_frame(ops, 2, AxisOrder::blocks_outermost);
    const std::int64_t item = itemsize_of(dst.dtype);
    const bool same_type = src.dtype == dst.dtype;
    // Targets other than in_use take ordinary stores, however large they are.
    const bool stream = target == CopyTarget::in_use && worth_streaming(dst.size() * item);
    // Whole elements that fit the staging buffer: 1024 of 8 bytes, or 682 of 12 bytes, which
    // leaves 8 bytes unused.
    const std::int64_t staged = kStagingBytes / item;
    // Counts the bytes read as well as written: 1000 elements from float64 to float32 make 12000.
    // The decision on streaming above counts the written bytes alone.
    const std::int64_t bytes = dst.size() * (item + itemsize_of(src.dtype));
    // A target in use whose elements share memory (one ndarray gathered twice)
    // is written by one thread, in order, so that the last write stays as in
    // NumPy; the other targets are new dense buffers.
    const bool one_thread = (target == CopyTarget::new_pages && dst.size() * item >= kFreshlyMappedBytes) ||
                            (target == CopyTarget::in_use && bytes >= kSplitBytes && has_internal_overlap(dst));
    walk_split(frame, bytes, one_thread, [&](const FramePart& part) {
        // Declared inside the part's function, so that parts running on different threads do not
        // share it.
        alignas(64) char staging[kStagingBytes];
        part.walk([&](char* const* p, std::int64_t n, const std::int64_t* s) {
            // Same type and no gaps on either side: the run is one block of n * item bytes and
            // needs no conversion.
            if (same_type && s[0] == item && s[1] == item) {
                if (stream) stream_copy(p[0], p[1], n * item);
                else std::memcpy(p[0], p[1], static_cast<std::size_t>(n * item));
            } else if (stream && s[0] == item) {
                // The conversion writes to ordinary memory, so its results are staged and streamed
                // out in pieces. The last piece may be shorter: 2500 elements of 8 bytes go as
                // 1024, 1024 and 452.
                for (std::int64_t off = 0; off < n; off += staged) {
                    const std::int64_t m = std::min(staged, n - off);
                    convert(p[1] + off * s[1], s[1], staging, item, m);
                    stream_copy(p[0] + off * item, staging, m * item);
                }
            } else {
                // Handles targets with gaps, which cannot be streamed as a block, and converted
                // runs that are not streamed. Equal types with gaps also come here, where
                // cast_value returns the element unchanged.
                convert(p[1], s[1], p[0], s[0], n);
            }
        });
        // Streaming stores are weakly ordered on x86 and a fence covers those of its own thread,
        // so each part has to issue it itself, after its last run.
        if (stream) stream_fence();
    });
}

namespace {

using FillFn = void (*)(char* dst, std::int64_t n, std::int64_t stride, const void* value);

// U is picked by element size alone, so the value is copied as it stands, with no conversion.
template <class U>
struct FillKernel {
    [[gnu::always_inline]] static void run(char* dst, std::int64_t n, std::int64_t stride, const void* value) {
        const U v = load<U>(static_cast<const char*>(value));
        if (stride == static_cast<std::int64_t>(sizeof(U))) {
            for (std::int64_t i = 0; i < n; ++i) store<U>(dst + i * sizeof(U), v);
        } else {
            for (std::int64_t i = 0; i < n; ++i) store<U>(dst + i * stride, v);
        }
    }
};

template <class U>
void fill_with(const Frame& frame, std::int64_t bytes, const void* value, bool stream) {
    // Baseline only: measured, 32-byte stores into buffers that malloc aligns
    // to 16 bytes split cache lines, and fill a third slower than 16-byte ones.
    const FillFn fill = &KernelVariants<FillKernel<U>, FillFn>::baseline;
    constexpr std::int64_t item = sizeof(U), staged = kStagingBytes / item;
    walk_split(frame, bytes, [&](const FramePart& part) {
        if (!stream) {
            part.walk([fill, value](char* const* p, std::int64_t n, const std::int64_t* s) { fill(p[0], n, s[0], value); });
            return;
        }
        // Large outputs: a buffer of copies of the value, streamed over contiguous runs.
        alignas(64) char staging[kStagingBytes];
        // Filled once per part and reused for each contiguous run: the copies are identical, so
        // any piece can start at the beginning of the buffer.
        fill(staging, staged, item, value);
        part.walk([&](char* const* p, std::int64_t n, const std::int64_t* s) {
            // A run with gaps is written directly, even when the output as a whole is large enough
            // to stream.
            if (s[0] != item) return fill(p[0], n, s[0], value);
            for (std::int64_t off = 0; off < n; off += staged)
                stream_copy(p[0] + off * item, staging, std::min(staged, n - off) * item);
        });
        stream_fence();
    });
}

}  // namespace

// The value must already be one element of dst.dtype, as ArrayImpl::fill prepares it with
// scalar_to_element. Dispatching on the size lets types of equal width, such as float and int32,
// share one loop.
void fill_operand(const Operand& dst, const void* value) {
    const Operand* ops[] = {&dst};
    const Frame frame = make_frame(ops, 1, AxisOrder::blocks_outermost);
    const std::int64_t bytes = dst.size() * itemsize_of(dst.dtype);
    const bool stream = worth_streaming_fill(bytes);
    dispatch_size(itemsize_of(dst.dtype), [&]<class U>() { fill_with<U>(frame, bytes, value, stream); });
}

// Copies op into a new dense buffer, converting to `type` on the way. The returned operand points
// into the buffer held beside it, so it must not be used after that buffer is gone.
DenseCopy dense_copy(const Operand& op, DType type) {
    DenseCopy copy;
    const auto bytes = static_cast<std::size_t>(op.size() * itemsize_of(type));
    copy.buffer = allocate_buffer(static_cast<std::int64_t>(bytes));
    copy.operand = dense_operand(copy.buffer.get(), type, op.ndim, op.shape);
    copy_cast(copy.operand, op, CopyTarget::read_next);
    return copy;
}

}  // namespace engine

// Creates an owning array in row-major order. The sizes are checked in full before anything is
// allocated. A shape of (2, 3, 4) with 8-byte elements gets strides 96, 32 and 8 and a buffer of
// 192 bytes.
template <class Layout>
ArrayImpl<Layout, OwnerPolicy> make_owner(const std::int64_t* sizes, std::int64_t ndim, DType type) {
    engine::check_axis_count(ndim);
    const std::int64_t item = itemsize_of(type);
    // As NumPy does, the sizes other than 0 must multiply within 64 bits even
    // when another size is 0: they give the strides.
    std::int64_t count = 1;
    std::int64_t nonzero_count = 1;
    for (std::int64_t k = 0; k < ndim; ++k) {
        if (sizes[k] < 0) throw std::invalid_argument("negative dimensions are not allowed");
        // Dividing the limit tests the product before it is formed, so the check itself cannot
        // overflow. For the shape (2^32, 0, 2^32) count is 0, but nonzero_count would reach 2^64,
        // so the shape is refused.
        if (sizes[k] != 0 && nonzero_count > std::numeric_limits<std::int64_t>::max() / sizes[k])
            throw std::invalid_argument("array is too big: the number of elements overflows 64 bits");
        if (sizes[k] != 0) nonzero_count *= sizes[k];
        // Cannot overflow: count equals nonzero_count until a size of 0 appears, and stays 0 from
        // then on.
        count *= sizes[k];
    }
    if (item != 0 && nonzero_count > std::numeric_limits<std::int64_t>::max() / item)
        throw std::invalid_argument("array is too big: the number of bytes overflows 64 bits");
    ArrayImpl<Layout, OwnerPolicy> a;
    a.ndim_ = ndim;
    a.axis_offsets.fill(Layout::direct_offset);
    std::int64_t stride = item;
    for (std::int64_t k = ndim - 1; k >= 0; --k) {
        a.shape[k] = sizes[k];
        a.strides[k] = stride;
        stride *= sizes[k];
    }
    a.buffer_axis = -1;
    a.dtype_ = type;
    a.read_only = false;
    a.owned_buffer = allocate_buffer(count * item);
    // data borrows from owned_buffer, which keeps the memory alive.
    a.data = a.owned_buffer.get();
    return a;
}

template Tavrel make_owner<TavrelOffsetsPolicy>(const std::int64_t*, std::int64_t, DType);
template SOArray make_owner<SOArrayPolicy>(const std::int64_t*, std::int64_t, DType);

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::astype(const DType& type) const {
    // Called for its exception alone, so that an impossible pair is refused before the result is
    // allocated.
    engine::conversion(this->dtype(), type);
    Owner out = make_owner<L>(this->shape.data(), this->ndim(), type);
    engine::copy_cast(engine::describe(out), engine::describe(*this));
    return out;
}

template <class L, class S>
typename ArrayImpl<L, S>::View ArrayImpl<L, S>::view() const {
    return as_view();
}

template <class L, class S>
typename ArrayImpl<L, S>::View ArrayImpl<L, S>::squeeze() const {
    // Indexing with 0 on every axis of extent 1 and keeping the others whole.
    const IndexItem first{IndexItem::integer, 0};
    AxisDescr axes[kMaxAxes];
    // An axis of extent 1 is indexed and so dropped; a null item keeps the axis whole. Shape (1,
    // 5, 1) becomes (5).
    for (std::int64_t k = 0; k < this->ndim(); ++k) axes[k] = this->select_axis(k, this->shape[k] == 1 ? &first : nullptr);
    return out_from_axes_ptr<View>(this->data, axes);
}

template <class L, class S>
void ArrayImpl<L, S>::fill(Scalar value) const {
    engine::check_writable(this->read_only);
    engine::ElementBuffer element;
    // The scalar is converted to the array's type once, before the first element is written.
    engine::scalar_to_element(value, this->dtype(), element.bytes);
    engine::fill_operand(engine::describe(*this), element.bytes);
}

// Writes source into the elements of this view. The method is const because the view object itself
// stays the same. Permission and types are checked before the source is broadcast, and overlap is
// tested on the broadcast source, since that is what will be read.
template <class L, class S>
template <class Other>
void ArrayImpl<L, S>::assign(const Other& source) const
    requires is_view
{
    engine::check_writable(this->read_only);
    const engine::Operand target = engine::describe(*this);
    engine::Operand src = engine::describe(source);
    engine::conversion(src.dtype, target.dtype);
    engine::broadcast_source(src, target);
    if (engine::may_overlap(target, src)) {
        // Reading everything first keeps an overlapping source intact. Shifting [1, 2, 3] by one
        // place within itself must give [1, 1, 2]; a direct forward copy would read the element
        // just written and give [1, 1, 1].
        const engine::DenseCopy copy = engine::dense_copy(src);
        engine::copy_cast(target, copy.operand);
    } else {
        engine::copy_cast(target, src);
    }
}

// Writes the elements densely to `out`, converted to T. The caller provides room for as many
// elements as the array has; their number is not passed, so it cannot be checked here.
template <class L, class S>
template <class T>
void ArrayImpl<L, S>::copy_into_astype(T* out) const {
    const engine::Operand src = engine::describe(*this);
    engine::copy_cast(engine::dense_operand(out, dtype_of_v<T>, src.ndim, src.shape), src, engine::CopyTarget::new_pages);
}

#define TAVREL_INSTANTIATE(L, S)                                        \
    template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::astype(const DType&) const; \
    template ArrayImpl<L, S>::View ArrayImpl<L, S>::view() const;       \
    template ArrayImpl<L, S>::View ArrayImpl<L, S>::squeeze() const;    \
    template void ArrayImpl<L, S>::fill(Scalar) const;
// The member templates are defined in a .cpp file, so other translation units can link only to the
// combinations instantiated here and below. A new source type for assign needs its own line.
TAVREL_FOR_EACH_ARRAY(TAVREL_INSTANTIATE)
#undef TAVREL_INSTANTIATE

#define TAVREL_INSTANTIATE_COPY_INTO(e, T, name)                                      \
    template void ArrayImpl<TavrelOffsetsPolicy, OwnerPolicy>::copy_into_astype<T>(T*) const; \
    template void ArrayImpl<TavrelOffsetsPolicy, RefPolicy>::copy_into_astype<T>(T*) const;   \
    template void ArrayImpl<TavrelOffsetsPolicy, ViewPolicy>::copy_into_astype<T>(T*) const;  \
    template void ArrayImpl<SOArrayPolicy, OwnerPolicy>::copy_into_astype<T>(T*) const;       \
    template void ArrayImpl<SOArrayPolicy, RefPolicy>::copy_into_astype<T>(T*) const;         \
    template void ArrayImpl<SOArrayPolicy, ViewPolicy>::copy_into_astype<T>(T*) const;
TAVREL_FOR_EACH_DTYPE(TAVREL_INSTANTIATE_COPY_INTO)
#undef TAVREL_INSTANTIATE_COPY_INTO

#define TAVREL_INSTANTIATE_ASSIGN(L, SV, S2)                                  \
    template void ArrayImpl<L, SV>::assign<ArrayImpl<L, S2>>(const ArrayImpl<L, S2>&) const;
TAVREL_INSTANTIATE_ASSIGN(TavrelOffsetsPolicy, ViewPolicy, OwnerPolicy)
TAVREL_INSTANTIATE_ASSIGN(TavrelOffsetsPolicy, ViewPolicy, RefPolicy)
TAVREL_INSTANTIATE_ASSIGN(TavrelOffsetsPolicy, ViewPolicy, ViewPolicy)
TAVREL_INSTANTIATE_ASSIGN(SOArrayPolicy, ViewPolicy, OwnerPolicy)
TAVREL_INSTANTIATE_ASSIGN(SOArrayPolicy, ViewPolicy, RefPolicy)
TAVREL_INSTANTIATE_ASSIGN(SOArrayPolicy, ViewPolicy, ViewPolicy)
#undef TAVREL_INSTANTIATE_ASSIGN
// Sources of either layout.
template void ArrayImpl<TavrelOffsetsPolicy, ViewPolicy>::assign<ArrayOperand>(const ArrayOperand&) const;
template void ArrayImpl<SOArrayPolicy, ViewPolicy>::assign<ArrayOperand>(const ArrayOperand&) const;

}  // namespace tavrel
