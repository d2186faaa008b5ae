#include "numpy_protocols.hpp"

#include <pybind11/numpy.h>

#include <optional>
#include <tuple>
#include <string_view>
#include <utility>
#include <vector>

#include "dtype_like.hpp"
#include "index_key.hpp"
#include "object/layout.hpp"
#include "numpy_interop.hpp"
#include "operators.hpp"
#include "reductions.hpp"
#include "view_functions.hpp"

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

// obj with each array of the module replaced by replace(array), inside lists
// and tuples too.
template <class Replace>
py::object with_module_arrays_replaced(py::handle obj, const Replace& replace) {
    if (is_module_array(obj)) return replace(obj);
    if (PyList_CheckExact(obj.ptr()) || PyTuple_CheckExact(obj.ptr())) {
        py::list items;
        for (const py::handle item : obj) items.append(with_module_arrays_replaced(item, replace));
        if (PyList_CheckExact(obj.ptr())) return items;
        return py::tuple(items);
    }
    return py::reinterpret_borrow<py::object>(obj);
}

// Arrays of the module exported, inside lists and tuples too.
py::object exported_deep(py::handle obj) { return with_module_arrays_replaced(obj, exported_if_module_array); }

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

// The arguments of a call that NumPy writes into: the positions from first to
// end (exclusive) and the keyword argument of that name.
struct WrittenArguments {
    std::size_t first = 0;
    std::size_t end = 0;
    const char* keyword = "out";
};

