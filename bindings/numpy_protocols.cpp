#include "numpy_protocols.hpp"

#include <pybind11/numpy.h>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "dtype_like.hpp"
#include "index_key.hpp"
#include "object/layout.hpp"
#include "numpy_interop.hpp"
#include "operators.hpp"
#include "reductions.hpp"

namespace pytavrel {

namespace {

py::module_ numpy() { return py::module_::import("numpy"); }

bool is_read_only(py::handle obj) {
    bool read_only = false;
    visit_module_array_class(obj, [&]<class Array>() { read_only = record_of<Array>(obj).read_only; });
    return read_only;
}

// NumPy's dtype of the elements of obj, an array of the module or an ndarray;
// None for other objects.
py::object dtype_of(py::handle obj) {
    py::object dtype = py::none();
    if (!visit_module_array_class(obj, [&]<class Array>() { dtype = numpy_dtype_of(record_of<Array>(obj).dtype()); }))
        if (py::isinstance<py::array>(obj)) dtype = obj.attr("dtype");
    return dtype;
}

// The owning class of the layout of obj, an array of the module.
py::object owner_class_of(py::handle obj) {
    py::object cls;
    visit_module_array_class(obj, [&]<class Array>() {
        cls = py::reinterpret_borrow<py::object>(
            reinterpret_cast<PyObject*>(RegisteredClass<typename Array::Owner>::current()->type));
    });
    return cls;
}

void assign_all(py::handle target, py::handle source) { target.attr("__setitem__")(py::ellipsis(), source); }

// Arrays of the module exported, inside lists and tuples too.
py::object exported_deep(py::handle obj) {
    if (is_module_array(obj)) return exported_if_module_array(obj);
    if (PyList_CheckExact(obj.ptr()) || PyTuple_CheckExact(obj.ptr())) {
        py::list items;
        for (const py::handle item : obj) items.append(exported_deep(item));
        if (PyList_CheckExact(obj.ptr())) return std::move(items);
        return py::tuple(items);
    }
    return py::reinterpret_borrow<py::object>(obj);
}

// Outputs that are arrays of the module: NumPy writes into an exported copy of
// each (holding its current values, which a where= mask keeps), and the copy is
// then written back. A read-only output is refused before anything runs.
class WrittenBack {
public:
    py::object stand_in(py::handle out) {
        if (!is_module_array(out)) return py::reinterpret_borrow<py::object>(out);
        if (is_read_only(out)) throw py::value_error("assignment destination is read-only");
        py::object copy = exported_if_module_array(out);
        pairs_.emplace_back(py::reinterpret_borrow<py::object>(out), copy);
        return copy;
    }

    py::object stand_in_each(py::handle out) {
        if (!PyTuple_Check(out.ptr())) return stand_in(out);
        py::list items;
        for (const py::handle o : out) items.append(stand_in(o));
        return py::tuple(items);
    }

    // Writes the copies back and gives the result with each copy replaced by its array.
    py::object finish(const py::object& result) {
        for (const auto& [ours, copy] : pairs_) assign_all(ours, copy);
        if (PyTuple_Check(result.ptr())) {
            py::list items;
            for (const py::handle r : result) items.append(original(r));
            return py::tuple(items);
        }
        return original(result);
    }

private:
    py::object original(py::handle r) const {
        for (const auto& [ours, copy] : pairs_)
            if (r.is(copy)) return ours;
        return py::reinterpret_borrow<py::object>(r);
    }

