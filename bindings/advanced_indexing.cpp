/*
 * Collects the mask and integer-array entries of an index key and turns them into the index the
 * library gathers and scatters with. A mask is first checked against the axes it covers, then
 * replaced by one position array per axis. finish() runs after the last entry: it builds a view
 * over each position array and places the broadcast axes. The index it returns points into the key
 * object itself, so the key must stay alive and in place while the index is used.
 */
#include "advanced_indexing.hpp"

#include <string>

#include "numpy_interop.hpp"

namespace pytavrel {

namespace {

using Positions = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;

}  // namespace

void check_mask_extents(const std::int64_t* mask_shape, std::int64_t mask_ndim, std::int64_t reported_axis,
                        const std::int64_t* extents) {
    // Here reported_axis only shifts the axis number in the message; extents[0] belongs to the
    // mask's first axis. A (2, 3) mask over extents (2, 4) with reported_axis 1 fails at k = 1 and
    // names axis 2.
    for (std::int64_t k = 0; k < mask_ndim; ++k) {
        if (mask_shape[k] != extents[k])
            throw py::index_error("boolean index did not match indexed array along axis " +
                                  std::to_string(reported_axis + k) + "; size of axis is " +
                                  std::to_string(extents[k]) + " but size of corresponding boolean axis is " +
                                  std::to_string(mask_shape[k]));
    }
}

void AdvancedKey::add_mask(const py::array& mask, std::int64_t axis, std::int64_t reported_axis,
                           const std::int64_t* extents) {
    const py::ssize_t ndim = mask.ndim();
    if (ndim == 0) {
        // A 0-d mask indexes a new axis of extent 1: position 0 if true, none if false.
        const bool selected = mask.attr("item")().cast<bool>();
        Positions positions(py::ssize_t(selected ? 1 : 0));
        if (selected) positions.mutable_at(0) = 0;
        add(axis, reported_axis, std::move(positions));
        return;
    }
    std::int64_t mask_shape[tavrel::kMaxAxes];
    for (py::ssize_t k = 0; k < ndim; ++k) mask_shape[k] = mask.shape(k);
    check_mask_extents(mask_shape, ndim, reported_axis, extents);
    const py::tuple nonzero = mask.attr("nonzero")();
    // A two-axis mask at axis 1 therefore fills axes 1 and 2 and uses two of the kMaxAxes entries.
    for (py::ssize_t k = 0; k < ndim; ++k) add(axis + k, reported_axis + k, nonzero[static_cast<std::size_t>(k)]);
}

const tavrel::AdvancedIndex& AdvancedKey::finish() {
    for (std::int64_t j = 0; j < index_.count; ++j) {
        auto array = py::reinterpret_borrow<py::array>(arrays_[j]);
        // Byte-swapped positions are read from a copy in the machine's order.
        if (!array.dtype().attr("isnative").cast<bool>()) {
            array = array.attr("astype")(array.dtype().attr("newbyteorder")("="));
            // The operand built below addresses this copy's memory, so the key must own it beyond
            // this iteration.
            arrays_[j] = array;
        }
        if (array.ndim() > tavrel::kMaxAxes)
            throw py::index_error("an array has at most " + std::to_string(tavrel::kMaxAxes) + " axes, got " +
                                  std::to_string(array.ndim()));
        operands_[j].emplace(pyarray_to_view<tavrel::TavrelView>(array));
        index_.positions[j] = &*operands_[j];
    }
    // NumPy keeps the broadcast axes where the indexed axes were when those are
    // adjacent, and puts them first otherwise.
    bool adjacent = true;
    // Axes 1, 2 give result_axis 1; axes 0, 2 give 0. A single entry counts as adjacent.
    for (std::int64_t j = 1; j < index_.count; ++j) adjacent = adjacent && index_.axes[j] == index_.axes[j - 1] + 1;
    index_.result_axis = adjacent ? index_.axes[0] : 0;
    return index_;
}

}  // namespace pytavrel
