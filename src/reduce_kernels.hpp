// Typed inner loops of the reductions. Two shapes: a run reduced into one
// accumulator element ("acc op= reduce(run)") and a run combined element by
// element into a run of accumulators ("acc[i] op= x[i]"), which is how a
// reduction along an outer axis adds its slices in order.
//
// Sums follow NumPy's pairwise order bit for bit: runs of up to 128 values are
// summed with 8 accumulators (4 complex ones for complex values), longer runs
// are split in two at a multiple of the unroll factor. The unit-stride leaves
// use GCC vector types, which the baseline build lowers to SSE2 and a wider
// target to wider registers, with the same additions in the same order.
//
// The loops over one run are always inlined into the entry points that
// reductions.cpp selects at load (cpu_dispatch.hpp), so that their AVX2
// variants are compiled whole for that target.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "binary_kernels.hpp"
#include "cpu_dispatch.hpp"
#include "tavrel/element_access.hpp"

namespace tavrel::engine {

// One addition as NumPy's add computes it: bool as logical or, integers
// wrapping, vectors component-wise, halves in float32 rounded to a half.
template <class T>
inline T plus(const T& a, const T& b) noexcept {
    if constexpr (is_vector_v<T>) return Componentwise<Add>{}(a, b);
    else if constexpr (is_half_v<T>) return float_to_half(half_to_float(a) + half_to_float(b));
    else return Add{}(a, b);
}

struct WideHalf;

// The type a pairwise sum of T values accumulates in: float for halves, as
// NumPy sums them.
template <class T>
using sum_t = std::conditional_t<is_half_v<T> || std::is_same_v<T, WideHalf>, float, T>;

// acc += sum; a half accumulator takes the float sum and is rounded once.
template <class T>
inline void add_to(char* acc, const sum_t<T>& sum) noexcept {
    if constexpr (is_half_v<T>) store<Half>(acc, float_to_half(half_to_float(load<Half>(acc)) + sum));
    else store<T>(acc, plus(load<T>(acc), sum));
}

template <class T>
inline bool has_nan(const T& x) noexcept {
    if constexpr (is_half_v<T>) return is_nan(x);
    else if constexpr (std::is_floating_point_v<T>) return x != x;
    else if constexpr (is_complex_v<T>) return x.real() != x.real() || x.imag() != x.imag();
    else return false;
}

// NumPy's maximum (Max) or minimum of an accumulated value and the next one:
// a NaN already held stays, a NaN met replaces it.
template <bool Max, class T>
inline T pick(const T& held, const T& next) noexcept {
    if constexpr (std::is_same_v<T, char>) {
        const bool keep = Max ? ByteCompare<Ge>{}(held, next) : ByteCompare<Le>{}(held, next);
        return keep ? held : next;
    } else if constexpr (std::is_same_v<T, bool>) {
        return Max ? (held || next) : (held && next);
    } else if constexpr (is_half_v<T>) {
        const float h = half_to_float(held), x = half_to_float(next);
        const bool keep = Max ? h >= x : h <= x;
        return keep || h != h ? held : next;
    } else {
        const bool keep = Max ? Ge{}(held, next) : Le{}(held, next);
        return keep || has_nan(held) ? held : next;
    }
}

// ---- pairwise summation ----

template <class T>
struct Pairwise {
    static constexpr std::int64_t leaf_max = 128;
    static std::int64_t split(std::int64_t n) noexcept {
        const std::int64_t half = n / 2;
        return half - half % 8;
    }
    template <std::int64_t Stride>
    [[gnu::always_inline]] static T strided_leaf(const char* p, std::int64_t n, std::int64_t s) noexcept {
        const std::int64_t step = Stride ? Stride : s;
        if (n < 8) {
            T res{};
            for (std::int64_t i = 0; i < n; ++i) res = plus(res, load<T>(p + i * step));
            return res;
        }
        T r[8];
        for (int j = 0; j < 8; ++j) r[j] = load<T>(p + j * step);
        std::int64_t i = 8;
        for (; i < n - n % 8; i += 8)
            for (int j = 0; j < 8; ++j) r[j] = plus(r[j], load<T>(p + (i + j) * step));
        T res = plus(plus(plus(r[0], r[1]), plus(r[2], r[3])), plus(plus(r[4], r[5]), plus(r[6], r[7])));
        for (; i < n; ++i) res = plus(res, load<T>(p + i * step));
        return res;
    }
    [[gnu::always_inline]] static T leaf(const char* p, std::int64_t n, std::int64_t s) noexcept {
        if (s == static_cast<std::int64_t>(sizeof(T))) {
            if constexpr (is_real) return unit_leaf(p, n);
            else return strided_leaf<sizeof(T)>(p, n, s);
        }
        return strided_leaf<0>(p, n, s);
    }
    // leaf(p, n) + leaf(q, m). Unit-stride leaves are summed side by side:
    // one leaf's additions form a single chain through the lanes, and two
    // independent chains keep the adder busy while each waits on the last.
    [[gnu::always_inline]] static T leaf_pair(const char* p, std::int64_t n, const char* q, std::int64_t m,
                                              std::int64_t s) noexcept {
        if constexpr (is_real) {
            if (s == static_cast<std::int64_t>(sizeof(T)) && n >= 8 && m >= 8) {
                Lanes r, u;
                load_lanes(r, p, 0);
                load_lanes(u, q, 0);
                const std::int64_t n_full = n - n % 8, m_full = m - m % 8;
                std::int64_t i = 8;
                for (; i < n_full && i < m_full; i += 8) {
                    add_lanes(r, p, i);
                    add_lanes(u, q, i);
                }
                for (std::int64_t j = i; j < n_full; j += 8) add_lanes(r, p, j);
                for (std::int64_t j = i; j < m_full; j += 8) add_lanes(u, q, j);
                return finish(r, p, n_full, n) + finish(u, q, m_full, m);
            }
        }
        return plus(leaf(p, n, s), leaf(q, m, s));
    }

private:
    static constexpr bool is_real = std::is_same_v<T, float> || std::is_same_v<T, double>;
    // The 8 accumulators, lane j adding elements j, j+8, ..., held in vectors
    // of 32 bytes (one AVX2 register, two of the baseline's): one for floats,
    // two for doubles. A single vector of 64 bytes would not stay in registers.
    using Lane = std::conditional_t<is_real, T, float>;
    typedef Lane Chunk __attribute__((vector_size(32)));
    static constexpr int per_chunk = 32 / sizeof(Lane);
    static constexpr int chunks = 8 / per_chunk;
    struct Lanes {
        Chunk part[chunks];
        Lane operator[](int j) const noexcept { return part[j / per_chunk][j % per_chunk]; }
    };

