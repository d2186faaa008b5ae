// Selects the code for an element type known only at run time: one jump over
// the 22 values, calling f.template operator()<T>() for the matching type.
// Each type's body stays a function of its own instead of being inlined into
// the switch: 22 bodies in one function make the optimiser's work (and the
// build) grow much faster than 22 separate ones, for a call saved once per
// operation.
#pragma once

#include "tavrel/element_types.hpp"

namespace tavrel {

template <class T, class F>
[[gnu::noinline]] decltype(auto) dispatch_case(F& f) {
    return f.template operator()<T>();
}

template <class F>
decltype(auto) dispatch(DType type, F& f) {
    switch (type) {
#define TAVREL_DISPATCH_CASE(e, T, name) \
    case DType::e: return dispatch_case<T>(f);
        TAVREL_FOR_EACH_DTYPE(TAVREL_DISPATCH_CASE)
#undef TAVREL_DISPATCH_CASE
    }
    throw type_error("Unkonwn type!");
}

}  // namespace tavrel
