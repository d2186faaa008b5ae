// Typed inner loops of binary operations. Only these are typed: traversal,
// broadcasting and conversion are not. A loop takes the three pointers of an
// innermost run (result, left, right), its length and the byte strides; an
// operand with stride 0 (a broadcast scalar) is read once outside the loop.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <type_traits>

#include "cast.hpp"
#include "cpu_dispatch.hpp"
#include "element_access.hpp"

namespace tavrel::engine {

enum class BinOp { add, sub, mul, div, eq, ne, lt, le, gt, ge, logical_and, logical_or, bit_and, bit_or };

using BinaryLoop = void (*)(char* const* p, std::int64_t n, const std::int64_t* s);

// Unsigned arithmetic wraps; signed is computed as unsigned so that overflow
// wraps like NumPy's instead of being undefined.
template <class T>
struct wrap {
    using type = std::make_unsigned_t<T>;
};
template <class T>
    requires(sizeof(T) < sizeof(unsigned))
struct wrap<T> {
    using type = unsigned;
};
template <class T>
using wrap_t = typename wrap<T>::type;

// NumPy's complex product and quotient (no C99 Annex G recovery of infinities).
template <class F>
inline std::complex<F> complex_mul(std::complex<F> a, std::complex<F> b) noexcept {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

template <class F>
inline std::complex<F> complex_div(std::complex<F> a, std::complex<F> b) noexcept {
    const F ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
    const F abs_br = std::fabs(br), abs_bi = std::fabs(bi);
    if (abs_br >= abs_bi) {
        if (abs_br == 0 && abs_bi == 0) return {ar / abs_br, ai / abs_br};
        const F rat = bi / br;
        const F scl = F(1) / (br + bi * rat);
        return {(ar + ai * rat) * scl, (ai - ar * rat) * scl};
    }
    const F rat = br / bi;
    const F scl = F(1) / (bi + br * rat);
    return {(ar * rat + ai) * scl, (ai * rat - ar) * scl};
}

struct Add {
    template <class T> T operator()(T a, T b) const noexcept {
        if constexpr (std::is_same_v<T, bool>) return a || b;
        else if constexpr (std::is_integral_v<T>) return static_cast<T>(static_cast<wrap_t<T>>(a) + static_cast<wrap_t<T>>(b));
        else return a + b;
    }
};
struct Sub {
    template <class T> T operator()(T a, T b) const noexcept {
        if constexpr (std::is_integral_v<T>) return static_cast<T>(static_cast<wrap_t<T>>(a) - static_cast<wrap_t<T>>(b));
        else return a - b;
    }
};
struct Mul {
    template <class T> T operator()(T a, T b) const noexcept {
        if constexpr (std::is_same_v<T, bool>) return a && b;
        else if constexpr (std::is_integral_v<T>) return static_cast<T>(static_cast<wrap_t<T>>(a) * static_cast<wrap_t<T>>(b));
        else if constexpr (is_complex_v<T>) return complex_mul(a, b);
        else return a * b;
    }
};
struct Div {
    template <class T> T operator()(T a, T b) const noexcept {
        if constexpr (is_complex_v<T>) return complex_div(a, b);
        else return a / b;
    }
};

template <class F>
inline bool isnan_(F x) noexcept { return x != x; }

// Orderings of complex values are lexicographic, as NumPy orders them.
struct Eq { template <class T> bool operator()(T a, T b) const noexcept { return a == b; } };
struct Ne { template <class T> bool operator()(T a, T b) const noexcept { return a != b; } };
struct Lt {
    template <class T> bool operator()(T a, T b) const noexcept {
        if constexpr (is_complex_v<T>)
            return (a.real() < b.real() && !isnan_(a.imag()) && !isnan_(b.imag())) ||
                   (a.real() == b.real() && a.imag() < b.imag());
        else return a < b;
    }
};
struct Le {
    template <class T> bool operator()(T a, T b) const noexcept {
        if constexpr (is_complex_v<T>)
            return (a.real() < b.real() && !isnan_(a.imag()) && !isnan_(b.imag())) ||
                   (a.real() == b.real() && a.imag() <= b.imag());
        else return a <= b;
    }
};
struct Gt { template <class T> bool operator()(T a, T b) const noexcept { return Lt{}(b, a); } };
struct Ge { template <class T> bool operator()(T a, T b) const noexcept { return Le{}(b, a); } };
struct LogicalAnd { bool operator()(bool a, bool b) const noexcept { return a && b; } };
struct LogicalOr { bool operator()(bool a, bool b) const noexcept { return a || b; } };
struct BitAnd { template <class T> T operator()(T a, T b) const noexcept { return static_cast<T>(a & b); } };
struct BitOr { template <class T> T operator()(T a, T b) const noexcept { return static_cast<T>(a | b); } };

// Characters compare by unsigned byte value.
template <class Op>
struct ByteCompare {
    bool operator()(char a, char b) const noexcept {
        return Op{}(static_cast<unsigned char>(a), static_cast<unsigned char>(b));
    }
};

// uint64 against int64, exactly.
template <class Op>
struct MixedCompare {
    bool operator()(std::uint64_t a, std::int64_t b) const noexcept {
        if (b < 0) return Op{}(1, 0);
        return Op{}(a, static_cast<std::uint64_t>(b));
    }
    bool operator()(std::int64_t a, std::uint64_t b) const noexcept {
        if (a < 0) return Op{}(0, 1);
        return Op{}(static_cast<std::uint64_t>(a), b);
    }
};

// Vectors: component-wise with another vector or with a real component value.
template <class Op>
struct Componentwise {
    template <class V> V operator()(const V& a, const V& b) const noexcept {
        using C = component_t<V>;
        V out;
        const C* x = reinterpret_cast<const C*>(&a);
        const C* y = reinterpret_cast<const C*>(&b);
        C* o = reinterpret_cast<C*>(&out);
        for (int j = 0; j < width_v<V>; ++j) o[j] = Op{}(x[j], y[j]);
        return out;
    }
    template <class V> V operator()(const V& a, component_t<V> b) const noexcept requires is_vector_v<V> {
        using C = component_t<V>;
        V out;
        const C* x = reinterpret_cast<const C*>(&a);
        C* o = reinterpret_cast<C*>(&out);
        for (int j = 0; j < width_v<V>; ++j) o[j] = Op{}(x[j], b);
        return out;
    }
    template <class V> V operator()(component_t<V> a, const V& b) const noexcept requires is_vector_v<V> {
        using C = component_t<V>;
        V out;
        const C* y = reinterpret_cast<const C*>(&b);
        C* o = reinterpret_cast<C*>(&out);
        for (int j = 0; j < width_v<V>; ++j) o[j] = Op{}(a, y[j]);
        return out;
    }
};

// All components equal (Eq) or any differs (Ne).
template <bool Equal>
struct VectorEquality {
    template <class V> bool operator()(const V& a, const V& b) const noexcept {
        using C = component_t<V>;
        const C* x = reinterpret_cast<const C*>(&a);
        const C* y = reinterpret_cast<const C*>(&b);
        bool all = true;
        for (int j = 0; j < width_v<V>; ++j) all = all && x[j] == y[j];
        return Equal ? all : !all;
    }
};

template <class A, class B, class R, class Op>
[[gnu::always_inline]] inline void binary_run(char* const* p, std::int64_t n, const std::int64_t* s) {
    char* o = p[0];
    const char* a = p[1];
    const char* b = p[2];
    constexpr std::int64_t sa = sizeof(A), sb = sizeof(B), sr = sizeof(R);
    const Op op{};
    if (s[0] == sr && s[1] == sa && s[2] == sb) {
        for (std::int64_t i = 0; i < n; ++i) store<R>(o + i * sr, op(load<A>(a + i * sa), load<B>(b + i * sb)));
    } else if (s[0] == sr && s[1] == sa && s[2] == 0) {
        const B y = load<B>(b);
        for (std::int64_t i = 0; i < n; ++i) store<R>(o + i * sr, op(load<A>(a + i * sa), y));
    } else if (s[0] == sr && s[1] == 0 && s[2] == sb) {
        const A x = load<A>(a);
        for (std::int64_t i = 0; i < n; ++i) store<R>(o + i * sr, op(x, load<B>(b + i * sb)));
    } else {
        for (std::int64_t i = 0; i < n; ++i) store<R>(o + i * s[0], op(load<A>(a + i * s[1]), load<B>(b + i * s[2])));
    }
}

template <class A, class B, class R, class Op>
struct BinaryKernel {
    [[gnu::always_inline]] static void run(char* const* p, std::int64_t n, const std::int64_t* s) {
        binary_run<A, B, R, Op>(p, n, s);
    }
};

// The loop compiled for the baseline only: types and operations that wider
// registers do not speed up (complex, extended precision, vectors, characters).
template <class A, class B, class R, class Op>
void binary_loop(char* const* p, std::int64_t n, const std::int64_t* s) {
    binary_run<A, B, R, Op>(p, n, s);
}

// The loop with an AVX2 variant, for element types the compiler vectorises.
template <class A, class B, class R, class Op>
BinaryLoop wide_binary_loop() noexcept {
    return select_kernel<BinaryKernel<A, B, R, Op>, BinaryLoop>();
}

// The loop over operands of type T giving R: with its AVX2 variant where one pays.
template <class T, class R, class Op>
BinaryLoop loop_of() noexcept {
    if constexpr (vectorisable_v<T>) return wide_binary_loop<T, T, R, Op>();
    else return &binary_loop<T, T, R, Op>;
}

// The loop for an operation whose operands have been converted to `compute`
// (and `compute_b` for the right operand); nullptr when there is none.
BinaryLoop find_arithmetic_loop(BinOp op, DType compute);
BinaryLoop find_comparison_loop(BinOp op, DType compute);
BinaryLoop find_vector_loop(BinOp op, DType left, DType right);
BinaryLoop find_special_loop(BinOp op, DType left, DType right);

}  // namespace tavrel::engine
