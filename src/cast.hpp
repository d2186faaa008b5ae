// Element-by-element value conversion with NumPy's x86-64 results.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "tavrel/element_types.hpp"

namespace tavrel::engine {

// Truncating conversions as the SSE and x87 instructions perform them: NaN and
// values outside the target range give the "integer indefinite" (the minimum).
template <class I, class F>
inline I truncate_or_min(F x) noexcept {
    constexpr F lo = -static_cast<F>(static_cast<std::uint64_t>(1) << (8 * sizeof(I) - 1));
    if (x >= lo && x < -lo) return static_cast<I>(x);
    return std::numeric_limits<I>::min();
}

// Floating value to integer type I, as NumPy's element-by-element cast loops
// compute it on x86-64 (its vectorised loops may give other values for
// out-of-range input, depending on the array length).
template <class I, class F>
inline I float_to_int(F x) noexcept {
    constexpr bool extended = std::is_same_v<F, long double>;
    if constexpr (std::is_same_v<I, std::int64_t>) {
        return truncate_or_min<std::int64_t>(x);
    } else if constexpr (std::is_same_v<I, std::uint64_t>) {
        constexpr F two63 = static_cast<F>(9223372036854775808.0);
        if (x >= two63)
            return static_cast<std::uint64_t>(truncate_or_min<std::int64_t>(x - two63)) ^ (std::uint64_t{1} << 63);
        return static_cast<std::uint64_t>(truncate_or_min<std::int64_t>(x));
    } else if constexpr (std::is_same_v<I, std::int32_t>) {
        return truncate_or_min<std::int32_t>(x);
    } else if constexpr (std::is_same_v<I, std::uint32_t>) {
        return static_cast<std::uint32_t>(truncate_or_min<std::int64_t>(x));
    } else if constexpr (extended && (std::is_same_v<I, std::int16_t> || std::is_same_v<I, std::int8_t> ||
                                      std::is_same_v<I, std::uint8_t>)) {
        return static_cast<I>(truncate_or_min<std::int16_t>(x));
    } else {
        return static_cast<I>(truncate_or_min<std::int32_t>(x));
    }
}

template <class T> struct component_of { using type = T; };
template <> struct component_of<Float2> { using type = float; };
template <> struct component_of<Float3> { using type = float; };
template <> struct component_of<Float4> { using type = float; };
template <> struct component_of<Double2> { using type = double; };
template <> struct component_of<Double3> { using type = double; };
template <> struct component_of<Double4> { using type = double; };
template <class T> using component_t = typename component_of<T>::type;
template <class T> inline constexpr int width_v = is_vector_v<T> ? int(sizeof(T) / sizeof(component_t<T>)) : 1;

template <class T> inline constexpr bool is_integer_v = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

// Element types whose loops the compiler turns into vector code, so that an
// AVX2 variant of them pays; complex, extended precision, characters and the
// vector types are left to the baseline.
template <class T>
inline constexpr bool vectorisable_v = std::is_arithmetic_v<T> && !std::is_same_v<T, long double> && !std::is_same_v<T, char>;

template <class From, class To>
inline constexpr bool convertible_v =
    std::is_same_v<From, To> || (!is_vector_v<From> && !is_vector_v<To>) ||
    (is_vector_v<From> && is_vector_v<To> && width_v<From> == width_v<To>);

// Value of From as To; only instantiated for convertible pairs.
template <class To, class From>
inline To cast_value(const From& x) noexcept {
    if constexpr (std::is_same_v<From, To>) {
        return x;
    } else if constexpr (is_vector_v<From>) {
        using CF = component_t<From>;
        using CT = component_t<To>;
        To out;
        const CF* in = reinterpret_cast<const CF*>(&x);
        CT* o = reinterpret_cast<CT*>(&out);
        for (int j = 0; j < width_v<To>; ++j) o[j] = static_cast<CT>(in[j]);
        return out;
    } else if constexpr (is_complex_v<From>) {
        if constexpr (std::is_same_v<To, bool>) return x.real() != 0 || x.imag() != 0;
        else if constexpr (is_complex_v<To>) return To(x.real(), x.imag());
        else return cast_value<To>(x.real());
    } else if constexpr (std::is_same_v<From, char>) {
        if constexpr (std::is_same_v<To, bool>) return x != 0;
        else return cast_value<To>(static_cast<std::int8_t>(x));
    } else if constexpr (is_half_v<From>) {
        // A half widens exactly; to other types it goes as NumPy sends it, through float.
        if constexpr (std::is_same_v<To, double>) return half_to_double(x);
        else return cast_value<To>(half_to_float(x));
    } else if constexpr (is_half_v<To>) {
        // Rounded once from double, as NumPy narrows it; other types reach a
        // half through float (exact for every integer below the half's range).
        if constexpr (std::is_same_v<From, double>) return double_to_half(x);
        else return float_to_half(static_cast<float>(x));
    } else if constexpr (std::is_same_v<To, bool>) {
        return x != 0;
    } else if constexpr (std::is_same_v<To, char>) {
        if constexpr (std::is_same_v<From, bool>) return static_cast<char>(x ? 1 : 0);
        else return static_cast<char>(cast_value<std::int8_t>(x));
    } else if constexpr (is_complex_v<To>) {
        using P = typename To::value_type;
        return To(static_cast<P>(x), P(0));
    } else if constexpr (std::is_floating_point_v<From> && is_integer_v<To>) {
        return float_to_int<To>(x);
    } else {
        return static_cast<To>(x);
    }
}

}  // namespace tavrel::engine
