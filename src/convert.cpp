/*
 * Builds two square tables of conversion loops at compile time, one for the baseline and one for
 * AVX2, and looks up the loop for a pair of element types at run time. ConvertKernel is the
 * generic strided loop around cast_value; entry chooses between its two compiled variants and the
 * hand-written half conversions, and row and table lay the choices out by source and then target
 * type. find_conversion selects the table by the CPU variant fixed at load and may return null,
 * which conversion turns into an exception.
 */
#include "convert.hpp"

#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

#include "cast.hpp"
#include "cpu_dispatch.hpp"
#include "half_simd.hpp"
#include "tavrel/element_access.hpp"

namespace tavrel::engine {
namespace {

template <class From, class To>
struct ConvertKernel {
    [[gnu::always_inline]] static void run(const char* src, std::int64_t ss, char* dst, std::int64_t ds,
                                           std::int64_t n) {
        // Strides are in bytes. When both equal the element sizes, for example 4 and 8 for float
        // to double, the steps become compile-time constants, which lets the compiler vectorise
        // the loop.
        if (ss == static_cast<std::int64_t>(sizeof(From)) && ds == static_cast<std::int64_t>(sizeof(To))) {
            for (std::int64_t i = 0; i < n; ++i)
                store<To>(dst + i * sizeof(To), cast_value<To>(load<From>(src + i * sizeof(From))));
        } else if (ss == 0) {
            // A source stride of 0 repeats one element, so it is converted once and then stored n
            // times.
            const To v = cast_value<To>(load<From>(src));
            for (std::int64_t i = 0; i < n; ++i) store<To>(dst + i * ds, v);
        } else {
            for (std::int64_t i = 0; i < n; ++i) store<To>(dst + i * ds, cast_value<To>(load<From>(src + i * ss)));
        }
    }
};

using Types = std::tuple<
#define TAVREL_TYPE(e, T, name) T,
    TAVREL_FOR_EACH_DTYPE(TAVREL_TYPE)
#undef TAVREL_TYPE
    void>;

// Pairs whose AVX2 variant is faster: measured, most pairs of vectorisable
// types gain a third to a half; from bool, and uint64 to float64, lose.
template <class From, class To>
inline constexpr bool wide_conversion_v = vectorisable_v<From> && vectorisable_v<To> && !std::is_same_v<From, bool> &&
                                          !(std::is_same_v<From, std::uint64_t> && std::is_same_v<To, double>);

// The table of one variant: the pairs above get the variant's loop, and
// halves to and from float and to double the F16C instructions; the others
// the baseline loop in both tables.
template <Isa Variant, std::size_t F, std::size_t T>
constexpr ConvertFn entry() {
    using From = std::tuple_element_t<F, Types>;
    using To = std::tuple_element_t<T, Types>;
    using Variants = KernelVariants<ConvertKernel<From, To>, ConvertFn>;
    constexpr bool hardware = Variant == Isa::avx2;
    // This test has to come first: cast_value must not be instantiated for a pair that is not
    // convertible.
    if constexpr (!convertible_v<From, To>) return nullptr;
    else if constexpr (hardware && std::is_same_v<From, float> && is_half_v<To>) return &convert_floats_to_halves;
    else if constexpr (hardware && is_half_v<From> && std::is_same_v<To, float>) return &convert_halves_to_floats;
    else if constexpr (hardware && is_half_v<From> && std::is_same_v<To, double>) return &convert_halves_to_doubles;
    else if constexpr (hardware && wide_conversion_v<From, To>) return &Variants::avx2;
    else return &Variants::baseline;
}

template <Isa Variant, std::size_t F, std::size_t... T>
constexpr std::array<ConvertFn, kDTypeCount> row(std::index_sequence<T...>) {
    return {entry<Variant, F, T>()...};
}

// Rows are source types and columns target types. The nesting needs two functions, since two packs
// expanded in one expression would advance together.
template <Isa Variant, std::size_t... F>
constexpr std::array<std::array<ConvertFn, kDTypeCount>, kDTypeCount> table(std::index_sequence<F...>) {
    return {row<Variant, F>(std::make_index_sequence<kDTypeCount>{})...};
}

constexpr auto kBaselineConversions = table<Isa::baseline>(std::make_index_sequence<kDTypeCount>{});
constexpr auto kAvx2Conversions = table<Isa::avx2>(std::make_index_sequence<kDTypeCount>{});

}  // namespace

ConvertFn find_conversion(DType from, DType to) noexcept {
    const auto& conversions = active_isa() == Isa::avx2 ? kAvx2Conversions : kBaselineConversions;
    // The enumerators index the table directly, so DType values must follow the order of
    // TAVREL_FOR_EACH_DTYPE.
    return conversions[static_cast<int>(from)][static_cast<int>(to)];
}

ConvertFn conversion(DType from, DType to) {
    if (ConvertFn f = find_conversion(from, to)) return f;
    throw type_error("Cannot convert elements of type " + to_string(from) + " to " + to_string(to));
}

}  // namespace tavrel::engine
