// Binary and in-place operations: choosing the loop and the types operands are
// converted to (NumPy's promotion, weak scalars), then one traversal in which
// operands of another type are converted chunk by chunk through small buffers.
#include <algorithm>
#include <utility>
#include <stdexcept>

#include "binary_kernels.hpp"
#include "convert.hpp"
#include "engine.hpp"
#include "instantiate.hpp"
#include "parallel.hpp"
#include "promotion.hpp"
#include "scalar_value.hpp"
#include "streaming.hpp"
#include "traversal.hpp"

namespace tavrel {

const char* ufunc_name(BinOp op) {
    switch (op) {
        case BinOp::add: return "add";
        case BinOp::sub: return "subtract";
        case BinOp::mul: return "multiply";
        case BinOp::div: return "divide";
        case BinOp::eq: return "equal";
        case BinOp::ne: return "not_equal";
        case BinOp::lt: return "less";
        case BinOp::le: return "less_equal";
        case BinOp::gt: return "greater";
        case BinOp::ge: return "greater_equal";
        case BinOp::logical_and: return "logical_and";
        case BinOp::logical_or: return "logical_or";
        case BinOp::bit_and: return "bitwise_and";
        case BinOp::bit_or: return "bitwise_or";
        case BinOp::floor_div: return "floor_divide";
        case BinOp::mod: return "remainder";
        case BinOp::pow: return "power";
        case BinOp::bit_xor: return "bitwise_xor";
        case BinOp::lshift: return "left_shift";
        case BinOp::rshift: return "right_shift";
    }
    return "?";
}

namespace engine {
namespace {

bool is_comparison(BinOp op) { return op >= BinOp::eq && op <= BinOp::ge; }
bool is_arithmetic(BinOp op) {
    return op <= BinOp::div || op == BinOp::floor_div || op == BinOp::mod || op == BinOp::pow;
}

// x OP y as y OP' x.
BinOp mirrored(BinOp op) {
    switch (op) {
        case BinOp::lt: return BinOp::gt;
        case BinOp::le: return BinOp::ge;
        case BinOp::gt: return BinOp::lt;
        case BinOp::ge: return BinOp::le;
        default: return op;
    }
}

[[noreturn]] void unsupported(BinOp op, DType a, DType b) {
    if (op == BinOp::sub && a == DType::bool_ && b == DType::bool_)
        throw operand_type_error(
            "numpy boolean subtract, the `-` operator, is not supported, use the bitwise_xor, the `^` operator, "
            "or the logical_xor function instead.");
    const std::string message = std::string("operation '") + ufunc_name(op) + "' is not supported for element types " +
                                to_string(a) + " and " + to_string(b);
    if (is_numeric(a) && is_numeric(b)) throw operand_type_error(message);
    throw type_error(message);
}

// How a binary operation runs: operand types the loop reads, and its result type.
struct Plan {
    DType left, right, result;
    BinaryLoop loop;
    // An operation on halves runs the float32 loop, and each result is rounded
    // to a half, as NumPy computes half precision.
    bool on_halves = false;
    // The element type of the result.
    DType output() const { return on_halves && result == DType::float32 ? DType::float16 : result; }
};

bool is_real(DType t) { return is_numeric(t) && kind_of(t) != Kind::complex; }

Plan plan_vector(BinOp op, DType a, DType b) {
    const bool av = kind_of(a) == Kind::vector, bv = kind_of(b) == Kind::vector;
    const DType v = av ? a : b;
    const DType component = v <= DType::vfloat4 ? DType::float32 : DType::float64;
    if (av && bv && a != b) unsupported(op, a, b);
    if (!(av && bv) && !(is_real(av ? b : a) && is_arithmetic(op))) unsupported(op, a, b);
    BinaryLoop loop = find_vector_loop(op, a, b);
    if (!loop) unsupported(op, a, b);
    const DType result = is_comparison(op) ? DType::bool_ : v;
    return {av ? a : component, bv ? b : component, result, loop};
}

// Loop and types for operands that have already been promoted to `compute`.
Plan plan_numeric(BinOp op, DType compute, DType a, DType b) {
    if (compute == DType::float16 && op != BinOp::logical_and && op != BinOp::logical_or) {
        Plan plan = plan_numeric(op, DType::float32, a, b);
        plan.on_halves = true;
        return plan;
    }
    if (op == BinOp::logical_and || op == BinOp::logical_or)
        return {DType::bool_, DType::bool_, DType::bool_, find_comparison_loop(op, DType::bool_)};
    const Kind ck = kind_of(compute);
    if (op == BinOp::div && (ck == Kind::boolean || ck == Kind::unsigned_int || ck == Kind::signed_int))
        compute = DType::float64;
    // NumPy has no boolean loops for these; booleans compute as int8.
    if (ck == Kind::boolean && (op == BinOp::floor_div || op == BinOp::mod || op == BinOp::pow ||
                                op == BinOp::lshift || op == BinOp::rshift))
        compute = DType::int8;
    BinaryLoop loop = is_arithmetic(op) ? find_arithmetic_loop(op, compute) : find_comparison_loop(op, compute);
    if (!loop) unsupported(op, a, b);
    return {compute, compute, is_comparison(op) ? DType::bool_ : compute, loop};
}


Plan plan_arrays(BinOp op, DType a, DType b) {
    if (kind_of(a) == Kind::character || kind_of(b) == Kind::character) {
        if (a != b || !is_comparison(op)) unsupported(op, a, b);
        return {a, b, DType::bool_, find_special_loop(op, a, b)};
    }
    if (kind_of(a) == Kind::vector || kind_of(b) == Kind::vector) return plan_vector(op, a, b);
    // uint64 against a signed type compares exactly instead of through float64.
    if (is_comparison(op) && ((a == DType::uint64 && kind_of(b) == Kind::signed_int) ||
                              (b == DType::uint64 && kind_of(a) == Kind::signed_int))) {
        const DType left = a == DType::uint64 ? DType::uint64 : DType::int64;
        const DType right = b == DType::uint64 ? DType::uint64 : DType::int64;
        return {left, right, DType::bool_, find_special_loop(op, left, right)};
    }
    return plan_numeric(op, promote(a, b), a, b);
}

// The plan for an array of type a with a Scalar on the right (the caller
// swaps the operands when the scalar is on the left, `reflected`). The scalar's
// value is written into `value` as the plan's right operand type. An integer
// comparison against a value outside the array type's range has the same answer
// for every element: `constant` is then 0 or 1 (else -1).
Plan plan_scalar_right(BinOp op, DType a, const Scalar& s, bool reflected, ElementBuffer& value, int& constant) {
    const DType sd = scalar_dtype(s);
    constant = -1;
    if (kind_of(a) == Kind::character || kind_of(sd) == Kind::character) {
        if (a != sd || !is_comparison(op)) unsupported(op, a, sd);
        scalar_to_element(s, a, value.bytes);
        return {a, a, DType::bool_, find_special_loop(op, a, a)};
    }
    if (kind_of(a) == Kind::vector || kind_of(sd) == Kind::vector) {
        if (kind_of(a) != Kind::vector) unsupported(op, a, sd);
        const DType component = a <= DType::vfloat4 ? DType::float32 : DType::float64;
        const Plan plan = plan_vector(op, a, sd == a ? a : (is_real(sd) ? component : sd));
        scalar_to_element(s, plan.right, value.bytes);
        return plan;
    }
    const DType weak = promote_weak(a, sd);
    if (op == BinOp::logical_and || op == BinOp::logical_or) {
        // NumPy reads a Python int for these as a C long.
        std::visit(
            [&]<class V>(const V& v) {
                if constexpr (is_integer_v<V>)
                    if (!std::in_range<std::int64_t>(v)) throw std::overflow_error("Python int too large to convert to C long");
                conversion(sd, DType::bool_)(reinterpret_cast<const char*>(&v), 0, reinterpret_cast<char*>(value.bytes), 0, 1);
            },
            s);
        return plan_numeric(op, DType::bool_, a, sd);
    }
    if (is_comparison(op) && is_integer(a) && is_integer(sd)) {
        const bool scalar_positive = std::visit(
            []<class V>(const V& v) -> bool {
                if constexpr (std::is_integral_v<V>) return v > 0;
                else return false;
            },
            s);
        try {
            ElementBuffer probe;
            scalar_to_element(s, weak, probe.bytes);
        } catch (const std::overflow_error&) {
            // x OP s where s lies above (positive) or below every value x can take.
            switch (op) {
                case BinOp::eq: constant = 0; break;
                case BinOp::ne: constant = 1; break;
                case BinOp::lt: case BinOp::le: constant = scalar_positive; break;
                default: constant = !scalar_positive; break;
            }
            return {a, weak, DType::bool_, nullptr};
        }
    }
    // NumPy computes `bools ** 2` (a Python 2) as its square, whose booleans
    // compute as int8, where any other power takes the weak integer's int64.
    const bool square_of_bools = op == BinOp::pow && !reflected && a == DType::bool_ && is_integer(sd) &&
                                 std::visit([]<class V>(const V& v) {
                                     if constexpr (is_integer_v<V>) return v == 2;
                                     else return false;
                                 }, s);
    Plan plan = plan_numeric(op, square_of_bools ? DType::bool_ : weak, a, sd);
    // The shortcuts stand for `array ** exponent`; a scalar base raised to an
    // array (the reflected form) takes the general loop.
    if (op == BinOp::pow && !reflected && kind_of(plan.result) == Kind::complex && kind_of(sd) != Kind::boolean &&
        kind_of(sd) != Kind::complex) {
        const double exponent = std::visit([]<class V>(const V& v) -> double {
            if constexpr (is_integer_v<V> || std::is_same_v<V, double>) return static_cast<double>(v);
            else return 0.0;
        }, s);
        const bool python_int = is_integer(sd) && (exponent == -1 || exponent == 2);
        const bool python_float = sd == DType::float64 && exponent == 0.5;
        if (python_int || python_float) plan.loop = find_complex_power_shortcut(plan.result, exponent);
    }
    // True division of integers computes in float64, which takes any integer;
    // NumPy also passes integers to complex256 through float64. A scalar with
    // halves becomes a half first.
    if (plan.on_halves) {
        ElementBuffer half;
        scalar_to_element(s, DType::float16, half.bytes);
        conversion(DType::float16, plan.right)(reinterpret_cast<const char*>(half.bytes), 0,
                                               reinterpret_cast<char*>(value.bytes), 0, 1);
    } else if (is_integer(sd) && (plan.right == DType::float64 || plan.right == DType::complex256)) {
        ElementBuffer as_double;
        scalar_to_element(s, DType::float64, as_double.bytes);
        conversion(DType::float64, plan.right)(reinterpret_cast<const char*>(as_double.bytes), 0,
                                               reinterpret_cast<char*>(value.bytes), 0, 1);
    } else {
        scalar_to_element(s, plan.right, value.bytes);
    }
    return plan;
}

// The plan for an array of type a and a Scalar, the Scalar on the left when
// reflected (its value is then the plan's left operand). Comparisons are
// mirrored instead.
Plan plan_scalar(BinOp op, DType a, const Scalar& s, bool reflected, ElementBuffer& value, int& constant) {
    Plan plan = plan_scalar_right(op, a, s, reflected, value, constant);
    if (!reflected) return plan;
    std::swap(plan.left, plan.right);
    if (kind_of(a) == Kind::vector) plan.loop = find_vector_loop(op, plan.left, plan.right);
    return plan;
}

constexpr std::int64_t kChunk = 512;
constexpr std::int64_t kMaxItem = 32;

// Runs the plan over out = a op b; a and b are broadcast to out's shape. With
// stream_out, contiguous runs of the output are computed into a buffer and
// written with streaming stores (for large new results, which no input aliases).
void run(const Plan& plan, const Operand& out, Operand a, Operand b, bool stream_out = false) {
    if (!broadcast_to(a, out.ndim, out.shape) || !broadcast_to(b, out.ndim, out.shape))
        throw std::logic_error("operands do not broadcast to the result");
    const Operand* ops[] = {&out, &a, &b};
    const Frame frame = make_frame(ops, 3, AxisOrder::blocks_outermost);
    const ConvertFn ca = a.dtype != plan.left ? conversion(a.dtype, plan.left) : nullptr;
    const ConvertFn cb = b.dtype != plan.right ? conversion(b.dtype, plan.right) : nullptr;
    const ConvertFn co = out.dtype != plan.result ? conversion(plan.result, out.dtype) : nullptr;
    const BinaryLoop loop = plan.loop;
    const std::int64_t bytes = out.size() * (itemsize_of(out.dtype) + itemsize_of(a.dtype) + itemsize_of(b.dtype));
    if (!ca && !cb && !co && !stream_out) {
        walk_split(frame, bytes, [loop](const FramePart& part) {
            part.walk([loop](char* const* p, std::int64_t n, const std::int64_t* s) { loop(p, n, s); });
        });
        return;
    }
    const std::int64_t item[3] = {itemsize_of(plan.result), itemsize_of(plan.left), itemsize_of(plan.right)};
    const ConvertFn in[3] = {nullptr, ca, cb};
    walk_split(frame, bytes, [&](const FramePart& part) {
        alignas(64) char buffers[3][kChunk * kMaxItem];
        part.walk([&](char* const* p, std::int64_t n, const std::int64_t* s) {
            const bool stream = stream_out && !co && s[0] == item[0];
            for (std::int64_t off = 0; off < n; off += kChunk) {
                const std::int64_t m = std::min(kChunk, n - off);
                char* q[3];
                std::int64_t qs[3];
                for (int o = 0; o < 3; ++o) {
                    q[o] = p[o] + off * s[o];
                    qs[o] = s[o];
                }
                for (int o = 1; o < 3; ++o) {
                    if (!in[o]) continue;
                    // A broadcast operand is converted once, and stays broadcast.
                    const std::int64_t count = s[o] == 0 ? 1 : m;
                    in[o](q[o], s[o], buffers[o], item[o], count);
                    q[o] = buffers[o];
                    qs[o] = s[o] == 0 ? 0 : item[o];
                }
                if (co || stream) {
                    q[0] = buffers[0];
                    qs[0] = item[0];
                }
                loop(q, m, qs);
                if (co) co(buffers[0], item[0], p[0] + off * s[0], s[0], m);
                else if (stream) stream_copy(p[0] + off * s[0], buffers[0], m * item[0]);
            }
        });
        if (stream_out) stream_fence();
    });
}

bool stream_result(const Operand& out) { return worth_streaming(out.size() * itemsize_of(out.dtype)); }

void check_output_cast(BinOp op, DType result, DType target) {
    if (!can_cast_same_kind(result, target))
        throw operand_type_error(std::string("Cannot cast ufunc '") + ufunc_name(op) + "' output from dtype('" +
                         to_string(result) + "') to dtype('" + to_string(target) + "') with casting rule 'same_kind'");
}

bool same_elements(const Operand& a, const Operand& b) {
    if (a.base != b.base || a.ndim != b.ndim || a.indirect_axis != b.indirect_axis || a.post_offset != b.post_offset)
        return false;
    for (std::int64_t k = 0; k < a.ndim; ++k)
        if (a.shape[k] != b.shape[k] || a.strides[k] != b.strides[k]) return false;
    return true;
}

// Runs target = target op other. A target whose elements share memory (a
// stride 0, or blocks that overlap) is computed into a dense copy first and
// written back, so every element is computed from the values before the
// operation, as NumPy's in-place operations do. So is a signed integer power,
// which refuses a negative exponent midway and must then leave the target as
// it was.
void run_inplace(BinOp op, const Plan& plan, const Operand& target, const Operand& other) {
    const bool may_refuse = op == BinOp::pow && kind_of(plan.right) == Kind::signed_int;
    if (may_refuse || has_internal_overlap(target)) {
        const DenseCopy result = dense_copy(target);
        run(plan, result.operand, result.operand, other);
        copy_cast(target, result.operand);
        return;
    }
    run(plan, target, target, other);
}

}  // namespace

template <class L>
ArrayImpl<L, OwnerPolicy> binary(BinOp op, const Operand& a, const Operand& b) {
    const Plan plan = plan_arrays(op, a.dtype, b.dtype);
    std::int64_t ndim = 0, shape[kMaxAxes];
    broadcast_shapes(a, b, ndim, shape);
    ArrayImpl<L, OwnerPolicy> out = make_owner<L>(shape, ndim, plan.output());
    const Operand target = describe(out);
    run(plan, target, a, b, stream_result(target));
    return out;
}

template <class L>
ArrayImpl<L, OwnerPolicy> binary(BinOp op, const Operand& a, const Scalar& s, bool reflected) {
    if (reflected && is_comparison(op)) {
        op = mirrored(op);
        reflected = false;
    }
    ElementBuffer value;
    int constant = -1;
    const Plan plan = plan_scalar(op, a.dtype, s, reflected, value, constant);
    ArrayImpl<L, OwnerPolicy> out = make_owner<L>(a.shape, a.ndim, plan.output());
    if (constant >= 0) {
        const bool c = constant == 1;
        fill_operand(describe(out), &c);
    } else if (reflected) {
        run(plan, describe(out), scalar_operand(value.bytes, plan.left), a);
    } else {
        const Operand target = describe(out);
        run(plan, target, a, scalar_operand(value.bytes, plan.right), stream_result(target));
    }
    return out;
}

// target = target op other (other op target when reflected) over a dense
// target whose elements the result replaces; see ArrayImpl::binary_over_self.
// The kernels read each element before writing it, so the output may be the
// very elements of either input.
bool binary_over(BinOp op, const Operand& target, const Operand& other, bool reflected) {
    const Plan plan = reflected ? plan_arrays(op, other.dtype, target.dtype) : plan_arrays(op, target.dtype, other.dtype);
    Operand b = other;
    if (plan.output() != target.dtype || !broadcast_to(b, target.ndim, target.shape) || may_overlap(target, b))
        return false;
    if (reflected) run(plan, target, b, target);
    else run(plan, target, target, b);
    return true;
}

bool binary_over(BinOp op, const Operand& target, const Scalar& s, bool reflected) {
    if (reflected && is_comparison(op)) {
        op = mirrored(op);
        reflected = false;
    }
    ElementBuffer value;
    int constant = -1;
    const Plan plan = plan_scalar(op, target.dtype, s, reflected, value, constant);
    if (plan.output() != target.dtype) return false;
    if (constant >= 0) {
        const bool c = constant == 1;
        fill_operand(target, &c);
    } else if (reflected) {
        run(plan, target, scalar_operand(value.bytes, plan.left), target);
    } else {
        run(plan, target, target, scalar_operand(value.bytes, plan.right));
    }
    return true;
}

void inplace(BinOp op, const Operand& target, bool read_only, const Operand& other) {
    check_writable(read_only);
    const Plan plan = plan_arrays(op, target.dtype, other.dtype);
    check_output_cast(op, plan.output(), target.dtype);
    Operand b = other;
    if (!broadcast_to(b, target.ndim, target.shape)) {
        std::int64_t ndim = 0, shape[kMaxAxes];
        broadcast_shapes(target, other, ndim, shape);
        throw std::invalid_argument("non-broadcastable output operand with shape " +
                                    shape_text(target.shape, target.ndim) + " doesn't match the broadcast shape " +
                                    shape_text(shape, ndim));
    }
    if (!same_elements(target, b) && may_overlap(target, b)) {
        // As if the operand had been copied first.
        DenseCopy copy = dense_copy(other);
        broadcast_to(copy.operand, target.ndim, target.shape);
        run_inplace(op, plan, target, copy.operand);
        return;
    }
    run_inplace(op, plan, target, b);
}

void inplace(BinOp op, const Operand& target, bool read_only, const Scalar& s) {
    check_writable(read_only);
    ElementBuffer value;
    int constant = -1;
    const Plan plan = plan_scalar(op, target.dtype, s, false, value, constant);
    check_output_cast(op, plan.output(), target.dtype);
    run_inplace(op, plan, target, scalar_operand(value.bytes, plan.right));
}

}  // namespace engine

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::binary(BinOp op, const ArrayOperand& other, bool reflected) const {
    const engine::Operand self = engine::describe(*this), operand = engine::describe(other);
    return reflected ? engine::binary<L>(op, operand, self) : engine::binary<L>(op, self, operand);
}

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::binary(BinOp op, const Scalar& weak_other, bool reflected) const {
    return engine::binary<L>(op, engine::describe(*this), weak_other, reflected);
}

template <class L, class S>
ArrayImpl<L, S>& ArrayImpl<L, S>::inplace(BinOp op, const ArrayOperand& other) {
    engine::inplace(op, engine::describe(*this), this->read_only, engine::describe(other));
    return *this;
}

template <class L, class S>
ArrayImpl<L, S>& ArrayImpl<L, S>::inplace(BinOp op, const Scalar& weak_other) {
    engine::inplace(op, engine::describe(*this), this->read_only, weak_other);
    return *this;
}

template <class L, class S>
bool ArrayImpl<L, S>::binary_over_self(BinOp op, const ArrayOperand& other, bool reflected)
    requires is_owner
{
    if (this->read_only || !is_contiguous()) return false;
    return engine::binary_over(op, engine::describe(*this), engine::describe(other), reflected);
}

template <class L, class S>
bool ArrayImpl<L, S>::binary_over_self(BinOp op, const Scalar& weak_other, bool reflected)
    requires is_owner
{
    if (this->read_only || !is_contiguous()) return false;
    return engine::binary_over(op, engine::describe(*this), weak_other, reflected);
}

template bool Tavrel::binary_over_self(BinOp, const ArrayOperand&, bool);
template bool Tavrel::binary_over_self(BinOp, const Scalar&, bool);
template bool SOArray::binary_over_self(BinOp, const ArrayOperand&, bool);
template bool SOArray::binary_over_self(BinOp, const Scalar&, bool);

#define TAVREL_INSTANTIATE_OPERATORS(L, S)                                                                   \
    template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::binary(BinOp, const ArrayOperand&, bool) const;        \
    template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::binary(BinOp, const Scalar&, bool) const;              \
    template ArrayImpl<L, S>& ArrayImpl<L, S>::inplace(BinOp, const ArrayOperand&);                         \
    template ArrayImpl<L, S>& ArrayImpl<L, S>::inplace(BinOp, const Scalar&);
TAVREL_FOR_EACH_ARRAY(TAVREL_INSTANTIATE_OPERATORS)
#undef TAVREL_INSTANTIATE_OPERATORS

}  // namespace tavrel
