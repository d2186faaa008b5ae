// The array record ArrayImpl<Layout, Storage>: a strided N-dimensional array of
// up to 10 axes whose elements may lie in several memory blocks. One axis may
// be indirect: instead of a byte step it selects a block address from a table.
// buffer_axis names it (-1 for none) in both layouts.
//
// Element location, starting from a = data and walking axes k = 0 .. ndim-1:
//   Tavrel layout, k == buffer_axis:  a = table a's entry (axis_offsets[k] + i*strides[k])
//   Tavrel layout, other axes:        a += axis_offsets[k] + i*strides[k]   (bytes)
//   SOArray layout, k == buffer_axis: a = *(a + i*strides[k]) + axis_offsets[k]
//   SOArray layout, other axes:       a += i*strides[k]   (axis_offsets[k] is -1)
// The SOArray offset added after the lookup may have any sign (a reversed
// source moves the start of each block backwards), so only buffer_axis tells
// which axis is indirect.
// A Tavrel record that has an indirect axis but no direct axis after it to carry
// a byte offset applied after the lookup keeps that offset in axis_offsets[ndim]
// (the slot after the last axis, 0 otherwise); see tavrel_post_offset().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "tavrel/dispatch.hpp"
#include "tavrel/element_access.hpp"
#include "tavrel/element_types.hpp"
#include "tavrel/scalar.hpp"

namespace tavrel {

inline constexpr std::int64_t kMaxAxes = 10;
inline constexpr std::int64_t kMaxBlocks = 10;
using AxisTable = std::array<std::int64_t, kMaxAxes>;

// The reductions of the members reduce() and reduce_into(): NumPy's sum,
// mean, min, max, prod, any and all.
enum class Reduction { sum, mean, min, max, prod, any, all };

// The axes a reduction removes (bit k for axis k) and whether they stay as
// axes of extent 1.
struct ReduceAxes {
    std::uint32_t mask = 0;
    bool keepdims = false;
};

// One parsed entry of an index key.
struct IndexItem {
    enum : std::int32_t { integer = 0, slice = 1, ellipsis = 2 };
    std::int32_t kind = integer;
    std::int64_t index = 0;
    std::int64_t start = 0;
    std::int64_t stop = 0;
    std::int64_t step = 1;
    std::int64_t length = 0;
};

// An advanced index over some axes of a View that keeps those axes whole: for
// each indexed axis, positions along it (negative ones count from the end), all
// of one broadcast shape. The broadcast axes replace the indexed axes in the
// result, placed before the kept axis numbered result_axis (NumPy puts them
// where the indexed axes were when those are adjacent, otherwise first).
struct AdvancedIndex {
    std::int64_t count = 0;
    std::int64_t axes[kMaxAxes] = {};           // the indexed axes of the View, increasing
    std::int64_t reported_axes[kMaxAxes] = {};  // the axis each one is named as in an out-of-bounds error
    const std::int64_t* positions[kMaxAxes] = {};  // each: row-major over shape
    std::int64_t ndim = 0;
    std::int64_t shape[kMaxAxes] = {};
    std::int64_t result_axis = 0;

    std::int64_t size() const noexcept {
        std::int64_t n = 1;
        for (std::int64_t k = 0; k < ndim; ++k) n *= shape[k];
        return n;
    }
};

// The selection a key makes on one axis of the indexed array.
struct AxisDescr {
    std::int64_t axis = 0;
    std::int64_t extent = 1;
    std::int64_t stride = 0;
    std::int64_t position = 0;
    bool indirect = false;
    bool dropped = false;
    std::int64_t extra_offset = 0;
};

template <class Derived>
struct LayoutPolicy {
    AxisTable shape{};
    std::int64_t ndim_ = 0;
    AxisTable strides{};
    std::int64_t strides_count = 0;
    std::int64_t buffer_axis = -1;
    AxisTable axis_offsets{};
    std::int64_t axis_offsets_count = 0;