py::object call_on_exported(const py::object& callable, const py::tuple& args, const py::dict& kwargs,
                            const WrittenArguments& written) {
    WrittenBack outs;
    py::list call_args;
    for (std::size_t i = 0; i < args.size(); ++i)
        call_args.append(i >= written.first && i < written.end ? outs.stand_in_each(args[i]) : exported_deep(args[i]));
    py::dict call_kwargs;
    for (const auto& [name, value] : kwargs)
        call_kwargs[name] = name.equal(py::str(written.keyword)) ? outs.stand_in_each(value) : exported_deep(value);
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

// ---- outputs that share memory ----

// An array of the module or an ndarray as the library's operand; empty for
// other objects and for ndarrays of types no array here holds.
std::optional<tavrel::ArrayOperand> operand_of(py::handle obj) {
    std::optional<tavrel::ArrayOperand> operand;
    if (visit_module_array_class(obj, [&]<class Array>() { operand.emplace(record_of<Array>(obj)); })) return operand;
    if (!py::isinstance<py::array>(obj)) return operand;
    try {
        operand.emplace(pyarray_to_view<tavrel::TavrelView>(py::reinterpret_borrow<py::array>(obj)));
    } catch (const py::builtin_exception&) {
        // An ndarray of a type no array here holds shares no element with one.
    }
    return operand;
}

// An ndarray over the elements of obj, an array of the module laid out as
// memory says; it keeps obj alive, and is read-only when obj is.
py::object memory_ndarray(py::handle obj, const tavrel::StridedMemory& memory) {
    py::object result;
    visit_module_array_class(obj, [&]<class Array>() {
        const Array& a = record_of<Array>(obj);
        result = ndarray_over_memory(obj, a.dtype(), a.ndim(), a.shape.data(), memory.strides.data(), memory.data,
                                     a.read_only);
    });
    return result;
}

// What np.shares_memory or np.may_share_memory (`function`) answers for a and b
// with max_work. The address ranges of the blocks decide first, and alone for
// may_share_memory without max_work (NumPy compares bounds only there); beyond
// them NumPy's function runs over the elements' memory, an array gathered over
// several blocks block by block. Objects that are neither arrays of the module
// nor ndarrays become new arrays in NumPy and share nothing.
bool shares_memory(const char* function, py::handle a, py::handle b, const py::object& max_work) {
    const auto a_operand = operand_of(a), b_operand = operand_of(b);
    if (!a_operand || !b_operand || !tavrel::may_share_memory(*a_operand, *b_operand)) return false;
    if (std::string_view(function) == "may_share_memory" && max_work.is_none()) return true;
    for (const auto& [gathered, other, gathered_first] : {std::tuple{a, b, true}, std::tuple{b, a, false}}) {
        const auto blocks = tavrel::gathered_blocks(gathered_first ? *a_operand : *b_operand);
        if (!blocks) continue;
        py::list key;
        for (std::int64_t k = 0; k < blocks->axis; ++k) key.append(py::slice(py::none(), py::none(), py::none()));
        key.append(0);
        for (std::size_t i = 0; i < blocks->blocks.size(); ++i) {
            key[static_cast<std::size_t>(blocks->axis)] = i;
            if (shares_memory(function, gathered[py::tuple(key)], other, max_work)) return true;
        }
        return false;
    }
    auto in_memory = [](py::handle obj, const tavrel::ArrayOperand& operand) -> py::object {
        if (!is_module_array(obj)) return py::reinterpret_borrow<py::object>(obj);
        return memory_ndarray(obj, *tavrel::strided_memory(operand));
    };
    return py::bool_(numpy().attr(function)(in_memory(a, *a_operand), in_memory(b, *b_operand), max_work));
}

// np.real_if_close and np.trim_zeros answer with their argument or a view of
// it: ours too. NumPy decides on an exported copy (which elements are close to
// real, which are trimmed); the answer is then the array itself, its real part,
// or the View over the same slices of it. Empty when NumPy's answer is none of
// those.
std::optional<py::object> view_of_value_dependent_function(const std::string& name, const py::object& func,
                                                           const py::tuple& args, const py::dict& kwargs) {
    if (args.empty() || !is_module_array(args[0])) return std::nullopt;
    const py::object array = args[0];
    const py::object exported = exported_if_module_array(array);
    py::list call_args;
    call_args.append(exported);
    for (std::size_t i = 1; i < args.size(); ++i) call_args.append(args[i]);
    const py::object answer = func(*py::tuple(call_args), **kwargs);
    if (answer.is(exported)) return array;
    if (name == "real_if_close") return array.attr("real");
    // trim_zeros: slices of the row-major export, read back from the answer's first element.
    if (!py::isinstance<py::array>(answer) || !py::object(answer.attr("base")).is(exported)) return std::nullopt;
    const auto sliced = py::reinterpret_borrow<py::array>(answer);
    const auto whole = py::reinterpret_borrow<py::array>(exported);
    auto offset = reinterpret_cast<const char*>(sliced.data()) - reinterpret_cast<const char*>(whole.data());
    py::list key;
    for (py::ssize_t k = 0; k < whole.ndim(); ++k) {
        const py::ssize_t start = whole.strides(k) > 0 ? offset / whole.strides(k) : 0;
        offset -= start * whole.strides(k);
        key.append(py::slice(start, start + sliced.shape(k), 1));
    }
    return array[py::tuple(key)];
}

// A ufunc call with several outputs that share memory with one another
// (np.divmod(x, 3, out=(x, x))). NumPy's result then depends on the order in
// which it writes the outputs, element by element, and on which outputs it
// first copies because they overlap an input; computing each output apart and
// writing one after the other loses that. So NumPy runs over the arrays' own
// memory: every output, and every input or where= mask that shares memory
// with one, is given as an ndarray over its elements. An array gathered over
// several frames has no such ndarray: the call then runs once per frame, when
// all those arrays are gathered over the same frames along the same axis of
// the result; otherwise it is refused. Empty when no output shares memory
// with another.
std::optional<py::object> call_with_shared_outputs(const py::object& target, const std::string& method,
                                                   const py::args& args, const py::kwargs& kwargs) {
    if (!kwargs.contains("out") || !PyTuple_Check(kwargs["out"].ptr())) return std::nullopt;
    const py::tuple outs = kwargs["out"];
    std::vector<std::optional<tavrel::ArrayOperand>> out_operands;
    for (const py::handle out : outs) out_operands.push_back(operand_of(out));
    bool shared = false;
    for (std::size_t i = 0; i < outs.size(); ++i)
        for (std::size_t j = i + 1; j < outs.size(); ++j)
            shared = shared || (out_operands[i] && out_operands[j] && (is_module_array(outs[i]) || is_module_array(outs[j])) &&
                                tavrel::may_share_memory(*out_operands[i], *out_operands[j]));
    if (!shared) return std::nullopt;

    // The arrays NumPy must see in place: module arrays among the outputs and
    // those among the other operands that share memory with an output.
    auto in_place = [&](py::handle obj, bool is_out) {
        if (!is_module_array(obj)) return false;
        if (is_out) return true;
        const auto operand = operand_of(obj);
        for (const auto& out : out_operands)
            if (out && tavrel::may_share_memory(*operand, *out)) return true;
        return false;
    };
    std::int64_t result_ndim = 0;
    bool one_call = true;
    auto note = [&](py::handle obj, bool is_out) {
        if (is_out && py::hasattr(obj, "shape"))
            result_ndim = std::max<std::int64_t>(result_ndim, py::len(obj.attr("shape")));
        if (!in_place(obj, is_out)) return;
        if (is_out && is_read_only(obj)) throw py::value_error("assignment destination is read-only");
        if (!tavrel::gathered_blocks(*operand_of(obj))) return;
        one_call = false;
    };
    for (const py::handle arg : args) note(arg, false);
    if (kwargs.contains("where")) note(kwargs["where"], false);
    for (const py::handle out : outs) note(out, true);

    // The call with each operand given as operand_for makes it.
    auto call_with = [&](auto&& operand_for) {
        py::list call_args;
        for (const py::handle arg : args) call_args.append(operand_for(arg, false));
        py::dict call_kwargs;
        for (const auto& [key, value] : kwargs)
            call_kwargs[key] = key.equal(py::str("where")) ? operand_for(value, false) : py::reinterpret_borrow<py::object>(value);
        py::list call_outs;
        for (const py::handle out : outs) call_outs.append(operand_for(out, true));
        call_kwargs["out"] = py::tuple(call_outs);
        target(*py::tuple(call_args), **call_kwargs);
    };
    auto in_memory = [&](py::handle obj, bool is_out) -> py::object {
        if (!in_place(obj, is_out)) return exported_deep(obj);
        return memory_ndarray(obj, *tavrel::strided_memory(*operand_of(obj)));
    };
    if (one_call) {
        call_with(in_memory);
        return outs;
    }

    const std::string name = py::str(target.attr("__name__"));
    auto refuse = [&]() {
        return py::type_error(name + ": outputs that share memory with one another (or with an input) are "
                              "supported over frames gathered along one axis of the result, the same frames for each");
    };
    // NumPy checks the call first (shapes, types, casts) on exported copies, so
    // that what it refuses is refused with its own error and nothing written.
    py::list copied_args;
    for (const py::handle arg : args) copied_args.append(exported_deep(arg));
    py::dict copied_kwargs;
    for (const auto& [key, value] : kwargs) copied_kwargs[key] = exported_deep(value);
    target(*py::tuple(copied_args), **copied_kwargs);
    if (method != "__call__") throw refuse();
    // Every array NumPy must see in place is gathered over the same frames along
    // one axis of the result (arrays align at their last axes).
    std::optional<tavrel::GatheredBlocks> frames;
    std::int64_t axis = -1;
    auto is_array_shared_with_module_output = [&](py::handle obj) {
        const auto operand = operand_of(obj);
        if (!operand) return false;
        for (std::size_t j = 0; j < outs.size(); ++j)
            if (is_module_array(outs[j]) && tavrel::may_share_memory(*operand, *out_operands[j])) return true;
        return false;
    };
    auto check = [&](py::handle obj, bool is_out) {
        if (!in_place(obj, is_out)) {
            // An ndarray output that shares memory with an array of the module is not cut by frames.
            if (is_out && is_array_shared_with_module_output(obj)) throw refuse();
            return;
        }
        const auto gathered = tavrel::gathered_blocks(*operand_of(obj));
        if (!gathered) throw refuse();
        const std::int64_t aligned = gathered->axis + result_ndim - py::len(obj.attr("shape"));
        if (!frames) frames = gathered, axis = aligned;
        if (aligned != axis || gathered->blocks != frames->blocks) throw refuse();
    };
    for (const py::handle arg : args) check(arg, false);
    if (kwargs.contains("where")) check(kwargs["where"], false);
    for (const py::handle out : outs) check(out, true);

    // Operands that are not written in place: exported once, then indexed per frame.
    std::vector<std::pair<py::object, py::object>> exported;
    auto exported_once = [&](py::handle obj) -> py::object {
        for (const auto& [original, copy] : exported)
            if (original.is(obj)) return copy;
        py::object copy = exported_deep(obj);
        if (PyList_Check(copy.ptr()) || PyTuple_Check(copy.ptr())) copy = numpy().attr("asarray")(copy);
        exported.emplace_back(py::reinterpret_borrow<py::object>(obj), copy);
        return copy;
    };
    const auto count = static_cast<std::int64_t>(frames->blocks.size());
    for (std::int64_t i = 0; i < count; ++i) {
        // obj at position i of the gathered axis, or all of it when it has no such axis.
        auto at_frame = [&](const py::object& obj) -> py::object {
            if (!py::hasattr(obj, "shape")) return obj;
            const py::tuple shape = obj.attr("shape");
            const std::int64_t k = axis - (result_ndim - static_cast<std::int64_t>(shape.size()));
            if (k < 0) return obj;
            py::list key;
            for (std::int64_t d = 0; d < k; ++d) key.append(py::slice(py::none(), py::none(), py::none()));
            key.append(py::int_(shape[k].cast<std::int64_t>() == 1 ? 0 : i));
            return obj[py::tuple(key)];
        };
        call_with([&](py::handle obj, bool is_out) -> py::object {
            if (!in_place(obj, is_out)) return at_frame(exported_once(obj));
            const py::object frame = at_frame(py::reinterpret_borrow<py::object>(obj));
            return memory_ndarray(frame, *tavrel::strided_memory(*operand_of(frame)));
        });
    }
    return outs;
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
    if (auto written = call_with_shared_outputs(target, method, args, kwargs)) return *written;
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
    return call_on_exported(target, args, kwargs,
                            method == "__call__" ? WrittenArguments{nin, args.size()} : WrittenArguments{});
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
        {"transpose", "transpose"}, {"swapaxes", "swapaxes"}, {"reshape", "reshape"}, {"ravel", "ravel"},
        {"squeeze", "squeeze"}, {"diagonal", "diagonal"}};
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
    if (!is_module_array(dst)) return call_on_exported(func, args, kwargs, {});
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

// The position of a function's out parameter when the call gives it
// positionally (np.take(a, i, None, out), np.dot(a, b, out)), read from the
// function's signature; count (no such argument) otherwise.
std::size_t positional_out_of(const py::object& func, std::size_t count) {
    if (count < 2) return count;
    const py::module_ inspect = py::module_::import("inspect");
    py::object signature;
    try {
        signature = inspect.attr("signature")(func);
    } catch (py::error_already_set& e) {
        // A callable without a signature Python can read.
        if (e.matches(PyExc_ValueError) || e.matches(PyExc_TypeError)) return count;
        throw;
    }
    const py::object kinds = inspect.attr("Parameter");
    std::size_t position = 0;
    for (const py::handle parameter : signature.attr("parameters").attr("values")()) {
        const py::object kind = parameter.attr("kind");
        if (position == count ||
            (!kind.is(kinds.attr("POSITIONAL_ONLY")) && !kind.is(kinds.attr("POSITIONAL_OR_KEYWORD"))))
            break;
        if (parameter.attr("name").cast<std::string>() == "out") return position;
        ++position;
    }
    return count;
}

// NumPy functions that write some of the values one argument gives into the
// elements of another (the target), with the positions and keywords of both.
struct SelectiveWriter {
    std::string_view name;
    std::size_t target;
    const char* target_keyword;
    std::size_t values;
    const char* values_keyword;
};

constexpr SelectiveWriter kSelectiveWriters[] = {
    {"put", 0, "a", 2, "v"},
    {"place", 0, "arr", 2, "vals"},
    {"putmask", 0, "a", 2, "values"},
    {"put_along_axis", 0, "arr", 2, "values"},
    {"fill_diagonal", 0, "a", 1, "val"},
};

// One of those functions with an array of the module as the target. NumPy
// writes into an exported copy of the target, so that index modes, casts, the
// cyclic repetition of the values and the errors are its own; it runs once
// more, with True as the values, over a mask of the target's shape, which then
// marks the elements it writes. Only those are assigned from the copy, by the
// target's own mask assignment: elements NumPy leaves alone are never written
// (some may share memory with written ones, in frames gathered twice).
py::object write_selected(const py::object& func, const SelectiveWriter& writer, const py::tuple& args,
                          const py::dict& kwargs) {
    const bool positional = args.size() > writer.target;
    const py::object target = positional                               ? py::object(args[writer.target])
                              : kwargs.contains(writer.target_keyword) ? py::object(kwargs[writer.target_keyword])
                                                                       : py::object();
    if (!target || !is_module_array(target)) return call_on_exported(func, args, kwargs, {});
    if (is_read_only(target)) throw py::value_error("assignment destination is read-only");
    const py::object written = exported_if_module_array(target);
    const py::object marks = numpy().attr("zeros")(target.attr("shape"), "bool");
    // The call with the target replaced by into; the target given again (as the
    // values, say) is the copy NumPy writes into, as an ndarray would be.
    auto call_into = [&](const py::object& into, const py::object& values) {
        auto replaced = [&](py::handle arg, bool is_target, bool is_values) -> py::object {
            if (is_target) return into;
            if (is_values && values) return values;
            if (arg.is(target) && into.is(written)) return written;
            return exported_deep(arg);
        };
        py::list call_args;
        for (std::size_t i = 0; i < args.size(); ++i)
            call_args.append(replaced(args[i], i == writer.target, i == writer.values));
        py::dict call_kwargs;
        for (const auto& [key, value] : kwargs) {
            const std::string keyword = py::str(key);
            call_kwargs[key] = replaced(value, keyword == writer.target_keyword, keyword == writer.values_keyword);
        }
        return func(*py::tuple(call_args), **call_kwargs);
    };
    py::object result = call_into(written, py::object());
    call_into(marks, py::bool_(true));
    if (marks.attr("any")().cast<bool>()) target.attr("__setitem__")(marks, py::object(written[marks]));
    return result.is(written) ? target : result;
}

}  // namespace

