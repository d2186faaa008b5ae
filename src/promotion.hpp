// NumPy 2's type promotion for the numeric element types, the weak promotion of
// Python scalars (NEP 50) and the "same_kind" casting rule.
#pragma once

#include "tavrel/element_types.hpp"

namespace tavrel::engine {

// The common type of two numeric element types (numpy.result_type).
DType promote(DType a, DType b);

// The type an array of type `array` and a Python scalar of type `scalar` compute in.
DType promote_weak(DType array, DType scalar);

// numpy.can_cast(from, to, casting="same_kind").
bool can_cast_same_kind(DType from, DType to);

}  // namespace tavrel::engine