    std::int64_t ndim() const noexcept { return ndim_; }
    std::int64_t size() const noexcept {
        std::int64_t n = 1;
        for (std::int64_t k = 0; k < ndim_; ++k) n *= shape[k];
        return n;
    }
};

// Tavrel layout: at most one indirect axis, named by buffer_axis; its stride and
// offset count table entries. axis_offsets of direct axes are byte offsets.
struct TavrelOffsetsPolicy : LayoutPolicy<TavrelOffsetsPolicy> {
    static constexpr const char* layout_word = "Tavrel";
    static constexpr std::int64_t direct_offset = 0;
    static constexpr std::int64_t ref_table_stride = 1;
    bool is_indirect(std::int64_t k) const noexcept { return k == buffer_axis; }
    // Bytes added to a block address after the indirect axis's lookup when no
    // direct axis follows to carry them.
    std::int64_t tavrel_post_offset() const noexcept {
        return (buffer_axis >= 0 && ndim_ < kMaxAxes) ? axis_offsets[ndim_] : 0;
    }
};

// SOArray layout: the indirect axis buffer_axis steps in bytes between table
// entries; its axis_offsets entry is the byte offset added after the lookup.
struct SOArrayPolicy : LayoutPolicy<SOArrayPolicy> {
    static constexpr const char* layout_word = "SOArray";
    static constexpr std::int64_t direct_offset = -1;
    static constexpr std::int64_t ref_table_stride = 8;
    bool is_indirect(std::int64_t k) const noexcept { return k == buffer_axis; }
};

// The element buffer of an Owner: from malloc, as NumPy's own buffers, with huge
// pages advised for large ones so that first touches fault less; freed large
// buffers go to a small bounded cache that the next large allocation reuses.
struct BufferDeleter {
    void operator()(std::byte* p) const noexcept;
};
using OwnedBuffer = std::unique_ptr<std::byte[], BufferDeleter>;
OwnedBuffer allocate_buffer(std::int64_t bytes);

struct OwnerTag {};
struct RefTag {};
struct ViewTag {};
struct ViewPolicy;

template <class Derived>
struct StoragePolicy {
    DType dtype_ = DType::float32;
    void* data = nullptr;
    bool read_only = std::is_same_v<Derived, ViewPolicy>;

    DType dtype() const noexcept { return dtype_; }
    std::int64_t itemsize() const noexcept { return itemsize_of(dtype_); }
};

struct OwnerPolicy : StoragePolicy<OwnerPolicy>, OwnerTag {
    static constexpr const char* storage_word = "Owner";
    OwnedBuffer owned_buffer;
};

// The table of block addresses lives in the record (buffers) for up to
// kMaxBlocks blocks and in extra_buffers, owned with the record, beyond that.
struct RefPolicy : StoragePolicy<RefPolicy>, RefTag {
    static constexpr const char* storage_word = "Ref";
    std::array<void*, kMaxBlocks> buffers{};
    std::vector<void*> extra_buffers;

    void** block_table() noexcept { return extra_buffers.empty() ? buffers.data() : extra_buffers.data(); }
};

struct ViewPolicy : StoragePolicy<ViewPolicy>, ViewTag {
    static constexpr const char* storage_word = "View";
};

// The element-wise operations, named after the NumPy functions they follow:
// add, subtract, multiply, true_divide, the six comparisons, logical_and,
// logical_or, bitwise_and, bitwise_or, floor_divide, remainder, power,
// bitwise_xor, left_shift, right_shift.
enum class BinOp : std::int32_t {
    add, sub, mul, div, eq, ne, lt, le, gt, ge, logical_and, logical_or, bit_and, bit_or,
    floor_div, mod, pow, bit_xor, lshift, rshift
};
// negative, positive, absolute, invert.
enum class UnaryOp : std::int32_t { negative, positive, absolute, invert };

// A read-only operand of either layout and any storage; defined below.
struct ArrayOperand;

template <class Layout, class Storage>
class ArrayImpl;

template <class A> struct array_traits;
template <class L, class S>
struct array_traits<ArrayImpl<L, S>> {
    using layout = L;
    using storage = S;
};

// Arrays of one layout, of any storage kind.
template <class A, class Layout>
concept SameLayoutArray = std::is_same_v<typename array_traits<std::remove_cvref_t<A>>::layout, Layout>;

template <class Layout, class Storage>
class ArrayImpl : public Layout, public Storage {
public:
    using layout_type = Layout;
    using Owner = ArrayImpl<Layout, OwnerPolicy>;
    using View = ArrayImpl<Layout, ViewPolicy>;
    static constexpr bool is_owner = std::is_same_v<Storage, OwnerPolicy>;
    static constexpr bool is_ref = std::is_same_v<Storage, RefPolicy>;
    static constexpr bool is_view = std::is_same_v<Storage, ViewPolicy>;

