// Building the View a key selects from per-axis descriptors.
#include "instantiate.hpp"

namespace tavrel {

namespace {

// Bytes that must be added after the Tavrel indirect axis's lookup: carried by
// the first direct axis after it, or by the slot after the last axis.
void place_tavrel_post_offset(ArrayImpl<TavrelOffsetsPolicy, ViewPolicy>& v, std::int64_t bytes) {
    if (bytes == 0) return;
    for (std::int64_t k = v.buffer_axis + 1; k < v.ndim_; ++k) {
        v.axis_offsets[k] += bytes;
        return;
    }
    v.axis_offsets[v.ndim_] += bytes;
}

}  // namespace

template <class L, class S>
template <class V>
V ArrayImpl<L, S>::out_from_axes_ptr(void* address, const AxisDescr* axes) const {
    constexpr bool tavrel = std::is_same_v<L, TavrelOffsetsPolicy>;
    V out;
    out.axis_offsets.fill(L::direct_offset);
    char* a = static_cast<char*>(address);
    std::int64_t n = 0;
    std::int64_t pending = -1;  // result axis of a kept indirect axis
    std::int64_t post = 0;      // Tavrel: bytes to add after that axis's lookup
    std::int64_t source_post = 0;
    if constexpr (tavrel) source_post = this->tavrel_post_offset();
    out.buffer_axis = -1;
    for (std::int64_t i = 0; i < this->ndim(); ++i) {
        const AxisDescr& d = axes[i];
        const std::int64_t k = d.axis;
        if (!d.dropped) {
            out.shape[n] = d.extent;
            out.strides[n] = d.stride;
            out.axis_offsets[n] = d.position;
            if (d.extra_offset != 0) {
                if (pending < 0) a += d.extra_offset;
                else out.axis_offsets[pending] += d.extra_offset;
            }
            if (d.indirect) {
                pending = n;
                out.buffer_axis = n;
            }
            ++n;
        } else if constexpr (tavrel) {
            const std::int64_t step = this->axis_offsets[k] + d.position * this->strides[k];
            if (d.indirect) {
                a = static_cast<char*>(reinterpret_cast<void* const*>(a)[step]) + source_post;
                pending = -1;
            } else if (pending < 0) {
                a += step;
            } else {
                post += step;
            }
        } else {
            if (!d.indirect && pending >= 0) {
                out.axis_offsets[pending] += d.position * this->strides[k];
            } else {
                a += d.position * this->strides[k];
                if (d.indirect) a = *reinterpret_cast<char* const*>(a) + this->axis_offsets[k];
                if (d.indirect) pending = -1;
            }
        }
    }
    out.ndim_ = out.strides_count = out.axis_offsets_count = n;
    if constexpr (tavrel) {
        for (std::int64_t k = n; k < kMaxAxes; ++k) out.axis_offsets[k] = 0;
        if (pending >= 0) place_tavrel_post_offset(out, post + source_post);
    }
    out.dtype_ = this->dtype();
    out.read_only = this->read_only;
    out.data = a;
    return out;
}

template <class L, class S>
typename ArrayImpl<L, S>::View ArrayImpl<L, S>::with_unit_axes(const std::int64_t* positions,
                                                               std::int64_t count) const
    requires is_view
{
    const std::int64_t ndim = this->ndim() + count;
    if (ndim > kMaxAxes)
        throw std::invalid_argument("an array has at most " + std::to_string(kMaxAxes) + " axes, got " +
                                    std::to_string(ndim));
    constexpr bool tavrel = std::is_same_v<L, TavrelOffsetsPolicy>;
    std::int64_t post = 0;
    if constexpr (tavrel) post = this->tavrel_post_offset();
    View out = this->as_view();
    out.axis_offsets.fill(tavrel ? 0 : L::direct_offset);
    out.buffer_axis = -1;
    bool inserted_after_indirect = false;
    for (std::int64_t r = 0, k = 0, i = 0; r < ndim; ++r) {
        if (i < count && positions[i] == r) {
            out.shape[r] = 1;
            out.strides[r] = 0;
            out.axis_offsets[r] = L::direct_offset;
            inserted_after_indirect = inserted_after_indirect || out.buffer_axis >= 0;
            ++i;
            continue;
        }
        out.shape[r] = this->shape[k];
        out.strides[r] = this->strides[k];
        out.axis_offsets[r] = this->axis_offsets[k];
        if (k == this->buffer_axis) out.buffer_axis = r;
        ++k;
    }
    out.ndim_ = out.strides_count = out.axis_offsets_count = ndim;
    if constexpr (tavrel) {
        // The bytes applied after the indirect axis's lookup move to the slot
        // after the last axis, or onto a new axis that follows the indirect one.
        if (post != 0 && ndim < kMaxAxes) {
            out.axis_offsets[ndim] = post;
        } else if (post != 0 && inserted_after_indirect) {
            place_tavrel_post_offset(out, post);
        } else if (post != 0) {
            throw std::invalid_argument("an array has at most " + std::to_string(kMaxAxes) + " axes, got " +
                                        std::to_string(ndim + 1));
        }
    }
    return out;
}

#define TAVREL_INSTANTIATE_VIEW(L)                                                                   \
    template ArrayImpl<L, ViewPolicy> ArrayImpl<L, ViewPolicy>::with_unit_axes(const std::int64_t*, \
                                                                               std::int64_t) const;
TAVREL_INSTANTIATE_VIEW(TavrelOffsetsPolicy)
TAVREL_INSTANTIATE_VIEW(SOArrayPolicy)
#undef TAVREL_INSTANTIATE_VIEW

#define TAVREL_INSTANTIATE(L, S) \
    template ArrayImpl<L, ViewPolicy> ArrayImpl<L, S>::out_from_axes_ptr<ArrayImpl<L, ViewPolicy>>(void*, const AxisDescr*) const;
TAVREL_FOR_EACH_ARRAY(TAVREL_INSTANTIATE)
#undef TAVREL_INSTANTIATE

}  // namespace tavrel