py::object stand_in_deep(py::handle obj) {
    return with_module_arrays_replaced(obj, [](py::handle array) -> py::object {
        return numpy().attr("broadcast_to")(numpy().attr("empty")(py::tuple(), dtype_of(array)), array.attr("shape"));
    });
}

py::object array_function(const py::object& func, const py::object& /*types*/, const py::tuple& args,
                          const py::dict& kwargs) {
    const py::object name_object = py::getattr(func, "__name__", py::none());
    const std::string name = name_object.is_none() ? std::string() : name_object.cast<std::string>();
    const py::module_ np = numpy();
    const bool numpy_function = !name.empty() && py::hasattr(np, name.c_str()) && py::object(np.attr(name.c_str())).is(func);
    if (auto viewed = view_function(func, args, kwargs)) return *viewed;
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
        // numpy.where(condition) is numpy.nonzero(condition), to the classes of its results.
        if (name == "where" && args.size() == 1 && kwargs.empty() && is_module_array(args[0]))
            return call_method(args, kwargs, "nonzero");
        if (name == "copyto") return copy_to(func, args, kwargs);
        if (name == "real_if_close" || name == "trim_zeros")
            if (auto viewed = view_of_value_dependent_function(name, func, args, kwargs)) return *viewed;
        if ((name == "shares_memory" || name == "may_share_memory") && args.size() == 2 && kwargs.size() <= 1 &&
            (kwargs.empty() || kwargs.contains("max_work")))
            return py::bool_(shares_memory(name.c_str(), args[0], args[1],
                                           kwargs.empty() ? py::none() : py::object(kwargs["max_work"])));
        if (name == "stack" || name == "concatenate")
            if (auto joined = join(name, args, kwargs)) return *joined;
        if (name == "where" && args.size() == 3 && kwargs.empty()) {
            const py::object chosen = call_on_exported(func, args, kwargs, {});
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
    if (numpy_function && name == "nan_to_num") {
        // nan_to_num(x, copy=False) replaces the values in x itself.
        const py::object copy = args.size() > 1 ? args[1] : kwargs.contains("copy") ? kwargs["copy"] : py::bool_(true);
        if (!py::bool_(copy)) return call_on_exported(func, args, kwargs, {0, 1, "x"});
    }
    if (numpy_function)
        for (const SelectiveWriter& writer : kSelectiveWriters)
            if (writer.name == name) return write_selected(func, writer, args, kwargs);
    const std::size_t out = positional_out_of(func, args.size());
    return call_on_exported(func, args, kwargs, {out, out + 1});
}

}  // namespace pytavrel
