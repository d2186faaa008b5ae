// Reductions: sum, mean, min and max over every axis or over chosen ones, with
// NumPy's result types, values, summation order and messages. A reduction is a
// walk over the operand, read in place, beside an accumulator that has stride 0
// on the reduced axes: each innermost run is either reduced into one
// accumulator element or, when the innermost axis is kept, added element by
// element into a run of accumulators, so that an outer axis is reduced slice
// after slice in order, as NumPy reduces it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "convert.hpp"
#include "engine.hpp"
#include "instantiate.hpp"
#include "parallel.hpp"
#include "promotion.hpp"
#include "reduce_kernels.hpp"
#include "scalar_value.hpp"
#include "traversal.hpp"

namespace tavrel {
namespace engine {
namespace {

// NumPy converts values of another type through buffers of this many elements
// and sums each buffer as one pairwise run; summing in the same chunks gives its bits.
constexpr std::int64_t kBufferElements = 8192;

const char* ufunc_name(Reduction op) {
    switch (op) {
        case Reduction::max: return "maximum";
        case Reduction::min: return "minimum";
        case Reduction::prod: return "multiply";
        case Reduction::any: return "logical_or";
        case Reduction::all: return "logical_and";
        default: return "add";
    }
}

const char* method_name(Reduction op) {
    switch (op) {
        case Reduction::sum: return "sum";
        case Reduction::mean: return "mean";
        case Reduction::max: return "max";
        case Reduction::prod: return "prod";
        case Reduction::any: return "any";
        case Reduction::all: return "all";
        default: return "min";
    }
}

[[noreturn]] void unsupported(Reduction op, DType t) {
    throw type_error(std::string("operation '") + method_name(op) + "' is not supported for element type " +
                     to_string(t));
}

bool is_reduced(ReduceAxes axes, std::int64_t k) { return (axes.mask >> k) & 1u; }

void check_axes(const Operand& in, ReduceAxes axes) {
    if (in.ndim < 32 && (axes.mask >> in.ndim) != 0)
        throw std::out_of_range("reduction axis out of range for an array of " + std::to_string(in.ndim) + " axes");
}

std::int64_t reduced_count(const Operand& in, ReduceAxes axes) {
    std::int64_t n = 1;
    for (std::int64_t k = 0; k < in.ndim; ++k)
        if (is_reduced(axes, k)) n *= in.shape[k];
    return n;
}

// The element type a reduction computes in, by NumPy's rules: integer sums
// widen to 64 bits unless an output is given, in which case the output's type
// and the operand's promote; integer means compute in float64; products
// follow sums; any and all compute in bool.
DType computing_type(Reduction op, DType in, std::optional<DType> dtype, const Operand* out) {
    if (op == Reduction::min || op == Reduction::max) {
        if (kind_of(in) == Kind::vector) unsupported(op, in);
        return in;
    }
    if (op == Reduction::any || op == Reduction::all) {
        if (!is_numeric(in)) unsupported(op, in);
        return DType::bool_;
    }
    if (op == Reduction::prod && kind_of(dtype.value_or(in)) == Kind::vector) unsupported(op, dtype.value_or(in));
    if (kind_of(in) == Kind::character) unsupported(op, in);
    DType compute = in;
    if (dtype) {
        compute = *dtype;
    } else if (op == Reduction::mean && (is_integer(in) || in == DType::bool_)) {
        compute = DType::float64;
    } else if (op == Reduction::mean && in == DType::float16) {
        compute = DType::float32;
    } else if (out) {
        compute = out->dtype == in ? in : promote(out->dtype, in);
    } else if (op == Reduction::sum || op == Reduction::prod) {
        if (in == DType::bool_ || kind_of(in) == Kind::signed_int) compute = DType::int64;
        else if (kind_of(in) == Kind::unsigned_int) compute = DType::uint64;
    }
    if (kind_of(compute) == Kind::character) unsupported(op, compute);
    return compute;
}

// The element type of a new result: the computing type, except that a mean
// of halves without a dtype, computed in float32, is a half again, as NumPy
// gives it.
DType result_type(Reduction op, DType in, std::optional<DType> dtype, DType compute) {
    return op == Reduction::mean && in == DType::float16 && !dtype ? DType::float16 : compute;
}

// The shape of the result: the operand's, without the reduced axes or with
// them as extent 1.
void result_shape(const Operand& in, ReduceAxes axes, std::int64_t& ndim, std::int64_t* shape) {
    ndim = 0;
    for (std::int64_t k = 0; k < in.ndim; ++k) {
        if (!is_reduced(axes, k)) shape[ndim++] = in.shape[k];
        else if (axes.keepdims) shape[ndim++] = 1;
    }
}

// NumPy's shape text for an operand remapped onto the iteration: leading
// new axes are left out, later ones are named.
std::string remapped_text(const std::int64_t* extents, std::int64_t ndim) {
    std::int64_t k = 0;
    while (k < ndim && extents[k] < 0) ++k;
    if (k == ndim) return "()";
    std::string s = "(" + std::to_string(extents[k++]);
    for (; k < ndim; ++k) s += extents[k] < 0 ? ",newaxis" : "," + std::to_string(extents[k]);
    return s + (ndim == 1 ? ",)" : ")");
}

// An output given by the caller must have the result's shape; otherwise the
// error is NumPy's for the same output.
void check_out_shape(const Operand& in, ReduceAxes axes, const Operand& out, Reduction op) {
    std::int64_t ndim = 0, shape[kMaxAxes];
    result_shape(in, axes, ndim, shape);
    if (out.ndim != ndim)
        throw std::invalid_argument(std::string("output parameter for reduction operation ") + ufunc_name(op) +
                                    " has the wrong number of dimensions: Found " + std::to_string(out.ndim) +
                                    " but expected " + std::to_string(ndim) +
                                    (axes.keepdims ? " (must match the operand's when keepdims=True)" : ""));
    // out's extent on each axis of the operand, -1 where out has no axis.
    std::int64_t remapped[kMaxAxes], out_axis[kMaxAxes], iteration[kMaxAxes];
    for (std::int64_t k = 0, j = 0; k < in.ndim; ++k) {
        const bool present = !is_reduced(axes, k) || axes.keepdims;
        out_axis[k] = present ? j : -1;
        remapped[k] = present ? out.shape[j++] : -1;
        iteration[k] = in.shape[k];
    }
    for (std::int64_t k = 0; k < in.ndim; ++k) {
        const std::int64_t e = remapped[k];
        if (e < 0 || e == in.shape[k] || e == 1 || in.shape[k] == 1) continue;
        throw std::invalid_argument("operands could not be broadcast together with remapped shapes "
                                    "[original->remapped]: " +
                                    shape_text(out.shape, out.ndim) + "->" + remapped_text(remapped, in.ndim) + " " +
                                    shape_text(in.shape, in.ndim) + " ");
    }
    for (std::int64_t k = 0; k < in.ndim; ++k) {
        if (remapped[k] > iteration[k]) iteration[k] = remapped[k];
        if (remapped[k] < 0) continue;
        if (is_reduced(axes, k) && remapped[k] != 1)
            throw std::invalid_argument("operand was set up as a reduction along axis " + std::to_string(k) +
                                        ", but the length of the axis is " + std::to_string(remapped[k]) +
                                        " (it has to be 1)");
        if (!is_reduced(axes, k) && remapped[k] == 1 && iteration[k] != 1)
            throw std::invalid_argument("output operand requires a reduction along dimension " +
                                        std::to_string(out_axis[k]) +
                                        ", but the reduction is not enabled. The dimension size of 1 does not "
                                        "match the expected output shape.");
    }
    for (std::int64_t k = 0; k < in.ndim; ++k)
        if (iteration[k] != in.shape[k])
            throw std::invalid_argument("non-broadcastable operand with shape " + shape_text(in.shape, in.ndim) +
                                        " doesn't match the broadcast shape " + shape_text(iteration, in.ndim));
}

// The accumulator laid over the operand's shape: its own strides on kept
// axes, stride 0 on reduced ones.
Operand spread(const Operand& acc, const Operand& in, ReduceAxes axes) {
    Operand s = acc;
    s.ndim = in.ndim;
    s.indirect_axis = -1;
    for (std::int64_t k = 0, j = 0; k < in.ndim; ++k) {
        s.shape[k] = in.shape[k];
        const bool reduced = is_reduced(axes, k);
        s.strides[k] = reduced ? 0 : acc.strides[j];
        if (!reduced || axes.keepdims) {
            if (acc.indirect_axis == j) s.indirect_axis = k;
            ++j;
        }
    }
    return s;
}

// ---- the accumulation walk ----

struct Kernels {
    RunLoop run = nullptr;
    SliceLoop slice = nullptr;
};

// Sum kernels reading `in` values into `acc` accumulators; empty when the
// values must be converted first.
Kernels sum_kernels(DType acc, DType in) {
    auto same = [&]<class T>() -> Kernels {
        if constexpr (std::is_same_v<T, char>) return {};
        else if constexpr (is_half_v<T>)
            return {select_kernel<ReduceKernel<&sum_run<Half>>, ReduceKernel<&wide_half_sum_run>, RunLoop>(),
                    &sum_slice<Half>};
        else return {reduce_loop<&sum_run<T>, RunLoop, vectorisable_v<T>>(),
                     reduce_loop<&sum_slice<T>, SliceLoop, vectorisable_v<T>>()};
    };
    if (acc == in) return dispatch(acc, same);
    if ((acc == DType::int64 || acc == DType::uint64) && (is_integer(in) || in == DType::bool_)) {
        auto widening = [&]<class In>() -> Kernels {
            if constexpr (std::is_integral_v<In> && !std::is_same_v<In, char>) {
                if (acc == DType::int64)
                    return {reduce_loop<&widening_sum_run<std::int64_t, In>, RunLoop, true>(),
                            reduce_loop<&widening_sum_slice<std::int64_t, In>, SliceLoop, true>()};
                return {reduce_loop<&widening_sum_run<std::uint64_t, In>, RunLoop, true>(),
                        reduce_loop<&widening_sum_slice<std::uint64_t, In>, SliceLoop, true>()};
            } else {
                return {};
            }
        };
        return dispatch(in, widening);
    }
    return {};
}

Kernels prod_kernels(DType t) {
    auto by_type = [&]<class T>() -> Kernels {
        if constexpr (is_vector_v<T> || std::is_same_v<T, char>) return {};
        else return {&prod_run<T>, &prod_slice<T>};
    };
    return dispatch(t, by_type);
}

template <bool Max>
Kernels extreme_kernels(DType t) {
    auto by_type = [&]<class T>() -> Kernels {
        if constexpr (is_vector_v<T>) return {};
        else return {extreme_run_loop<Max, T>(), extreme_slice_loop<Max, T>()};
    };
    return dispatch(t, by_type);
}

// ---- splitting the walk ----
//
// A large reduction runs in parts on the pool. The parts never depend on the
// number of threads, and each gives the bits the whole walk would: parts that
// write separate accumulators (ranges of a kept outer axis, tiles of a kept
// innermost axis), the subtrees of a pairwise sum combined in the tree's
// shape, and for reductions whose order does not change the value (integer
// sums, bool sums, min and max) fixed ranges of the walk combined in order.

// Pairwise subtrees a large sum is cut into, and ranges of the other reductions.
constexpr int kSubtreeDepth = 3;
constexpr int kFixedParts = 1 << kSubtreeDepth;
// Sums of fewer values run whole: above the subtrees every node must split in two.
constexpr std::int64_t kSubtreeMinimum = 4 * kFixedParts * Pairwise<float>::leaf_max;

// The ranges of the subtrees `depth` levels below the root of NumPy's pairwise
// tree over values [first, first + n), left to right; n is large enough that
// every node above them splits.
void pairwise_subtrees(std::int64_t first, std::int64_t n, int depth, std::int64_t* firsts, std::int64_t* counts,
                       int& found) {
    if (depth == 0) {
        firsts[found] = first;
        counts[found++] = n;
        return;
    }
    const std::int64_t half = Pairwise<float>::split(n);
    pairwise_subtrees(first, half, depth - 1, firsts, counts, found);
    pairwise_subtrees(first + half, n - half, depth - 1, firsts, counts, found);
}

// Sums partial values of the subtrees in the shape of the tree above them.
template <class T>
T combine_subtrees(T* values) {
    for (int width = kFixedParts; width > 1; width /= 2)
        for (int i = 0; i < width / 2; ++i) values[i] = plus(values[2 * i], values[2 * i + 1]);
    return values[0];
}

// The frame moved to start `start` positions along axis k, with `count` of them.
Frame frame_range(const Frame& f, std::int64_t k, std::int64_t start, std::int64_t count) {
    Frame part = f;
    part.shape[k] = count;
    for (int o = 0; o < f.nops; ++o) {
        const std::int64_t bytes = start * f.ops[o].strides[k];
        if (f.ops[o].indirect_axis >= 0 && k != f.ops[o].indirect_axis) part.ops[o].post_offset += bytes;
        else part.ops[o].base += bytes;
    }
    return part;
}

bool every_axis_reduced(const Frame& f) {
    if (f.ops[0].indirect_axis >= 0) return false;
    for (std::int64_t k = 0; k < f.ndim; ++k)
        if (f.ops[0].strides[k] != 0 && f.shape[k] > 1) return false;
    return true;
}

// A gathered operand of unit-stride blocks reduced into one value, which
// NumPy reduces as one run of the blocks stacked.
bool blocks_into_one_value(const Frame& f, DType t) {
    const auto& in = f.ops[1];
    return f.ndim == 2 && in.indirect_axis == 0 && f.ops[0].strides[0] == 0 && f.ops[0].strides[1] == 0 &&
           in.strides[1] == itemsize_of(t);
}

// The sum of such blocks: NumPy's pairwise tree spans them as one run.
bool sum_over_blocks(const Frame& f, DType t, bool large) {
    const auto& in = f.ops[1];
    if (!blocks_into_one_value(f, t)) return false;
    auto by_type = [&]<class T>() -> bool {
        if constexpr (std::is_floating_point_v<T> || is_complex_v<T> || is_vector_v<T> || is_half_v<T>) {
            // Empty blocks add nothing (and a sequence of them has no block length to divide by).
            if (f.shape[1] == 0) return true;
            const BlockSequence seq{in.base, in.strides[0], in.post_offset, f.shape[1], in.strides[1]};
            char* acc = f.ops[0].base;
            const std::int64_t total = f.shape[0] * f.shape[1];
            if (!large || total < kSubtreeMinimum) {
                add_to<T>(acc, pairwise_sum<T>(seq, 0, total));
                return true;
            }
            std::int64_t firsts[kFixedParts], counts[kFixedParts];
            int found = 0;
            pairwise_subtrees(0, total, kSubtreeDepth, firsts, counts, found);
            sum_t<T> values[kFixedParts];
            auto subtree = [&](std::int64_t i) { values[i] = pairwise_sum<T>(seq, firsts[i], counts[i]); };
            run_tasks(kFixedParts, subtree);
            add_to<T>(acc, combine_subtrees(values));
            return true;
        } else {
            return false;
        }
    };
    return dispatch(t, by_type);
}

// The product of such blocks of halves: in float across every block, as
// NumPy's loop multiplies the stacked run, rounded once.
bool half_product_over_blocks(const Frame& f, DType t) {
    if (t != DType::float16 || !blocks_into_one_value(f, t)) return false;
    const auto& in = f.ops[1];
    const BlockSequence seq{in.base, in.strides[0], in.post_offset, f.shape[1], in.strides[1]};
    char* acc = f.ops[0].base;
    float product = half_to_float(load<Half>(acc));
    for (std::int64_t b = 0; b < f.shape[0]; ++b) {
        const char* block = seq.block(b);
        for (std::int64_t i = 0; i < f.shape[1]; ++i) product *= half_to_float(load<Half>(block + i * in.strides[1]));
    }
    store<Half>(acc, float_to_half(product));
    return true;
}

// The value x with -0 + x == x for every x of the type, bit for bit.
template <class T>
T additive_identity() {
    if constexpr (is_complex_v<T>) return T(-0.0, -0.0);
    else return T(-0.0);
}

// A large reduction of everything into one accumulator, in fixed parts;
// false when the walk has to run whole.
bool reduce_whole_in_parts(const Frame& f, DType t, const Kernels& k, bool is_sum) {
    char* const acc = f.ops[0].base;
    const std::int64_t item = itemsize_of(t);
    if (is_sum && (kind_of(t) == Kind::floating || kind_of(t) == Kind::complex || kind_of(t) == Kind::vector)) {
        // One run only: its pairwise tree is cut into subtrees, each summed by
        // the run kernel into its own accumulator starting from -0.
        if (f.ndim != 1 || f.shape[0] < kSubtreeMinimum) return false;
        auto by_type = [&]<class T>() -> bool {
            if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double> ||
                          std::is_same_v<T, std::complex<float>> || std::is_same_v<T, std::complex<double>>) {
                std::int64_t firsts[kFixedParts], counts[kFixedParts];
                int found = 0;
                pairwise_subtrees(0, f.shape[0], kSubtreeDepth, firsts, counts, found);
                T values[kFixedParts];
                const std::int64_t s = f.ops[1].strides[0];
                auto subtree = [&](std::int64_t i) {
                    values[i] = additive_identity<T>();
                    k.run(reinterpret_cast<char*>(&values[i]), f.ops[1].base + firsts[i] * s, counts[i], s);
                };
                run_tasks(kFixedParts, subtree);
                store<T>(acc, plus(load<T>(acc), combine_subtrees(values)));
                return true;
            } else {
                return false;
            }
        };
        return dispatch(t, by_type);
    }
    // Integer and bool sums, min and max: each part starts from zero (sums)
    // or from the value the accumulator holds (an element the reduction meets
    // anyway), and the parts' results are folded into it in order, in the
    // accumulator's type.
    const RunLoop fold = is_sum ? sum_kernels(t, t).run : k.run;
    const std::int64_t rows = whole_units(f), n = f.shape[f.ndim - 1];
    const std::int64_t block = rows >= kFixedParts ? n : std::max<std::int64_t>((n * rows + kFixedParts - 1) / kFixedParts, 1);
    const std::int64_t units = rows * ((n + block - 1) / block);
    alignas(64) char values[kFixedParts][32];
    auto part = [&](std::int64_t i) {
        if (is_sum) std::memset(values[i], 0, static_cast<std::size_t>(item));
        else std::memcpy(values[i], acc, static_cast<std::size_t>(item));
        Frame own = f;
        own.ops[0].base = values[i];
        walk_units(own, units * i / kFixedParts, units * (i + 1) / kFixedParts, block,
                   [&k](char* const* p, std::int64_t m, const std::int64_t* st) { k.run(p[0], p[1], m, st[1]); });
    };
    run_tasks(kFixedParts, part);
    for (int i = 0; i < kFixedParts; ++i) fold(acc, values[i], 1, item);
    return true;
}

// Runs body(part) over parts of the frame that write separate accumulators,
// each walked in the order of the whole walk: tiles of a kept innermost axis
// when an outer axis is reduced (so that a tile of accumulators stays in cache
// while every slice is added to it), or for large work ranges of a kept axis 0.
template <class Body>
void walk_parts(const Frame& f, std::int64_t item, bool large, Body&& body) {
    constexpr std::int64_t kTileBytes = 16 * 1024;
    const std::int64_t inner = f.ndim - 1;
    const std::int64_t n = f.shape[inner];
    const std::int64_t tile = std::max<std::int64_t>(kTileBytes / item, 1);
    bool reduced_outer = false;
    for (std::int64_t k = 0; k < inner; ++k) reduced_outer = reduced_outer || (f.ops[0].strides[k] == 0 && f.shape[k] > 1);
    if (f.ops[0].strides[inner] != 0 && reduced_outer && n > tile) {
        auto one_tile = [&](std::int64_t i) { body(frame_range(f, inner, i * tile, std::min(tile, n - i * tile))); };
        const std::int64_t tiles = (n + tile - 1) / tile;
        if (large) {
            run_tasks(tiles, one_tile);
        } else {
            for (std::int64_t i = 0; i < tiles; ++i) one_tile(i);
        }
        return;
    }
    if (large && inner > 0 && f.ops[0].strides[0] != 0 && f.shape[0] > 1) {
        const std::int64_t parts = std::min<std::int64_t>(f.shape[0], 2 * split_threads());
        auto range = [&](std::int64_t i) {
            const std::int64_t first = f.shape[0] * i / parts;
            body(frame_range(f, 0, first, f.shape[0] * (i + 1) / parts - first));
        };
        run_tasks(parts, range);
        return;
    }
    body(f);
}

// Runs from this length on are worth fetching ahead.
constexpr std::int64_t kLongRunBytes = 4096;

// Asks for the first kilobyte of a run of `bytes` into the cache.
inline void prefetch_head(const char* p, std::int64_t bytes) {
    constexpr std::int64_t kHeadBytes = 1024;
    for (std::int64_t off = 0; off < std::min(bytes, kHeadBytes); off += 64) __builtin_prefetch(p + off);
}

// How NumPy's buffered reduction groups the runs of a frame into one
// accumulator element: a buffer spans the inner axes that fit in it whole,
// then as many steps of the next axis as fit, and starts afresh where that
// axis starts again. Unit-stride runs along the gathered axis, which NumPy
// meets as one run of the stacked blocks, fill the buffers one after another.
struct RunGroups {
    std::int64_t runs_per_buffer;  // runs that share a buffer (0: as many as fit)
    std::int64_t period;           // runs after which the grouping starts again
};

RunGroups run_groups(const Frame& f, std::int64_t in_item) {
    const std::int64_t inner = f.ndim - 1;
    if (inner > 0 && f.ops[0].strides[inner - 1] == 0 && f.ops[1].indirect_axis == inner - 1 &&
        f.ops[1].strides[inner] == in_item)
        return {0, f.shape[inner - 1]};
    std::int64_t whole = std::max<std::int64_t>(f.shape[inner], 1), runs = 1;
    for (std::int64_t axis = inner - 1; axis >= 0 && f.ops[0].strides[axis] == 0; --axis) {
        if (whole * f.shape[axis] > kBufferElements) {
            const std::int64_t steps = std::max<std::int64_t>(kBufferElements / whole, 1);
            return {runs * steps, runs * f.shape[axis]};
        }
        whole *= f.shape[axis];
        runs *= f.shape[axis];
    }
    return {runs, runs};
}

// Reduces the frame through buffers of kBufferElements values converted by
// `convert` (from values of in_item bytes), as NumPy's buffered reduction
// does: runs into one accumulator element grouped as run_groups says, a run
// longer than a buffer filling buffers of its own, each buffer one call of
// the run kernel (a half accumulator is rounded after it); slices converted
// and combined a buffer at a time.
void reduce_buffered(const Frame& f, const Kernels& k, ConvertFn convert, std::int64_t item, std::int64_t in_item) {
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(kBufferElements * item)]);
    char* const values = buffer.get();
    const RunGroups groups = run_groups(f, in_item);
    char* pending = nullptr;
    std::int64_t filled = 0, runs = 0;
    auto flush = [&] {
        if (filled) k.run(pending, values, filled, item);
        filled = 0;
    };
    walk(f, [&](char* const* p, std::int64_t n, const std::int64_t* s) {
        if (s[0] == 0) {
            const std::int64_t position = runs % groups.period;
            if (p[0] != pending || position == 0 || (groups.runs_per_buffer && position % groups.runs_per_buffer == 0))
                flush();
            pending = p[0];
            ++runs;
            for (std::int64_t off = 0; off < n;) {
                const std::int64_t m = std::min(n - off, kBufferElements - filled);
                convert(p[1] + off * s[1], s[1], values + filled * item, item, m);
                filled += m;
                off += m;
                if (filled == kBufferElements) flush();
            }
            return;
        }
        for (std::int64_t off = 0; off < n; off += kBufferElements) {
            const std::int64_t m = std::min(n - off, kBufferElements);
            convert(p[1] + off * s[1], s[1], values, item, m);
            k.slice(p[0] + off * s[0], s[0], values, item, m);
        }
    });
    flush();
}

