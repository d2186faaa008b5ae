// Views over the same elements as an array: its axes permuted, the parts of
// complex elements, and other shapes of the same size where the strides
// allow them. Nothing is copied; the results address the array's memory.
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "instantiate.hpp"
#include "operand.hpp"

namespace tavrel {

template <class L, class S>
typename ArrayImpl<L, S>::View ArrayImpl<L, S>::permuted(const std::int64_t* order) const
    requires is_view
{
    View out = this->as_view();
    out.buffer_axis = -1;
    for (std::int64_t k = 0; k < this->ndim(); ++k) {
        out.shape[k] = this->shape[order[k]];
        out.strides[k] = this->strides[order[k]];
        out.axis_offsets[k] = this->axis_offsets[order[k]];
        if (order[k] == this->buffer_axis) out.buffer_axis = k;
    }
    return out;
}

namespace {

DType part_type(DType complex) {
    switch (complex) {
        case DType::complex64: return DType::float32;
        case DType::complex128: return DType::float64;
        default:
            // The parts of complex256 are extended-precision floats, which no element type here holds.
            throw std::invalid_argument("the parts of " + to_string(complex) +
                                        " elements have no element type in this module");
    }
}

}  // namespace

template <class L, class S>
typename ArrayImpl<L, S>::View ArrayImpl<L, S>::complex_part(bool imaginary) const
    requires is_view
{
    View out = this->as_view();
    out.dtype_ = part_type(this->dtype());
    if (imaginary) out.add_element_offset(out.data, itemsize_of(out.dtype_));
    return out;
}

// NumPy's rule for a reshape without a copy: the axes (those of extent 1
// left out) and the new sizes fall into groups of equal products; each group
// of old axes must be contiguous in row-major order, and its new axes get the
// strides that continue the group's innermost one. A gathered axis steps
// through the table, so its group must be that axis alone, whose extent one
// new axis keeps.
template <class L, class S>
std::optional<typename ArrayImpl<L, S>::View> ArrayImpl<L, S>::reshaped(const std::int64_t* sizes,
                                                                       std::int64_t ndim) const
    requires is_view
{
    engine::check_axis_count(ndim);
    std::int64_t size = 1;
    for (std::int64_t k = 0; k < ndim; ++k) size *= sizes[k];
    if (size != this->size()) throw std::invalid_argument("a reshape must keep the number of elements");
    View out = this->as_view();
    out.axis_offsets.fill(L::direct_offset);
    if constexpr (std::is_same_v<L, TavrelOffsetsPolicy>) out.post_offset = 0;
    out.buffer_axis = -1;
    out.ndim_ = ndim;
    for (std::int64_t k = 0; k < ndim; ++k) out.shape[k] = sizes[k];
    const std::int64_t item = this->itemsize();
    if (this->size() == 0) {
        // Nothing is addressed: any shape of size 0 views the array, as in NumPy.
        std::int64_t stride = item;
        for (std::int64_t k = ndim - 1; k >= 0; --k) {
            out.strides[k] = stride;
            stride *= std::max<std::int64_t>(sizes[k], 1);
        }
        return out;
    }
    const View old = this->squeeze();
    // The bytes of the old direct axes' own offsets, moved onto the elements.
    std::int64_t direct_offsets = 0;
    if constexpr (std::is_same_v<L, TavrelOffsetsPolicy>) {
        for (std::int64_t k = 0; k < old.ndim(); ++k)
            if (k != old.buffer_axis) direct_offsets += old.axis_offsets[k];
        if (old.buffer_axis >= 0) direct_offsets += old.post_offset;
    }
    out.data = old.data;
    std::int64_t oi = 0, ni = 0;
    while (ni < ndim && oi < old.ndim()) {
        std::int64_t oj = oi + 1, nj = ni + 1;
        std::int64_t old_product = old.shape[oi], new_product = sizes[ni];
        while (new_product != old_product) {
            if (new_product < old_product) new_product *= sizes[nj++];
            else old_product *= old.shape[oj++];
        }
        const bool gathered = old.buffer_axis >= oi && old.buffer_axis < oj;
        if (gathered) {
            if (oj - oi != 1) return std::nullopt;
            std::int64_t kept = -1;
            for (std::int64_t k = ni; k < nj; ++k) {
                if (sizes[k] == 1) {
                    out.strides[k] = 0;
                } else if (kept >= 0) {
                    return std::nullopt;
                } else {
                    kept = k;
                }
            }
            out.buffer_axis = kept;
            out.strides[kept] = old.strides[oi];
            out.axis_offsets[kept] = old.axis_offsets[oi];
        } else {
            for (std::int64_t k = oi; k + 1 < oj; ++k)
                if (old.strides[k] != old.shape[k + 1] * old.strides[k + 1]) return std::nullopt;
            out.strides[nj - 1] = old.strides[oj - 1];
            for (std::int64_t k = nj - 1; k > ni; --k) out.strides[k - 1] = out.strides[k] * sizes[k];
        }
        ni = nj;
        oi = oj;
    }
    // New axes of extent 1 after the last group continue its stride.
    const std::int64_t last = ni > 0 && ni - 1 != out.buffer_axis ? out.strides[ni - 1] : item;
    for (std::int64_t k = ni; k < ndim; ++k) out.strides[k] = last;
    out.add_element_offset(out.data, direct_offsets);
    return out;
}

template <class L, class S>
std::optional<typename ArrayImpl<L, S>::View> ArrayImpl<L, S>::raveled() const
    requires is_view
{
    const std::int64_t size = this->size();
    std::optional<View> flat = reshaped(&size, 1);
    if (flat && size > 1 && (flat->buffer_axis >= 0 || flat->strides[0] != this->itemsize())) flat.reset();
    return flat;
}

template <class L, class S>
std::optional<typename ArrayImpl<L, S>::View> ArrayImpl<L, S>::advanced_together(const std::int64_t* extents,
                                                                                  const std::uint32_t* advances,
                                                                                  std::int64_t ndim) const
    requires is_view
{
    engine::check_axis_count(ndim);
    std::int64_t size = 1;
    bool too_big = false;
    std::uint32_t advanced = 0;
    for (std::int64_t r = 0; r < ndim; ++r) {
        if (extents[r] < 0) throw std::invalid_argument("negative extent");
        too_big = too_big || __builtin_mul_overflow(size, extents[r], &size);
        advanced |= advances[r];
    }
    if (size != 0 && too_big) throw std::invalid_argument("array is too big");
    // Where the last element of the result lies along each axis of the array:
    // within the axis, or nothing is addressed at all.
    for (std::int64_t s = 0; s < this->ndim(); ++s) {
        if (!(advanced >> s & 1u)) throw std::invalid_argument("every axis must be advanced by a result axis");
        std::int64_t last = 0;
        for (std::int64_t r = 0; r < ndim; ++r)
            if ((advances[r] >> s & 1u) && __builtin_add_overflow(last, extents[r] - 1, &last))
                throw std::invalid_argument("a result axis steps past the end of the array");
        if (size != 0 && this->shape[s] != 1 && last >= this->shape[s])
            throw std::invalid_argument("a result axis steps past the end of the array");
    }
    View out = this->as_view();
    std::int64_t offsets = 0;
    if constexpr (std::is_same_v<L, TavrelOffsetsPolicy>) {
        for (std::int64_t s = 0; s < this->ndim(); ++s)
            if (s != this->buffer_axis) offsets += this->axis_offsets[s];
        if (this->buffer_axis >= 0) offsets += this->post_offset;
        out.post_offset = 0;
    }
    out.axis_offsets.fill(L::direct_offset);
    out.buffer_axis = -1;
    out.ndim_ = ndim;
    const std::int64_t gathered = this->buffer_axis;
    bool steps_directly[kMaxAxes] = {};
    for (std::int64_t r = 0; r < ndim; ++r) {
        out.shape[r] = extents[r];
        out.strides[r] = 0;
        for (std::int64_t s = 0; s < this->ndim(); ++s) {
            // An axis of one element never steps.
            if (!(advances[r] >> s & 1u) || s == gathered || this->shape[s] <= 1) continue;
            if (__builtin_add_overflow(out.strides[r], this->strides[s], &out.strides[r]))
                throw std::invalid_argument("the steps of a result axis overflow");
            steps_directly[r] = extents[r] > 1;
        }
    }
    if (gathered >= 0) {
        // The table is read once per element, by one result axis: the one that
        // steps through the gathered axis, which then steps through nothing
        // else; when none does, one that reads the first entry and needs no
        // direct step.
        std::int64_t carrier = -1;
        bool carrier_steps = false;
        for (std::int64_t r = 0; r < ndim; ++r) {
            if (!(advances[r] >> gathered & 1u)) continue;
            if (extents[r] > 1 && this->shape[gathered] > 1) {
                if (steps_directly[r] || carrier_steps) return std::nullopt;
                carrier = r;
                carrier_steps = true;
            } else if (carrier < 0 && !steps_directly[r]) {
                carrier = r;
            }
        }
        if (carrier < 0) return std::nullopt;
        out.buffer_axis = carrier;
        out.strides[carrier] = carrier_steps ? this->strides[gathered] : 0;
        out.axis_offsets[carrier] = this->axis_offsets[gathered];
    }
    out.add_element_offset(out.data, offsets);
    return out;
}

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::imaginary_zeros() const
    requires is_view
{
    Owner zeros = make_owner<L>(this->shape.data(), this->ndim(), this->dtype());
    zeros.fill(Scalar(std::in_place_type<bool>, false));
    zeros.read_only = true;
    return zeros;
}

#define TAVREL_INSTANTIATE_VIEW(L)                                                                          \
    template ArrayImpl<L, ViewPolicy> ArrayImpl<L, ViewPolicy>::permuted(const std::int64_t*) const;      \
    template ArrayImpl<L, ViewPolicy> ArrayImpl<L, ViewPolicy>::complex_part(bool) const;                 \
    template std::optional<ArrayImpl<L, ViewPolicy>> ArrayImpl<L, ViewPolicy>::reshaped(const std::int64_t*, \
                                                                                       std::int64_t) const; \
    template std::optional<ArrayImpl<L, ViewPolicy>> ArrayImpl<L, ViewPolicy>::raveled() const;                \
    template std::optional<ArrayImpl<L, ViewPolicy>> ArrayImpl<L, ViewPolicy>::advanced_together(             \
        const std::int64_t*, const std::uint32_t*, std::int64_t) const;                                       \
    template ArrayImpl<L, OwnerPolicy> ArrayImpl<L, ViewPolicy>::imaginary_zeros() const;
TAVREL_INSTANTIATE_VIEW(TavrelOffsetsPolicy)
TAVREL_INSTANTIATE_VIEW(SOArrayPolicy)
#undef TAVREL_INSTANTIATE_VIEW

}  // namespace tavrel
