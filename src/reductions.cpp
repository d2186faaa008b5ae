// Reductions over all elements: sum, mean, min, max, with NumPy's result types
// on 64-bit Linux, pairwise summation of floating values and NaN propagation.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "binary_kernels.hpp"
#include "convert.hpp"
#include "instantiate.hpp"
#include "traversal.hpp"

namespace tavrel {
namespace engine {
namespace {

constexpr std::int64_t kChunk = 1024;

// Pairwise summation as NumPy does it: partial sums over blocks of up to 128
// elements, halves above that; the rounding error grows with log(n). Single
// precision keeps 16 partial sums instead of 8 so that the additions overlap.
template <class T, std::int64_t Stride>
T pairwise_block(const char* p, std::int64_t n, std::int64_t stride) {
    constexpr int kPartials = sizeof(T) == 4 ? 16 : 8;
    const std::int64_t step = Stride ? Stride : stride;
    if (n < kPartials) {
        T res = T(0);
        for (std::int64_t i = 0; i < n; ++i) res += load<T>(p + i * step);
        return res;
    }
    T r[kPartials];
    for (int j = 0; j < kPartials; ++j) r[j] = load<T>(p + j * step);
    std::int64_t i = kPartials;
    for (; i < n - (n % kPartials); i += kPartials)
        for (int j = 0; j < kPartials; ++j) r[j] += load<T>(p + (i + j) * step);
    for (int width = kPartials / 2; width >= 1; width /= 2)
        for (int j = 0; j < width; ++j) r[j] = r[2 * j] + r[2 * j + 1];
    T res = r[0];
    for (; i < n; ++i) res += load<T>(p + i * step);
    return res;
}

template <class T>
T pairwise_sum(const char* p, std::int64_t n, std::int64_t stride) {
    if (n <= 128) {
        return stride == static_cast<std::int64_t>(sizeof(T)) ? pairwise_block<T, sizeof(T)>(p, n, stride)
                                                                : pairwise_block<T, 0>(p, n, stride);
    }
    std::int64_t half = n / 2;
    half -= half % 16;
    return pairwise_sum<T>(p, half, stride) + pairwise_sum<T>(p + half * stride, n - half, stride);
}

// Calls run(pointer, count, stride) over all elements in row-major order, with
// the elements converted to Acc (in chunks, through a buffer) when needed.
template <class Acc, class Run>
void for_each_run_as(const Operand& op, Run&& run) {
    const Operand* ops[] = {&op};
    const Frame frame = make_frame(ops, 1);
    const DType acc_type = dtype_of_v<Acc>;
    if (op.dtype == acc_type) {
        walk(frame, [&](char* const* p, std::int64_t n, const std::int64_t* s) { run(p[0], n, s[0]); });
        return;
    }
    const ConvertFn convert = conversion(op.dtype, acc_type);
    alignas(64) char buffer[kChunk * sizeof(Acc)];
    walk(frame, [&](char* const* p, std::int64_t n, const std::int64_t* s) {
        for (std::int64_t off = 0; off < n; off += kChunk) {
            const std::int64_t m = std::min(kChunk, n - off);
            convert(p[0] + off * s[0], s[0], buffer, sizeof(Acc), m);
            run(buffer, m, static_cast<std::int64_t>(sizeof(Acc)));
        }
    });
}

// The first element plus the pairwise sum of the rest, run by run, as NumPy's
// add.reduce computes it.
template <class Acc>
Acc floating_sum(const Operand& op) {
    Acc total = Acc(0);
    bool first = true;
    for_each_run_as<Acc>(op, [&](const char* p, std::int64_t n, std::int64_t s) {
        if (first && n > 0) {
            total = load<Acc>(p);
            total += pairwise_sum<Acc>(p + s, n - 1, s);
            first = false;
        } else {
            total += pairwise_sum<Acc>(p, n, s);
        }
    });
    return total;
}

template <class Acc>
Acc integer_sum(const Operand& op) {
    using U = std::make_unsigned_t<Acc>;
    U total = 0;
    for_each_run_as<Acc>(op, [&](const char* p, std::int64_t n, std::int64_t s) {
        U part = 0;
        for (std::int64_t i = 0; i < n; ++i) part += static_cast<U>(load<Acc>(p + i * s));
        total += part;
    });
    return static_cast<Acc>(total);
}

template <class V>
V vector_sum(const Operand& op) {
    V total{};
    for_each_run_as<V>(op, [&](const char* p, std::int64_t n, std::int64_t s) {
        for (std::int64_t i = 0; i < n; ++i) total = Componentwise<Add>{}(total, load<V>(p + i * s));
    });
    return total;
}

[[noreturn]] void unsupported(const char* what, DType t) {
    throw type_error(std::string("operation '") + what + "' is not supported for element type " + to_string(t));
}

Scalar sum_of(const Operand& op) {
    switch (kind_of(op.dtype)) {
        case Kind::boolean:
        case Kind::signed_int: return Scalar(std::in_place_type<std::int64_t>, integer_sum<std::int64_t>(op));
        case Kind::unsigned_int: return Scalar(std::in_place_type<std::uint64_t>, integer_sum<std::uint64_t>(op));
        case Kind::character: unsupported("sum", op.dtype);
        default: break;
    }
    auto by_type = [&]<class T>() -> Scalar {
        if constexpr (std::is_floating_point_v<T> || is_complex_v<T>) return Scalar(std::in_place_type<T>, floating_sum<T>(op));
        else if constexpr (is_vector_v<T>) return Scalar(std::in_place_type<T>, vector_sum<T>(op));
        else unsupported("sum", op.dtype);
    };
    return dispatch(op.dtype, by_type);
}

Scalar mean_of(const Operand& op) {
    const auto n = op.size();
    auto by_type = [&]<class T>() -> Scalar {
        if constexpr (std::is_same_v<T, char>) {
            unsupported("mean", op.dtype);
        } else if constexpr (std::is_floating_point_v<T> || is_complex_v<T>) {
            if (n == 0) return Scalar(std::in_place_type<T>, T(std::numeric_limits<double>::quiet_NaN()));
            return Scalar(std::in_place_type<T>, floating_sum<T>(op) / static_cast<decltype(std::real(T{}))>(n));
        } else if constexpr (is_vector_v<T>) {
            using C = component_t<T>;
            T s = vector_sum<T>(op);
            const C divisor = n == 0 ? C(0) : static_cast<C>(n);
            return Scalar(std::in_place_type<T>, Componentwise<Div>{}(s, divisor));
        } else {
            if (n == 0) return Scalar(std::in_place_type<double>, std::numeric_limits<double>::quiet_NaN());
            return Scalar(std::in_place_type<double>, floating_sum<double>(op) / static_cast<double>(n));
        }
    };
    return dispatch(op.dtype, by_type);
}

template <class T>
bool has_nan(const T& x) {
    if constexpr (std::is_floating_point_v<T>) return x != x;
    else if constexpr (is_complex_v<T>) return x.real() != x.real() || x.imag() != x.imag();
    else return false;
}

// SSE2 (baseline x86-64) max or min of a contiguous run of floats or doubles,
// with NaN detected alongside instead of inside the comparison chain.
template <bool Max, class T>
T simd_extreme(const char* p, std::int64_t n, T start, bool& nan) {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
    constexpr bool single = std::is_same_v<T, float>;
    using V = std::conditional_t<single, __m128, __m128d>;
    constexpr std::int64_t lanes = single ? 4 : 2;
    constexpr std::int64_t step = 8 * lanes;
    auto load_v = [](const char* q) {
        if constexpr (single) return _mm_loadu_ps(reinterpret_cast<const float*>(q));
        else return _mm_loadu_pd(reinterpret_cast<const double*>(q));
    };
    auto pick = [](V a, V b) {
        if constexpr (single) return Max ? _mm_max_ps(a, b) : _mm_min_ps(a, b);
        else return Max ? _mm_max_pd(a, b) : _mm_min_pd(a, b);
    };
    auto unordered = [](V a, V b) {
        if constexpr (single) return _mm_cmpunord_ps(a, b);
        else return _mm_cmpunord_pd(a, b);
    };
    auto either = [](V a, V b) {
        if constexpr (single) return _mm_or_ps(a, b);
        else return _mm_or_pd(a, b);
    };
    V acc[8];
    for (auto& a : acc) {
        if constexpr (single) a = _mm_set1_ps(start);
        else a = _mm_set1_pd(start);
    }
    V nans = acc[0];
    if constexpr (single) nans = _mm_setzero_ps();
    else nans = _mm_setzero_pd();
    std::int64_t i = 0;
    for (; i + step <= n; i += step) {
        const char* q = p + i * static_cast<std::int64_t>(sizeof(T));
        V x[8];
        for (int k = 0; k < 8; ++k) {
            x[k] = load_v(q + k * lanes * static_cast<std::int64_t>(sizeof(T)));
            acc[k] = pick(acc[k], x[k]);
        }
        nans = either(nans, either(either(unordered(x[0], x[1]), unordered(x[2], x[3])),
                                   either(unordered(x[4], x[5]), unordered(x[6], x[7]))));
    }
    if constexpr (single) nan = nan || _mm_movemask_ps(nans) != 0;
    else nan = nan || _mm_movemask_pd(nans) != 0;
    alignas(16) T lane_values[8 * lanes];
    for (int k = 0; k < 8; ++k) {
        if constexpr (single) _mm_store_ps(lane_values + k * lanes, acc[k]);
        else _mm_store_pd(lane_values + k * lanes, acc[k]);
    }
    T best = start;
    for (T v : lane_values) best = (Max ? v > best : v < best) ? v : best;
    for (; i < n; ++i) {
        const T x = load<T>(p + i * static_cast<std::int64_t>(sizeof(T)));
        nan = nan || x != x;
        best = (Max ? x > best : x < best) ? x : best;
    }
    return best;
}

// max (Max = true) or min over all elements; the first NaN met is the result.
template <bool Max, class T>
T extreme(const Operand& op) {
    using Less = std::conditional_t<std::is_same_v<T, char>, ByteCompare<Lt>, Lt>;
    T best{};
    bool first = true;
    bool nan = false;
    for_each_run_as<T>(op, [&](const char* p, std::int64_t n, std::int64_t s) {
        if (nan || n == 0) return;
        std::int64_t i = 0;
        if (first) {
            best = load<T>(p);
            first = false;
            i = 1;
            nan = has_nan(best);
            if (nan) return;
        }
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
            if (s == static_cast<std::int64_t>(sizeof(T))) {
                best = simd_extreme<Max, T>(p, n, best, nan);
                i = n;
            }
        }
        for (; i < n; ++i) {
            const T x = load<T>(p + i * s);
            if constexpr (std::is_floating_point_v<T> || is_complex_v<T>) nan = nan || has_nan(x);
            best = (Max ? Less{}(best, x) : Less{}(x, best)) ? x : best;
        }
        if (nan) {
            for (i = 0; i < n; ++i) {
                const T x = load<T>(p + i * s);
                if (has_nan(x)) {
                    best = x;
                    break;
                }
            }
        }
    });
    return best;
}

template <bool Max>
Scalar extreme_of(const Operand& op) {
    if (op.size() == 0)
        throw std::invalid_argument(std::string("zero-size array to reduction operation ") + (Max ? "maximum" : "minimum") +
                                    " which has no identity");
    auto by_type = [&]<class T>() -> Scalar {
        if constexpr (is_vector_v<T>) unsupported(Max ? "max" : "min", op.dtype);
        else return Scalar(std::in_place_type<T>, extreme<Max, T>(op));
    };
    return dispatch(op.dtype, by_type);
}

}  // namespace
}  // namespace engine

template <class L, class S>
Scalar ArrayImpl<L, S>::sum() const {
    return engine::sum_of(engine::describe(*this));
}
template <class L, class S>
Scalar ArrayImpl<L, S>::mean() const {
    return engine::mean_of(engine::describe(*this));
}
template <class L, class S>
Scalar ArrayImpl<L, S>::min() const {
    return engine::extreme_of<false>(engine::describe(*this));
}
template <class L, class S>
Scalar ArrayImpl<L, S>::max() const {
    return engine::extreme_of<true>(engine::describe(*this));
}

#define TAVREL_INSTANTIATE(L, S)                     \
    template Scalar ArrayImpl<L, S>::sum() const;    \
    template Scalar ArrayImpl<L, S>::mean() const;   \
    template Scalar ArrayImpl<L, S>::min() const;    \
    template Scalar ArrayImpl<L, S>::max() const;
TAVREL_FOR_EACH_ARRAY(TAVREL_INSTANTIATE)
#undef TAVREL_INSTANTIATE

}  // namespace tavrel
