// Typed inner loops of binary operations. Only these are typed: traversal,
// broadcasting and conversion are not. A loop takes the three pointers of an
// innermost run (result, left, right), its length and the byte strides; an
// operand with stride 0 (a broadcast scalar) is read once outside the loop.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "cast.hpp"
#include "cpu_dispatch.hpp"
#include "tavrel/element_access.hpp"
#include "tavrel/array.hpp"

namespace tavrel::engine {

using ::tavrel::BinOp;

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

struct BitXor { template <class T> T operator()(T a, T b) const noexcept { return static_cast<T>(a ^ b); } };

// Shifts by a count outside [0, bits) give 0, or -1 for a right shift of a
// negative value, as NumPy defines them; in range they are C's shifts on the
// promoted value, truncated to the type.
struct LeftShift {
    template <class T> T operator()(T a, T b) const noexcept {
        if (static_cast<std::make_unsigned_t<T>>(b) >= 8 * sizeof(T)) return 0;
        return static_cast<T>(static_cast<wrap_t<T>>(a) << b);
    }
};
struct RightShift {
    template <class T> T operator()(T a, T b) const noexcept {
        if (static_cast<std::make_unsigned_t<T>>(b) >= 8 * sizeof(T)) return a < 0 ? T(-1) : T(0);
        return static_cast<T>(a >> b);
    }
};

// NumPy's divmod of floats: the quotient floored, the remainder with the sign
// of the divisor; a zero divisor gives a / b and fmod(a, b).
template <class F>
inline F float_divmod(F a, F b, F& mod) noexcept {
    mod = std::fmod(a, b);
    if (!b) return a / b;
    F div = (a - mod) / b;
    if (mod) {
        if ((b < 0) != (mod < 0)) {
            mod += b;
            div -= F(1);
        }
    } else {
        mod = std::copysign(F(0), b);
    }
    F floordiv;
    if (div) {
        floordiv = std::floor(div);
        if (div - floordiv > F(0.5)) floordiv += F(1);
    } else {
        floordiv = std::copysign(F(0), a / b);
    }
    return floordiv;
}

// Integer division by zero gives 0; the most negative value // -1 wraps.
struct FloorDiv {
    template <class T> T operator()(T a, T b) const noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            T mod;
            return float_divmod(a, b, mod);
        } else if constexpr (std::is_signed_v<T>) {
            if (b == 0) return 0;
            if (b == -1) return static_cast<T>(static_cast<wrap_t<T>>(0) - static_cast<wrap_t<T>>(a));
            T q = static_cast<T>(a / b);
            if (((a < 0) != (b < 0)) && q * b != a) --q;
            return q;
        } else {
            return b == 0 ? T(0) : static_cast<T>(a / b);
        }
    }
};
struct Mod {
    template <class T> T operator()(T a, T b) const noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            if (!b) return std::fmod(a, b);
            T mod;
            float_divmod(a, b, mod);
            return mod;
        } else if constexpr (std::is_signed_v<T>) {
            if (b == 0 || b == -1) return 0;
            T r = static_cast<T>(a % b);
            if (r != 0 && ((r < 0) != (b < 0))) r = static_cast<T>(r + b);
            return r;
        } else {
            return b == 0 ? T(0) : static_cast<T>(a % b);
        }
    }
};

// NumPy's complex power: exact small integer exponents by repeated products,
// the C library's cpow otherwise.
template <class F>
inline std::complex<F> complex_pow(std::complex<F> a, std::complex<F> b) noexcept {
    const F br = b.real(), bi = b.imag();
    if (br == 0 && bi == 0) return {1, 0};
    if (a.real() == 0 && a.imag() == 0) {
        if (br > 0) return {0, 0};
        return {std::numeric_limits<F>::quiet_NaN(), std::numeric_limits<F>::quiet_NaN()};
    }
    if (bi == 0 && br >= -100 && br <= 100 && br == std::trunc(br)) {
        long n = static_cast<long>(br);
        if (n == 1) return a;
        if (n == 2) return complex_mul(a, a);
        if (n == 3) return complex_mul(a, complex_mul(a, a));
        if (n < 0) n = -n;
        std::complex<F> result{1, 0}, p = a;
        for (long mask = 1;; mask <<= 1) {
            if (n & mask) result = complex_mul(result, p);
            if (n < (mask << 1)) break;
            p = complex_mul(p, p);
        }
        return br < 0 ? complex_div(std::complex<F>{1, 0}, result) : result;
    }
    return std::pow(a, b);
}

// Integer powers refuse negative exponents, as NumPy does.
struct Pow {
    template <class T> T operator()(T a, T b) const {
        if constexpr (is_complex_v<T>) {
            return complex_pow(a, b);
        } else if constexpr (std::is_floating_point_v<T>) {
            return std::pow(a, b);
        } else {
            if constexpr (std::is_signed_v<T>)
                if (b < 0) throw type_error("Integers to negative integer powers are not allowed.");
            using U = wrap_t<T>;
            U base = static_cast<U>(a), result = 1;
            for (auto e = static_cast<std::make_unsigned_t<T>>(b); e; e >>= 1) {
                if (e & 1) result = static_cast<U>(result * base);
                base = static_cast<U>(base * base);
            }
            return static_cast<T>(result);
        }
    }
};

// NumPy computes `array ** python_scalar` for a complex array by these when
// the exponent is the int -1 or 2 or the float 0.5; b is that exponent.
struct ComplexReciprocal {
    template <class T> T operator()(T a, T) const noexcept {
        using F = typename T::value_type;
        const F ar = a.real(), ai = a.imag();
        if (std::fabs(ai) <= std::fabs(ar)) {
            const F r = ai / ar, d = ar + ai * r;
            return {F(1) / d, -r / d};
        }
        const F r = ar / ai, d = ar * r + ai;
        return {r / d, F(-1) / d};
    }
};
struct ComplexSquare { template <class T> T operator()(T a, T) const noexcept { return complex_mul(a, a); } };
struct ComplexSqrt { template <class T> T operator()(T a, T) const noexcept { return std::sqrt(a); } };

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
// The loop NumPy uses for `complex array ** python scalar` with the exponent
// -1, 2 or 0.5; nullptr for other exponents and types.
BinaryLoop find_complex_power_shortcut(DType compute, double exponent);
BinaryLoop find_special_loop(BinOp op, DType left, DType right);

}  // namespace tavrel::engine
