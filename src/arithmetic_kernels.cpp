// Loops of + - * / per result element type, and their vector forms.
#include "binary_kernels.hpp"

namespace tavrel::engine {
namespace {

template <class T>
BinaryLoop arithmetic_loop(BinOp op) {
    switch (op) {
        case BinOp::add: return &binary_loop<T, T, T, Add>;
        case BinOp::sub:
            if constexpr (std::is_same_v<T, bool>) return nullptr;
            else return &binary_loop<T, T, T, Sub>;
        case BinOp::mul: return &binary_loop<T, T, T, Mul>;
        case BinOp::div:
            if constexpr (std::is_floating_point_v<T> || is_complex_v<T>) return &binary_loop<T, T, T, Div>;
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
    switch (compute) {
        case DType::bool_: return arithmetic_loop<bool>(op);
        case DType::uint8: return arithmetic_loop<std::uint8_t>(op);
        case DType::uint16: return arithmetic_loop<std::uint16_t>(op);
        case DType::uint32: return arithmetic_loop<std::uint32_t>(op);
        case DType::uint64: return arithmetic_loop<std::uint64_t>(op);
        case DType::int8: return arithmetic_loop<std::int8_t>(op);
        case DType::int16: return arithmetic_loop<std::int16_t>(op);
        case DType::int32: return arithmetic_loop<std::int32_t>(op);
        case DType::int64: return arithmetic_loop<std::int64_t>(op);
        case DType::float32: return arithmetic_loop<float>(op);
        case DType::float64: return arithmetic_loop<double>(op);
        case DType::complex64: return arithmetic_loop<std::complex<float>>(op);
        case DType::complex128: return arithmetic_loop<std::complex<double>>(op);
        case DType::complex256: return arithmetic_loop<std::complex<long double>>(op);
        default: return nullptr;
    }
}

BinaryLoop find_vector_loop(BinOp op, DType left, DType right) {
    const bool lv = kind_of(left) == Kind::vector, rv = kind_of(right) == Kind::vector;
    const DType v = lv ? left : right;
    switch (v) {
        case DType::vfloat2: return vector_loop<Float2>(op, lv, rv);
        case DType::vfloat3: return vector_loop<Float3>(op, lv, rv);
        case DType::vfloat4: return vector_loop<Float4>(op, lv, rv);
        case DType::vdouble2: return vector_loop<Double2>(op, lv, rv);
        case DType::vdouble3: return vector_loop<Double3>(op, lv, rv);
        case DType::vdouble4: return vector_loop<Double4>(op, lv, rv);
        default: return nullptr;
    }
}

}  // namespace tavrel::engine
