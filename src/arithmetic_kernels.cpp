// Loops of + - * / // % ** per result element type, and the vector forms of + - * /.
#include "binary_kernels.hpp"
#include "tavrel/dispatch.hpp"

namespace tavrel::engine {
namespace {

// Floating powers with one exponent for the whole run take NumPy's shortcuts
// for the exponents -1, 0, 0.5, 1 and 2 (0.5 is a square root, so -0.0 ** 0.5
// is -0.0), and pow otherwise.
template <class T>
void float_power_loop(char* const* p, std::int64_t n, const std::int64_t* s) {
    // A stride of 0 on the right operand means every element reads the same exponent, so it is
    // loaded once and the choice of formula is made outside the loop.
    if (s[2] == 0) {
        const T e = load<T>(p[2]);
        auto each = [&](auto f) {
            for (std::int64_t i = 0; i < n; ++i) store<T>(p[0] + i * s[0], f(load<T>(p[1] + i * s[1])));
        };
        if (e == T(-1)) return each([](T x) { return T(1) / x; });
        // The base is not looked at, so even NaN ** 0 gives 1; an exponent of -0.0 compares equal
        // to 0 and lands here too.
        if (e == T(0)) return each([](T) { return T(1); });
        if (e == T(0.5)) return each([](T x) { return std::sqrt(x); });
        if (e == T(1)) return each([](T x) { return x; });
        if (e == T(2)) return each([](T x) { return x * x; });
    }
    // Reached when exponents vary along the run, and for a constant one that matched nothing
    // above, such as 3 or NaN, which equals no value.
    binary_run<T, T, T, Pow>(p, n, s);
}

// A null result means that the operation has no loop for T. The constexpr branches also keep the
// kernel from being instantiated for a type it is not offered for.
template <class T>
BinaryLoop arithmetic_loop(BinOp op) {
    switch (op) {
        case BinOp::add: return loop_of<T, T, Add>();
        case BinOp::sub:
            if constexpr (std::is_same_v<T, bool>) return nullptr;
            else return loop_of<T, T, Sub>();
        case BinOp::mul: return loop_of<T, T, Mul>();
        case BinOp::div:
            // Integers and bool have no true division here; a caller wanting one has to ask for a
            // floating or complex compute type.
            if constexpr (std::is_floating_point_v<T> || is_complex_v<T>) return loop_of<T, T, Div>();
            else return nullptr;
        case BinOp::floor_div:
            if constexpr (std::is_same_v<T, bool> || is_complex_v<T>) return nullptr;
            else return &binary_loop<T, T, T, FloorDiv>;
        case BinOp::mod:
            if constexpr (std::is_same_v<T, bool> || is_complex_v<T>) return nullptr;
            else return &binary_loop<T, T, T, Mod>;
        case BinOp::pow:
            if constexpr (std::is_same_v<T, bool>) return nullptr;
            else if constexpr (std::is_floating_point_v<T>) return &float_power_loop<T>;
            else return &binary_loop<T, T, T, Pow>;
        default: return nullptr;
    }
}

// The result is V in all three forms, the scalar side being read as V's component type. At least
// one flag must be true: with both false the last line would still treat the right operand as a
// vector.
template <class V, class Op>
BinaryLoop vector_form(bool left_vector, bool right_vector) {
    using C = component_t<V>;
    if (left_vector && right_vector) return &binary_loop<V, V, V, Componentwise<Op>>;
    if (left_vector) return &binary_loop<V, C, V, Componentwise<Op>>;
    return &binary_loop<C, V, V, Componentwise<Op>>;
}

template <class V>
BinaryLoop vector_loop(BinOp op, bool left_vector, bool right_vector) {
    switch (op) {
        case BinOp::add: return vector_form<V, Add>(left_vector, right_vector);
        case BinOp::sub: return vector_form<V, Sub>(left_vector, right_vector);
        case BinOp::mul: return vector_form<V, Mul>(left_vector, right_vector);
        case BinOp::div: return vector_form<V, Div>(left_vector, right_vector);
        // Equality yields one bool per pair of vectors, not one per component, and has no form
        // that mixes a vector with a scalar.
        case BinOp::eq:
            return left_vector && right_vector ? &binary_loop<V, V, bool, VectorEquality<true>> : nullptr;
        case BinOp::ne:
            return left_vector && right_vector ? &binary_loop<V, V, bool, VectorEquality<false>> : nullptr;
        default: return nullptr;
    }
}

}  // namespace

// The loops read both operands and write the result as the compute type, so operands of other
// types must be converted before the loop runs.
BinaryLoop find_arithmetic_loop(BinOp op, DType compute) {
    auto pick = [op]<class T>() -> BinaryLoop {
        // Halves compute in the float32 loops (binary_ops.cpp).
        if constexpr (is_vector_v<T> || std::is_same_v<T, char> || is_half_v<T>) return nullptr;
        else return arithmetic_loop<T>(op);
    };
    return dispatch(compute, pick);
}

// Only exact matches count: 2.0 selects the square, while 3, 0 and 1 give null, as does any
// compute type that is not complex.
BinaryLoop find_complex_power_shortcut(DType compute, double exponent) {
    auto pick = [exponent]<class T>() -> BinaryLoop {
        if constexpr (is_complex_v<T>) {
            if (exponent == -1) return &binary_loop<T, T, T, ComplexReciprocal>;
            if (exponent == 2) return &binary_loop<T, T, T, ComplexSquare>;
            if (exponent == 0.5) return &binary_loop<T, T, T, ComplexSqrt>;
        }
        return nullptr;
    };
    return dispatch(compute, pick);
}

BinaryLoop find_vector_loop(BinOp op, DType left, DType right) {
    const bool lv = kind_of(left) == Kind::vector, rv = kind_of(right) == Kind::vector;
    auto pick = [&]<class T>() -> BinaryLoop {
        if constexpr (is_vector_v<T>) return vector_loop<T>(op, lv, rv);
        else return nullptr;
    };
    // The vector side picks T, the left one when both are vectors, so two vector operands must
    // share one type. With no vector at all, pick sees a scalar type and returns null.
    return dispatch(lv ? left : right, pick);
}

}  // namespace tavrel::engine