// How the kernels combine values: pairwise sums, products (in order), or in
// an order that does not change the value (integer and bool reductions, min
// and max).
enum class Combination { sum, product, other };

// Whether NumPy's grouping of runs into calls of its loop shows in the
// result: the pairwise tree of a floating sum spans one call, and a half
// product is rounded after each call.
bool grouping_shows(Combination c, DType t) {
    if (c == Combination::sum) return kind_of(t) == Kind::floating || kind_of(t) == Kind::complex || kind_of(t) == Kind::vector;
    return c == Combination::product && t == DType::float16;
}

// Runs the kernels over the operand beside the spread accumulator. Values of
// another type are converted in buffers, and runs into one accumulator element
// go through buffers as NumPy's buffered reduction takes them (see
// reduce_buffered). Large work is split unless the accumulator elements share
// memory (separate is false), whose writes then stay in the order of the whole
// walk.
void accumulate(const Operand& acc, const Operand& in, const Kernels& k, ConvertFn convert, Combination combination,
                bool separate) {
    const Operand* ops[] = {&acc, &in};
    const Frame frame = make_frame(ops, 2, AxisOrder::memory);
    const std::int64_t item = itemsize_of(acc.dtype);
    const bool large = separate && in.size() * itemsize_of(in.dtype) >= kSplitBytes;
    const bool is_sum = combination == Combination::sum;
    if (!convert && is_sum && sum_over_blocks(frame, acc.dtype, large)) return;
    if (!convert && combination == Combination::product && half_product_over_blocks(frame, acc.dtype)) return;
    // Short runs into one accumulator element along a reduced next axis share
    // NumPy's buffers even when their values need no conversion; where that
    // shows, the values are copied into the same buffers here.
    const std::int64_t inner = frame.ndim - 1;
    const bool runs_share_buffers = inner > 0 && frame.ops[0].strides[inner] == 0 &&
                                    frame.ops[0].strides[inner - 1] == 0 && frame.shape[inner] < kBufferElements;
    if (!convert && runs_share_buffers && grouping_shows(combination, acc.dtype))
        convert = conversion(acc.dtype, acc.dtype);
    if (!convert) {
        if (large && every_axis_reduced(frame) && reduce_whole_in_parts(frame, acc.dtype, k, is_sum)) return;
        walk_parts(frame, item, large, [&k, in_item = itemsize_of(in.dtype)](const Frame& part) {
            // A long unit-stride run is reduced once the walk has handed over
            // the next run, whose first lines are fetched meanwhile: slices of
            // an outer axis come from another frame each time, where the
            // processor's own prefetch starts cold (same runs, same order, same
            // bits; measured, the mean and the max over 60 frames of 480 x 640
            // float32 on one thread take about 0.95 of the time). Short runs,
            // which that would slow, are reduced at once.
            struct Run {
                char* acc;
                const char* in;
                std::int64_t n, acc_stride, in_stride;
            } pending{};
            bool has_pending = false;
            auto reduce_run = [&k](const Run& r) {
                if (r.acc_stride == 0) k.run(r.acc, r.in, r.n, r.in_stride);
                else k.slice(r.acc, r.acc_stride, r.in, r.in_stride, r.n);
            };
            walk(part, [&](char* const* p, std::int64_t n, const std::int64_t* s) {
                const bool long_run = s[1] == in_item && n * in_item >= kLongRunBytes;
                if (long_run) prefetch_head(p[1], n * in_item);
                if (has_pending) reduce_run(pending);
                has_pending = long_run;
                const Run run{p[0], p[1], n, s[0], s[1]};
                if (long_run) pending = run;
                else reduce_run(run);
            });
            if (has_pending) reduce_run(pending);
        });
        return;
    }
    // Parts split only at changes of accumulator, where the whole walk empties its buffers too.
    walk_parts(frame, item, large,
               [&](const Frame& part) { reduce_buffered(part, k, convert, item, itemsize_of(in.dtype)); });
}

