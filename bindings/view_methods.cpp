/*
 * Turns the Python arguments that name axes or shapes into plain integers for the templates of the
 * header. The axis order and the sizes go into arrays the caller provides, and a bad argument
 * leaves as a Python exception before any View or Owner is made from them.
 */
#include "view_methods.hpp"

#include <pybind11/numpy.h>

#include <limits>

namespace pytavrel {

namespace {

// The entries of a method's *args: the items of a single sequence argument,
// else the arguments themselves. An ndarray of one or more axes is a sequence
// although it also has __index__ (which only its one-element forms honour).
py::tuple entries_of(const py::args& args) {
    if (args.size() != 1) return args;
    const py::handle only = args[0];
    const bool sequence = py::isinstance<py::array>(only) ? py::reinterpret_borrow<py::array>(only).ndim() > 0
                                                          : !PyIndex_Check(only.ptr()) && py::isinstance<py::sequence>(only);
    if (sequence) return py::tuple(py::reinterpret_borrow<py::sequence>(only));
    return args;
}

}  // namespace

void transpose_order(const py::args& args, std::int64_t ndim, std::int64_t* order) {
    if (args.empty() || (args.size() == 1 && args[0].is_none())) {
        for (std::int64_t k = 0; k < ndim; ++k) order[k] = ndim - 1 - k;
        return;
    }
    const py::tuple axes = entries_of(args);
    // Checked before the loop, since each k indexes both axes and order.
    if (static_cast<std::int64_t>(axes.size()) != ndim) throw py::value_error("axes don't match array");
    bool seen[tavrel::kMaxAxes] = {};
    for (std::int64_t k = 0; k < ndim; ++k) {
        order[k] = axis_argument(axes[static_cast<std::size_t>(k)], ndim);
        // As many distinct axes as the array has form a permutation, which permuted() requires.
        if (seen[order[k]]) throw py::value_error("repeated axis in transpose");
        seen[order[k]] = true;
    }
}

std::vector<std::int64_t> axis_tuple(const py::handle& axis, std::int64_t ndim, const char* argument) {
    // NumPy's function counts negative axes from the end and refuses duplicates: -1 of 3 axes
    // gives 2.
    const py::object normalize = py::module_::import("numpy.lib.array_utils").attr("normalize_axis_tuple");
    std::vector<std::int64_t> axes;
    for (const py::handle k : normalize(axis, ndim, argument ? py::object(py::str(argument)) : py::object(py::none())))
        axes.push_back(k.cast<std::int64_t>());
    return axes;
}

std::int64_t reshape_sizes(const py::args& args, std::int64_t size, std::int64_t* sizes) {
    const py::tuple given = entries_of(args);
    const auto ndim = static_cast<std::int64_t>(given.size());
    // Must precede the loop, which writes one entry of the caller's fixed-size array per size.
    if (ndim > tavrel::kMaxAxes)
        throw py::value_error("an array has at most " + std::to_string(tavrel::kMaxAxes) + " axes, got " +
                              std::to_string(ndim));
    std::int64_t unknown = -1, known = 1;
    bool overflow = false;
    std::string text = "(";
    for (std::int64_t k = 0; k < ndim; ++k) {
        sizes[k] = index_argument(given[static_cast<std::size_t>(k)], "reshape");
        if (k) text += ",";
        // Any negative size counts as the unknown one, not just -1.
        if (sizes[k] < 0) {
            if (unknown >= 0) throw py::value_error("can only specify one unknown dimension");
            unknown = k;
            text += "newaxis";
            continue;
        }
        text += std::to_string(sizes[k]);
        // After an overflow known is meaningless, so multiplication stops and the flag alone
        // refuses the shape.
        overflow = overflow || __builtin_mul_overflow(known, sizes[k], &known);
    }
    if (ndim == 1) text += ",";
    text += ")";
    // For 12 elements, (3,-1) has known 3 and leaves 4, while (5,-1) is refused. A zero beside the
    // unknown is refused too, before the division. With no entries known stays 1, so only a
    // one-element array fits.
    const bool fits = !overflow && (unknown >= 0 ? known != 0 && size % known == 0 : known == size);
    if (!fits)
        throw py::value_error("cannot reshape array of size " + std::to_string(size) + " into shape " + text);
    if (unknown >= 0) sizes[unknown] = size / known;
    return ndim;
}

}  // namespace pytavrel
