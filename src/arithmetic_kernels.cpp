// Loops of + - * / per result element type, and their vector forms.
#include "binary_kernels.hpp"
#include "tavrel/dispatch.hpp"

namespace tavrel::engine {
namespace {

template <class T>
BinaryLoop arithmetic_loop(BinOp op) {
    switch (op) {
        case BinOp::add: return loop_of<T, T, Add>();
        case BinOp::sub:
            if constexpr (std::is_same_v<T, bool>) return nullptr;
            else return loop_of<T, T, Sub>();
        case BinOp::mul: return loop_of<T, T, Mul>();
        case BinOp::div:
            if constexpr (std::is_floating_point_v<T> || is_complex_v<T>) return loop_of<T, T, Div>();
            else return nullptr;
        default: return nullptr;
    }
}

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
        case BinOp::eq:
            return left_vector && right_vector ? &binary_loop<V, V, bool, VectorEquality<true>> : nullptr;
        case BinOp::ne:
            return left_vector && right_vector ? &binary_loop<V, V, bool, VectorEquality<false>> : nullptr;
        default: return nullptr;
    }
}

}  // namespace

BinaryLoop find_arithmetic_loop(BinOp op, DType compute) {
    auto pick = [op]<class T>() -> BinaryLoop {
        if constexpr (is_vector_v<T> || std::is_same_v<T, char>) return nullptr;
        else return arithmetic_loop<T>(op);
    };
    return dispatch(compute, pick);
}

BinaryLoop find_vector_loop(BinOp op, DType left, DType right) {
    const bool lv = kind_of(left) == Kind::vector, rv = kind_of(right) == Kind::vector;
    auto pick = [&]<class T>() -> BinaryLoop {
        if constexpr (is_vector_v<T>) return vector_loop<T>(op, lv, rv);
        else return nullptr;
    };
    return dispatch(lv ? left : right, pick);
}

}  // namespace tavrel::engine