// ---- mean: the division by the count ----

// The type NumPy's true division of a value of type t by an integer count computes in.
DType division_type(DType t) {
    switch (kind_of(t)) {
        case Kind::complex: return t == DType::complex256 ? t : DType::complex128;
        case Kind::vector: return t;
        default: return DType::float64;
    }
}

template <class Q>
void divide_run(char* p, std::int64_t n, std::int64_t s, std::int64_t count) {
    if constexpr (is_complex_v<Q>) {
        using F = typename Q::value_type;
        const Q divisor(static_cast<F>(count), F(0));
        for (std::int64_t i = 0; i < n; ++i) store<Q>(p + i * s, complex_div(load<Q>(p + i * s), divisor));
    } else if constexpr (is_vector_v<Q>) {
        // Each component as NumPy divides a float32 or float64 field: in float64.
        using C = component_t<Q>;
        for (std::int64_t i = 0; i < n; ++i) {
            C* c = reinterpret_cast<C*>(p + i * s);
            for (int j = 0; j < width_v<Q>; ++j) {
                C v;
                std::memcpy(&v, c + j, sizeof(C));
                v = static_cast<C>(static_cast<double>(v) / static_cast<double>(count));
                std::memcpy(c + j, &v, sizeof(C));
            }
        }
    } else if constexpr (std::is_floating_point_v<Q>) {
        const Q divisor = static_cast<Q>(count);
        for (std::int64_t i = 0; i < n; ++i) store<Q>(p + i * s, load<Q>(p + i * s) / divisor);
    }
}