    [[gnu::always_inline]] static void load_lanes(Lanes& r, const char* p, std::int64_t i) noexcept {
#pragma GCC unroll 2
        for (int k = 0; k < chunks; ++k) std::memcpy(&r.part[k], p + (i + k * per_chunk) * sizeof(T), sizeof(Chunk));
    }
    [[gnu::always_inline]] static void add_lanes(Lanes& r, const char* p, std::int64_t i) noexcept {
        Lanes x;
        load_lanes(x, p, i);
#pragma GCC unroll 2
        for (int k = 0; k < chunks; ++k) r.part[k] += x.part[k];
    }
    // The accumulators combined in NumPy's order, then the elements [i, n) left over.
    [[gnu::always_inline]] static T finish(const Lanes& r, const char* p, std::int64_t i, std::int64_t n) noexcept {
        T res = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i) res += load<T>(p + i * static_cast<std::int64_t>(sizeof(T)));
        return res;
    }
    [[gnu::always_inline]] static T unit_leaf(const char* p, std::int64_t n) noexcept {
        if (n < 8) return strided_leaf<sizeof(T)>(p, n, sizeof(T));
        Lanes r;
        load_lanes(r, p, 0);
        const std::int64_t full = n - n % 8;
        for (std::int64_t i = 8; i < full; i += 8) add_lanes(r, p, i);
        return finish(r, p, full, n);
    }
};

