// Half-precision conversions with the F16C instructions, for the AVX2 variant
// (cpu_dispatch.hpp). The instructions round as the software conversions of
// tavrel/half.hpp do, but they quiet a signalling NaN, which NumPy keeps
// signalling; a group of eight that holds a NaN is therefore redone in
// software, so that both variants give the same bits.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "tavrel/element_access.hpp"
#include "tavrel/half.hpp"

namespace tavrel::engine {

[[gnu::target("avx2,f16c"), gnu::always_inline]] inline bool any_nan(__m256 x) noexcept {
    return _mm256_movemask_ps(_mm256_cmp_ps(x, x, _CMP_UNORD_Q)) != 0;
}

// Eight contiguous floats to eight contiguous halves.
[[gnu::target("avx2,f16c"), gnu::always_inline]] inline void floats_to_halves8(const char* src, char* dst) noexcept {
    const __m256 x = _mm256_loadu_ps(reinterpret_cast<const float*>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_cvtps_ph(x, _MM_FROUND_TO_NEAREST_INT));
    if (any_nan(x)) [[unlikely]]
        for (int j = 0; j < 8; ++j) store<Half>(dst + 2 * j, float_to_half(load<float>(src + 4 * j)));
}

// Eight contiguous halves as floats.
[[gnu::target("avx2,f16c"), gnu::always_inline]] inline __m256 halves_to_floats8(const char* src) noexcept {
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
}

[[gnu::target("avx2,f16c"), gnu::always_inline]] inline void store_halves_as_floats8(const char* src,
                                                                                 char* dst) noexcept {
    const __m256 x = halves_to_floats8(src);
    _mm256_storeu_ps(reinterpret_cast<float*>(dst), x);
    if (any_nan(x)) [[unlikely]]
        for (int j = 0; j < 8; ++j) store<float>(dst + 4 * j, half_to_float(load<Half>(src + 2 * j)));
}

[[gnu::target("avx2,f16c"), gnu::always_inline]] inline void store_halves_as_doubles8(const char* src,
                                                                                  char* dst) noexcept {
    const __m256 x = halves_to_floats8(src);
    _mm256_storeu_pd(reinterpret_cast<double*>(dst), _mm256_cvtps_pd(_mm256_castps256_ps128(x)));
    _mm256_storeu_pd(reinterpret_cast<double*>(dst + 32), _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)));
    if (any_nan(x)) [[unlikely]]
        for (int j = 0; j < 8; ++j) store<double>(dst + 8 * j, half_to_double(load<Half>(src + 2 * j)));
}

// A conversion of n elements with strides, by groups of eight: unit strides
// straight through, others (and the last partial group) through a small buffer.
template <class From, class To, void (*Group)(const char*, char*) noexcept>
[[gnu::target("avx2,f16c"), gnu::always_inline]] inline void convert_by_eights(const char* src, std::int64_t ss,
                                                                             char* dst, std::int64_t ds,
                                                                             std::int64_t n) noexcept {
    constexpr auto from_size = static_cast<std::int64_t>(sizeof(From)), to_size = static_cast<std::int64_t>(sizeof(To));
    std::int64_t i = 0;
    if (ss == from_size && ds == to_size)
        for (; i + 8 <= n; i += 8) Group(src + i * from_size, dst + i * to_size);
    for (; i < n; i += 8) {
        const std::int64_t m = std::min<std::int64_t>(8, n - i);
        alignas(32) From in[8] = {};
        alignas(32) To out[8];
        for (std::int64_t j = 0; j < m; ++j) in[j] = load<From>(src + (i + j) * ss);
        Group(reinterpret_cast<const char*>(in), reinterpret_cast<char*>(out));
        for (std::int64_t j = 0; j < m; ++j) store<To>(dst + (i + j) * ds, out[j]);
    }
}

[[gnu::target("avx2,f16c")]] inline void convert_floats_to_halves(const char* src, std::int64_t ss, char* dst,
                                                                  std::int64_t ds, std::int64_t n) {
    convert_by_eights<float, Half, &floats_to_halves8>(src, ss, dst, ds, n);
}

[[gnu::target("avx2,f16c")]] inline void convert_halves_to_floats(const char* src, std::int64_t ss, char* dst,
                                                                  std::int64_t ds, std::int64_t n) {
    convert_by_eights<Half, float, &store_halves_as_floats8>(src, ss, dst, ds, n);
}

[[gnu::target("avx2,f16c")]] inline void convert_halves_to_doubles(const char* src, std::int64_t ss, char* dst,
                                                                   std::int64_t ds, std::int64_t n) {
    convert_by_eights<Half, double, &store_halves_as_doubles8>(src, ss, dst, ds, n);
}

}  // namespace tavrel::engine