// out = out / count in NumPy's true division of out's type by an integer,
// cast back to out's type.
void divide_by_count(const Operand& out, std::int64_t count) {
    const DType q = division_type(out.dtype);
    auto divide = [&]<class Q>() {
        if constexpr (std::is_floating_point_v<Q> || is_complex_v<Q> || is_vector_v<Q>) {
            const Operand* ops[] = {&out};
            const Frame frame = make_frame(ops, 1);
            const std::int64_t bytes = out.size() * itemsize_of(out.dtype);
            if (q == out.dtype) {
                walk_split(frame, bytes, [count](const FramePart& part) {
                    part.walk([count](char* const* p, std::int64_t n, const std::int64_t* s) {
                        divide_run<Q>(p[0], n, s[0], count);
                    });
                });
                return;
            }
            const ConvertFn widen = conversion(out.dtype, q), narrow = conversion(q, out.dtype);
            walk_split(frame, bytes, [&](const FramePart& part) {
                constexpr std::int64_t chunk = 512;
                alignas(64) char values[chunk * sizeof(Q)];
                part.walk([&](char* const* p, std::int64_t n, const std::int64_t* s) {
                    for (std::int64_t off = 0; off < n; off += chunk) {
                        const std::int64_t m = std::min(n - off, chunk);
                        widen(p[0] + off * s[0], s[0], values, sizeof(Q), m);
                        divide_run<Q>(values, m, sizeof(Q), count);
                        narrow(values, sizeof(Q), p[0] + off * s[0], s[0], m);
                    }
                });
            });
        }
    };
    dispatch(q, divide);
}

