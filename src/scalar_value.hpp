// Converting one Scalar into an element of a given type, as NumPy's item
// assignment converts a Python value: integers that do not fit raise
// OverflowError, NaN and infinities refuse to become integers.
#pragma once

#include "tavrel/scalar.hpp"

namespace tavrel::engine {

// Writes the value as an element of type `to` (itemsize_of(to) bytes at out).
void scalar_to_element(const Scalar& value, DType to, void* out);

// Storage big enough and aligned for one element of any type.
struct alignas(16) ElementBuffer {
    unsigned char bytes[32];
};

}  // namespace tavrel::engine
