// The advanced part of a key: the positions of its integer arrays, masks and
// (alongside them) integers, broadcast together, in the form the library's
// gather and scatter take.
#pragma once

#include <optional>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "index_key.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// Refuses a mask whose extents differ from those of the axes it indexes, from
// `reported_axis` on, with NumPy's error.
void check_mask_extents(const std::int64_t* mask_shape, std::int64_t mask_ndim, std::int64_t reported_axis,
                        const std::int64_t* extents);

// Positions for some axes of the View the basic entries select, collected as
// the key is walked, then broadcast. Holds the arrays the index points into.
class AdvancedKey {
public:
    // Positions along View axis `axis` (named `reported_axis` in errors).
    void add(std::int64_t axis, std::int64_t reported_axis, py::object positions) {
        if (index_.count == tavrel::kMaxAxes) throw py::index_error("Too many indices for array!");
        index_.axes[index_.count] = axis;
        index_.reported_axes[index_.count] = reported_axis;
        arrays_[index_.count++] = std::move(positions);
    }

    // One position array per axis of a mask of `axes` axes starting at View
    // axis `axis` (indexed-array axis `reported_axis`), after checking its shape.
    void add_mask(const py::array& mask, std::int64_t axis, std::int64_t reported_axis, const std::int64_t* extents);

    // The index over the positions, which the library broadcasts together, with their axes placed in the result.
    const tavrel::AdvancedIndex& finish();

    std::int64_t count() const { return index_.count; }

private:
    tavrel::AdvancedIndex index_;
    py::object arrays_[tavrel::kMaxAxes];  // the arrays of positions, which the operands address
    std::optional<tavrel::ArrayOperand> operands_[tavrel::kMaxAxes];
};

}  // namespace pytavrel