// ---- the reduction ----

// Reduces `in` over `axes` into `out` (of the result's shape) computing in
// `compute`. out is accumulated in place when it holds that type and cannot
// share memory with the operand; otherwise a temporary holds the result,
// which is then cast into out: a mean is divided before that cast when out is
// a new result (a mean of halves), after it when out was given, as NumPy
// divides the output it was given.
void reduce(Reduction op, const Operand& in, ReduceAxes axes, DType compute, const Operand& out, bool fresh_out,
            const std::optional<Scalar>& initial) {
    const std::int64_t count = reduced_count(in, axes);
    const bool extreme = op == Reduction::min || op == Reduction::max;
    if (op == Reduction::mean && initial) throw type_error("mean takes no initial value");
    ElementBuffer start{};
    if (initial) scalar_to_element(*initial, compute, start.bytes);
    else if (op == Reduction::prod || op == Reduction::all) scalar_to_element(Scalar(std::int64_t{1}), compute, start.bytes);
    if (extreme && count == 0 && !initial)
        throw std::invalid_argument(std::string("zero-size array to reduction operation ") + ufunc_name(op) +
                                    " which has no identity");
    const LockReleased unlocked(in.size() * itemsize_of(in.dtype) >= kReleaseBytes);
    const bool in_place = out.dtype == compute && (fresh_out || !may_overlap(out, in));
    OwnedBuffer temporary;
    Operand acc = out;
    if (!in_place) {
        temporary = allocate_buffer(out.size() * itemsize_of(compute));
        acc = dense_operand(temporary.get(), compute, out.ndim, out.shape);
    }
    const Operand spread_acc = spread(acc, in, axes);
    const bool separate = fresh_out || !in_place || !has_internal_overlap(acc);
    if (extreme && initial) {
        fill_operand(acc, start.bytes);
        const Kernels k = op == Reduction::max ? extreme_kernels<true>(compute) : extreme_kernels<false>(compute);
        if (in.size() > 0) accumulate(spread_acc, in, k, nullptr, Combination::other, separate);
    } else if (extreme) {
        // Start from the first element along the reduced axes. With one reduced
        // axis that is not the innermost, the walk then skips that first slice,
        // as NumPy does; otherwise it meets the first element again, which
        // changes no extreme and keeps unit-stride runs aligned.
        Operand first = in, first_acc = spread_acc;
        std::int64_t only = -1, reduced_axes = 0;
        for (std::int64_t k = 0; k < in.ndim; ++k) {
            if (!is_reduced(axes, k)) continue;
            first.shape[k] = first_acc.shape[k] = 1;
            only = k;
            ++reduced_axes;
        }
        copy_cast(first_acc, first);
        Operand rest = in;
        if (reduced_axes == 1 && only != in.ndim - 1) {
            advance(rest, only, rest.strides[only]);
            rest.shape[only] -= 1;
        }
        Operand rest_acc = spread_acc;
        for (std::int64_t k = 0; k < in.ndim; ++k) rest_acc.shape[k] = rest.shape[k];
        const Kernels k = op == Reduction::max ? extreme_kernels<true>(compute) : extreme_kernels<false>(compute);
        if (rest.size() > 0) accumulate(rest_acc, rest, k, nullptr, Combination::other, separate);
    } else if (op == Reduction::prod || op == Reduction::any || op == Reduction::all) {
        fill_operand(acc, start.bytes);
        const Kernels k = op == Reduction::prod ? prod_kernels(compute)
                          : op == Reduction::any ? sum_kernels(DType::bool_, DType::bool_)
                                                 : Kernels{&all_run, &all_slice};
        // A floating product depends on its order: it runs as one walk, unsplit.
        const bool order_free = op != Reduction::prod || is_integer(compute) || compute == DType::bool_;
        accumulate(spread_acc, in, k, in.dtype == compute ? nullptr : conversion(in.dtype, compute),
                   op == Reduction::prod ? Combination::product : Combination::other, separate && order_free);
    } else {
        fill_operand(acc, start.bytes);
        const Kernels direct = sum_kernels(compute, in.dtype);
        if (direct.run) accumulate(spread_acc, in, direct, nullptr, Combination::sum, separate);
        else accumulate(spread_acc, in, sum_kernels(compute, compute), conversion(in.dtype, compute), Combination::sum,
                        separate);
    }
    if (op == Reduction::mean && fresh_out) divide_by_count(acc, count);
    if (!in_place) copy_cast(out, acc);
    if (op == Reduction::mean && !fresh_out) divide_by_count(out, count);
}

