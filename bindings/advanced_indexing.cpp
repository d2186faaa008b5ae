#include "advanced_indexing.hpp"

#include <string>

namespace pytavrel {

namespace {

std::string shape_text(const py::array& a) {
    std::string s = "(";
    for (py::ssize_t k = 0; k < a.ndim(); ++k) s += (k ? "," : "") + std::to_string(a.shape(k));
    return s + (a.ndim() == 1 ? ",)" : ")");
}

using Positions = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;

}  // namespace

void check_mask_extents(const std::int64_t* mask_shape, std::int64_t mask_ndim, std::int64_t reported_axis,
                        const std::int64_t* extents) {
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
    for (py::ssize_t k = 0; k < ndim; ++k) add(axis + k, reported_axis + k, nonzero[static_cast<std::size_t>(k)]);
}

const tavrel::AdvancedIndex& AdvancedKey::finish() {
    py::array arrays[tavrel::kMaxAxes];
    std::int64_t ndim = 0;
    for (std::int64_t j = 0; j < index_.count; ++j) {
        arrays[j] = py::reinterpret_borrow<py::array>(arrays_[j]);
        ndim = std::max<std::int64_t>(ndim, arrays[j].ndim());
    }
    if (ndim > tavrel::kMaxAxes)
        throw py::index_error("an array has at most " + std::to_string(tavrel::kMaxAxes) + " axes, got " +
                              std::to_string(ndim));
    index_.ndim = ndim;
    for (std::int64_t k = 0; k < ndim; ++k) index_.shape[k] = 1;
    for (std::int64_t j = 0; j < index_.count; ++j) {
        const std::int64_t lead = ndim - arrays[j].ndim();
        for (std::int64_t k = lead; k < ndim; ++k) {
            const std::int64_t extent = arrays[j].shape(k - lead);
            if (extent == index_.shape[k] || extent == 1) continue;
            if (index_.shape[k] != 1) {
                std::string shapes;
                for (std::int64_t i = 0; i < index_.count; ++i) shapes += shape_text(arrays[i]) + " ";
                throw py::index_error("shape mismatch: indexing arrays could not be broadcast together with shapes " +
                                      shapes);
            }
            index_.shape[k] = extent;
        }
    }
    py::object broadcast_to = py::module_::import("numpy").attr("broadcast_to");
    py::tuple shape(ndim);
    for (std::int64_t k = 0; k < ndim; ++k) shape[static_cast<std::size_t>(k)] = index_.shape[k];
    for (std::int64_t j = 0; j < index_.count; ++j) {
        // The converting constructor keeps NumPy's error (a MemoryError for a
        // broadcast too large to copy), which ensure() would clear.
        Positions positions(broadcast_to(arrays[j], shape));
        index_.positions[j] = positions.data();
        arrays_[j] = std::move(positions);
    }
    // NumPy keeps the broadcast axes where the indexed axes were when those are
    // adjacent, and puts them first otherwise.
    bool adjacent = true;
    for (std::int64_t j = 1; j < index_.count; ++j) adjacent = adjacent && index_.axes[j] == index_.axes[j - 1] + 1;
    index_.result_axis = adjacent ? index_.axes[0] : 0;
    return index_;
}

}  // namespace pytavrel