    ArrayImpl() = default;
    ~ArrayImpl() = default;

    // Owner: deep copy into a new buffer. Ref: same blocks, data re-pointed at the
    // copy's own table. View: same memory.
    ArrayImpl(const ArrayImpl& other) : Layout(other), Storage(copy_storage(other)) { repoint_data(other); }
    ArrayImpl(ArrayImpl&& other) noexcept : Layout(other), Storage(std::move(other)) { repoint_data(other); }
    ArrayImpl& operator=(const ArrayImpl& other) {
        if (this != &other) *this = ArrayImpl(other);
        return *this;
    }
    ArrayImpl& operator=(ArrayImpl&& other) noexcept {
        static_cast<Layout&>(*this) = other;
        static_cast<Storage&>(*this) = std::move(other);
        repoint_data(other);
        return *this;
    }

    std::int64_t nbytes() const noexcept { return this->size() * this->itemsize(); }

    // Dense row-major with no indirection and no offsets.
    bool is_contiguous() const noexcept {
        std::int64_t expected = this->itemsize();
        for (std::int64_t k = this->ndim_ - 1; k >= 0; --k) {
            if (this->is_indirect(k)) return false;
            if (this->shape[k] > 1 && this->strides[k] != expected) return false;
            expected *= this->shape[k];
        }
        for (std::int64_t k = 0; k < this->ndim_; ++k)
            if (this->axis_offsets[k] != Layout::direct_offset) return false;
        return true;
    }

    // The View with the same fields; owns nothing.
    View as_view() const {
        View v;
        static_cast<Layout&>(v) = static_cast<const Layout&>(*this);
        v.dtype_ = this->dtype_;
        v.data = this->data;
        v.read_only = this->read_only;
        return v;
    }

    // Reads the element at address as a Scalar (View types).
    Scalar get_scalar(void* address) const
        requires is_view
    {
        auto read = [address]<class T>() -> Scalar {
            return Scalar(std::in_place_type<T>, load<T>(static_cast<const char*>(address)));
        };
        return dispatch(this->dtype_, read);
    }

    std::string repr() const {
        std::string prefix = std::string(Layout::layout_word) + Storage::storage_word + "(";
        if (this->ndim_ == 0) return prefix + "[], dtype=" + to_string(this->dtype_) + ")";
        std::ostringstream out;
        out << prefix;
        repr_recursive(out, this->data, 0, static_cast<std::int64_t>(prefix.size()), 3);
        out << ", dtype=" << to_string(this->dtype_) << ")";
        return out.str();
    }

    template <class V>
    V out_from_axes_ptr(void* address, const AxisDescr* axes) const;

    // Iteration yields, position by position along axis 0, the View a[position].
    template <class V>
    struct IteratorImpl {
        std::remove_const_t<V> view;
        std::int64_t position = 0;
        bool operator==(const IteratorImpl& o) const noexcept {
            return view.data == o.view.data && position == o.position;
        }
        std::remove_const_t<V> operator*() const;
        IteratorImpl& operator++() noexcept {
            ++position;
            return *this;
        }
    };
    using iterator = IteratorImpl<const View>;
    iterator begin() const;
    iterator end() const;

    // ---- operations of the array library (libtavrel) ----
    Owner astype(const DType& type) const;
    View view() const;
    View squeeze() const;
    void fill(Scalar value) const;
    template <class Other> void assign(const Other& source) const requires is_view;
    template <class T> void copy_into_astype(T* out) const;
    template <class T>
    void repr_recursive_dispatched(std::ostringstream& out, void* address, std::int64_t axis,
                                   std::int64_t indent, std::int64_t edge_items) const;

    // For the View a key's basic entries select: the View with new axes of
    // extent 1 at the given axis numbers of the result (increasing), and the
    // copy an advanced index reads or the elements it writes.
    View with_unit_axes(const std::int64_t* positions, std::int64_t count) const requires is_view;
    Owner gather(const AdvancedIndex& index) const requires is_view;
    template <class Other> void scatter(const AdvancedIndex& index, const Other& source) const requires is_view;
    void scatter_fill(const AdvancedIndex& index, Scalar value) const requires is_view;