    std::vector<std::pair<py::object, py::object>> pairs_;
};

py::object call_on_exported(const py::object& callable, const py::tuple& args, const py::dict& kwargs,
                            std::size_t positional_outs_from) {
    WrittenBack outs;
    py::list call_args;
    for (std::size_t i = 0; i < args.size(); ++i)
        call_args.append(i >= positional_outs_from ? outs.stand_in(args[i]) : exported_deep(args[i]));
    py::dict call_kwargs;
    for (const auto& [name, value] : kwargs)
        call_kwargs[name] = name.equal(py::str("out")) ? outs.stand_in_each(value) : exported_deep(value);
    return outs.finish(callable(*py::tuple(call_args), **call_kwargs));
}

// ---- ufuncs ----

// The ufuncs whose loops the operators of the classes run, by ufunc name, with
// the operator module's function that reaches them.
std::optional<const char*> operator_of_ufunc(std::string_view name, std::size_t nin) {
    static constexpr std::pair<std::string_view, const char*> binary[] = {
        {"add", "add"}, {"subtract", "sub"}, {"multiply", "mul"}, {"divide", "truediv"},
        {"true_divide", "truediv"}, {"floor_divide", "floordiv"}, {"remainder", "mod"}, {"power", "pow"},
        {"equal", "eq"}, {"not_equal", "ne"}, {"less", "lt"}, {"less_equal", "le"}, {"greater", "gt"},
        {"greater_equal", "ge"}};
    static constexpr std::pair<std::string_view, const char*> unary[] = {
        {"negative", "neg"}, {"positive", "pos"}, {"absolute", "abs"}, {"invert", "invert"}};
    if (nin == 2)
        for (const auto& [ufunc, op] : binary)
            if (ufunc == name) return op;
    if (nin == 1)
        for (const auto& [ufunc, op] : unary)
            if (ufunc == name) return op;
    return std::nullopt;
}

// A ufunc call with one output that is an array of the module, computed by the
// operators and written into that output. Empty when the call needs NumPy:
// keywords other than out and casting, a where= mask, an input whose class
// overrides __array_ufunc__ (NumPy hands the call to it), no loop here, or a
// result NumPy's casting rule does not let into the output (NumPy then raises).
std::optional<py::object> native_call_into(const py::object& ufunc, const py::args& args, const py::kwargs& kwargs) {
    const std::size_t nin = ufunc.attr("nin").cast<std::size_t>();
    if (ufunc.attr("nout").cast<std::size_t>() != 1) return std::nullopt;
    py::object out;
    if (args.size() == nin + 1) out = args[nin];
    else if (args.size() != nin) return std::nullopt;
    py::object casting = py::str("same_kind");
    for (const auto& [key, value] : kwargs) {
        const std::string name = py::str(key);
        if (name == "out" && !out) {
            out = py::reinterpret_borrow<py::object>(value);
            if (PyTuple_Check(out.ptr()) && py::len(out) == 1) out = out[py::int_(0)];
        } else if (name == "casting") {
            casting = py::reinterpret_borrow<py::object>(value);
        } else if (!(name == "where" && value.is(py::bool_(true)))) {
            return std::nullopt;
        }
    }
    if (!out || !is_module_array(out)) return std::nullopt;
    for (std::size_t i = 0; i < nin; ++i)
        if (ufunc_override_of(args[i]) != UfuncOverride::none) return std::nullopt;
    const auto op = operator_of_ufunc(ufunc.attr("__name__").cast<std::string>(), nin);
    if (!op) return std::nullopt;
    if (is_read_only(out)) throw py::value_error("assignment destination is read-only");
    const py::object function = py::module_::import("operator").attr(*op);
    py::object result;
    try {
        result = nin == 2 ? function(args[0], args[1]) : function(args[0]);
    } catch (py::error_already_set& e) {
        // No loop here for these operands (NumPy may have one).
        if (e.matches(PyExc_TypeError)) return std::nullopt;
        throw;
    }
    const py::object result_dtype = dtype_of(result);
    if (result_dtype.is_none()) return std::nullopt;
    if (!numpy().attr("can_cast")(result_dtype, dtype_of(out), casting).cast<bool>()) return std::nullopt;
    assign_all(out, result);
    return out;
}

}  // namespace

py::object array_ufunc(const py::object& ufunc, const std::string& method, const py::args& args,
                       const py::kwargs& kwargs) {
    if (method == "__call__") {
        if (auto written = native_call_into(ufunc, args, kwargs)) return *written;
        // The conjugate of an array of the module is one of its methods (NumPy's
        // ufunc gives int8 for bool, which stays NumPy's).
        if (args.size() == 1 && kwargs.empty() && is_module_array(args[0]) &&
            ufunc.attr("__name__").cast<std::string>() == "conjugate" &&
            !dtype_of(args[0]).equal(numpy().attr("dtype")("bool")))
            return args[0].attr("conj")();
    }
    py::object target = method == "__call__" ? ufunc : ufunc.attr(method.c_str());
    if (method == "at" && args.size() >= 1 && is_module_array(args[0])) {
        // "at" works in place on its first operand: on a copy, which is then written back.
        WrittenBack operand;
        py::list call_args;
        call_args.append(operand.stand_in(args[0]));
        for (std::size_t i = 1; i < args.size(); ++i) call_args.append(exported_deep(args[i]));
        operand.finish(target(*py::tuple(call_args)));
        return py::none();
    }
    const std::size_t nin = ufunc.attr("nin").cast<std::size_t>();
    return call_on_exported(target, args, kwargs, method == "__call__" ? nin : args.size());
}

// ---- functions ----

namespace {

// The methods that NumPy's functions of the same name (or the name given)
// reach with the same arguments. A name whose method the class lacks goes to
// NumPy on exported copies.
std::optional<const char*> method_of_function(std::string_view name) {
    static constexpr std::pair<std::string_view, const char*> methods[] = {
        {"sum", "sum"}, {"mean", "mean"}, {"min", "min"}, {"max", "max"}, {"amin", "min"}, {"amax", "max"},
        {"std", "std"}, {"var", "var"}, {"prod", "prod"}, {"any", "any"}, {"all", "all"},
        {"argmin", "argmin"}, {"argmax", "argmax"}, {"cumsum", "cumsum"}, {"cumprod", "cumprod"},
        {"clip", "clip"}, {"round", "round"}, {"around", "round"}, {"nonzero", "nonzero"},
        {"transpose", "transpose"}, {"swapaxes", "swapaxes"}, {"reshape", "reshape"}, {"ravel", "ravel"}};
    for (const auto& [function, method] : methods)
        if (function == name) return method;
    return std::nullopt;
}

// Functions that read only shapes and dtypes: they run on stand-ins, ndarrays
// of the same shape and dtype that address a single element.
bool reads_only_shape_and_dtype(std::string_view name) {
    for (const std::string_view n : {"shape", "ndim", "size", "result_type", "can_cast", "iscomplexobj", "isrealobj"})
        if (n == name) return true;
    return false;
}

py::object stand_in_deep(py::handle obj) {
    if (is_module_array(obj)) {
        const py::object shape = obj.attr("shape");
        return numpy().attr("broadcast_to")(numpy().attr("empty")(py::tuple(), dtype_of(obj)), shape);
    }
    if (PyList_CheckExact(obj.ptr()) || PyTuple_CheckExact(obj.ptr())) {
        py::list items;
        for (const py::handle item : obj) items.append(stand_in_deep(item));
        if (PyList_CheckExact(obj.ptr())) return std::move(items);
        return py::tuple(items);
    }
    return py::reinterpret_borrow<py::object>(obj);
}

py::object call_method(const py::tuple& args, const py::dict& kwargs, const char* method) {
    // numpy.transpose(a, axes=...) and numpy.reshape(a, shape=...) may name the
    // argument that the methods take positionally.
    const std::string_view positional = std::string_view(method) == "transpose" ? "axes"
                                        : std::string_view(method) == "reshape" ? "shape"
                                                                                : "";
    py::list rest;
    for (std::size_t i = 1; i < args.size(); ++i) rest.append(args[i]);
    py::dict renamed;
    for (const auto& [key, value] : kwargs) {
        // numpy.clip names its bounds a_min and a_max as well as min and max.
        const std::string name = py::str(key);
        if (!positional.empty() && name == positional && args.size() == 1)
            rest.append(value);
        else
            renamed[py::str(name == "a_min" ? "min" : name == "a_max" ? "max" : name)] = value;
    }
    return args[0].attr(method)(*py::tuple(rest), **renamed);
}

// numpy.copyto(dst, src, casting="same_kind", where=True) into an array of
// the module. An array source with no mask is assigned directly; anything
// else (Python values, masks) goes through NumPy into a copy of dst.
py::object copy_to(const py::object& func, const py::tuple& args, const py::dict& kwargs) {
    static const char* names[] = {"dst", "src", "casting", "where"};
    py::object given[4];
    for (std::size_t i = 0; i < args.size() && i < 4; ++i) given[i] = args[i];
    for (const auto& [key, value] : kwargs) {
        const std::string name = py::str(key);
        bool known = false;
        for (int i = 0; i < 4; ++i)
            if (name == names[i]) given[i] = py::reinterpret_borrow<py::object>(value), known = true;
        if (!known) throw py::type_error("copyto() got an unexpected keyword argument '" + name + "'");
    }
    if (args.size() > 4 || !given[0] || !given[1]) throw py::type_error("copyto() takes from 2 to 4 arguments");
    const py::object& dst = given[0];
    if (!is_module_array(dst)) return call_on_exported(func, args, kwargs, args.size());
    if (is_read_only(dst)) throw py::value_error("assignment destination is read-only");
    const py::object casting = given[2] ? given[2] : py::str("same_kind");
    const py::object src_dtype = dtype_of(given[1]);
    if (!src_dtype.is_none() && (!given[3] || given[3].is(py::bool_(true)))) {
        const py::object dst_dtype = dtype_of(dst);
        if (!numpy().attr("can_cast")(src_dtype, dst_dtype, casting).cast<bool>())
            throw py::type_error("Cannot cast array data from " + py::repr(src_dtype).cast<std::string>() + " to " +
                                 py::repr(dst_dtype).cast<std::string>() + " according to the rule " +
                                 py::repr(casting).cast<std::string>());
        assign_all(dst, given[1]);
        return py::none();
    }
    WrittenBack target;
    py::dict call_kwargs;
    call_kwargs["casting"] = casting;
    if (given[3]) call_kwargs["where"] = exported_deep(given[3]);
    target.finish(func(target.stand_in(dst), exported_deep(given[1]), **call_kwargs));
    return py::none();
}

// numpy.stack and numpy.concatenate of arrays of the module into a new Owner
// of the first one's layout, each piece written where it lies in the result.
// Empty when NumPy must do it (other operands, out=, dtype=, casting=, axis=None).
std::optional<py::object> join(std::string_view name, const py::tuple& args, const py::dict& kwargs) {
    if (args.size() < 1 || args.size() > 2) return std::nullopt;
    py::object axis = args.size() == 2 ? args[1] : py::object(py::int_(0));
    for (const auto& [key, value] : kwargs) {
        if (py::str(key).cast<std::string>() != "axis" || args.size() == 2) return std::nullopt;
        axis = py::reinterpret_borrow<py::object>(value);
    }
    if (axis.is_none() || !py::isinstance<py::sequence>(args[0]) || py::isinstance<py::str>(args[0]))
        return std::nullopt;
    const py::list arrays(args[0]);
    if (arrays.empty()) return std::nullopt;
    std::vector<py::tuple> shapes;
    py::list dtypes;
    for (const py::handle a : arrays) {
        if (!is_module_array(a)) return std::nullopt;
        shapes.emplace_back(a.attr("shape"));
        dtypes.append(dtype_of(a));
    }
    const py::object dtype = numpy().attr("result_type")(*dtypes);
    const std::int64_t ndim = static_cast<std::int64_t>(shapes[0].size());
    py::list shape(shapes[0]);
    std::int64_t k = 0;
    if (name == "stack") {
        for (std::size_t i = 1; i < shapes.size(); ++i)
            if (!shapes[i].equal(shapes[0])) throw py::value_error("all input arrays must have the same shape");
        k = axis_argument(axis, ndim + 1);
        shape.insert(k, py::int_(arrays.size()));
    } else {
        if (ndim == 0) throw py::value_error("zero-dimensional arrays cannot be concatenated");
        k = axis_argument(axis, ndim);
        std::int64_t total = 0;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const auto n = static_cast<std::int64_t>(shapes[i].size());
            if (n != ndim)
                throw py::value_error("all the input arrays must have same number of dimensions, but the array at "
                                      "index 0 has " + std::to_string(ndim) + " dimension(s) and the array at index " +
                                      std::to_string(i) + " has " + std::to_string(n) + " dimension(s)");
            for (std::int64_t d = 0; d < ndim; ++d)
                if (d != k && !shapes[i][d].equal(shapes[0][d]))
                    throw py::value_error(
                        "all the input array dimensions except for the concatenation axis must match exactly, but "
                        "along dimension " + std::to_string(d) + ", the array at index 0 has size " +
                        py::str(shapes[0][d]).cast<std::string>() + " and the array at index " + std::to_string(i) +
                        " has size " + py::str(shapes[i][d]).cast<std::string>());
            total += shapes[i][k].cast<std::int64_t>();
        }
        shape[k] = py::int_(total);
    }
    py::object result = owner_class_of(arrays[0])(shape, dtype);
    std::int64_t start = 0;
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        py::list key;
        for (std::int64_t d = 0; d < k; ++d) key.append(py::slice(py::none(), py::none(), py::none()));
        if (name == "stack") {
            key.append(py::int_(i));
        } else {
            const std::int64_t n = shapes[i][k].cast<std::int64_t>();
            key.append(py::slice(py::int_(start), py::int_(start + n), py::none()));
            start += n;
        }
        result.attr("__setitem__")(py::tuple(key), arrays[i]);
    }
    return result;
}

}  // namespace