ReduceAxes every_axis(const Operand& in) {
    return {static_cast<std::uint32_t>((std::uint64_t{1} << in.ndim) - 1), false};
}

Scalar reduce_to_scalar(Reduction op, const Operand& in) {
    const DType compute = computing_type(op, in.dtype, std::nullopt, nullptr);
    const DType type = result_type(op, in.dtype, std::nullopt, compute);
    ElementBuffer value{};
    reduce(op, in, every_axis(in), compute, scalar_operand(value.bytes, type), true, std::nullopt);
    auto read = [&]<class T>() -> Scalar { return Scalar(std::in_place_type<T>, load<T>(reinterpret_cast<const char*>(value.bytes))); };
    return dispatch(type, read);
}

}  // namespace
}  // namespace engine

template <class L, class S>
Scalar ArrayImpl<L, S>::sum() const {
    return engine::reduce_to_scalar(Reduction::sum, engine::describe(*this));
}
template <class L, class S>
Scalar ArrayImpl<L, S>::mean() const {
    return engine::reduce_to_scalar(Reduction::mean, engine::describe(*this));
}
template <class L, class S>
Scalar ArrayImpl<L, S>::min() const {
    return engine::reduce_to_scalar(Reduction::min, engine::describe(*this));
}
template <class L, class S>
Scalar ArrayImpl<L, S>::max() const {
    return engine::reduce_to_scalar(Reduction::max, engine::describe(*this));
}

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::reduce(Reduction op, ReduceAxes axes, std::optional<DType> dtype,
                                                        const std::optional<Scalar>& initial) const {
    const engine::Operand in = engine::describe(*this);
    engine::check_axes(in, axes);
    const DType compute = engine::computing_type(op, in.dtype, dtype, nullptr);
    std::int64_t ndim = 0, shape[kMaxAxes];
    engine::result_shape(in, axes, ndim, shape);
    Owner out = make_owner<L>(shape, ndim, engine::result_type(op, in.dtype, dtype, compute));
    engine::reduce(op, in, axes, compute, engine::describe(out), true, initial);
    return out;
}