    Scalar sum() const;
    Scalar mean() const;
    Scalar min() const;
    Scalar max() const;
    // Reduction over the axes in `axes` by NumPy's rules; `dtype` is the type
    // sum and mean compute in (NumPy's default when empty); `initial` is the
    // value sum, min and max start from (NumPy's `initial`). The result is a new
    // Owner, with no axes when every axis is reduced without keepdims.
    Owner reduce(Reduction op, ReduceAxes axes, std::optional<DType> dtype,
                 const std::optional<Scalar>& initial = std::nullopt) const;
    // The same, written into out (a View of either layout), which must have the
    // result's shape; values are cast into it as NumPy's reductions cast (unsafe).
    template <class OutView>
    void reduce_into(Reduction op, ReduceAxes axes, std::optional<DType> dtype, const OutView& out,
                     const std::optional<Scalar>& initial = std::nullopt) const;

    // Variance (or, with standard_deviation, its square root) by NumPy's
    // algorithm: the mean over the axes, then the sum of squared deviations
    // (of absolute values, for complex elements) divided by count - ddof.
    Owner variance(ReduceAxes axes, std::optional<DType> dtype, std::int64_t ddof, bool standard_deviation) const;

    // ---- the computed ndarray methods (array_methods.cpp) ----
    // A new dense row-major Owner holding the elements: of the same shape
    // (copy) or as one axis (flatten).
    Owner copy() const;
    Owner flatten() const;
    // The element at a position (one index per axis, each in range).
    Scalar at(const std::int64_t* index) const;
    // Calls visit with each element in row-major order.
    template <class Visit>
    void for_each_element(Visit&& visit) const {
        std::int64_t index[kMaxAxes] = {};
        const std::int64_t n = this->size();
        for (std::int64_t i = 0; i < n; ++i) {
            visit(at(index));
            for (std::int64_t k = this->ndim() - 1; k >= 0 && ++index[k] == this->shape[k]; --k) index[k] = 0;
        }
    }
    // The complex conjugate; a copy for other numeric elements.
    Owner conj() const;
    // NumPy's round: rint of the elements scaled by 10**decimals (divided for
    // negative decimals), scaled back; integers round only for negative decimals.
    Owner round(std::int64_t decimals) const;
    // NumPy's clip by scalar bounds (either may be absent) in the result type,
    // which the caller resolves from the element type and the bounds.
    Owner clip(const std::optional<Scalar>& low, const std::optional<Scalar>& high, DType result) const;
    // Cumulative sum (op sum) or product (op prod) along an axis, or over the
    // elements in row-major order as one axis; `dtype` as for sum.
    Owner accumulate(Reduction op, std::optional<std::int64_t> axis, std::optional<DType> dtype) const;
    // Position of the first maximum (or minimum; a NaN counts as both) along an
    // axis, or in row-major order over every element; int64.
    Owner arg_extreme(bool max, std::optional<std::int64_t> axis, bool keepdims) const;
    // Row-major positions of the non-zero elements: one int64 Owner per axis.
    std::vector<Owner> nonzero() const;

