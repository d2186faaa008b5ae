// Selects the code for an element type known only at run time: one jump over
// the 21 values, calling f.template operator()<T>() for the matching type.
#pragma once

#include "tavrel/element_types.hpp"

namespace tavrel {

template <class F>
decltype(auto) dispatch(DType type, F& f) {
    switch (type) {
#define TAVREL_DISPATCH_CASE(e, T, name) \
    case DType::e: return f.template operator()<T>();
        TAVREL_FOR_EACH_DTYPE(TAVREL_DISPATCH_CASE)
#undef TAVREL_DISPATCH_CASE
    }
    throw type_error("Unkonwn type!");
}

}  // namespace tavrel
