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
// A Tavrel record with an indirect axis adds post_offset bytes to every
// element after the lookup (a slice or a complex part that moves the start of
// every block); records without one keep it 0 and move data instead.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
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

// A read-only operand of either layout and any storage; defined below.
struct ArrayOperand;

// An advanced index over some axes of a View that keeps those axes whole: for
// each indexed axis, an array of positions along it (integers of any type;
// negative ones count from the end), the arrays broadcast together by NumPy's
// rules. The broadcast axes replace the indexed axes in the result, placed
// before the kept axis numbered result_axis (NumPy puts them where the
// indexed axes were when nothing stands between their entries in the key,
// otherwise first).
struct AdvancedIndex {
    std::int64_t count = 0;
    std::int64_t axes[kMaxAxes] = {};           // the indexed axes of the View, increasing
    std::int64_t reported_axes[kMaxAxes] = {};  // the axis each one is named as in an out-of-bounds error
    const ArrayOperand* positions[kMaxAxes] = {};
    std::int64_t result_axis = 0;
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

// Sizes (a shape, or strides) as NumPy writes them in messages: "(3,4)",
// "(3,)", "()"; the separator ", " gives the form Python prints tuples in.
std::string shape_text(const std::int64_t* sizes, std::int64_t ndim, const char* separator = ",");

// The block a table entry (at address `entry`) names, plus the bytes every
// element adds after the lookup: the one place a block address is read.
inline char* block_at(const char* entry, std::int64_t post_offset) noexcept {
    return *reinterpret_cast<char* const*>(entry) + post_offset;
}

template <class Derived>
struct LayoutPolicy {
    AxisTable shape{};
    std::int64_t ndim_ = 0;
    AxisTable strides{};
    std::int64_t buffer_axis = -1;
    AxisTable axis_offsets{};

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
    // Bytes added to a block address after the indirect axis's lookup (0 when
    // there is no indirect axis).
    std::int64_t post_offset = 0;

    bool is_indirect(std::int64_t k) const noexcept { return k == buffer_axis; }
    // Moves every element by `bytes` (after the lookup when there is an indirect axis).
    void add_element_offset(void*& data, std::int64_t bytes) noexcept {
        if (buffer_axis < 0) data = static_cast<char*>(data) + bytes;
        else post_offset += bytes;
    }
};

// SOArray layout: the indirect axis buffer_axis steps in bytes between table
// entries; its axis_offsets entry is the byte offset added after the lookup.
struct SOArrayPolicy : LayoutPolicy<SOArrayPolicy> {
    static constexpr const char* layout_word = "SOArray";
    static constexpr std::int64_t direct_offset = -1;
    static constexpr std::int64_t ref_table_stride = 8;
    bool is_indirect(std::int64_t k) const noexcept { return k == buffer_axis; }
    // Moves every element by `bytes` (after the lookup when there is an indirect axis).
    void add_element_offset(void*& data, std::int64_t bytes) noexcept {
        if (buffer_axis < 0) data = static_cast<char*>(data) + bytes;
        else axis_offsets[buffer_axis] += bytes;
    }
};

// The element buffer of an Owner: from malloc, as NumPy's own buffers, with huge
// pages advised for large ones so that first touches fault less; freed large
// buffers go to a small bounded cache that the next large allocation reuses.
struct BufferDeleter {
    void operator()(std::byte* p) const noexcept;
};
using OwnedBuffer = std::unique_ptr<std::byte[], BufferDeleter>;
OwnedBuffer allocate_buffer(std::int64_t bytes);

struct ViewPolicy;

template <class Derived>
struct StoragePolicy {
    DType dtype_ = DType::float32;
    void* data = nullptr;
    bool read_only = std::is_same_v<Derived, ViewPolicy>;

    DType dtype() const noexcept { return dtype_; }
    std::int64_t itemsize() const noexcept { return itemsize_of(dtype_); }
};

struct OwnerPolicy : StoragePolicy<OwnerPolicy> {
    static constexpr const char* storage_word = "Owner";
    OwnedBuffer owned_buffer;
};

// The table of block addresses lives in the record (buffers) for up to
// kMaxBlocks blocks and in extra_buffers, owned with the record, beyond that.
struct RefPolicy : StoragePolicy<RefPolicy> {
    static constexpr const char* storage_word = "Ref";
    std::array<void*, kMaxBlocks> buffers{};
    std::vector<void*> extra_buffers;

