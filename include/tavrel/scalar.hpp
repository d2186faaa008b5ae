// One element of any of the 22 types; the active alternative's index is its DType value.
#pragma once

#include <variant>

#include "tavrel/element_types.hpp"

namespace tavrel {

using Scalar = std::variant<bool, char, std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t,
                            std::int8_t, std::int16_t, std::int32_t, std::int64_t, float, double,
                            std::complex<float>, std::complex<double>, std::complex<long double>,
                            Float2, Float3, Float4, Double2, Double3, Double4, Half>;

static_assert(std::variant_size_v<Scalar> == kDTypeCount);
static_assert(std::is_same_v<std::variant_alternative_t<10, Scalar>, float>);

inline DType scalar_dtype(const Scalar& s) noexcept { return static_cast<DType>(s.index()); }

}  // namespace tavrel
