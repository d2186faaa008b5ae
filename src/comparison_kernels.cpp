// Loops of the comparisons, the logical, the bitwise and the shift operations.
#include "binary_kernels.hpp"
#include "tavrel/dispatch.hpp"

namespace tavrel::engine {
namespace {

// Picks the loop for two operands of one type T. Comparisons give bool, bitwise and shift
// operations give T, and an operation that T does not support gives nullptr, which the caller has
// to test for. The `if constexpr` branches keep an operation from being instantiated for a T it
// does not apply to.
template <class T>
BinaryLoop comparison_loop(BinOp op) {
    switch (op) {
        case BinOp::eq: return loop_of<T, bool, Eq>();
        case BinOp::ne: return loop_of<T, bool, Ne>();
        case BinOp::lt: return loop_of<T, bool, Lt>();
        case BinOp::le: return loop_of<T, bool, Le>();
        case BinOp::gt: return loop_of<T, bool, Gt>();
        case BinOp::ge: return loop_of<T, bool, Ge>();
        // char counts as integral in C++, so it is excluded by name; bool stays in and gets the
        // bitwise loops.
        case BinOp::bit_and:
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char>) return loop_of<T, T, BitAnd>();
            else return nullptr;
        case BinOp::bit_or:
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char>) return loop_of<T, T, BitOr>();
            else return nullptr;
        case BinOp::bit_xor:
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char>) return &binary_loop<T, T, T, BitXor>;
            else return nullptr;
        // Shifts test is_integer_v, which also rules out bool: bool & bool has a loop, bool <<
        // bool gives nullptr.
        case BinOp::lshift:
            if constexpr (is_integer_v<T>) return &binary_loop<T, T, T, LeftShift>;
            else return nullptr;
        case BinOp::rshift:
            if constexpr (is_integer_v<T>) return &binary_loop<T, T, T, RightShift>;
            else return nullptr;
        case BinOp::logical_and:
            if constexpr (std::is_same_v<T, bool>) return loop_of<bool, bool, LogicalAnd>();
            else return nullptr;
        case BinOp::logical_or:
            if constexpr (std::is_same_v<T, bool>) return loop_of<bool, bool, LogicalOr>();
            else return nullptr;
        default: return nullptr;
    }
}

template <template <class> class Wrap, class A, class B>
BinaryLoop ordered_loop(BinOp op) {
    switch (op) {
        case BinOp::eq: return &binary_loop<A, B, bool, Wrap<Eq>>;
        case BinOp::ne: return &binary_loop<A, B, bool, Wrap<Ne>>;
        case BinOp::lt: return &binary_loop<A, B, bool, Wrap<Lt>>;
        case BinOp::le: return &binary_loop<A, B, bool, Wrap<Le>>;
        case BinOp::gt: return &binary_loop<A, B, bool, Wrap<Gt>>;
        case BinOp::ge: return &binary_loop<A, B, bool, Wrap<Ge>>;
        default: return nullptr;
    }
}

}  // namespace

// dispatch turns the run-time type into the template parameter of `pick`.
BinaryLoop find_comparison_loop(BinOp op, DType compute) {
    auto pick = [op]<class T>() -> BinaryLoop {
        // Halves compute in the float32 loops (binary_ops.cpp).
        if constexpr (is_vector_v<T> || std::is_same_v<T, char> || is_half_v<T>) return nullptr;
        else return comparison_loop<T>(op);
    };
    return dispatch(compute, pick);
}

// Pairs compared with each operand in its own type. C++ would convert the int64 to uint64 first,
// so -1 would become 18446744073709551615 and compare greater than 1. Operand order matters, hence
// one line for each order; operations other than the six comparisons still give nullptr.
BinaryLoop find_special_loop(BinOp op, DType left, DType right) {
    if (left == DType::char_ && right == DType::char_) return ordered_loop<ByteCompare, char, char>(op);
    if (left == DType::uint64 && right == DType::int64) return ordered_loop<MixedCompare, std::uint64_t, std::int64_t>(op);
    if (left == DType::int64 && right == DType::uint64) return ordered_loop<MixedCompare, std::int64_t, std::uint64_t>(op);
    return nullptr;
}

}  // namespace tavrel::engine
