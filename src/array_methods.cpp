// The computed ndarray methods that are not reductions: copies, element reads,
// conjugate, round, clip, cumulative sums and products, arg-extremes and the
// positions of non-zero elements, with NumPy's result types and values. Each
// reads the array where it lies (through its Operand) and writes a new Owner.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <complex>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "convert.hpp"
#include "engine.hpp"
#include "instantiate.hpp"
#include "operand.hpp"
#include "parallel.hpp"
#include "reduce_kernels.hpp"
#include "scalar_value.hpp"
#include "traversal.hpp"

namespace tavrel {
namespace engine {
namespace {

// ---- cumulative sums and products ----

// The scan of a dense array of `outer` blocks, each of `length` positions
// along the scanned axis by `lanes` elements beside one another: out[i] =
// out[i - 1] op out[i], in place, for the blocks [first_block, last_block)
// and the lanes [first_lane, last_lane). Each element is combined with the
// one before it along the axis, as NumPy's accumulate does (a half rounded
// at each step), whichever part of the array a call covers.
template <class T, bool Sum>
void scan_part(char* data, std::int64_t length, std::int64_t lanes, std::int64_t first_block, std::int64_t last_block,
               std::int64_t first_lane, std::int64_t last_lane) {
    const auto combine = [](const T& a, const T& b) { return Sum ? plus(a, b) : times(a, b); };
    for (std::int64_t b = first_block; b < last_block; ++b) {
        T* block = reinterpret_cast<T*>(data) + b * length * lanes;
        if (lanes == 1) {
            // One line: the running value stays in a register.
            T running = block[0];
            for (std::int64_t i = 1; i < length; ++i) block[i] = running = combine(running, block[i]);
            continue;
        }
        for (std::int64_t i = 1; i < length; ++i) {
            const T* __restrict previous = block + (i - 1) * lanes;
            T* __restrict current = block + i * lanes;
            for (std::int64_t j = first_lane; j < last_lane; ++j) current[j] = combine(previous[j], current[j]);
        }
    }
}

// Scans a dense array of element type T as scan_part does, the interpreter's
// lock released for large work, which is split over the blocks and lanes:
// never along the scanned axis, so every split gives the same bits.
template <class T, bool Sum>
void scan(char* data, std::int64_t outer, std::int64_t length, std::int64_t lanes) {
    const std::int64_t bytes = outer * length * lanes * static_cast<std::int64_t>(sizeof(T));
    const LockReleased unlocked(bytes >= kReleaseBytes);
    const std::int64_t wanted = bytes >= kSplitBytes ? 2 * split_threads() : 1;
    // Lanes are cut into tiles of whole cache lines when there are too few blocks to share.
    constexpr std::int64_t kTileLanes = 64;
    const std::int64_t tiles_per_block =
        outer >= wanted ? 1 : std::clamp<std::int64_t>((wanted + outer - 1) / outer, 1, (lanes + kTileLanes - 1) / kTileLanes);
    const std::int64_t tile = (lanes + tiles_per_block - 1) / tiles_per_block;
    const std::int64_t units = outer * tiles_per_block, parts = std::min(units, wanted);
    auto part = [&](std::int64_t p) {
        for (std::int64_t u = units * p / parts, end = units * (p + 1) / parts; u < end; ++u) {
            const std::int64_t b = u / tiles_per_block, first_lane = u % tiles_per_block * tile;
            scan_part<T, Sum>(data, length, lanes, b, b + 1, first_lane, std::min(lanes, first_lane + tile));
        }
    };
    if (parts <= 1) scan_part<T, Sum>(data, length, lanes, 0, outer, 0, lanes);
    else run_tasks(parts, part);
}

// The operand restricted to position i of axis k (kept as an axis of extent 1).
Operand at_position(const Operand& op, std::int64_t k, std::int64_t i) {
    Operand s = op;
    s.shape[k] = 1;
    advance(s, k, i * op.strides[k]);
    return s;
}

// The type NumPy's sum and prod (and so cumsum and cumprod) compute in.
DType accumulating_type(DType in, std::optional<DType> dtype) {
    if (dtype) return *dtype;
    if (in == DType::bool_ || kind_of(in) == Kind::signed_int) return DType::int64;
    if (kind_of(in) == Kind::unsigned_int) return DType::uint64;
    return in;
}

template <class T>
bool is_nan_value(const T& v) {
    if constexpr (is_complex_v<T>) return std::isnan(v.real()) || std::isnan(v.imag());
    else if constexpr (std::is_floating_point_v<T>) return std::isnan(v);
    else if constexpr (is_half_v<T>) return is_nan(v);
    else return false;
}

// Whether v replaces held as NumPy's argmax (Max) or argmin loop replaces it:
// a NaN held is final, a NaN met wins, complex values compare lexicographically.
template <bool Max, class T>
bool replaces(const T& v, const T& held) {
    if (is_nan_value(held)) return false;
    if constexpr (is_half_v<T>) {
        return replaces<Max>(half_to_float(v), half_to_float(held));
    } else if constexpr (is_complex_v<T>) {
        if (is_nan_value(v)) return true;
        if constexpr (Max) return v.real() > held.real() || (v.real() == held.real() && v.imag() > held.imag());
        else return v.real() < held.real() || (v.real() == held.real() && v.imag() < held.imag());
    } else if constexpr (std::is_floating_point_v<T>) {
        if constexpr (Max) return !(v <= held);
        else return !(v >= held);
    } else {
        if constexpr (Max) return v > held;
        else return v < held;
    }
}

// Whether a and b hold equal values (halves compared as the floats they are).
template <class T>
bool same_value(const T& a, const T& b) {
    if constexpr (is_half_v<T>) return half_to_float(a) == half_to_float(b);
    else return a == b;
}

template <class T> struct RealPart { using type = T; };
template <class F> struct RealPart<std::complex<F>> { using type = F; };

// NumPy's 10**n for round (n >= 0).
double power_of_ten(std::int64_t n) {
    static const double small[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (n < 9) return small[n];
    double p = 1e9;
    // Past 1e308 the power is infinite; stop there rather than count a huge n down.
    while (n-- > 9 && std::isfinite(p)) p *= 10.;
    return p;
}

// a > b, complex values lexicographically.
template <class T>
bool greater(const T& a, const T& b) {
    if constexpr (is_complex_v<T>) return a.real() > b.real() || (a.real() == b.real() && a.imag() > b.imag());
    else return a > b;
}

// NumPy's clip of one value: min(max(v, low), high), where max and min keep
// their first operand when it is NaN.
template <class T>
T clipped(T v, const T* low, const T* high) {
    if (low && !is_nan_value(v) && !greater(v, *low)) v = *low;
    if (high && !is_nan_value(v) && !greater(*high, v)) v = *high;
    return v;
}

[[noreturn]] void unsupported(const char* method, DType t) {
    throw operand_type_error(std::string("operation '") + method + "' is not supported for element type " + to_string(t));
}

}  // namespace
}  // namespace engine

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::copy() const {
    return astype(this->dtype());
}

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::flatten() const {
    const std::int64_t n = this->size();
    Owner out = make_owner<L>(&n, 1, this->dtype());
    const engine::Operand source = engine::describe(*this);
    engine::copy_cast(engine::dense_operand(out.data, this->dtype(), source.ndim, source.shape), source);
    return out;
}

template <class L, class S>
Scalar ArrayImpl<L, S>::at(const std::int64_t* index) const {
    const char* address = engine::element_address(engine::describe(*this), index);
    auto read = [address]<class T>() -> Scalar { return Scalar(std::in_place_type<T>, load<T>(address)); };
    return dispatch(this->dtype(), read);
}

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::conj() const {
    if (!is_numeric(this->dtype())) engine::unsupported("conjugate", this->dtype());
    Owner out = copy();
    auto negate_imaginary = [&]<class T>() {
        if constexpr (is_complex_v<T>) {
            char* p = static_cast<char*>(out.data);
            for (std::int64_t i = 0, n = out.size(); i < n; ++i) {
                const T v = load<T>(p + i * sizeof(T));
                store<T>(p + i * sizeof(T), T(v.real(), -v.imag()));
            }
        }
    };
    dispatch(this->dtype(), negate_imaginary);
    return out;
}

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::round(std::int64_t decimals) const {
    const DType type = this->dtype();
    // NumPy rounds booleans (to whole numbers only) as halves, the smallest
    // floating type that takes them.
    if (type == DType::bool_ && decimals == 0) return astype(DType::float16);
    if (type == DType::bool_ || !is_numeric(type)) engine::unsupported("round", type);
    const bool integer = is_integer(type);
    if (integer && decimals >= 0) return copy();
    // Integers round through float64 and are cast back, as in NumPy.
    Owner work = astype(integer ? DType::float64 : type);
    const double factor = engine::power_of_ten(decimals < 0 ? -decimals : decimals);
    // Complex values round their real and imaginary parts as real values, as NumPy's do.
    auto round_all = [&]<class T>() {
        if constexpr (is_complex_v<T> || std::is_floating_point_v<T>) {
            using F = typename engine::RealPart<T>::type;
            constexpr std::int64_t parts = is_complex_v<T> ? 2 : 1;
            const F f = static_cast<F>(factor);
            char* p = static_cast<char*>(work.data);
            for (std::int64_t i = 0, n = work.size() * parts; i < n; ++i) {
                F v = load<F>(p + i * sizeof(F));
                if (decimals == 0) v = std::nearbyint(v);
                else if (decimals > 0) v = std::nearbyint(v * f) / f;
                else v = std::nearbyint(v / f) * f;
                store<F>(p + i * sizeof(F), v);
            }
        } else if constexpr (is_half_v<T>) {
            // NumPy scales, rounds and scales back in half precision: the factor
            // and each step's result are halves (a product beyond 65504 is infinite).
            const float f = half_to_float(float_to_half(static_cast<float>(factor)));
            const auto half_step = [](float v) { return half_to_float(float_to_half(v)); };
            char* p = static_cast<char*>(work.data);
            for (std::int64_t i = 0, n = work.size(); i < n; ++i) {
                float v = half_to_float(load<Half>(p + i * sizeof(Half)));
                if (decimals == 0) v = std::nearbyint(v);
                else if (decimals > 0) v = half_step(std::nearbyint(half_step(v * f)) / f);
                else v = half_step(std::nearbyint(half_step(v / f)) * f);
                store<Half>(p + i * sizeof(Half), float_to_half(v));
            }
        }
    };
    dispatch(work.dtype(), round_all);
    return integer ? work.astype(type) : work;
}

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::clip(const std::optional<Scalar>& low,
                                                      const std::optional<Scalar>& high, DType result) const {
    if (!is_numeric(result)) engine::unsupported("clip", result);
    engine::conversion(this->dtype(), result);
    Owner out = make_owner<L>(this->shape.data(), this->ndim(), result);
    const engine::Operand target = engine::describe(out);
    engine::Operand source = engine::describe(*this);
    // Another element type is converted first, and clipped in place.
    if (source.dtype != result) {
        engine::copy_cast(target, source);
        source = target;
    }
    engine::ElementBuffer low_value{}, high_value{};
    if (low) engine::scalar_to_element(*low, result, low_value.bytes);
    if (high) engine::scalar_to_element(*high, result, high_value.bytes);
    auto clip_all = [&]<class T>() {
        if constexpr (!is_vector_v<T> && !std::is_same_v<T, char>) {
            const engine::Operand* ops[] = {&target, &source};
            const engine::Frame frame = engine::make_frame(ops, 2);
            if constexpr (is_complex_v<T>) {
                const T lo = load<T>(reinterpret_cast<const char*>(low_value.bytes));
                const T hi = load<T>(reinterpret_cast<const char*>(high_value.bytes));
                engine::walk(frame, [&](char* const* p, std::int64_t n, const std::int64_t* s) {
                    for (std::int64_t j = 0; j < n; ++j)
                        store<T>(p[0] + j * s[0], engine::clipped<T>(load<T>(p[1] + j * s[1]), low ? &lo : nullptr,
                                                                      high ? &hi : nullptr));
                });
            } else if constexpr (is_half_v<T>) {
                // Halves are clipped as the floats they are; a value or bound comes back exactly.
                const auto bound = [](bool given, const engine::ElementBuffer& value, float absent) {
                    return given ? half_to_float(load<Half>(reinterpret_cast<const char*>(value.bytes))) : absent;
                };
                const float lowest = bound(low.has_value(), low_value, -std::numeric_limits<float>::infinity());
                const float highest = bound(high.has_value(), high_value, std::numeric_limits<float>::infinity());
                engine::walk(frame, [lowest, highest](char* const* p, std::int64_t n, const std::int64_t* s) {
                    for (std::int64_t j = 0; j < n; ++j) {
                        float v = half_to_float(load<Half>(p[1] + j * s[1]));
                        v = (v > lowest || v != v) ? v : lowest;
                        v = (v < highest || v != v) ? v : highest;
                        store<Half>(p[0] + j * s[0], float_to_half(v));
                    }
                });
            } else {
                // An absent bound is the type's own limit, which binds nothing; written
                // as selections without branches, the loop vectorises.
                const T lo = low ? load<T>(reinterpret_cast<const char*>(low_value.bytes)) : std::numeric_limits<T>::lowest();
                const T hi = high ? load<T>(reinterpret_cast<const char*>(high_value.bytes)) : std::numeric_limits<T>::max();
                const T lowest = std::is_floating_point_v<T> && !low ? -std::numeric_limits<T>::infinity() : lo;
                const T highest = std::is_floating_point_v<T> && !high ? std::numeric_limits<T>::infinity() : hi;
                engine::walk(frame, [lowest, highest](char* const* p, std::int64_t n, const std::int64_t* s) {
                    for (std::int64_t j = 0; j < n; ++j) {
                        T v = load<T>(p[1] + j * s[1]);
                        v = (v > lowest || v != v) ? v : lowest;
                        v = (v < highest || v != v) ? v : highest;
                        store<T>(p[0] + j * s[0], v);
                    }
                });
            }
        }
    };
    dispatch(result, clip_all);
    return out;
}

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::accumulate(Reduction op, std::optional<std::int64_t> axis,
                                                            std::optional<DType> dtype) const {
    const char* name = op == Reduction::sum ? "cumsum" : "cumprod";
    const engine::Operand source = engine::describe(*this);
    const DType type = engine::accumulating_type(source.dtype, dtype);
    if (!is_numeric(source.dtype) || !is_numeric(type)) engine::unsupported(name, is_numeric(type) ? source.dtype : type);
    engine::conversion(source.dtype, type);
    Owner out;
    if (axis) {
        out = make_owner<L>(source.shape, source.ndim, type);
        engine::copy_cast(engine::describe(out), source);
    } else {
        const std::int64_t n = source.size();
        out = make_owner<L>(&n, 1, type);
        engine::copy_cast(engine::dense_operand(out.data, type, source.ndim, source.shape), source);
    }
    if (out.ndim() == 0 || out.size() == 0) return out;
    // The dense result as blocks of positions along the axis, each position a
    // row of lanes: the axes before it and after it.
    const std::int64_t k = axis.value_or(0);
    std::int64_t outer = 1, lanes = 1;
    for (std::int64_t d = 0; d < out.ndim(); ++d) {
        if (d < k) outer *= out.shape[d];
        if (d > k) lanes *= out.shape[d];
    }
    auto scan_all = [&]<class T>() {
        if constexpr (!is_vector_v<T> && !std::is_same_v<T, char>) {
            char* data = static_cast<char*>(out.data);
            if (op == Reduction::sum) engine::scan<T, true>(data, outer, out.shape[k], lanes);
            else engine::scan<T, false>(data, outer, out.shape[k], lanes);
        }
    };
    dispatch(type, scan_all);
    return out;
}

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::arg_extreme(bool max, std::optional<std::int64_t> axis,
                                                             bool keepdims) const {
    const char* name = max ? "argmax" : "argmin";
    const engine::Operand source = engine::describe(*this);
    if (!is_numeric(source.dtype)) engine::unsupported(name, source.dtype);
    if (axis ? source.ndim > 0 && source.shape[*axis] == 0 : source.size() == 0)
        throw std::invalid_argument(std::string("attempt to get ") + name + " of an empty sequence");
    if (source.ndim == 0) {
        Owner out = make_owner<L>(nullptr, 0, DType::int64);
        store<std::int64_t>(static_cast<char*>(out.data), 0);
        return out;
    }
    if (!axis) {
        // Row-major over every element: the extreme (NaN when there is one), then
        // the first position that holds it (the first NaN).
        const Scalar extreme = max ? this->max() : this->min();
        std::int64_t flat = -1, seen = 0;
        auto find = [&]<class T>() {
            if constexpr (!is_vector_v<T> && !std::is_same_v<T, char>) {
                const T target = std::get<T>(extreme);
                const bool nan = engine::is_nan_value(target);
                const engine::Operand* ops[] = {&source};
                auto holds = [&](const char* q) {
                    const T v = load<T>(q);
                    return nan ? engine::is_nan_value(v) : engine::same_value(v, target);
                };
                engine::walk(engine::make_frame(ops, 1), [&](char* const* p, std::int64_t n, const std::int64_t* s) {
                    // Chunks are tested whole (a loop without early exit, which vectorises)
                    // before the position is looked for in the one that holds it.
                    constexpr std::int64_t chunk = 512;
                    for (std::int64_t start = 0; start < n && flat < 0; start += chunk) {
                        const std::int64_t m = std::min(chunk, n - start);
                        const char* q = p[0] + start * s[0];
                        std::int32_t hits = 0;
                        if (nan) {
                            for (std::int64_t j = 0; j < m; ++j) hits += engine::is_nan_value(load<T>(q + j * s[0]));
                        } else if (s[0] == sizeof(T)) {
                            for (std::int64_t j = 0; j < m; ++j) hits += engine::same_value(load<T>(q + j * sizeof(T)), target);
                        } else {
                            for (std::int64_t j = 0; j < m; ++j) hits += engine::same_value(load<T>(q + j * s[0]), target);
                        }
                        if (hits == 0) continue;
                        for (std::int64_t j = 0; j < m && flat < 0; ++j)
                            if (holds(q + j * s[0])) flat = seen + start + j;
                    }
                    seen += n;
                });
            }
        };
        dispatch(source.dtype, find);
        std::int64_t ones[kMaxAxes];
        std::fill(ones, ones + kMaxAxes, 1);
        Owner out = make_owner<L>(ones, keepdims ? source.ndim : 0, DType::int64);
        store<std::int64_t>(static_cast<char*>(out.data), flat);
        return out;
    }
    // Along the axis: the best value and its position for every other
    // position, slice after slice.
    const std::int64_t k = *axis;
    std::int64_t rest_shape[kMaxAxes];
    for (std::int64_t d = 0; d < source.ndim; ++d) rest_shape[d] = d == k ? 1 : source.shape[d];
    Owner best = make_owner<L>(rest_shape, source.ndim, source.dtype);
    Owner position = make_owner<L>(rest_shape, source.ndim, DType::int64);
    const engine::Operand best_op = engine::describe(best), position_op = engine::describe(position);
    engine::copy_cast(best_op, engine::at_position(source, k, 0));
    const std::int64_t zero = 0;
    engine::fill_operand(position_op, &zero);
    auto search = [&]<class T>() {
        if constexpr (!is_vector_v<T> && !std::is_same_v<T, char>) {
            for (std::int64_t i = 1; i < source.shape[k]; ++i) {
                const engine::Operand slice = engine::at_position(source, k, i);
                const engine::Operand* ops[] = {&best_op, &position_op, &slice};
                engine::walk(engine::make_frame(ops, 3), [&](char* const* p, std::int64_t n, const std::int64_t* s) {
                    for (std::int64_t j = 0; j < n; ++j) {
                        const T v = load<T>(p[2] + j * s[2]);
                        const bool wins = max ? engine::replaces<true>(v, load<T>(p[0] + j * s[0]))
                                              : engine::replaces<false>(v, load<T>(p[0] + j * s[0]));
                        if (wins) {
                            store<T>(p[0] + j * s[0], v);
                            store<std::int64_t>(p[1] + j * s[1], i);
                        }
                    }
                });
            }
        }
    };
    dispatch(source.dtype, search);
    if (keepdims) return position;
    std::int64_t shape[kMaxAxes], ndim = 0;
    for (std::int64_t d = 0; d < source.ndim; ++d)
        if (d != k) shape[ndim++] = source.shape[d];
    Owner out = make_owner<L>(shape, ndim, DType::int64);
    std::memcpy(out.data, position.data, static_cast<std::size_t>(out.nbytes()));
    return out;
}

template <class L, class S>
std::vector<typename ArrayImpl<L, S>::Owner> ArrayImpl<L, S>::nonzero() const {
    const engine::Operand source = engine::describe(*this);
    if (!is_numeric(source.dtype)) engine::unsupported("nonzero", source.dtype);
    if (source.ndim == 0)
        throw std::invalid_argument(
            "Calling nonzero on 0d arrays is not allowed. Use np.atleast_1d(scalar).nonzero() instead. If the "
            "context of this error is of the form `arr[nonzero(cond)]`, just use `arr[cond]`.");
    // The truth of each element, row-major, then the positions of the true ones.
    const std::int64_t n = source.size();
    const OwnedBuffer truth = allocate_buffer(n);
    engine::copy_cast(engine::dense_operand(truth.get(), DType::bool_, source.ndim, source.shape), source);
    const auto* flags = reinterpret_cast<const bool*>(truth.get());
    std::int64_t count = 0;
    for (std::int64_t i = 0; i < n; ++i) count += flags[i];
    std::vector<Owner> positions;
    std::vector<std::int64_t*> columns;
    for (std::int64_t k = 0; k < source.ndim; ++k) {
        positions.push_back(make_owner<L>(&count, 1, DType::int64));
        columns.push_back(static_cast<std::int64_t*>(positions.back().data));
    }
    std::int64_t index[kMaxAxes] = {}, row = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (flags[i]) {
            for (std::int64_t k = 0; k < source.ndim; ++k) columns[k][row] = index[k];
            ++row;
        }
        for (std::int64_t k = source.ndim - 1; k >= 0 && ++index[k] == source.shape[k]; --k) index[k] = 0;
    }
    return positions;
}

#define TAVREL_INSTANTIATE(L, S)                                                                                \
    template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::copy() const;                                               \
    template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::flatten() const;                                            \
    template Scalar ArrayImpl<L, S>::at(const std::int64_t*) const;                                              \
    template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::conj() const;                                               \
    template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::round(std::int64_t) const;                                  \
    template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::clip(const std::optional<Scalar>&, const std::optional<Scalar>&, \
                                                          DType) const;                                          \
    template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::accumulate(Reduction, std::optional<std::int64_t>,            \
                                                                std::optional<DType>) const;                     \
    template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::arg_extreme(bool, std::optional<std::int64_t>, bool) const;  \
    template std::vector<ArrayImpl<L, S>::Owner> ArrayImpl<L, S>::nonzero() const;
// The bindings call these on the View of any array (a cheap copy of its fields),
// so each layout compiles them once rather than once per storage kind.
TAVREL_INSTANTIATE(::tavrel::TavrelOffsetsPolicy, ::tavrel::ViewPolicy)
TAVREL_INSTANTIATE(::tavrel::SOArrayPolicy, ::tavrel::ViewPolicy)
#undef TAVREL_INSTANTIATE

}  // namespace tavrel