// Complex values: NumPy counts the real and imaginary parts as separate
// values, so a leaf holds up to 64 elements in 4 complex accumulators.
template <class F>
struct Pairwise<std::complex<F>> {
    using C = std::complex<F>;
    static constexpr std::int64_t leaf_max = 64;
    static std::int64_t split(std::int64_t n) noexcept { return (n - n % 8) / 2; }
    [[gnu::always_inline]] static C leaf(const char* p, std::int64_t n, std::int64_t s) noexcept {
        if (n < 4) {
            C res{};
            for (std::int64_t i = 0; i < n; ++i) res += load<C>(p + i * s);
            return res;
        }
        C r[4];
        for (int j = 0; j < 4; ++j) r[j] = load<C>(p + j * s);
        std::int64_t i = 4;
        for (; i < n - n % 4; i += 4)
            for (int j = 0; j < 4; ++j) r[j] += load<C>(p + (i + j) * s);
        C res = (r[0] + r[1]) + (r[2] + r[3]);
        for (; i < n; ++i) res += load<C>(p + i * s);
        return res;
    }
    [[gnu::always_inline]] static C leaf_pair(const char* p, std::int64_t n, const char* q, std::int64_t m,
                                              std::int64_t s) noexcept {
        return leaf(p, n, s) + leaf(q, m, s);
    }
};

// Halves: each value widened to float and summed as NumPy sums halves, with
// float accumulators in the order of the real types' leaves.
template <>
struct Pairwise<Half> {
    static constexpr std::int64_t leaf_max = 128;
    static std::int64_t split(std::int64_t n) noexcept { return Pairwise<float>::split(n); }
    [[gnu::always_inline]] static float leaf(const char* p, std::int64_t n, std::int64_t s) noexcept {
        auto at = [p, s](std::int64_t i) { return half_to_float(load<Half>(p + i * s)); };
        if (n < 8) {
            float res = 0;
            for (std::int64_t i = 0; i < n; ++i) res += at(i);
            return res;
        }
        float r[8];
        for (int j = 0; j < 8; ++j) r[j] = at(j);
        std::int64_t i = 8;
        for (; i < n - n % 8; i += 8)
            for (int j = 0; j < 8; ++j) r[j] += at(i + j);
        float res = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i) res += at(i);
        return res;
    }
    [[gnu::always_inline]] static float leaf_pair(const char* p, std::int64_t n, const char* q, std::int64_t m,
                                                  std::int64_t s) noexcept {
        return leaf(p, n, s) + leaf(q, m, s);
    }
};

// Halves as Pairwise<Half> sums them, unit-stride leaves eight values at a
// time with the F16C conversion: the same lanes, additions and order. Only
// for kernels compiled for AVX2 (which has F16C, cpu_dispatch.hpp); the F16C
// conversion quiets a signalling NaN, which any addition does anyway.
struct WideHalf {};

template <>
struct Pairwise<WideHalf> {
    static constexpr std::int64_t leaf_max = 128;
    static std::int64_t split(std::int64_t n) noexcept { return Pairwise<float>::split(n); }
    [[gnu::always_inline]] static float leaf(const char* p, std::int64_t n, std::int64_t s) noexcept {
        if (s != static_cast<std::int64_t>(sizeof(Half)) || n < 8) return Pairwise<Half>::leaf(p, n, s);
        Floats r = eight(p);
        std::int64_t i = 8;
        for (; i < n - n % 8; i += 8) r += eight(p + i * s);
        float res = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i) res += half_to_float(load<Half>(p + i * s));
        return res;
    }
    [[gnu::always_inline]] static float leaf_pair(const char* p, std::int64_t n, const char* q, std::int64_t m,
                                                  std::int64_t s) noexcept {
        return leaf(p, n, s) + leaf(q, m, s);
    }

