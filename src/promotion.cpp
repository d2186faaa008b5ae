/*
 * Decides which element type a computation runs in and which conversions are allowed. The
 * promotion and cast rules turn each type into a rank by kind and compare ranks first; item sizes
 * matter only in the promotion of two array types. The two predicates at the end test kinds and
 * operators directly. Everything here is a pure function of its arguments, so there is no call
 * order to respect.
 */
#include "promotion.hpp"

#include "tavrel/array.hpp"

namespace tavrel::engine {
namespace {

// Kinds in NumPy's order: bool < unsigned < signed < floating < complex.
int kind_rank(DType t) {
    switch (kind_of(t)) {
        case Kind::boolean: return 0;
        case Kind::unsigned_int: return 1;
        case Kind::signed_int: return 2;
        case Kind::floating: return 3;
        case Kind::complex: return 4;
        default: return -1;
    }
}

DType signed_of_size(std::int64_t bytes) {
    switch (bytes) {
        case 1: return DType::int8;
        case 2: return DType::int16;
        case 4: return DType::int32;
        default: return DType::int64;
    }
}

}  // namespace

DType promote(DType a, DType b) {
    if (a == b) return a;
    // After the swap only b's kind selects the case, so the argument order does not affect the
    // result; the sizes must be read after it.
    if (kind_rank(a) > kind_rank(b)) std::swap(a, b);  // a has the lower kind
    const std::int64_t sa = itemsize_of(a), sb = itemsize_of(b);
    switch (kind_rank(b)) {
        case 1:  // both unsigned, or bool with unsigned
            return kind_rank(a) == 0 || sb >= sa ? b : a;
        case 2:
            if (kind_rank(a) == 0) return b;
            if (kind_rank(a) == 2) return sb >= sa ? b : a;
            // unsigned a with signed b
            if (sa < sb) return b;
            // The signed type must be wider than the unsigned one: uint8 with int8 gives int16,
            // and uint64 with any signed type falls to float64.
            return sa < 8 ? signed_of_size(2 * sa) : DType::float64;
        case 3:
            if (kind_rank(a) == 3) return sb >= sa ? b : a;
            // An integer needs a float with more mantissa bits than it has.
            if (kind_rank(a) == 0) return b;
            // Must precede the next test, which would send int16 with float16 to float64 (2 > 2 /
            // 2).
            if (b == DType::float16 && sa == 2) return DType::float32;
            if (sb <= 4 && sa > sb / 2) return DType::float64;
            return b;
        case 4:
            if (kind_rank(a) == 4) return sb >= sa ? b : a;
            if (b == DType::complex64) {
                if (a == DType::float64 || (is_integer(a) && sa > 2)) return DType::complex128;
            }
            return b;
    }
    throw type_error("no common type for " + to_string(a) + " and " + to_string(b));
}

DType promote_weak(DType array, DType scalar) {
    const int ak = kind_rank(array);
    // A Python int is of integer kind whatever its sign.
    const int sk = kind_rank(scalar) == 1 ? 2 : kind_rank(scalar);
    // Unsigned counts as signed here, so a uint8 array with a Python int stays uint8; a bool array
    // moves to int64.
    const int array_kind = ak == 1 ? 2 : ak;
    if (sk <= array_kind) return array;
    switch (sk) {
        case 2: return DType::int64;
        case 3: return DType::float64;
        default: return array == DType::float32 || array == DType::float16 ? DType::complex64 : DType::complex128;
    }
}

bool can_cast_same_kind(DType from, DType to) {
    if (from == to) return true;
    const int fk = kind_rank(from), tk = kind_rank(to);
    if (fk < 0 || tk < 0) return false;
    // Sizes are ignored: int64 to int8 passes, signed to unsigned does not.
    return fk <= tk;
}

}  // namespace tavrel::engine

namespace tavrel {

bool takes_extended_scalar(DType array, BinOp op) {
    // The range test relies on BinOp declaring the comparisons contiguously from eq to ge.
    const bool comparison_or_logical = (op >= BinOp::eq && op <= BinOp::ge) || op == BinOp::logical_and ||
                                       op == BinOp::logical_or;
    return comparison_or_logical || kind_of(array) == Kind::complex;
}

bool assigned_by_cast(DType number, DType target) {
    const bool converted_as_python =
        kind_of(target) == Kind::signed_int && (is_integer(number) || kind_of(number) == Kind::floating);
    return is_numeric(target) && !converted_as_python;
}

}  // namespace tavrel