    void** block_table() noexcept { return extra_buffers.empty() ? buffers.data() : extra_buffers.data(); }
};

struct ViewPolicy : StoragePolicy<ViewPolicy> {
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
// The name of NumPy's ufunc op follows ("add", "less_equal", ...).
const char* ufunc_name(BinOp op);
// negative, positive, absolute, invert.
enum class UnaryOp : std::int32_t { negative, positive, absolute, invert };

// NumPy's rules for NumPy scalars (strong operands, unlike Python's) where no
// element type here holds NumPy's answer or NumPy converts them specially:
// Whether an extended-precision real NumPy scalar can be the other operand of
// op with an array of type `array`: comparisons, logical operators and complex
// arrays take it as complex256, while arithmetic with a real array would
// compute in extended precision, which no array holds.
bool takes_extended_scalar(DType array, BinOp op);
// Whether a NumPy number of type `number` assigned to elements of type
// `target` is cast as NumPy casts an array (unsafe), rather than converted as
// a Python value that must fit: NumPy converts integer and floating scalars
// for signed integer elements as Python values.
bool assigned_by_cast(DType number, DType target);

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
        repr_elements(out, static_cast<std::int64_t>(prefix.size()), 3);
        out << ", dtype=" << to_string(this->dtype_) << ")";
        return out.str();
    }