private:
    typedef float Floats __attribute__((vector_size(32)));
    typedef short Halves __attribute__((vector_size(16)));
    [[gnu::always_inline]] static Floats eight(const char* p) noexcept {
        Halves h;
        std::memcpy(&h, p, sizeof h);
        return __builtin_ia32_vcvtph2ps256(h);
    }
};
// The recursion of NumPy's pairwise sum, kept on an explicit stack so that the
// whole walk is inlined into its caller (and compiled for the caller's target):
// each pending node holds its right half and, once summed, its left half.
template <class T>
[[gnu::always_inline]] inline sum_t<T> pairwise_sum(const char* p, std::int64_t n, std::int64_t s) noexcept {
    using P = Pairwise<T>;
    using S = sum_t<T>;
    if (n <= P::leaf_max) return P::leaf(p, n, s);
    struct Pending {
        const char* right;
        std::int64_t right_n;
        S left;
        bool left_done;
    };
    Pending stack[64];  // each split at least nearly halves n
    int depth = 0;
    for (;;) {
        std::int64_t half = 0;
        for (; n > P::leaf_max; n = half) {
            half = P::split(n);
            if (half <= P::leaf_max && n - half <= P::leaf_max) break;
            stack[depth++] = {p + half * s, n - half, S{}, false};
        }
        S value = n > P::leaf_max ? P::leaf_pair(p, half, p + half * s, n - half, s) : P::leaf(p, n, s);
        while (depth > 0 && stack[depth - 1].left_done) value = plus(stack[--depth].left, value);
        if (depth == 0) return value;
        Pending& top = stack[depth - 1];
        top.left = value;
        top.left_done = true;
        p = top.right;
        n = top.right_n;
    }
}

// Equal runs of `length` values in separate blocks, read as one sequence:
// block b starts at the address in table entry b plus post_offset.
struct BlockSequence {
    const char* table;
    std::int64_t table_stride;
    std::int64_t post_offset;
    std::int64_t length;
    std::int64_t stride;

    const char* block(std::int64_t b) const noexcept {
        return *reinterpret_cast<const char* const*>(table + b * table_stride) + post_offset;
    }
};

// The pairwise sum of values [first, first + n) of the sequence, with the
// tree NumPy would build over the blocks stacked into one run.
template <class T>
sum_t<T> pairwise_sum(const BlockSequence& seq, std::int64_t first, std::int64_t n) noexcept {
    const std::int64_t b = first / seq.length, offset = first % seq.length;
    if (offset + n <= seq.length) return pairwise_sum<T>(seq.block(b) + offset * seq.stride, n, seq.stride);
    if (n <= Pairwise<T>::leaf_max) {
        T values[Pairwise<T>::leaf_max];
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t at = first + i;
            values[i] = load<T>(seq.block(at / seq.length) + (at % seq.length) * seq.stride);
        }
        return Pairwise<T>::leaf(reinterpret_cast<const char*>(values), n, sizeof(T));
    }
    const std::int64_t half = Pairwise<T>::split(n);
    return plus(pairwise_sum<T>(seq, first, half), pairwise_sum<T>(seq, first + half, n - half));
}

// ---- sums ----

// acc[i] += x[i].
template <class T>
[[gnu::always_inline]] inline void sum_slice(char* acc, std::int64_t sa, const char* p, std::int64_t s, std::int64_t n) {
    constexpr auto item = static_cast<std::int64_t>(sizeof(T));
    if (sa == item && s == item) {
        for (std::int64_t i = 0; i < n; ++i) store<T>(acc + i * item, plus(load<T>(acc + i * item), load<T>(p + i * item)));
    } else {
        for (std::int64_t i = 0; i < n; ++i) store<T>(acc + i * sa, plus(load<T>(acc + i * sa), load<T>(p + i * s)));
    }
}