template <class L, class S>
template <class OutView>
void ArrayImpl<L, S>::reduce_into(Reduction op, ReduceAxes axes, std::optional<DType> dtype, const OutView& out,
                                  const std::optional<Scalar>& initial) const {
    const engine::Operand in = engine::describe(*this);
    const engine::Operand target = engine::describe(out);
    engine::check_axes(in, axes);
    if (out.read_only) throw std::invalid_argument("output array is read-only");
    engine::check_out_shape(in, axes, target, op);
    const DType compute = engine::computing_type(op, in.dtype, dtype, &target);
    engine::reduce(op, in, axes, compute, target, false, initial);
}

template <class L, class S>
typename ArrayImpl<L, S>::Owner ArrayImpl<L, S>::variance(ReduceAxes axes, std::optional<DType> dtype,
                                                          std::int64_t ddof, bool standard_deviation) const {
    const engine::Operand in = engine::describe(*this);
    engine::check_axes(in, axes);
    const char* name = standard_deviation ? "std" : "var";
    // The squares of complex256 deviations would be extended-precision reals,
    // which are no element type.
    if (!is_numeric(in.dtype) || in.dtype == DType::complex256)
        throw operand_type_error(std::string("operation '") + name + "' is not supported for element type " +
                         to_string(in.dtype));
    // NumPy's mean with the reduced axes kept, then the deviations from it,
    // squared (real and imaginary parts squared and added, for complex ones).
    // Unlike mean itself, NumPy's variance sums halves as halves: the mean is
    // a half sum divided by the count, and the deviations and their squares
    // are halves.
    const std::optional<DType> mean_type = in.dtype == DType::float16 && !dtype ? DType::float16 : dtype;
    const Owner mean = reduce(Reduction::mean, ReduceAxes{axes.mask, true}, mean_type);
    Owner deviations = this->binary(BinOp::sub, ArrayOperand(mean));
    const DType deviation_type = deviations.dtype();
    const DType square_type = deviation_type == DType::complex64    ? DType::float32
                              : deviation_type == DType::complex128 ? DType::float64
                                                                    : deviation_type;
    if (kind_of(square_type) != Kind::floating)
        throw operand_type_error(std::string("operation '") + name + "' is not supported for element type " +
                         to_string(deviation_type));
    Owner squares = make_owner<L>(deviations.shape.data(), deviations.ndim(), square_type);
    auto square = [&]<class T>() {
        if constexpr (std::is_floating_point_v<T> || is_complex_v<T> || is_half_v<T>) {
            const char* p = static_cast<const char*>(deviations.data);
            char* q = static_cast<char*>(squares.data);
            for (std::int64_t i = 0, n = deviations.size(); i < n; ++i) {
                const T d = load<T>(p + i * sizeof(T));
                if constexpr (is_complex_v<T>) {
                    using F = typename T::value_type;
                    const F re = d.real() * d.real(), im = d.imag() * d.imag();
                    store<F>(q + i * sizeof(F), re + im);
                } else if constexpr (is_half_v<T>) {
                    store<Half>(q + i * sizeof(Half), engine::times(d, d));
                } else {
                    store<T>(q + i * sizeof(T), d * d);
                }
            }
        }
    };
    dispatch(deviation_type, square);
    Owner result = squares.reduce(Reduction::sum, axes, dtype);
    const std::int64_t count = std::max<std::int64_t>(engine::reduced_count(in, axes) - ddof, 0);
    engine::divide_by_count(engine::describe(result), count);
    if (standard_deviation) {
        // The root of a half as NumPy's half sqrt takes it: in float, rounded to a half.
        auto root = [&]<class T>() {
            char* p = static_cast<char*>(result.data);
            if constexpr (std::is_floating_point_v<T> || is_complex_v<T>) {
                for (std::int64_t i = 0, n = result.size(); i < n; ++i) store<T>(p + i * sizeof(T), std::sqrt(load<T>(p + i * sizeof(T))));
            } else if constexpr (is_half_v<T>) {
                for (std::int64_t i = 0, n = result.size(); i < n; ++i)
                    store<Half>(p + i * sizeof(Half), float_to_half(std::sqrt(half_to_float(load<Half>(p + i * sizeof(Half))))));
            }
        };
        dispatch(result.dtype(), root);
    }
    return result;
}

#define TAVREL_INSTANTIATE(L, S)                                                                             \
    template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::variance(ReduceAxes, std::optional<DType>, std::int64_t, bool) const; \
    template Scalar ArrayImpl<L, S>::sum() const;                                                            \
    template Scalar ArrayImpl<L, S>::mean() const;                                                           \
    template Scalar ArrayImpl<L, S>::min() const;                                                            \
    template Scalar ArrayImpl<L, S>::max() const;                                                            \
    template ArrayImpl<L, S>::Owner ArrayImpl<L, S>::reduce(Reduction, ReduceAxes, std::optional<DType>,        \
                                                            const std::optional<Scalar>&) const;                  \
    template void ArrayImpl<L, S>::reduce_into(Reduction, ReduceAxes, std::optional<DType>, const TavrelView&,     \
                                               const std::optional<Scalar>&) const;                               \
    template void ArrayImpl<L, S>::reduce_into(Reduction, ReduceAxes, std::optional<DType>, const SOArrayView&,    \
                                               const std::optional<Scalar>&) const;
TAVREL_FOR_EACH_ARRAY(TAVREL_INSTANTIATE)
#undef TAVREL_INSTANTIATE

}  // namespace tavrel
