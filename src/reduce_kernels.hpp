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
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "binary_kernels.hpp"
#include "element_access.hpp"

namespace tavrel::engine {

// One addition as NumPy's add computes it: bool as logical or, integers
// wrapping, vectors component-wise.
template <class T>
inline T plus(const T& a, const T& b) noexcept {
    if constexpr (is_vector_v<T>) return Componentwise<Add>{}(a, b);
    else return Add{}(a, b);
}

template <class T>
inline bool has_nan(const T& x) noexcept {
    if constexpr (std::is_floating_point_v<T>) return x != x;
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
    static T strided_leaf(const char* p, std::int64_t n, std::int64_t s) noexcept {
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
    static T leaf(const char* p, std::int64_t n, std::int64_t s) noexcept {
        if (s == static_cast<std::int64_t>(sizeof(T))) {
            if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) return unit_leaf(p, n);
            else return strided_leaf<sizeof(T)>(p, n, s);
        }
        return strided_leaf<0>(p, n, s);
    }

private:
    // The 8 accumulators as one vector value: lane j adds elements j, j+8, ...
    static T unit_leaf(const char* p, std::int64_t n) noexcept {
        typedef T Lanes __attribute__((vector_size(8 * sizeof(T))));
        if (n < 8) return strided_leaf<sizeof(T)>(p, n, sizeof(T));
        Lanes r, x;
        std::memcpy(&r, p, sizeof r);
        std::int64_t i = 8;
        for (; i < n - n % 8; i += 8) {
            std::memcpy(&x, p + i * static_cast<std::int64_t>(sizeof(T)), sizeof x);
            r += x;
        }
        T res = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i) res += load<T>(p + i * static_cast<std::int64_t>(sizeof(T)));
        return res;
    }
};

// Complex values: NumPy counts the real and imaginary parts as separate
// values, so a leaf holds up to 64 elements in 4 complex accumulators.
template <class F>
struct Pairwise<std::complex<F>> {
    using C = std::complex<F>;
    static constexpr std::int64_t leaf_max = 64;
    static std::int64_t split(std::int64_t n) noexcept { return (n - n % 8) / 2; }
    static C leaf(const char* p, std::int64_t n, std::int64_t s) noexcept {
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
};

template <class T>
T pairwise_sum(const char* p, std::int64_t n, std::int64_t s) noexcept {
    if (n <= Pairwise<T>::leaf_max) return Pairwise<T>::leaf(p, n, s);
    const std::int64_t half = Pairwise<T>::split(n);
    return plus(pairwise_sum<T>(p, half, s), pairwise_sum<T>(p + half * s, n - half, s));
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
T pairwise_sum(const BlockSequence& seq, std::int64_t first, std::int64_t n) noexcept {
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
void sum_slice(char* acc, std::int64_t sa, const char* p, std::int64_t s, std::int64_t n) {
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
void widening_sum_run(char* acc, const char* p, std::int64_t n, std::int64_t s) {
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
void sum_run(char* acc, const char* p, std::int64_t n, std::int64_t s) {
    if constexpr (std::is_same_v<T, bool>) {
        bool any = load<bool>(acc);
        for (std::int64_t i = 0; i < n && !any; ++i) any = load<bool>(p + i * s);
        store<bool>(acc, any);
    } else if constexpr (std::is_integral_v<T>) {
        widening_sum_run<T, T>(acc, p, n, s);
    } else {
        store<T>(acc, plus(load<T>(acc), pairwise_sum<T>(p, n, s)));
    }
}

template <class Acc, class In>
void widening_sum_slice(char* acc, std::int64_t sa, const char* p, std::int64_t s, std::int64_t n) {
    using U = std::make_unsigned_t<Acc>;
    for (std::int64_t i = 0; i < n; ++i) {
        const U x = static_cast<U>(static_cast<Acc>(load<In>(p + i * s)));
        store<Acc>(acc + i * sa, static_cast<Acc>(static_cast<U>(load<Acc>(acc + i * sa)) + x));
    }
}

// ---- extremes ----

// All lanes where a or b is NaN; one instruction for the baseline's registers.
template <class Mask, class Lanes>
inline Mask either_unordered(Lanes a, Lanes b) noexcept {
    if constexpr (sizeof(Lanes) == 16 && std::is_same_v<decltype(a[0] + 0), float>)
        return reinterpret_cast<Mask>(__builtin_ia32_cmpunordps(a, b));
    else if constexpr (sizeof(Lanes) == 16)
        return reinterpret_cast<Mask>(__builtin_ia32_cmpunordpd(a, b));
    else
        return (a != a) | (b != b);
}

// Max or min of a unit-stride run of floats or doubles, starting from `best`;
// NaN is watched beside the comparisons and reported through `nan`. Eight
// independent accumulators of VectorBytes each (16: the baseline's registers).
template <bool Max, class T, int VectorBytes = 16>
T unit_extreme(const char* p, std::int64_t n, T best, bool& nan) noexcept {
    typedef T Lanes __attribute__((vector_size(VectorBytes)));
    typedef decltype(Lanes{} < Lanes{}) Mask;
    constexpr std::int64_t lanes = VectorBytes / sizeof(T);
    constexpr int accumulators = 8;
    constexpr std::int64_t step = accumulators * lanes;
    constexpr auto item = static_cast<std::int64_t>(sizeof(T));
    std::int64_t i = 0;
    if (n >= step) {
        Lanes acc[accumulators];
        for (auto& a : acc) a = Lanes{} + best;
        Mask unordered{};
        for (; i + step <= n; i += step) {
            Lanes x[accumulators];
            for (int k = 0; k < accumulators; ++k) {
                std::memcpy(&x[k], p + (i + k * lanes) * item, sizeof x[k]);
                acc[k] = (Max ? x[k] > acc[k] : x[k] < acc[k]) ? x[k] : acc[k];
            }
            for (int k = 0; k < accumulators; k += 2) unordered |= either_unordered<Mask>(x[k], x[k + 1]);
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
template <bool Max, class T>
void extreme_run(char* acc, const char* p, std::int64_t n, std::int64_t s) {
    T best = load<T>(acc);
    if (has_nan(best)) return;
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        if (s == static_cast<std::int64_t>(sizeof(T))) {
            bool nan = false;
            best = unit_extreme<Max, T>(p, n, best, nan);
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

// acc[i] = extreme(acc[i], x[i]).
template <bool Max, class T>
void extreme_slice(char* acc, std::int64_t sa, const char* p, std::int64_t s, std::int64_t n) {
    constexpr auto item = static_cast<std::int64_t>(sizeof(T));
    if (sa == item && s == item) {
        for (std::int64_t i = 0; i < n; ++i) store<T>(acc + i * item, pick<Max>(load<T>(acc + i * item), load<T>(p + i * item)));
    } else {
        for (std::int64_t i = 0; i < n; ++i) store<T>(acc + i * sa, pick<Max>(load<T>(acc + i * sa), load<T>(p + i * s)));
    }
}

}  // namespace tavrel::engine