// Integer sums read their input once and widen each value as they add it;
// the order does not matter, the additions wrap.
template <class Acc, class In>
[[gnu::always_inline]] inline void widening_sum_run(char* acc, const char* p, std::int64_t n, std::int64_t s) {
    using U = std::make_unsigned_t<Acc>;
    constexpr auto item = static_cast<std::int64_t>(sizeof(In));
    U total = 0;
    if (s == item) {
        for (std::int64_t i = 0; i < n; ++i) total += static_cast<U>(static_cast<Acc>(load<In>(p + i * item)));
    } else {
        for (std::int64_t i = 0; i < n; ++i) total += static_cast<U>(static_cast<Acc>(load<In>(p + i * s)));
    }
    store<Acc>(acc, static_cast<Acc>(static_cast<U>(load<Acc>(acc)) + total));
}

// acc += sum of the run: pairwise for floating, complex and vector values;
// integers in any order (their additions wrap); bool as logical or.
template <class T>
[[gnu::always_inline]] inline void sum_run(char* acc, const char* p, std::int64_t n, std::int64_t s) {
    if constexpr (std::is_same_v<T, bool>) {
        bool any = load<bool>(acc);
        for (std::int64_t i = 0; i < n && !any; ++i) any = load<bool>(p + i * s);
        store<bool>(acc, any);
    } else if constexpr (std::is_integral_v<T>) {
        widening_sum_run<T, T>(acc, p, n, s);
    } else {
        add_to<T>(acc, pairwise_sum<T>(p, n, s));
    }
}

// sum_run of halves with F16C leaves, for the AVX2 variant.
[[gnu::always_inline]] inline void wide_half_sum_run(char* acc, const char* p, std::int64_t n, std::int64_t s) {
    add_to<Half>(acc, pairwise_sum<WideHalf>(p, n, s));
}

template <class Acc, class In>
[[gnu::always_inline]] inline void widening_sum_slice(char* acc, std::int64_t sa, const char* p, std::int64_t s, std::int64_t n) {
    using U = std::make_unsigned_t<Acc>;
    for (std::int64_t i = 0; i < n; ++i) {
        const U x = static_cast<U>(static_cast<Acc>(load<In>(p + i * s)));
        store<Acc>(acc + i * sa, static_cast<Acc>(static_cast<U>(load<Acc>(acc + i * sa)) + x));
    }
}

// ---- products and conjunctions ----

// One multiplication as NumPy's multiply computes it: bool as logical and,
// integers wrapping, complex values without recovery of infinities, halves in
// float rounded to a half.
template <class T>
inline T times(const T& a, const T& b) noexcept {
    if constexpr (std::is_same_v<T, bool>) return a && b;
    else if constexpr (std::is_integral_v<T>) return static_cast<T>(static_cast<wrap_t<T>>(a) * static_cast<wrap_t<T>>(b));
    else if constexpr (is_complex_v<T>) return complex_mul(a, b);
    else if constexpr (is_half_v<T>) return float_to_half(half_to_float(a) * half_to_float(b));
    else return a * b;
}

// acc *= each value of the run in turn: NumPy multiplies a reduced run in
// order, one value after the other; a half accumulator is multiplied in float
// along the run and rounded once, when it is stored.
template <class T>
[[gnu::always_inline]] inline void prod_run(char* acc, const char* p, std::int64_t n, std::int64_t s) {
    if constexpr (is_half_v<T>) {
        float product = half_to_float(load<Half>(acc));
        for (std::int64_t i = 0; i < n; ++i) product *= half_to_float(load<Half>(p + i * s));
        store<Half>(acc, float_to_half(product));
    } else {
        T product = load<T>(acc);
        for (std::int64_t i = 0; i < n; ++i) product = times(product, load<T>(p + i * s));
        store<T>(acc, product);
    }
}

