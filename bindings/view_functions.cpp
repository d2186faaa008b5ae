/*
 * Answers a fixed set of NumPy functions, such as moveaxis, split and broadcast_to, with Views of
 * the module's own arrays. view_function recognises the function, binds the call's arguments and
 * runs NumPy's function once with what stand_in_deep returns in place of the array. That run comes
 * first because it raises NumPy's errors for bad arguments and supplies result shapes. answer then
 * repeats the operation on the real array through a basic key, a transpose or a table of steps per
 * axis, and relies on the arguments having been accepted. An empty optional means that the call is
 * not handled here.
 */
#include "view_functions.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "numpy_protocols.hpp"
#include "view_methods.hpp"

namespace pytavrel {

namespace {

py::module_ numpy() { return py::module_::import("numpy"); }

std::int64_t ndim_of(py::handle obj) { return static_cast<std::int64_t>(py::len(obj.attr("shape"))); }

// A key of ndim whole axes, to be changed entry by entry.
py::list whole_axes(std::int64_t ndim) {
    py::list key;
    for (std::int64_t k = 0; k < ndim; ++k) key.append(py::slice());
    return key;
}

// The View the basic key selects from obj, an array of the module.
py::object view_by_key(py::handle obj, const py::list& key) {
    py::object result;
    visit_module_array_class(obj, [&]<class Array>() { result = basic_view(record_of<Array>(obj), obj, py::tuple(key)); });
    return result;
}

// The entries of axes index the key directly, so they must already be normalised to 0 and up; an
// empty list gives a View of the whole.
py::object flipped(py::handle obj, const std::vector<std::int64_t>& axes) {
    py::list key = whole_axes(ndim_of(obj));
    for (const std::int64_t k : axes) key[k] = py::slice(py::none(), py::none(), py::int_(-1));
    return view_by_key(obj, key);
}

py::object transposed(py::handle obj, const std::vector<std::int64_t>& order) {
    py::list axes;
    for (const std::int64_t k : order) axes.append(k);
    return obj.attr("transpose")(py::tuple(axes));
}

// The elements of obj along shape (the broadcast shape NumPy gave): a
// read-only View whose new and stretched axes step by nothing.
py::object broadcast_view(py::handle obj, const py::tuple& shape) {
    const auto ndim = static_cast<std::int64_t>(shape.size());
    // Broadcasting aligns shapes at their last axes, so the result has lead new axes in front. Bit
    // j of advances[r] ties result axis r to axis j of obj: shape (3, 1) broadcast to (2, 3, 4)
    // gives lead 1 and advances 0, 1, 2.
    const std::int64_t lead = ndim - ndim_of(obj);
    std::int64_t extents[tavrel::kMaxAxes];
    std::uint32_t advances[tavrel::kMaxAxes];
    for (std::int64_t r = 0; r < ndim; ++r) {
        extents[r] = shape[r].cast<std::int64_t>();
        advances[r] = r >= lead ? 1u << (r - lead) : 0u;
    }
    py::object result;
    visit_module_array_class(obj, [&]<class Array>() {
        result = stepped_together(record_of<Array>(obj).as_view(), obj, extents, advances, ndim, true);
    });
    return result;
}

// The pieces numpy.array_split cuts along axis: at the given positions, or
// into sections of sizes that differ by at most one.
py::list split_pieces(py::handle obj, const py::object& indices_or_sections, std::int64_t axis) {
    const std::int64_t total = py::tuple(obj.attr("shape"))[axis].cast<std::int64_t>();
    std::vector<py::object> points{py::int_(0)};
    // An argument whose length fails, such as a 0-d NumPy array, is read as a section count below,
    // after the error is cleared.
    if (py::hasattr(indices_or_sections, "__len__") && !py::isinstance<py::int_>(indices_or_sections) &&
        PyObject_Length(indices_or_sections.ptr()) >= 0) {
        // Positions stay Python objects and become slice bounds, so slice rules apply: [3, 20] on
        // length 10 cuts 0:3, 3:20 and the empty 20:10.
        for (const py::handle point : indices_or_sections) points.push_back(py::reinterpret_borrow<py::object>(point));
        points.push_back(py::int_(total));
    } else {
        PyErr_Clear();
        const std::int64_t sections = py::int_(indices_or_sections).cast<std::int64_t>();
        // The first extras pieces are one longer: 10 in 3 sections gives each 3, extras 1 and
        // points 0, 4, 7, 10. The division relies on NumPy's run having refused zero sections.
        const std::int64_t each = total / sections, extras = total % sections;
        std::int64_t end = 0;
        for (std::int64_t i = 0; i < sections; ++i) points.push_back(py::int_(end += each + (i < extras ? 1 : 0)));
    }
    py::list pieces;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        // The key stops at axis; basic indexing leaves the axes after it whole.
        py::list key = whole_axes(axis + 1);
        key[axis] = py::reinterpret_steal<py::object>(PySlice_New(points[i].ptr(), points[i + 1].ptr(), nullptr));
        pieces.append(view_by_key(obj, key));
    }
    return pieces;
}

// The View numpy.atleast_{1,2,3}d gives of obj with at least `least` axes.
py::object at_least(py::handle obj, std::int64_t least) {
    const std::int64_t ndim = ndim_of(obj);
    if (ndim >= least) return py::reinterpret_borrow<py::object>(obj);
    py::list key;
    if (ndim == 0) {
        for (std::int64_t k = 0; k < least; ++k) key.append(py::none());
    } else if (ndim == 1) {
        // A vector becomes a row (and, for 3 axes, a row with one depth).
        key.append(py::none());
        key.append(py::slice());
        if (least == 3) key.append(py::none());
    } else {
        // Reached only with 2 axes and least 3, where shape (m, n) becomes (m, n, 1).
        key.append(py::ellipsis());
        key.append(py::none());
    }
    return view_by_key(obj, key);
}

py::object one_or_tuple(const py::list& results) {
    if (results.size() == 1) return results[0];
    return py::tuple(results);
}

// The names of the functions, in NumPy's namespace or (where_lives) another.
struct ViewFunction {
    std::string_view name;
    const char* where_lives = "numpy";
};

// A name added here needs a branch in answer; without one it falls through to the
// sliding_window_view code at the end.
constexpr ViewFunction kViewFunctions[] = {
    {"moveaxis"}, {"rollaxis"}, {"flip"}, {"fliplr"}, {"flipud"}, {"rot90"}, {"expand_dims"},
    {"atleast_1d"}, {"atleast_2d"}, {"atleast_3d"}, {"split"}, {"array_split"}, {"hsplit"}, {"vsplit"},
    {"dsplit"}, {"unstack"}, {"matrix_transpose"}, {"diag"}, {"broadcast_to"}, {"broadcast_arrays"},
    {"sliding_window_view", "numpy.lib.stride_tricks"},
};

// given holds the caller's arguments with defaults filled in, checked the result of NumPy's own
// run. a is empty for the functions that take any number of arrays, so ndim is 0 for them and
// their branches read given instead.
py::object answer(std::string_view name, const py::dict& given, const py::object& checked, const py::object& a) {
    const std::int64_t ndim = a ? ndim_of(a) : 0;
    if (name == "moveaxis") {
        const auto source = axis_tuple(given["source"], ndim, "source");
        const auto destination = axis_tuple(given["destination"], ndim, "destination");
        // Starts with the axes that stay, then inserts the moved ones by ascending destination, so
        // that no later insertion shifts an earlier one. With 3 axes, source (0, 1) and
        // destination (2, 0): [2], then [1, 2], then [1, 2, 0].
        std::vector<std::int64_t> order;
        for (std::int64_t k = 0; k < ndim; ++k)
            if (std::find(source.begin(), source.end(), k) == source.end()) order.push_back(k);
        std::vector<std::pair<std::int64_t, std::int64_t>> moves;
        for (std::size_t i = 0; i < source.size(); ++i) moves.emplace_back(destination[i], source[i]);
        std::sort(moves.begin(), moves.end());
        for (const auto& [to, from] : moves) order.insert(order.begin() + to, from);
        return transposed(a, order);
    }
    if (name == "rollaxis") {
        const std::int64_t axis = axis_argument(given["axis"], ndim);
        std::int64_t start = py::int_(given["start"]).cast<std::int64_t>();
        if (start < 0) start += ndim;
        // start counts positions before axis is taken out, so removing an earlier axis shifts it
        // down by one: axis 0 to start 2 of 3 axes inserts into [1, 2] at 1, giving [1, 0, 2].
        if (axis < start) --start;
        std::vector<std::int64_t> order;
        for (std::int64_t k = 0; k < ndim; ++k)
            if (k != axis) order.push_back(k);
        order.insert(order.begin() + start, axis);
        return transposed(a, order);
    }
    if (name == "flip") {
        std::vector<std::int64_t> axes;
        if (given["axis"].is_none())
            for (std::int64_t k = 0; k < ndim; ++k) axes.push_back(k);
        else
            axes = axis_tuple(given["axis"], ndim);
        return flipped(a, axes);
    }
    // Axis 1 exists here because NumPy's run has refused arrays with fewer than two axes; flipud
    // relies on that run likewise for axis 0.
    if (name == "fliplr") return flipped(a, {1});
    if (name == "flipud") return flipped(a, {0});
    if (name == "rot90") {
        const py::tuple axes(given["axes"]);
        std::int64_t first = axes[0].cast<std::int64_t>(), second = axes[1].cast<std::int64_t>();
        if (first < 0) first += ndim;
        if (second < 0) second += ndim;
        // Python's modulo gives 0 to 3 for negative and huge k alike: -1 becomes 3.
        const py::object turns = given["k"].attr("__mod__")(4);
        std::vector<std::int64_t> swapped;
        for (std::int64_t k = 0; k < ndim; ++k) swapped.push_back(k);
        std::swap(swapped[first], swapped[second]);
        if (turns.equal(py::int_(0))) return view_by_key(a, whole_axes(ndim));
        if (turns.equal(py::int_(2))) return flipped(a, {first, second});
        // [[1, 2], [3, 4]] turned once: flipping the second axis gives [[2, 1], [4, 3]],
        // transposing that gives [[2, 4], [1, 3]]. Three turns take the two steps in the other
        // order.
        if (turns.equal(py::int_(1))) return transposed(flipped(a, {second}), swapped);
        return flipped(transposed(a, swapped), {second});
    }
    if (name == "expand_dims") {
        // The axes name places in the result, so they are normalised against its axis count: (3,
        // 4) with axis (0, 2) gives the key None, :, None, : and shape (1, 3, 1, 4).
        const std::int64_t result_ndim = ndim_of(checked);
        const auto axes = axis_tuple(given["axis"], result_ndim);
        py::list key;
        for (std::int64_t k = 0; k < result_ndim; ++k)
            key.append(std::find(axes.begin(), axes.end(), k) != axes.end() ? py::object(py::none())
                                                                            : py::object(py::slice()));
        return view_by_key(a, key);
    }
    if (name.starts_with("atleast_")) {
        const std::int64_t least = name[8] - '0';
        py::list results;
        for (const py::handle ary : py::tuple(given["arys"]))
            results.append(is_module_array(ary) ? at_least(ary, least)
                                                : numpy().attr(std::string(name).c_str())(ary));
        return one_or_tuple(results);
    }
    if (name.ends_with("split")) {
        // split_pieces accepts a remainder, so the rule that split and its h, v and d forms need
        // an even division rests on NumPy's run.
        const std::int64_t axis = name == "vsplit" ? 0
                                  : name == "hsplit" ? (ndim > 1 ? 1 : 0)
                                  : name == "dsplit" ? 2
                                                     : axis_argument(given["axis"], ndim);
        return split_pieces(a, given["indices_or_sections"], axis);
    }
    if (name == "unstack") {
        const std::int64_t axis = axis_argument(given["axis"], ndim);
        const std::int64_t count = py::tuple(a.attr("shape"))[axis].cast<std::int64_t>();
        py::list pieces;
        for (std::int64_t i = 0; i < count; ++i) {
            py::list key = whole_axes(axis + 1);
            key[axis] = py::int_(i);
            pieces.append(view_by_key(a, key));
        }
        return py::tuple(pieces);
    }
    if (name == "matrix_transpose") return a.attr("swapaxes")(-1, -2);
    if (name == "diag") return a.attr("diagonal")(given["k"]);
    if (name == "broadcast_to") return broadcast_view(a, checked.attr("shape"));
    if (name == "broadcast_arrays") {
        py::list results;
        for (const py::handle arg : py::tuple(given["args"])) {
            const py::object array = is_module_array(arg)
                                         ? py::reinterpret_borrow<py::object>(arg)
                                         : numpy().attr("array")(arg, py::arg("copy") = py::none(),
                                                                 py::arg("subok") = given["subok"]);
            const py::tuple shape = py::tuple(checked)[0].attr("shape");
            // An argument that already has the common shape is returned itself, not as a new View.
            // The first result tells that shape, and the loop body guarantees there is one.
            if (py::tuple(array.attr("shape")).equal(shape)) results.append(array);
            else if (is_module_array(arg)) results.append(broadcast_view(arg, shape));
            else results.append(numpy().attr("broadcast_to")(array, shape, py::arg("subok") = given["subok"]));
        }
        return py::tuple(results);
    }
    // sliding_window_view: the array's axes, each shortened by its windows,
    // then one axis per window, stepping as the axis it slides along.
    const py::tuple shape = checked.attr("shape");
    const auto result_ndim = static_cast<std::int64_t>(shape.size());
    std::vector<std::int64_t> axes;
    if (given["axis"].is_none()) {
        for (std::int64_t k = 0; k < ndim; ++k) axes.push_back(k);
    } else {
        const py::object normalize = py::module_::import("numpy.lib.array_utils").attr("normalize_axis_tuple");
        for (const py::handle k : normalize(given["axis"], ndim, py::arg("allow_duplicate") = true))
            axes.push_back(k.cast<std::int64_t>());
    }
    std::int64_t extents[tavrel::kMaxAxes];
    std::uint32_t advances[tavrel::kMaxAxes];
    // The two arrays above have fixed room, so the count is checked before they are filled.
    if (result_ndim > tavrel::kMaxAxes)
        throw py::value_error("an array has at most " + std::to_string(tavrel::kMaxAxes) + " axes, got " +
                              std::to_string(result_ndim));
    // For shape (5, 6) and window (3, 2) the result is (3, 5, 3, 2) with advances 1, 2, 1, 2: axes
    // 0 and 2 both move along source axis 0, one choosing the window and the other the place in
    // it.
    for (std::int64_t r = 0; r < result_ndim; ++r) {
        extents[r] = shape[r].cast<std::int64_t>();
        advances[r] = 1u << (r < ndim ? r : axes[r - ndim]);
    }
    const bool writeable = py::bool_(given["writeable"]);
    py::object result;
    visit_module_array_class(a, [&]<class Array>() {
        result = stepped_together(record_of<Array>(a).as_view(), a, extents, advances, result_ndim, !writeable);
    });
    return result;
}

}  // namespace