    // The operators, one entry each for an array operand of either layout, a
    // weak (Python) scalar, and no operand; `reflected` puts the operand on the
    // left. The result of a binary operation is an Owner of this layout; an
    // in-place operation writes into this array.
    Owner binary(BinOp op, const ArrayOperand& other, bool reflected = false) const;
    Owner binary(BinOp op, const Scalar& weak_other, bool reflected = false) const;
    ArrayImpl& inplace(BinOp op, const ArrayOperand& other);
    ArrayImpl& inplace(BinOp op, const Scalar& weak_other);
    Owner unary(UnaryOp op) const;
    // The same operations written over this Owner's own elements instead of a
    // new result, for a caller that knows nothing else can see this array (the
    // bindings reuse a temporary so). The binary forms compute self op other
    // (other op self when reflected). Each writes, and returns true, only when
    // the result has this array's element type and shape, this array is dense
    // and writable and other does not overlap it; otherwise it returns false
    // with nothing written, and errors are those of binary() and unary().
    bool binary_over_self(BinOp op, const ArrayOperand& other, bool reflected) requires is_owner;
    bool binary_over_self(BinOp op, const Scalar& weak_other, bool reflected) requires is_owner;
    bool unary_over_self(UnaryOp op) requires is_owner;

#define TAVREL_DEFINE_BINARY(symbol, op)                                                     \
    template <SameLayoutArray<Layout> Other>                                                  \
    Owner operator symbol(const Other& other) const { return binary(BinOp::op, ArrayOperand(other)); } \
    Owner operator symbol(const Scalar& other) const { return binary(BinOp::op, other); }
    TAVREL_DEFINE_BINARY(+, add)
    TAVREL_DEFINE_BINARY(-, sub)
    TAVREL_DEFINE_BINARY(*, mul)
    TAVREL_DEFINE_BINARY(/, div)
    TAVREL_DEFINE_BINARY(==, eq)
    TAVREL_DEFINE_BINARY(!=, ne)
    TAVREL_DEFINE_BINARY(<, lt)
    TAVREL_DEFINE_BINARY(<=, le)
    TAVREL_DEFINE_BINARY(>, gt)
    TAVREL_DEFINE_BINARY(>=, ge)
    TAVREL_DEFINE_BINARY(&&, logical_and)
    TAVREL_DEFINE_BINARY(||, logical_or)
#undef TAVREL_DEFINE_BINARY

#define TAVREL_DEFINE_INPLACE(symbol, op)                                                    \
    template <SameLayoutArray<Layout> Other>                                                  \
    ArrayImpl& operator symbol(const Other& other) { return inplace(BinOp::op, ArrayOperand(other)); } \
    ArrayImpl& operator symbol(const Scalar& other) { return inplace(BinOp::op, other); }
    TAVREL_DEFINE_INPLACE(+=, add)
    TAVREL_DEFINE_INPLACE(-=, sub)
    TAVREL_DEFINE_INPLACE(*=, mul)
    TAVREL_DEFINE_INPLACE(/=, div)
    TAVREL_DEFINE_INPLACE(&=, bit_and)
    TAVREL_DEFINE_INPLACE(|=, bit_or)
#undef TAVREL_DEFINE_INPLACE

private:
    static Storage copy_storage(const ArrayImpl& other) {
        if constexpr (is_owner) {
            Storage s;
            static_cast<StoragePolicy<OwnerPolicy>&>(s) = other;
            const auto bytes = static_cast<std::size_t>(other.nbytes());
            s.owned_buffer = allocate_buffer(other.nbytes());
            if (bytes) std::memcpy(s.owned_buffer.get(), other.data, bytes);
            return s;
        } else {
            return static_cast<const Storage&>(other);
        }
    }

    void repoint_data(const ArrayImpl& other) noexcept {
        if constexpr (is_ref) {
            this->data = this->block_table();
        } else if constexpr (is_owner) {
            this->data = this->owned_buffer.get();
        } else {
            this->data = other.data;
        }
    }

    void repr_recursive(std::ostringstream& out, void* address, std::int64_t axis, std::int64_t indent,
                        std::int64_t edge_items) const {
        auto write = [&]<class T>() {
            repr_recursive_dispatched<T>(out, address, axis, indent, edge_items);
        };
        dispatch(this->dtype_, write);
    }
};

using Tavrel = ArrayImpl<TavrelOffsetsPolicy, OwnerPolicy>;
using TavrelRef = ArrayImpl<TavrelOffsetsPolicy, RefPolicy>;
using TavrelView = ArrayImpl<TavrelOffsetsPolicy, ViewPolicy>;
using SOArray = ArrayImpl<SOArrayPolicy, OwnerPolicy>;
using SOArrayRef = ArrayImpl<SOArrayPolicy, RefPolicy>;
using SOArrayView = ArrayImpl<SOArrayPolicy, ViewPolicy>;

// An array of either layout as an operand: the View with its fields, which
// addresses the same memory (the array must outlive the operand). A value
// held as a Scalar becomes a 0-axis operand of its own type, which promotes as
// an array does (a NumPy scalar, unlike a Python one, is not weak).
struct ArrayOperand {
    std::variant<TavrelView, SOArrayView> view;

    template <class L, class S>
    explicit ArrayOperand(const ArrayImpl<L, S>& array) : view(array.as_view()) {}

    // The Scalar must outlive the operand.
    static ArrayOperand of_value(const Scalar& value) {
        TavrelView v;
        v.dtype_ = scalar_dtype(value);
        v.data = std::visit([](const auto& x) { return const_cast<void*>(static_cast<const void*>(&x)); }, value);
        return ArrayOperand(v);
    }
};

// Builds a dense row-major Owner of the given shape; refuses more than 10 axes,
// negative sizes and element or byte counts that overflow 64 bits.
template <class Layout>
ArrayImpl<Layout, OwnerPolicy> make_owner(const std::int64_t* sizes, std::int64_t ndim, DType type);

}  // namespace tavrel