// acc[i] *= x[i].
template <class T>
[[gnu::always_inline]] inline void prod_slice(char* acc, std::int64_t sa, const char* p, std::int64_t s, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) store<T>(acc + i * sa, times(load<T>(acc + i * sa), load<T>(p + i * s)));
}

// acc = acc and every value of the run (bool).
[[gnu::always_inline]] inline void all_run(char* acc, const char* p, std::int64_t n, std::int64_t s) {
    bool every = load<bool>(acc);
    for (std::int64_t i = 0; i < n && every; ++i) every = load<bool>(p + i * s);
    store<bool>(acc, every);
}

// acc[i] = acc[i] and x[i] (bool).
[[gnu::always_inline]] inline void all_slice(char* acc, std::int64_t sa, const char* p, std::int64_t s, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) store<bool>(acc + i * sa, load<bool>(acc + i * sa) && load<bool>(p + i * s));
}

// ---- extremes ----

// Marks in `unordered` the lanes where a or b is NaN, in one instruction. The
// 32-byte forms of this helper and the next are only inlined into AVX2
// kernels, so no 32-byte vector ever crosses a call: GCC's note on their
// calling convention does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class Mask, class Lanes>
[[gnu::always_inline]] inline void mark_unordered(Mask& unordered, const Lanes& a, const Lanes& b) noexcept {
    constexpr bool single = std::is_same_v<decltype(a[0] + 0), float>;
    constexpr int unordered_predicate = 3;
    if constexpr (sizeof(Lanes) == 16 && single)
        unordered |= reinterpret_cast<Mask>(__builtin_ia32_cmpunordps(a, b));
    else if constexpr (sizeof(Lanes) == 16)
        unordered |= reinterpret_cast<Mask>(__builtin_ia32_cmpunordpd(a, b));
    else if constexpr (single)
        unordered |= reinterpret_cast<Mask>(__builtin_ia32_cmpps256(a, b, unordered_predicate));
    else
        unordered |= reinterpret_cast<Mask>(__builtin_ia32_cmppd256(a, b, unordered_predicate));
}

// Whether any lane of a comparison mask over Lanes is set, in one instruction.
template <class Lanes, class Mask>
[[gnu::always_inline]] inline bool any_set(const Mask& m) noexcept {
    constexpr bool single = std::is_same_v<decltype(Lanes{}[0] + 0), float>;
    const Lanes bits = reinterpret_cast<Lanes>(m);
    if constexpr (sizeof(Lanes) == 16 && single) return __builtin_ia32_movmskps(bits) != 0;
    else if constexpr (sizeof(Lanes) == 16) return __builtin_ia32_movmskpd(bits) != 0;
    else if constexpr (single) return __builtin_ia32_movmskps256(bits) != 0;
    else return __builtin_ia32_movmskpd256(bits) != 0;
}
#pragma GCC diagnostic pop

