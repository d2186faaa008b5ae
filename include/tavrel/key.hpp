// An index key as NumPy reads one, and the selection it makes on an array:
// integers, slices, one ellipsis, new axes, and the entries of advanced
// indexing (integer arrays of positions and boolean masks). An ellipsis stands
// for the axes the other entries leave, none included.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tavrel/array.hpp"

namespace tavrel {

// A slice's start, stop and step as given, each of which may be absent;
// values beyond 64 bits are given clamped to its range, as Python clamps them.
struct SliceBounds {
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> stop;
    std::optional<std::int64_t> step;
};

// The slice over an axis of `extent` positions, by Python's rules for
// slice.indices: absent bounds cover the axis in the step's direction,
// negative ones count from the end, and bounds beyond the axis are clipped.
inline IndexItem resolve_slice(std::int64_t extent, const SliceBounds& bounds) {
    constexpr std::int64_t lowest = INT64_MIN, highest = INT64_MAX;
    std::int64_t step = bounds.step.value_or(1);
    if (step == 0) throw std::invalid_argument("slice step cannot be zero");
    // Python keeps -step representable.
    if (step < -highest) step = -highest;
    std::int64_t start = bounds.start.value_or(step < 0 ? highest : 0);
    std::int64_t stop = bounds.stop.value_or(step < 0 ? lowest : highest);
    const auto clip = [&](std::int64_t& bound) {
        if (bound < 0) {
            bound += extent;
            if (bound < 0) bound = step < 0 ? -1 : 0;
        } else if (bound >= extent) {
            bound = step < 0 ? extent - 1 : extent;
        }
    };
    clip(start);
    clip(stop);
    IndexItem item;
    item.kind = IndexItem::slice;
    item.start = start;
    item.stop = stop;
    item.step = step;
    if (step < 0) item.length = stop < start ? (start - stop - 1) / -step + 1 : 0;
    else item.length = start < stop ? (stop - start - 1) / step + 1 : 0;
    return item;
}

// An integer position on an axis of `extent` positions (negative ones count from the end).
inline IndexItem resolve_integer(std::int64_t value, std::int64_t extent) {
    if (value < -extent || value >= extent) throw std::out_of_range("Index out of bounds!");
    IndexItem item;
    item.kind = IndexItem::integer;
    item.index = value;
    return item;
}

// One entry of a key. The operand of positions (integers of any type) or of
// a mask (bools) belongs to the caller, who keeps it and its memory alive
// while the key and its selection are used.
struct KeyEntry {
    enum Kind : std::int32_t { integer, slice, ellipsis, newaxis, positions, mask };
    Kind kind = integer;
    std::int64_t value = 0;  // integer
    SliceBounds bounds;      // slice
    const ArrayOperand* array = nullptr;
    std::int64_t mask_axes = 0;  // mask: the axes of its operand, which it names

    // The axes of the indexed array the entry names (an ellipsis: found when selecting).
    std::int64_t axes() const { return kind == newaxis ? 0 : kind == mask ? mask_axes : 1; }
};

// The entries of a key, in fixed storage: at most one per axis of the array
// plus one new axis per axis of the result. A key given as one entry rather
// than a list (`single`) names at most the first axis, where a bad integer or
// slice is reported when it is resolved.
struct Key {
    static constexpr std::int64_t kCapacity = 2 * kMaxAxes;
    KeyEntry entries[kCapacity];
    std::int64_t count = 0;
    std::int64_t consumed = 0;  // axes named by entries other than an ellipsis
    bool has_ellipsis = false;
    bool advanced = false;
    bool single = false;

    // Appends an entry; refuses more entries than a key can hold, and a second ellipsis.
    void add(const KeyEntry& entry);
    // Refuses a key that names more axes than an array of ndim axes has.
    void check_named_axes(std::int64_t ndim) const {
        if ((!single || advanced) && consumed > ndim) throw std::out_of_range("Too many indices for array!");
    }
};

// What a key selects on a View: the View its basic entries select (with the
// axes of its advanced entries kept whole, and a new axis of extent 1 for each
// new axis), and either the advanced index over that View's axes (positions
// from index arrays, from integers among advanced entries and from the true
// elements of masks; count 0 for none) or, for a key whose one advanced entry
// is a mask of at least one axis, that mask, laid over the View's axes from
// mask_axis on. It holds the positions it made, so it stays where it is built.
template <class View>
struct Selection {
    View view;
    AdvancedIndex advanced;
    const ArrayOperand* mask = nullptr;
    std::int64_t mask_axis = 0;

    Selection() = default;
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    // The place of the next positions; refuses more than one per axis.
    std::int64_t free_slot() const {
        if (advanced.count == kMaxAxes) throw std::out_of_range("Too many indices for array!");
        return advanced.count;
    }
    // Positions along View axis `axis` (named `reported_axis` in errors).
    void add_positions(std::int64_t axis, std::int64_t reported_axis, const ArrayOperand& positions);
    // The same, from an integer, and from the true elements of a mask over
    // the axes from `axis` on (a mask of no axes indexes a new axis of
    // extent 1: position 0 if true, none if false).
    void add_integer(std::int64_t axis, std::int64_t reported_axis, std::int64_t value);
    void add_mask(std::int64_t axis, std::int64_t reported_axis, const ArrayOperand& mask);

    std::int64_t integers_[kMaxAxes] = {};
    std::vector<OwnedBuffer> held_;  // the buffers of positions made from masks
    std::vector<ArrayOperand> operands_;  // the positions, in the order of the indexed axes

    template <class V>
    friend void select(const V& array, const Key& key, Selection<V>& out);
};

// Walks a key against the axes of `array` (TavrelView or SOArrayView) into out,
// with NumPy's errors: IndexError ones as std::out_of_range.
template <class View>
void select(const View& array, const Key& key, Selection<View>& out);

}  // namespace tavrel
