// Building the View a key selects from per-axis descriptors.
#include "instantiate.hpp"
#include "operand.hpp"

namespace tavrel {

// Sums the moves of the axes into two parts: a, the address that leads to the pointer lookup, and
// direct, the bytes that count after it. Kept axes are renumbered by n, while dropped ones
// contribute an offset only, so a key that fixes every axis gives a View of no axes.
template <class L, class S>
template <class V>
V ArrayImpl<L, S>::out_from_axes_ptr(void* address, const AxisDescr* axes) const {
    constexpr bool tavrel = std::is_same_v<L, TavrelOffsetsPolicy>;
    V out;
    out.axis_offsets.fill(L::direct_offset);
    out.buffer_axis = -1;
    char* a = static_cast<char*>(address);
    std::int64_t source_post = 0;
    if constexpr (tavrel) source_post = this->post_offset;
    bool looked_up = false;   // the indirect axis is fixed: a is an element address now
    std::int64_t direct = 0;  // bytes of the direct axes, which count after any lookup
    std::int64_t n = 0;
    for (std::int64_t i = 0; i < this->ndim(); ++i) {
        const AxisDescr& d = axes[i];
        const std::int64_t k = d.axis;
        if (!d.dropped) {
            out.shape[n] = d.extent;
            out.strides[n] = d.stride;
            out.axis_offsets[n] = d.position;
            // A sliced SOArray axis moves its start by extra_offset: through the table for the indirect axis.
            if (d.indirect) a += d.extra_offset;
            else direct += d.extra_offset;
            // Uses n rather than k, as dropped axes shift the number: with axis 0 dropped, an
            // indirect axis 1 becomes axis 0.
            if (d.indirect) out.buffer_axis = n;
            ++n;
        } else if (d.indirect) {
            if constexpr (tavrel) {
                // Offset and stride count table entries here, hence the pointer size below: offset
                // 1, position 2 and stride 3 give entry 7, which is 56 bytes on with 8-byte
                // pointers.
                const std::int64_t entry = this->axis_offsets[k] + d.position * this->strides[k];
                a = block_at(a + entry * static_cast<std::int64_t>(sizeof(void*)), source_post);
            } else {
                // This stride is already in bytes, and the axis offset goes to block_at instead of
                // into the table address.
                a = block_at(a + d.position * this->strides[k], this->axis_offsets[k]);
            }
            looked_up = true;
        } else if constexpr (tavrel) {
            direct += this->axis_offsets[k] + d.position * this->strides[k];
        } else {
            direct += d.position * this->strides[k];
        }
    }
    out.ndim_ = n;
    // With no indirect axis, or with its lookup done, a is an element address and takes the direct
    // bytes itself. Otherwise a still points at the table, where adding element bytes would pick a
    // wrong entry, so the View carries them.
    if (this->buffer_axis < 0 || looked_up) {
        a += direct;
    } else {
        void* unmoved = a;
        out.add_element_offset(unmoved, direct + source_post);
    }
    out.dtype_ = this->dtype();
    out.read_only = this->read_only;
    out.data = a;
    return out;
}

// The positions number axes of the result and must ascend without duplicates: shape (3, 4) with
// positions {0, 2} gives (1, 3, 1, 4). With {2, 0} the 0 would never match, and k would run past
// the source's axes.
template <class L, class S>
typename ArrayImpl<L, S>::View ArrayImpl<L, S>::with_unit_axes(const std::int64_t* positions,
                                                               std::int64_t count) const
    requires is_view
{
    const std::int64_t ndim = this->ndim() + count;
    engine::check_axis_count(ndim);
    View out = this->as_view();
    out.axis_offsets.fill(L::direct_offset);
    out.buffer_axis = -1;
    for (std::int64_t r = 0, k = 0, i = 0; r < ndim; ++r) {
        if (i < count && positions[i] == r) {
            out.shape[r] = 1;
            out.strides[r] = 0;
            out.axis_offsets[r] = L::direct_offset;
            ++i;
            continue;
        }
        out.shape[r] = this->shape[k];
        out.strides[r] = this->strides[k];
        out.axis_offsets[r] = this->axis_offsets[k];
        if (k == this->buffer_axis) out.buffer_axis = r;
        ++k;
    }
    out.ndim_ = ndim;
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