    // How a key entry selects axis k: kept whole (no entry), fixed at an
    // integer position (in range, negative ones counting from the end), or
    // sliced. A slice of more than one position stays within the axis, so its
    // stride fits whenever the array's byte span does; a slice of at most one
    // position never steps, and a step that would overflow (a[::2**62]) gives
    // stride 0 there.
    AxisDescr select_axis(std::int64_t k, const IndexItem* entry = nullptr) const {
        AxisDescr d{k, this->shape[k], this->strides[k], this->axis_offsets[k], this->is_indirect(k), false, 0};
        if (!entry) return d;
        if (entry->kind == IndexItem::integer) {
            d.extent = 1;
            d.position = entry->index < 0 ? entry->index + this->shape[k] : entry->index;
            d.dropped = true;
            return d;
        }
        d.extent = entry->length;
        if (__builtin_mul_overflow(this->strides[k], entry->step, &d.stride)) {
            if (entry->length > 1) throw std::invalid_argument("slice step overflows the stride of the axis");
            d.stride = 0;
        }
        // An empty slice addresses nothing; its start may lie one step past
        // the axis, where the offset need not fit.
        const std::int64_t start = entry->length > 0 ? entry->start : 0;
        if constexpr (std::is_same_v<Layout, TavrelOffsetsPolicy>) d.position += start * this->strides[k];
        else d.extra_offset = start * this->strides[k];
        return d;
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
    void repr_elements_of(std::ostringstream& out, std::int64_t indent, std::int64_t edge_items) const;

    // ---- Views over the same elements (views.cpp) ----
    // Axis k of the result is axis order[k] (order is a permutation of the axes).
    View permuted(const std::int64_t* order) const requires is_view;
    // The real or imaginary parts of complex elements, as elements of the part's type.
    View complex_part(bool imaginary) const requires is_view;
    // The elements in row-major order with another shape of the same size,
    // when the strides allow it as NumPy decides it (a gathered axis must keep
    // its extent as one axis of its own); none otherwise.
    std::optional<View> reshaped(const std::int64_t* sizes, std::int64_t ndim) const requires is_view;
    // The elements as one axis when they lie one after another in row-major
    // order (NumPy's ravel gives a View exactly then); none otherwise.
    std::optional<View> raveled() const requires is_view;
    // A View whose axis k, of extent extents[k], steps together through the
    // axes of the array named by the bits of advances[k] (bit s for axis s),
    // from the array's first element: a diagonal steps through two axes at
    // once, a broadcast axis through none, a window's axis through the same
    // axis as its outer one. An axis of extent 1 never steps, so any number
    // of result axes may repeat it. Each axis of the array of more than one
    // element must be advanced by some result axis, and never past its end
    // (invalid_argument otherwise). None when the gathered axis would have to
    // step together with another axis, which its table cannot express.
    std::optional<View> advanced_together(const std::int64_t* extents, const std::uint32_t* advances,
                                          std::int64_t ndim) const requires is_view;
    // New read-only zeros of the array's shape and type: the imaginary part of
    // real elements as NumPy gives it.
    Owner imaginary_zeros() const requires is_view;

    // For the View a key's basic entries select: the View with new axes of
    // extent 1 at the given axis numbers of the result (increasing), and the
    // copy an advanced index reads or the elements it writes.
    View with_unit_axes(const std::int64_t* positions, std::int64_t count) const requires is_view;
    Owner gather(const AdvancedIndex& index) const requires is_view;
    void scatter(const AdvancedIndex& index, const ArrayOperand& source) const requires is_view;
    void scatter_fill(const AdvancedIndex& index, Scalar value) const requires is_view;
    // The same for a boolean mask over the axes [axis, axis + its axes) of the
    // View, whose extents it has: the result has one axis there, of the
    // positions where the mask is true, in row-major order.
    Owner gather_mask(const ArrayOperand& mask, std::int64_t axis) const requires is_view;
    void scatter_mask(const ArrayOperand& mask, std::int64_t axis, const ArrayOperand& source) const requires is_view;
    void scatter_mask_fill(const ArrayOperand& mask, std::int64_t axis, Scalar value) const requires is_view;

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

    // NumPy's text of the elements, lines after the first indented by `indent`,
    // summarised with edge_items at each end of long axes.
    void repr_elements(std::ostringstream& out, std::int64_t indent, std::int64_t edge_items) const {
        auto write = [&]<class T>() { repr_elements_of<T>(out, indent, edge_items); };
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

// Whether two arrays may address a common byte (conservative: compares the
// address ranges of every block each one reads).
bool may_share_memory(const ArrayOperand& a, const ArrayOperand& b);

// Where the elements lie when they lie as a strided ndarray's (no indirect
// axis, or one of at most one position): the address of element 0 and a byte
// stride per axis. Empty for an array gathered over several blocks.
struct StridedMemory {
    void* data = nullptr;
    AxisTable strides{};
};
std::optional<StridedMemory> strided_memory(const ArrayOperand& a);

// The indirect axis of an array gathered over several blocks, with the block
// each of its positions names (the table entry's address, before the bytes the
// other axes add). Empty for an array whose elements lie as a strided ndarray's.
struct GatheredBlocks {
    std::int64_t axis = -1;
    std::vector<const void*> blocks;
};
std::optional<GatheredBlocks> gathered_blocks(const ArrayOperand& a);

// Builds a dense row-major Owner of the given shape; refuses more than 10 axes,
// negative sizes and element or byte counts that overflow 64 bits.
template <class Layout>
ArrayImpl<Layout, OwnerPolicy> make_owner(const std::int64_t* sizes, std::int64_t ndim, DType type);

// A View over elements laid out as a strided ndarray's: element 0 at data,
// byte strides, at most 10 axes.
template <class Layout>
ArrayImpl<Layout, ViewPolicy> strided_view(void* data, DType type, std::int64_t ndim, const std::int64_t* shape,
                                           const std::int64_t* strides, bool read_only) {
    ArrayImpl<Layout, ViewPolicy> v;
    v.ndim_ = ndim;
    v.axis_offsets.fill(Layout::direct_offset);
    for (std::int64_t k = 0; k < ndim; ++k) {
        v.shape[k] = shape[k];
        v.strides[k] = strides[k];
    }
    v.buffer_axis = -1;
    v.dtype_ = type;
    v.data = data;
    v.read_only = read_only;
    return v;
}

// A Ref over blocks that share one shape, byte strides and element type (at
// most 9 axes): its axis 0, the indirect one, selects the block.
template <class Layout>
ArrayImpl<Layout, RefPolicy> gathered_ref(const std::vector<void*>& blocks, DType type, std::int64_t ndim,
                                          const std::int64_t* shape, const std::int64_t* strides, bool read_only) {
    ArrayImpl<Layout, RefPolicy> r;
    r.ndim_ = ndim + 1;
    r.axis_offsets.fill(Layout::direct_offset);
    r.axis_offsets[0] = 0;
    r.shape[0] = static_cast<std::int64_t>(blocks.size());
    r.strides[0] = Layout::ref_table_stride;
    for (std::int64_t k = 0; k < ndim; ++k) {
        r.shape[k + 1] = shape[k];
        r.strides[k + 1] = strides[k];
    }
    r.buffer_axis = 0;
    r.dtype_ = type;
    if (blocks.size() > static_cast<std::size_t>(kMaxBlocks)) r.extra_buffers = blocks;
    else std::copy(blocks.begin(), blocks.end(), r.buffers.begin());
    r.data = r.block_table();
    r.read_only = read_only;
    return r;
}

}  // namespace tavrel
