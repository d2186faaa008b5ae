// Unary operations (negative, positive, absolute, invert) with NumPy's result
// types, wrapping and refusals: one typed loop per operation and element type
// over the common traversal.
#include <algorithm>
#include <cmath>
#include <limits>
#include <complex>
#include <string>
#include <type_traits>

#include "binary_kernels.hpp"
#include "instantiate.hpp"
#include "operand.hpp"
#include "parallel.hpp"
#include "tavrel/dispatch.hpp"
#include "traversal.hpp"

namespace tavrel {
namespace engine {
namespace {

using UnaryLoop = void (*)(char* const* p, std::int64_t n, const std::int64_t* s);

// p[0] and s[0] are the output's address and byte stride, p[1] and s[1] the input's. Each element
// is loaded before its result is stored and is not read again, so input and output may be the same
// array.
template <class T, class R, class Op>
void unary_loop(char* const* p, std::int64_t n, const std::int64_t* s) {
    const Op op{};
    char* o = p[0];
    const char* a = p[1];
    // When both sides are densely packed the steps become compile-time constants, which lets the
    // compiler vectorize. The other branch computes the same values for any strides.
    if (s[0] == sizeof(R) && s[1] == sizeof(T)) {
        for (std::int64_t i = 0; i < n; ++i) store<R>(o + i * sizeof(R), op(load<T>(a + i * sizeof(T))));
    } else {
        for (std::int64_t i = 0; i < n; ++i) store<R>(o + i * s[0], op(load<T>(a + i * s[1])));
    }
}

// Integers wrap: the negative and the absolute value of the most negative
// value are that value. A half's sign bit is flipped or cleared, NaNs
// included, as NumPy does.
struct Negative {
    // The subtraction runs in wrap_t<T> and is cast back, because negating the lowest int directly
    // would be signed overflow, which is undefined. For int8, -128 gives 128, which casts back to
    // -128; for uint8, 1 gives 255.
    template <class T> T operator()(T a) const noexcept {
        if constexpr (is_half_v<T>) return Half{static_cast<std::uint16_t>(a.bits ^ 0x8000u)};
        else if constexpr (std::is_integral_v<T>)
            return static_cast<T>(static_cast<wrap_t<T>>(0) - static_cast<wrap_t<T>>(a));
        else return -a;
    }
};
struct Positive {
    template <class T> T operator()(T a) const noexcept { return a; }
};
// NumPy's vector loop for the absolute value of a complex number: the larger
// part times sqrt(1 + ratio**2), the square and sum fused.
template <class F>
F complex_absolute(F re, F im) noexcept {
    re = std::fabs(re);
    im = std::fabs(im);
    // Infinity is tested before NaN, so a number with one infinite and one NaN part has an
    // infinite absolute value.
    if (std::isinf(re) || std::isinf(im)) return std::numeric_limits<F>::infinity();
    // std::max and std::min give an answer that depends on argument order when one is NaN, so NaN
    // must not reach them.
    if (std::isnan(re) || std::isnan(im)) return std::numeric_limits<F>::quiet_NaN();
    const F larger = std::max(re, im), smaller = std::min(re, im);
    // Zero would otherwise lead to 0 / 0 and a NaN result.
    if (larger == 0) return 0;
    // The ratio is at most 1, so its square cannot overflow as re * re could for large parts. For
    // 3 and 4 it is 0.75, and sqrt(1 + 0.5625) * 4 = 1.25 * 4 = 5.
    const F ratio = smaller / larger;
    return std::sqrt(std::fma(ratio, ratio, F(1))) * larger;
}

// The return type is deduced because a complex operand yields its real component type; typed_plan
// reads the result's element type from it. Signed integers go through Negative to share its
// wrapping.
struct Absolute {
    template <class T> auto operator()(T a) const noexcept {
        if constexpr (is_half_v<T>) return Half{static_cast<std::uint16_t>(a.bits & 0x7fffu)};
        else if constexpr (is_complex_v<T>) return complex_absolute(a.real(), a.imag());
        else if constexpr (std::is_floating_point_v<T>) return std::fabs(a);
        else if constexpr (std::is_signed_v<T>) return a < 0 ? Negative{}(a) : a;
        else return a;
    }
};
// `~` promotes small types to int, so ~true would be -2 and convert back to true; bool therefore
// uses `!`. For uint8, 5 becomes -6 and is cast back to 250.
struct Invert {
    template <class T> T operator()(T a) const noexcept {
        if constexpr (std::is_same_v<T, bool>) return !a;
        else return static_cast<T>(~a);
    }
};

const char* unary_name(UnaryOp op) {
    switch (op) {
        case UnaryOp::negative: return "negative";
        case UnaryOp::positive: return "positive";
        case UnaryOp::absolute: return "absolute";
        case UnaryOp::invert: return "invert";
    }
    return "?";
}

// A null loop marks an operation the element type does not support, and `result` means nothing
// then.
struct UnaryPlan {
    DType result;
    UnaryLoop loop;
};

// The choices are made with `if constexpr` so that a loop is instantiated only for types its
// operation compiles for. Whatever is left out, such as vectors, char or the invert of a float,
// falls through to the null loop at the end.
template <class T>
UnaryPlan typed_plan(UnaryOp op) {
    constexpr bool numeric = !is_vector_v<T> && !std::is_same_v<T, char>;
    constexpr bool boolean = std::is_same_v<T, bool>;
    if constexpr (numeric) {
        switch (op) {
            case UnaryOp::negative:
                if constexpr (!boolean) return {dtype_of_v<T>, &unary_loop<T, T, Negative>};
                break;
            case UnaryOp::positive:
                if constexpr (!boolean) return {dtype_of_v<T>, &unary_loop<T, T, Positive>};
                break;
            case UnaryOp::absolute: {
                using R = decltype(Absolute{}(T{}));
                // The absolute value of complex256 is an extended-precision
                // real, which is not an element type.
                if constexpr (!std::is_same_v<R, long double>) return {dtype_of_v<R>, &unary_loop<T, R, Absolute>};
                break;
            }
            case UnaryOp::invert:
                // is_integral_v includes bool, so invert accepts it although negative and positive
                // do not.
                if constexpr (std::is_integral_v<T>) return {dtype_of_v<T>, &unary_loop<T, T, Invert>};
                break;
        }
    }
    return {dtype_of_v<T>, nullptr};
}

// The two checks up front exist for their more specific messages: typed_plan also gives no loop
// for these cases, and they would otherwise get the general text. A returned plan always has a
// loop.
UnaryPlan plan_unary(UnaryOp op, DType type) {
    if (op == UnaryOp::negative && type == DType::bool_)
        throw operand_type_error(
            "The numpy boolean negative, the `-` operator, is not supported, use the `~` operator or the "
            "logical_not function instead.");
    if (op == UnaryOp::absolute && type == DType::complex256)
        throw operand_type_error(
            "operation 'absolute' is not supported for element type complex256: its result type, float128 "
            "(longdouble), is not an element type");
    auto pick = [op]<class T>() { return typed_plan<T>(op); };
    const UnaryPlan plan = dispatch(type, pick);
    if (!plan.loop) {
        const std::string message =
            std::string("operation '") + unary_name(op) + "' is not supported for element type " + to_string(type);
        // The exception type depends on the operand: numeric types get operand_type_error, the
        // rest type_error.
        if (is_numeric(type)) throw operand_type_error(message);
        throw type_error(message);
    }
    return plan;
}

}  // namespace
}  // namespace engine

// The plan is made before the output is allocated, since it supplies the output's element type and
// may throw.
template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::unary(UnaryOp op) const {
    const engine::Operand source = engine::describe(*this);
    const engine::UnaryPlan plan = engine::plan_unary(op, source.dtype);
    Owner out = make_owner<L>(source.shape, source.ndim, plan.result);
    const engine::Operand target = engine::describe(out);
    // The target comes first because unary_loop writes through p[0] and reads p[1].
    const engine::Operand* ops[] = {&target, &source};
    const engine::Frame frame = engine::make_frame(ops, 2, engine::AxisOrder::blocks_outermost);
    // Counts bytes written plus bytes read: the absolute value of 1000 complex128 elements gives
    // 1000 * (8 + 16) = 24000.
    const std::int64_t bytes = target.size() * (itemsize_of(target.dtype) + itemsize_of(source.dtype));
    engine::walk_split(frame, bytes, [&plan](const engine::FramePart& part) { part.walk(plan.loop); });
    return out;
}

// Overwrites the array with its own result. False means nothing was changed and the caller needs
// another way, as for a read-only or non-contiguous array, or a result of another type such as the
// absolute value of a complex array. An unsupported operation throws instead.
template <class L, class S>
bool ArrayImpl<L, S>::unary_over_self(UnaryOp op)
    requires is_owner
{
    if (this->read_only || !is_contiguous()) return false;
    const engine::Operand target = engine::describe(*this);
    const engine::UnaryPlan plan = engine::plan_unary(op, target.dtype);
    if (plan.result != target.dtype) return false;
    // The same operand serves as output and input, which works because the result type equals the
    // element type, so every store lands exactly on the element just loaded.
    const engine::Operand* ops[] = {&target, &target};
    const engine::Frame frame = engine::make_frame(ops, 2);
    engine::walk_split(frame, 2 * target.size() * itemsize_of(target.dtype),
                       [&plan](const engine::FramePart& part) { part.walk(plan.loop); });
    return true;
}

template bool Tavrel::unary_over_self(UnaryOp);
template bool SOArray::unary_over_self(UnaryOp);

// The definition of unary() is in this source file, so other translation units can link only to
// the array types instantiated here.
#define TAVREL_INSTANTIATE_UNARY(L, S) template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::unary(UnaryOp) const;
TAVREL_FOR_EACH_ARRAY(TAVREL_INSTANTIATE_UNARY)
#undef TAVREL_INSTANTIATE_UNARY

}  // namespace tavrel
