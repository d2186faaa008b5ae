// The half-precision (IEEE binary16) element: its bits, and exact conversions
// to and from float and double in software. Narrowing rounds to nearest, ties
// to even; values from 65520 up become infinities; values below the smallest
// normal half become subnormals or signed zeros. A NaN keeps its sign and the
// top bits of its payload, quiet or signalling, and stays a NaN (a payload
// that would vanish becomes 1), as NumPy converts. Widening is exact, NaNs
// included.
#pragma once

#include <bit>
#include <cstdint>

namespace tavrel {

struct Half {
    std::uint16_t bits;
};

namespace half_detail {

// Rounds the magnitude `m` (an integer of `drop` more bits than the result)
// to nearest, ties to even.
template <class U>
constexpr std::uint32_t round_shift(U m, int drop) noexcept {
    const U kept = m >> drop;
    const U rest = m & ((U{1} << drop) - 1);
    const U halfway = U{1} << (drop - 1);
    return static_cast<std::uint32_t>(kept + (rest > halfway || (rest == halfway && (kept & 1))));
}

// The half of a binary floating value given by its bits, for a format of
// Exponent and Mantissa bits held in U.
template <class U, int Mantissa, int Bias>
constexpr std::uint16_t narrow(U bits) noexcept {
    constexpr int width = 8 * sizeof(U);
    constexpr U sign_bit = U{1} << (width - 1);
    constexpr U exponent_mask = (sign_bit - 1) & ~((U{1} << Mantissa) - 1);
    constexpr U mantissa_mask = (U{1} << Mantissa) - 1;
    constexpr int drop = Mantissa - 10;
    // 65520, halfway between the largest half and 2**16, and beyond: infinity.
    constexpr U overflow = (U{Bias + 15} << Mantissa) | (U{0x7ff} << (drop - 1));
    constexpr U smallest_normal = U{Bias - 14} << Mantissa;
    const auto sign = static_cast<std::uint16_t>((bits >> (width - 16)) & 0x8000u);
    const U magnitude = bits & (sign_bit - 1);
    if (magnitude >= smallest_normal && magnitude < overflow) {
        // The common case, rounded to nearest even by adding just under half
        // a unit, plus one when the kept part is odd; a carry moves into the
        // exponent, as it should.
        const U rebased = magnitude - (U{Bias - 15} << Mantissa);
        const U rounding = (U{1} << (drop - 1)) - 1 + ((rebased >> drop) & 1);
        return static_cast<std::uint16_t>(sign | ((rebased + rounding) >> drop));
    }
    if (magnitude >= exponent_mask) {
        if (magnitude == exponent_mask) return sign | 0x7c00u;
        const auto payload = static_cast<std::uint16_t>((magnitude & mantissa_mask) >> drop);
        return sign | 0x7c00u | (payload ? payload : 1u);
    }
    if (magnitude >= overflow) return sign | 0x7c00u;
    // Subnormal half: the value in units of 2**-24.
    const int exponent = static_cast<int>(magnitude >> Mantissa) - Bias;
    if (exponent < -25) return sign;
    const U mantissa = (magnitude & mantissa_mask) | (U{1} << Mantissa);
    return static_cast<std::uint16_t>(sign | round_shift(mantissa, Mantissa - 24 - exponent));
}

// The bits of a half's value in a format of Mantissa bits and exponent Bias.
template <class U, int Mantissa, int Bias>
constexpr U widen(std::uint16_t h) noexcept {
    constexpr int width = 8 * sizeof(U);
    const U sign = static_cast<U>(h & 0x8000u) << (width - 16);
    const U exponent = (h >> 10) & 0x1fu;
    const U mantissa = h & 0x3ffu;
    constexpr int shift = Mantissa - 10;
    if (exponent == 0x1f) return sign | (((U{1} << (width - 1 - Mantissa)) - 1) << Mantissa) | (mantissa << shift);
    if (exponent != 0) return sign | ((exponent + Bias - 15) << Mantissa) | (mantissa << shift);
    if (mantissa == 0) return sign;
    // Subnormal half: normalise the mantissa.
    const int leading = std::countl_zero(static_cast<std::uint16_t>(mantissa)) - 6;  // zeros above bit 9
    const U normalised = (mantissa << (leading + 1)) & 0x3ffu;
    return sign | (static_cast<U>(Bias - 15 - leading) << Mantissa) | (normalised << shift);
}

}  // namespace half_detail

constexpr Half float_to_half(float f) noexcept {
    return {half_detail::narrow<std::uint32_t, 23, 127>(std::bit_cast<std::uint32_t>(f))};
}

constexpr Half double_to_half(double d) noexcept {
    return {half_detail::narrow<std::uint64_t, 52, 1023>(std::bit_cast<std::uint64_t>(d))};
}

constexpr float half_to_float(Half h) noexcept {
    return std::bit_cast<float>(half_detail::widen<std::uint32_t, 23, 127>(h.bits));
}

constexpr double half_to_double(Half h) noexcept {
    return std::bit_cast<double>(half_detail::widen<std::uint64_t, 52, 1023>(h.bits));
}

constexpr bool is_nan(Half h) noexcept { return (h.bits & 0x7fffu) > 0x7c00u; }

static_assert(half_to_float(Half{0x3c00}) == 1.0f && half_to_float(Half{0x0001}) == 0x1p-24f &&
              half_to_float(Half{0x7bff}) == 65504.0f && half_to_double(Half{0x03ff}) == 0x3ffp-24);
static_assert(float_to_half(65519.0f).bits == 0x7bff && float_to_half(65520.0f).bits == 0x7c00 &&
              float_to_half(0x1p-25f).bits == 0 && float_to_half(0x1.000002p-25f).bits == 1 &&
              double_to_half(1.0 + 0x1p-11).bits == 0x3c00 && double_to_half(1.0 + 0x3p-11).bits == 0x3c02);

}  // namespace tavrel
