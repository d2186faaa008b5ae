/*
 * Stores a single scalar as one element of a requested type, refusing values the type cannot take.
 * A visit on the type the scalar holds picks the rule, and integer or char targets get a range
 * check where the value could fall outside. The write itself mostly goes through the same
 * conversion loops that serve arrays, run for one element. A real value aimed at a vector type is
 * first converted to the component type by a recursive call, then repeated. The checks come before
 * the write, so a value they refuse leaves the destination untouched.
 */
#include "scalar_value.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "tavrel/dispatch.hpp"

#include "cast.hpp"
#include "convert.hpp"
#include "tavrel/element_access.hpp"

namespace tavrel::engine {
namespace {

[[noreturn]] void out_of_bounds(const std::string& value, DType to) {
    throw std::overflow_error("Python integer " + value + " out of bounds for " + to_string(to));
}

// Whether an integral value lies in the range of an integer element type
// (always true for other element types).
template <class V>
bool fits(V v, DType to) {
    // The bounds are compared in V, which is long double for the truncated floats. In double, the
    // uint64 maximum 18446744073709551615 would round up to 2**64 and let 2**64 itself pass.
    auto check = [v]<class T>() {
        if constexpr (is_integer_v<T>) {
            if constexpr (std::is_floating_point_v<V>)
                return v >= static_cast<V>(std::numeric_limits<T>::min()) &&
                       v <= static_cast<V>(std::numeric_limits<T>::max());
            else
                return std::in_range<T>(v);
        } else {
            return true;
        }
    };
    return dispatch(to, check);
}

// `from` must be the element type of S, because the value is handed over as raw bytes. With a
// count of 1 the two steps of 0 are never used to advance.
template <class S>
void convert_one(const S& v, DType from, DType to, void* out) {
    conversion(from, to)(reinterpret_cast<const char*>(&v), 0, static_cast<char*>(out), 0, 1);
}

}  // namespace

void scalar_to_element(const Scalar& value, DType to, void* out) {
    const DType from = scalar_dtype(value);
    const Kind to_kind = kind_of(to);
    std::visit(
        [&]<class S>(const S& v) {
            if constexpr (is_vector_v<S>) {
                if (to_kind != Kind::vector)
                    throw type_error("Cannot assign a " + to_string(from) + " value to elements of type " + to_string(to));
                convert_one(v, from, to, out);
            } else if constexpr (std::is_same_v<S, char>) {
                // This branch is tested before the vector target, so a character is refused there
                // too instead of being repeated over the components.
                if (to != DType::char_)
                    throw type_error("Cannot assign a character to elements of type " + to_string(to));
                store<char>(static_cast<char*>(out), v);
            } else if (to_kind == Kind::vector) {
                // A real value applies to every component.
                if constexpr (is_complex_v<S>) {
                    throw type_error("Cannot assign a complex value to elements of type " + to_string(to));
                } else {
                    // Relies on the order of DType: vector types up to vfloat4 have float32
                    // components and later ones float64. A new vector type has to be placed
                    // accordingly.
                    const DType component = (to <= DType::vfloat4) ? DType::float32 : DType::float64;
                    ElementBuffer c;
                    // The recursion is one level deep, since the component type is floating. The
                    // converted bytes are then repeated: a 16-byte target with 4-byte components
                    // is filled at j = 0, 4, 8 and 12.
                    scalar_to_element(value, component, c.bytes);
                    const std::int64_t csize = itemsize_of(component);
                    for (std::int64_t j = 0; j < itemsize_of(to); j += csize)
                        std::memcpy(static_cast<char*>(out) + j, c.bytes, csize);
                }
            } else if constexpr (is_complex_v<S>) {
                // NumPy's own error here is Python's TypeError from float() or int().
                if (to_kind != Kind::complex && to_kind != Kind::boolean)
                    throw operand_type_error(to_kind == Kind::floating
                                                 ? "float() argument must be a string or a real number, not 'complex'"
                                                 : "int() argument must be a string, a bytes-like object or a real "
                                                   "number, not 'complex'");
                convert_one(v, from, to, out);
            } else if constexpr (std::is_floating_point_v<S> || is_half_v<S>) {
                if (to_kind == Kind::unsigned_int || to_kind == Kind::signed_int || to_kind == Kind::character) {
                    const auto real = [&v] {
                        if constexpr (is_half_v<S>) return half_to_double(v);
                        else return v;
                    }();
                    // NaN has to be caught before the range check, where its comparisons would all
                    // be false and it would be reported as out of bounds.
                    if (std::isnan(real)) throw type_error("cannot convert float NaN to integer");
                    if (std::isinf(real)) throw std::overflow_error("cannot convert float infinity to integer");
                    // The range applies to the truncated value: for uint8, 255.9 becomes 255 and
                    // fits, -0.5 becomes zero and fits, and 256.0 is refused.
                    const long double t = std::trunc(static_cast<long double>(real));
                    // A char target accepts the uint8 range, and the second half of the test adds
                    // -128 .. -1: -5.7 truncates to -5 and passes, -129 does not.
                    const DType range = to_kind == Kind::character ? DType::uint8 : to;
                    if (!fits(t, range) && !(to == DType::char_ && t >= -128 && t < 0)) {
                        char text[64];
                        std::snprintf(text, sizeof text, "%.0Lf", t);
                        out_of_bounds(text, to);
                    }
                }
                convert_one(v, from, to, out);
            } else if constexpr (std::is_same_v<S, bool>) {
                // Needs no check, as 0 and 1 fit everywhere. It also keeps bool away from
                // std::in_range, which does not accept that type.
                convert_one(v, from, to, out);
            } else {
                // Integers must fit an integer target exactly; char takes -128 .. 255.
                const bool ok = to == DType::char_ ? (std::in_range<std::int8_t>(v) || std::in_range<std::uint8_t>(v))
                                                    : fits(v, to);
                if (!ok) out_of_bounds(std::to_string(v), to);
                convert_one(v, from, to, out);
            }
        },
        value);
}

}  // namespace tavrel::engine
