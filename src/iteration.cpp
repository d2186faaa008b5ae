// Iteration along axis 0: each step is the View a[position].
#include "instantiate.hpp"

namespace tavrel {

template <class L, class S>
typename ArrayImpl<L, S>::iterator ArrayImpl<L, S>::begin() const {
    return iterator{as_view(), 0};
}

// Without axes there is no shape[0] to read, so the end position is 0, equal to that of begin.
template <class L, class S>
typename ArrayImpl<L, S>::iterator ArrayImpl<L, S>::end() const {
    return iterator{as_view(), this->ndim() > 0 ? this->shape[0] : 0};
}

// Only axis 0 receives the integer item and is dropped; the others are taken whole, so shape (3,
// 4) at position 2 gives the View a[2] of shape (4). The position is used as it stands, with no
// range check or wrapping of negative values here.
template <class L, class S>
template <class V>
std::remove_const_t<V> ArrayImpl<L, S>::IteratorImpl<V>::operator*() const {
    const IndexItem at{IndexItem::integer, position};
    AxisDescr axes[kMaxAxes];
    for (std::int64_t k = 0; k < view.ndim(); ++k) axes[k] = view.select_axis(k, k == 0 ? &at : nullptr);
    return view.template out_from_axes_ptr<std::remove_const_t<V>>(view.data, axes);
}

#define TAVREL_INSTANTIATE(L, S)                                                     \
    template ArrayImpl<L, S>::iterator ArrayImpl<L, S>::begin() const;              \
    template ArrayImpl<L, S>::iterator ArrayImpl<L, S>::end() const;                \
    template ArrayImpl<L, ViewPolicy> ArrayImpl<L, S>::iterator::operator*() const;
TAVREL_FOR_EACH_ARRAY(TAVREL_INSTANTIATE)
#undef TAVREL_INSTANTIATE

}  // namespace tavrel
