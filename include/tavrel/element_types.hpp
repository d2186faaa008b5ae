// The 22 element types: the enumeration, the C++ type behind each value,
// item sizes and names. Every table in the library and the bindings is
// generated from TAVREL_FOR_EACH_DTYPE, so the list exists once.
#pragma once

#include <complex>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "tavrel/half.hpp"

namespace tavrel {

enum class DType : std::int32_t {
    bool_ = 0, char_ = 1,
    uint8 = 2, uint16 = 3, uint32 = 4, uint64 = 5,
    int8 = 6, int16 = 7, int32 = 8, int64 = 9,
    float32 = 10, float64 = 11,
    complex64 = 12, complex128 = 13, complex256 = 14,
    vfloat2 = 15, vfloat3 = 16, vfloat4 = 17,
    vdouble2 = 18, vdouble3 = 19, vdouble4 = 20,
    float16 = 21,
};

inline constexpr int kDTypeCount = 22;

struct Float2 { float x, y; };
struct Float3 { float x, y, z; };
struct Float4 { float x, y, z, w; };
struct Double2 { double x, y; };
struct Double3 { double x, y, z; };
struct Double4 { double x, y, z, w; };

// X(enumerator, C++ type, name) in value order.
#define TAVREL_FOR_EACH_DTYPE(X)                          \
    X(bool_, bool, "bool")                                \
    X(char_, char, "char")                                \
    X(uint8, std::uint8_t, "uint8")                       \
    X(uint16, std::uint16_t, "uint16")                    \
    X(uint32, std::uint32_t, "uint32")                    \
    X(uint64, std::uint64_t, "uint64")                    \
    X(int8, std::int8_t, "int8")                          \
    X(int16, std::int16_t, "int16")                       \
    X(int32, std::int32_t, "int32")                       \
    X(int64, std::int64_t, "int64")                       \
    X(float32, float, "float32")                          \
    X(float64, double, "float64")                         \
    X(complex64, std::complex<float>, "complex64")        \
    X(complex128, std::complex<double>, "complex128")     \
    X(complex256, std::complex<long double>, "complex256") \
    X(vfloat2, ::tavrel::Float2, "vfloat2")               \
    X(vfloat3, ::tavrel::Float3, "vfloat3")               \
    X(vfloat4, ::tavrel::Float4, "vfloat4")               \
    X(vdouble2, ::tavrel::Double2, "vdouble2")            \
    X(vdouble3, ::tavrel::Double3, "vdouble3")            \
    X(vdouble4, ::tavrel::Double4, "vdouble4")            \
    X(float16, ::tavrel::Half, "float16")

// The library's exception for an element-type problem; reaches Python as ValueError.
class type_error : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// An operation that NumPy has no loop for, on element types that NumPy has
// (complex floor division, bitwise operations on floats, boolean subtraction):
// NumPy raises TypeError there, so it reaches Python as an error that is both
// TypeError and, as every other element-type problem, ValueError.
class operand_type_error : public type_error {
public:
    using type_error::type_error;
};

// Compile-time mapping between element types and DType values.
template <class T> struct dtype_of;
#define TAVREL_DTYPE_OF(e, T, name) \
    template <> struct dtype_of<T> { static constexpr DType value = DType::e; };
TAVREL_FOR_EACH_DTYPE(TAVREL_DTYPE_OF)
#undef TAVREL_DTYPE_OF
template <class T> inline constexpr DType dtype_of_v = dtype_of<T>::value;

namespace detail {
inline constexpr std::int64_t kItemSizes[kDTypeCount] = {
#define TAVREL_ITEMSIZE(e, T, name) static_cast<std::int64_t>(sizeof(T)),
    TAVREL_FOR_EACH_DTYPE(TAVREL_ITEMSIZE)
#undef TAVREL_ITEMSIZE
};
}  // namespace detail

// Item size in bytes; 0 for a value outside the enumeration.
constexpr std::int64_t itemsize_of(DType t) noexcept {
    const auto v = static_cast<std::int32_t>(t);
    return (v >= 0 && v < kDTypeCount) ? detail::kItemSizes[v] : 0;
}

// The text name of an element type; throws type_error "Unkonwn type!" for other values.
std::string to_string(DType t);

// Kinds in NumPy's promotion order; char and vectors stand outside it.
enum class Kind { boolean, unsigned_int, signed_int, floating, complex, character, vector };

constexpr Kind kind_of(DType t) noexcept {
    switch (t) {
        case DType::bool_: return Kind::boolean;
        case DType::char_: return Kind::character;
        case DType::uint8: case DType::uint16: case DType::uint32: case DType::uint64:
            return Kind::unsigned_int;
        case DType::int8: case DType::int16: case DType::int32: case DType::int64:
            return Kind::signed_int;
        case DType::float16: case DType::float32: case DType::float64: return Kind::floating;
        case DType::complex64: case DType::complex128: case DType::complex256: return Kind::complex;
        default: return Kind::vector;
    }
}

constexpr bool is_integer(DType t) noexcept {
    return kind_of(t) == Kind::unsigned_int || kind_of(t) == Kind::signed_int;
}

constexpr bool is_numeric(DType t) noexcept {
    const Kind k = kind_of(t);
    return k != Kind::character && k != Kind::vector;
}

template <class T> struct is_vector : std::false_type {};
template <> struct is_vector<Float2> : std::true_type {};
template <> struct is_vector<Float3> : std::true_type {};
template <> struct is_vector<Float4> : std::true_type {};
template <> struct is_vector<Double2> : std::true_type {};
template <> struct is_vector<Double3> : std::true_type {};
template <> struct is_vector<Double4> : std::true_type {};
template <class T> inline constexpr bool is_vector_v = is_vector<T>::value;

template <class T> inline constexpr bool is_half_v = std::is_same_v<T, Half>;

template <class T> struct is_complex : std::false_type {};
template <class F> struct is_complex<std::complex<F>> : std::true_type {};
template <class T> inline constexpr bool is_complex_v = is_complex<T>::value;

static_assert(sizeof(Half) == 2 && alignof(Half) == 2 && std::is_trivially_copyable_v<Half>);
static_assert(sizeof(Float3) == 12 && sizeof(Double3) == 24 && alignof(Double4) == alignof(double));
static_assert(sizeof(std::complex<long double>) == 32, "complex256 needs x87 extended parts in 16-byte slots");

}  // namespace tavrel