// Max or min of a unit-stride run of floats or doubles, starting from `best`;
// NaN is watched beside the comparisons and reported through `nan`.
// Independent accumulators of VectorBytes each (16 for the baseline's
// registers, 32 for AVX2's) cover 128 bytes per step, so that element i of a
// step meets the same accumulator lane, and the lanes are combined in the same
// order, whatever the width: both widths give the same bits (signed zeros
// included). The loops over accumulators are unrolled so that each stays in a
// register.
template <bool Max, class T, int VectorBytes>
[[gnu::always_inline]] inline T unit_extreme(const char* p, std::int64_t n, T best, bool& nan) noexcept {
    typedef T Lanes __attribute__((vector_size(VectorBytes)));
    typedef decltype(Lanes{} < Lanes{}) Mask;
    constexpr std::int64_t lanes = VectorBytes / sizeof(T);
    constexpr int accumulators = 128 / VectorBytes;
    constexpr std::int64_t step = accumulators * lanes;
    constexpr auto item = static_cast<std::int64_t>(sizeof(T));
    std::int64_t i = 0;
    if (n >= step) {
        Lanes acc[accumulators];
#pragma GCC unroll 8
        for (auto& a : acc) a = Lanes{} + best;
        Mask unordered{};
#pragma GCC unroll 2
        for (; i + step <= n; i += step) {
            Lanes x[accumulators];
#pragma GCC unroll 8
            for (int k = 0; k < accumulators; ++k) {
                std::memcpy(&x[k], p + (i + k * lanes) * item, sizeof x[k]);
                acc[k] = (Max ? x[k] > acc[k] : x[k] < acc[k]) ? x[k] : acc[k];
            }
#pragma GCC unroll 8
            for (int k = 0; k < accumulators; k += 2) mark_unordered(unordered, x[k], x[k + 1]);
        }
        for (std::int64_t j = 0; j < lanes; ++j) nan = nan || unordered[j] != 0;
        for (int k = 0; k < accumulators; ++k)
            for (std::int64_t j = 0; j < lanes; ++j) best = (Max ? acc[k][j] > best : acc[k][j] < best) ? acc[k][j] : best;
    }
    for (; i < n; ++i) {
        const T x = load<T>(p + i * item);
        nan = nan || x != x;
        best = (Max ? x > best : x < best) ? x : best;
    }
    return best;
}

// acc = extreme(acc, run), NaN propagating: the first NaN met is the result.
// VectorBytes: the register width of the target the loop is compiled for.
template <bool Max, class T, int VectorBytes = 16>
[[gnu::always_inline]] inline void extreme_run(char* acc, const char* p, std::int64_t n, std::int64_t s) {
    T best = load<T>(acc);
    if (has_nan(best)) return;
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        if (s == static_cast<std::int64_t>(sizeof(T))) {
            bool nan = false;
            best = unit_extreme<Max, T, VectorBytes>(p, n, best, nan);
            if (nan) {
                for (std::int64_t i = 0; i < n; ++i) {
                    const T x = load<T>(p + i * s);
                    if (x != x) {
                        best = x;
                        break;
                    }
                }
            }
            store<T>(acc, best);
            return;
        }
    }
    for (std::int64_t i = 0; i < n && !has_nan(best); ++i) best = pick<Max>(best, load<T>(p + i * s));
    store<T>(acc, best);
}

// NumPy's maximum (Max) or minimum of an accumulated float or double and the
// next value, as its vector loops compute it for the slices of a reduction
// along an outer axis: a NaN held stays, a NaN met replaces the number held,
// and of two equal values (signed zeros) the next one is taken.
template <bool Max, class T>
inline T slice_pick(T held, T next) noexcept {
    if (held != held) return held;
    return (Max ? held > next : held < next) ? held : next;
}