py::object array_function(const py::object& func, const py::object& /*types*/, const py::tuple& args,
                          const py::dict& kwargs) {
    const py::object name_object = py::getattr(func, "__name__", py::none());
    const std::string name = name_object.is_none() ? std::string() : name_object.cast<std::string>();
    const py::module_ np = numpy();
    const bool numpy_function = !name.empty() && py::hasattr(np, name.c_str()) && py::object(np.attr(name.c_str())).is(func);
    if (numpy_function && args.size() >= 1) {
        const bool part = (name == "real" || name == "imag") && args.size() == 1 && kwargs.empty();
        if (const auto method = part ? std::optional<const char*>(name.c_str()) : method_of_function(name))
            // real and imag are properties of every class: probing them with hasattr would
            // run the getter and leave its error (complex256 parts) unraisable.
            if (is_module_array(args[0]) && (part || py::hasattr(args[0], *method))) {
                try {
                    if (part) return args[0].attr(*method);
                    return call_method(args, kwargs, *method);
                } catch (py::error_already_set& e) {
                    // What the method refuses (a result type no array here holds, an
                    // argument form it does not take) NumPy computes or refuses itself.
                    if (!e.matches(PyExc_TypeError)) throw;
                }
            }
        if (reads_only_shape_and_dtype(name)) {
            py::dict stand_in_kwargs;
            for (const auto& [key, value] : kwargs) stand_in_kwargs[key] = stand_in_deep(value);
            return func(*stand_in_deep(args), **stand_in_kwargs);
        }
        if (name == "copyto") return copy_to(func, args, kwargs);
        if (name == "stack" || name == "concatenate")
            if (auto joined = join(name, args, kwargs)) return *joined;
        if (name == "where" && args.size() == 3 && kwargs.empty()) {
            const py::object chosen = call_on_exported(func, args, kwargs, args.size());
            for (const py::handle a : args)
                if (is_module_array(a)) {
                    py::object result;
                    try {
                        result = owner_class_of(a)(chosen.attr("shape"), chosen.attr("dtype"));
                    } catch (py::error_already_set& e) {
                        // A result type no array of the module holds stays an ndarray.
                        if (e.matches(PyExc_TypeError)) return chosen;
                        throw;
                    }
                    assign_all(result, chosen);
                    return result;
                }
        }
    }
    return call_on_exported(func, args, kwargs, args.size());
}

}  // namespace pytavrel