std::optional<py::object> view_function(const py::object& func, const py::tuple& args, const py::dict& kwargs) {
    // By name first: only a function of a listed name is looked up in its module.
    const py::object name_object = py::getattr(func, "__name__", py::none());
    if (!PyUnicode_Check(name_object.ptr())) return std::nullopt;
    const std::string name = name_object.cast<std::string>();
    // Identity decides and not just the name: another library's function called flip is not
    // NumPy's object and does not match.
    const ViewFunction* found = nullptr;
    for (const ViewFunction& f : kViewFunctions)
        if (f.name == name &&
            py::getattr(py::module_::import(f.where_lives), std::string(f.name).c_str(), py::none()).is(func))
            found = &f;
    if (!found) return std::nullopt;
    const py::object signature = py::module_::import("inspect").attr("signature")(func);
    const py::object bound = signature.attr("bind")(*args, **kwargs);
    bound.attr("apply_defaults")();
    // apply_defaults replaces the arguments dict, so it is fetched afterwards. given is a copy
    // that keeps the real array while the dict inside bound gets the substitute.
    const py::dict arguments = bound.attr("arguments");
    const py::dict given = arguments.attr("copy")();
    // The array argument: the first parameter (all of them for *arys and *args).
    const auto first = py::reinterpret_borrow<py::str>(*py::iter(arguments));
    const py::object array = given[first];
    const bool varargs = PyTuple_Check(array.ptr()) && (found->name.starts_with("atleast_") || found->name == "broadcast_arrays");
    if (!varargs && !is_module_array(array)) return std::nullopt;
    // diag of a vector builds a new matrix; only the 2-D case selects existing elements and can be
    // a View.
    if (found->name == "diag" && ndim_of(array) != 2) return std::nullopt;
    arguments[first] = stand_in_deep(array);
    // bound.args and bound.kwargs are read after the replacement, so NumPy receives the
    // substitute. Its exceptions propagate from here, before answer builds a View.
    const py::object checked = func(*bound.attr("args"), **bound.attr("kwargs"));
    return answer(found->name, given, checked, varargs ? py::object() : array);
}

}  // namespace pytavrel