// acc[i] = slice_pick(acc[i], x[i]) over unit-stride floats or doubles, in
// blocks of four vectors: a block whose accumulators hold no NaN takes one
// max or min instruction per vector (held > next ? held : next, which gives
// next for a NaN met and for ties), a block holding one goes element by
// element. Fewer instructions per element keep more reads in flight, which
// decides the speed when the slices stream from memory.
template <bool Max, class T, int VectorBytes>
[[gnu::always_inline]] inline void unit_extreme_slice(char* acc, const char* p, std::int64_t n) noexcept {
    typedef T Lanes __attribute__((vector_size(VectorBytes)));
    typedef decltype(Lanes{} < Lanes{}) Mask;
    constexpr int vectors = 4;
    constexpr std::int64_t lanes = VectorBytes / sizeof(T);
    constexpr std::int64_t block = vectors * lanes;
    constexpr auto item = static_cast<std::int64_t>(sizeof(T));
    std::int64_t i = 0;
    for (; i + block <= n; i += block) {
        Lanes a[vectors];
#pragma GCC unroll 4
        for (int k = 0; k < vectors; ++k) std::memcpy(&a[k], acc + (i + k * lanes) * item, sizeof a[k]);
        Mask unordered{};
        mark_unordered(unordered, a[0], a[1]);
        mark_unordered(unordered, a[2], a[3]);
        if (any_set<Lanes>(unordered)) [[unlikely]] {
            for (std::int64_t j = i; j < i + block; ++j)
                store<T>(acc + j * item, slice_pick<Max>(load<T>(acc + j * item), load<T>(p + j * item)));
            continue;
        }
#pragma GCC unroll 4
        for (int k = 0; k < vectors; ++k) {
            Lanes x;
            std::memcpy(&x, p + (i + k * lanes) * item, sizeof x);
            a[k] = (Max ? a[k] > x : a[k] < x) ? a[k] : x;
            std::memcpy(acc + (i + k * lanes) * item, &a[k], sizeof a[k]);
        }
    }
    for (; i < n; ++i) store<T>(acc + i * item, slice_pick<Max>(load<T>(acc + i * item), load<T>(p + i * item)));
}

// acc[i] = extreme(acc[i], x[i]).
// VectorBytes: the register width of the target the loop is compiled for.
template <bool Max, class T, int VectorBytes = 16>
[[gnu::always_inline]] inline void extreme_slice(char* acc, std::int64_t sa, const char* p, std::int64_t s, std::int64_t n) {
    constexpr auto item = static_cast<std::int64_t>(sizeof(T));
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        if (sa == item && s == item) unit_extreme_slice<Max, T, VectorBytes>(acc, p, n);
        else for (std::int64_t i = 0; i < n; ++i) store<T>(acc + i * sa, slice_pick<Max>(load<T>(acc + i * sa), load<T>(p + i * s)));
        return;
    }
    if (sa == item && s == item) {
        for (std::int64_t i = 0; i < n; ++i) store<T>(acc + i * item, pick<Max>(load<T>(acc + i * item), load<T>(p + i * item)));
    } else {
        for (std::int64_t i = 0; i < n; ++i) store<T>(acc + i * sa, pick<Max>(load<T>(acc + i * sa), load<T>(p + i * s)));
    }
}

// ---- entry points ----

using RunLoop = void (*)(char* acc, const char* p, std::int64_t n, std::int64_t s);
using SliceLoop = void (*)(char* acc, std::int64_t sa, const char* p, std::int64_t s, std::int64_t n);

// A loop above as a kernel for select_kernel.
template <auto Loop>
struct ReduceKernel {
    template <class... Args>
    [[gnu::always_inline]] static void run(Args... args) {
        Loop(args...);
    }
};

// The loop with an AVX2 variant when Wide (types the compiler vectorises),
// the baseline one alone otherwise.
template <auto Loop, class Fn, bool Wide>
Fn reduce_loop() noexcept {
    if constexpr (Wide) return select_kernel<ReduceKernel<Loop>, Fn>();
    else return Loop;
}

template <bool Max, class T>
RunLoop extreme_run_loop() noexcept {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        return select_kernel<ReduceKernel<&extreme_run<Max, T, 16>>, ReduceKernel<&extreme_run<Max, T, 32>>, RunLoop>();
    else return reduce_loop<&extreme_run<Max, T>, RunLoop, vectorisable_v<T>>();
}

template <bool Max, class T>
SliceLoop extreme_slice_loop() noexcept {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        return select_kernel<ReduceKernel<&extreme_slice<Max, T, 16>>, ReduceKernel<&extreme_slice<Max, T, 32>>,
                             SliceLoop>();
    else return reduce_loop<&extreme_slice<Max, T>, SliceLoop, vectorisable_v<T>>();
}

}  // namespace tavrel::engine
