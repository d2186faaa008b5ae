// The table of element conversions: one "convert n elements" function per
// (from, to) pair of element types, with NumPy's values on x86-64 and no
// undefined behaviour for NaN, infinities or out-of-range values.
#pragma once

#include <cstdint>

#include "tavrel/element_types.hpp"

namespace tavrel::engine {

using ConvertFn = void (*)(const char* src, std::int64_t src_stride, char* dst, std::int64_t dst_stride,
                           std::int64_t n);

// nullptr when the pair cannot be converted (vectors to or from anything but
// the vector of the other precision and the same width).
ConvertFn find_conversion(DType from, DType to) noexcept;

// As find_conversion, but throws type_error naming both types.
ConvertFn conversion(DType from, DType to);

}  // namespace tavrel::engine
