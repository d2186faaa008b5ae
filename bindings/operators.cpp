#include "operators.hpp"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unwind.h>

#include <opcode.h>
#include <pybind11/numpy.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "index_key.hpp"
#include "numpy_interop.hpp"
#include "scalar_caster.hpp"
#include "tavrel/dispatch.hpp"
#include "tavrel/element_access.hpp"

namespace pytavrel {
namespace {

using tavrel::BinOp;
using tavrel::DType;
using tavrel::Kind;

// Whether obj is a NumPy number or boolean scalar (numpy.number, numpy.bool;
// not datetimes, timedeltas, strings or void). The classes are looked up once
// NumPy has been imported: no NumPy scalar exists before.
bool is_numpy_number(PyObject* obj) {
    static PyObject* number = nullptr;
    static PyObject* boolean = nullptr;
    if (!number) {
        PyObject* numpy = PyImport_GetModule(py::str("numpy").ptr());
        if (!numpy) {
            PyErr_Clear();
            return false;
        }
        boolean = PyObject_GetAttrString(numpy, "bool");
        number = boolean ? PyObject_GetAttrString(numpy, "number") : nullptr;
        Py_DECREF(numpy);
        if (!number) throw py::error_already_set();
    }
    return PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(number)) ||
           PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(boolean));
}

// The element type of a NumPy number from its buffer format; extended
// precision, which no array holds, is told apart for the caller.
enum class NumpyNumber { none, element, extended };

NumpyNumber numpy_number_type(std::string_view format, std::int64_t itemsize, DType& type) {
    while (!format.empty() && (format.front() == '@' || format.front() == '=' || format.front() == '<'))
        format.remove_prefix(1);
    const bool complex = !format.empty() && format.front() == 'Z';
    if (complex) format.remove_prefix(1);
    if (format.size() != 1) return NumpyNumber::none;
    const char c = format.front();
    if (complex) {
        if (c == 'f') type = DType::complex64;
        else if (c == 'd') type = DType::complex128;
        else if (c == 'g') type = DType::complex256;
        else return NumpyNumber::none;
        return NumpyNumber::element;
    }
    switch (c) {
        case '?': type = DType::bool_; return NumpyNumber::element;
        case 'e': type = DType::float16; return NumpyNumber::element;
        case 'f': type = DType::float32; return NumpyNumber::element;
        case 'd': type = DType::float64; return NumpyNumber::element;
        case 'g': return NumpyNumber::extended;
        case 'b': case 'h': case 'i': case 'l': case 'q': {
            constexpr DType signed_types[] = {DType::int8, DType::int16, DType::int32, DType::int64};
            type = signed_types[itemsize == 1 ? 0 : itemsize == 2 ? 1 : itemsize == 4 ? 2 : 3];
            return NumpyNumber::element;
        }
        case 'B': case 'H': case 'I': case 'L': case 'Q': {
            constexpr DType unsigned_types[] = {DType::uint8, DType::uint16, DType::uint32, DType::uint64};
            type = unsigned_types[itemsize == 1 ? 0 : itemsize == 2 ? 1 : itemsize == 4 ? 2 : 3];
            return NumpyNumber::element;
        }
        default: return NumpyNumber::none;
    }
}

// Reads a NumPy number into out: extended precision as complex256 with a zero
// imaginary part (exact).
NumpyNumber read_numpy_number(PyObject* o, tavrel::Scalar& out) {
    Py_buffer view;
    if (PyObject_GetBuffer(o, &view, PyBUF_FORMAT) != 0) {
        PyErr_Clear();
        return NumpyNumber::none;
    }
    DType type = DType::bool_;
    NumpyNumber number = numpy_number_type(view.format ? view.format : "B", view.itemsize, type);
    const auto read = [&]<class T>() {
        out = tavrel::Scalar(std::in_place_type<T>, tavrel::load<T>(static_cast<const char*>(view.buf)));
    };
    if (number == NumpyNumber::element && view.len != tavrel::itemsize_of(type)) number = NumpyNumber::none;
    if (number == NumpyNumber::element) tavrel::dispatch(type, read);
    long double extended = 0;
    if (number == NumpyNumber::extended && view.len != static_cast<Py_ssize_t>(sizeof extended))
        number = NumpyNumber::none;
    if (number == NumpyNumber::extended) {
        std::memcpy(&extended, view.buf, sizeof extended);
        out = tavrel::Scalar(std::in_place_type<std::complex<long double>>, extended, 0.0L);
    }
    PyBuffer_Release(&view);
    return number;
}

// A NumPy number as a strong scalar of the operator `op` with an array of
// type self_type: its value in out.value and a 0-axis operand over it.
// Returns false for NumPy scalars that are not numbers.
bool load_numpy_number(PyObject* o, DType self_type, BinOp op, OtherOperand& out) {
    switch (read_numpy_number(o, out.value)) {
        case NumpyNumber::none: return false;
        case NumpyNumber::element: break;
        case NumpyNumber::extended:
            if (!tavrel::takes_extended_scalar(self_type, op)) throw py::type_error("Unsupported type: float128!");
            break;
    }
    out.array.emplace(tavrel::ArrayOperand::of_value(out.value));
    out.taken = true;
    return true;
}

// A range of code addresses, [begin, end).
struct CodeRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool contains(std::uintptr_t address) const { return address >= begin && address < end; }
};

// The executable segment of the loaded object that holds address (empty when
// none does).
CodeRange code_of_object_at(const void* address) {
    struct Search {
        std::uintptr_t address;
        CodeRange found;
    } search{reinterpret_cast<std::uintptr_t>(address), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
                const CodeRange range{info->dlpi_addr + segment.p_vaddr, info->dlpi_addr + segment.p_vaddr + segment.p_memsz};
                if (range.contains(s.address)) {
                    s.found = range;
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.found;
}

// The code of this module, of the interpreter's library (or executable, when
// it is linked in) and of its evaluation loop; `known` is false when any of
// them cannot be found, and no operand is then reused.
struct CallerCode {
    CodeRange module, interpreter, eval_loop;
    bool known = false;

    CallerCode() {
        module = code_of_object_at(reinterpret_cast<const void*>(&called_by_interpreter));
        interpreter = code_of_object_at(reinterpret_cast<const void*>(&PyNumber_Add));
        void* eval = dlsym(RTLD_DEFAULT, "_PyEval_EvalFrameDefault");
        Dl_info info;
        void* entry = nullptr;
        const bool found = eval != nullptr && dladdr1(eval, &info, &entry, RTLD_DL_SYMENT) != 0 && entry != nullptr;
        const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
        if (found && symbol->st_size > 0) {
            const auto begin = reinterpret_cast<std::uintptr_t>(eval);
            eval_loop = {begin, begin + symbol->st_size};
        }
        known = module.end > module.begin && interpreter.end > interpreter.begin && eval_loop.end > eval_loop.begin &&
                interpreter.contains(eval_loop.begin) && !module.contains(interpreter.begin);
    }
};

// The walk up the stack: this module's frames (the operator), then at most
// max_interpreter_frames of the interpreter's, then its evaluation loop.
// Anything else stops it unproven.
struct CallerWalk {
    const CallerCode& code;
    int max_interpreter_frames;
    bool proven = false;
    int interpreter_frames = 0;
    int frames = 0;
};

constexpr int kMaxCallerFrames = 32;

_Unwind_Reason_Code visit_caller(_Unwind_Context* context, void* data) {
    auto& walk = *static_cast<CallerWalk*>(data);
    int before_instruction = 0;
    std::uintptr_t address = _Unwind_GetIPInfo(context, &before_instruction);
    if (address == 0 || ++walk.frames > kMaxCallerFrames) return _URC_NORMAL_STOP;
    // A return address follows the call; the call itself lies in the caller.
    if (!before_instruction) --address;
    if (walk.code.eval_loop.contains(address)) {
        walk.proven = true;
        return _URC_NORMAL_STOP;
    }
    if (walk.code.interpreter.contains(address)) {
        if (++walk.interpreter_frames > walk.max_interpreter_frames) return _URC_NORMAL_STOP;
    } else if (walk.interpreter_frames > 0 || !walk.code.module.contains(address)) {
        return _URC_NORMAL_STOP;
    }
    return _URC_NO_REASON;
}

// CPython 3.13's intrinsic function number of unary plus (INTRINSIC_UNARY_POSITIVE).
constexpr int kIntrinsicUnaryPositive = 5;

// Whether the innermost Python frame is executing an operator instruction (a
// binary or in-place operator, unary minus, ~ or +), rather than a call whose
// callee may apply an operator to references it holds itself.
bool evaluating_operator() {
    PyFrameObject* frame = PyEval_GetFrame();
    if (frame == nullptr) {
        PyErr_Clear();
        return false;
    }
    const int offset = PyFrame_GetLasti(frame);
    const auto code = py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(PyFrame_GetCode(frame)));
    // The instructions without the interpreter's specialisations and instrumentation.
    const auto instructions =
        py::reinterpret_steal<py::object>(PyCode_GetCode(reinterpret_cast<PyCodeObject*>(code.ptr())));
    if (!instructions) {
        PyErr_Clear();
        return false;
    }
    if (offset < 0 || offset + 1 >= PyBytes_GET_SIZE(instructions.ptr())) return false;
    const auto* units = reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(instructions.ptr())) + offset;
    const int opcode = units[0], oparg = units[1];
    return opcode == BINARY_OP || opcode == UNARY_NEGATIVE || opcode == UNARY_INVERT ||
           (opcode == CALL_INTRINSIC_1 && oparg == kIntrinsicUnaryPositive);
}

// Python's own value types, which never override NumPy's ufuncs.
bool is_basic_python_type(PyTypeObject* type) {
    return type == &PyBool_Type || type == &PyLong_Type || type == &PyFloat_Type || type == &PyComplex_Type ||
           type == &PyList_Type || type == &PyTuple_Type || type == &PyDict_Type || type == &PySet_Type ||
           type == &PyFrozenSet_Type || type == &PyUnicode_Type || type == &PyBytes_Type || type == &PySlice_Type ||
           type == Py_TYPE(Py_None) || type == Py_TYPE(Py_Ellipsis) || type == Py_TYPE(Py_NotImplemented);
}

bool is_comparison(BinOp op) {
    return op == BinOp::eq || op == BinOp::ne || op == BinOp::lt || op == BinOp::le || op == BinOp::gt ||
           op == BinOp::ge;
}

// The operator answers `answer` for every element: the logical operation
// that gives it with a boolean (`a || true`, `a && false`), so that the
// result has the shape NumPy broadcasts, and the value it takes.
void answer_every_element(bool answer, OtherOperand& out) {
    out.op = answer ? BinOp::logical_or : BinOp::logical_and;
    out.value = tavrel::Scalar(std::in_place_type<bool>, answer);
    out.taken = true;
}

// Whether NumPy compares numbers and text with `op`: equality is false and
// inequality true for every element, whatever the text.
bool compares_with_text(DType self_type, BinOp op) {
    return tavrel::is_numeric(self_type) && (op == BinOp::eq || op == BinOp::ne);
}

// An ndarray (or the ndarray a sequence became) as the other operand.
void classify_ndarray(py::array array, DType self_type, OtherOperand& out) {
    const char kind = array.dtype().kind();
    if ((kind == 'U' || kind == 'S') && compares_with_text(self_type, out.op)) {
        answer_every_element(out.op == BinOp::ne, out);
        array = py::reinterpret_steal<py::array>(
            py::module_::import("numpy").attr("broadcast_to")(out.op == BinOp::logical_or, array.attr("shape")).release());
    }
    out.array.emplace(pyarray_to_view<tavrel::TavrelView>(array));
    out.converted = std::move(array);
    out.taken = true;
}

// A Python value (or any other object that converts to a scalar) as the
// other operand. Text compared with numbers for equality, and an integer
// beyond 64 bits compared with integers, give NumPy's answer for every
// element. Such an integer is a float64 where NumPy's loop computes in a
// float type (floating and complex arrays, true division); elsewhere it does
// not fit and raises OverflowError.
void classify_python_value(py::handle obj, DType self_type, bool reflected, OtherOperand& out) {
    PyObject* o = obj.ptr();
    if ((PyUnicode_Check(o) || PyBytes_Check(o)) && compares_with_text(self_type, out.op)) {
        answer_every_element(out.op == BinOp::ne, out);
        return;
    }
    if (is_integer_beyond_64_bits(obj)) {
        const Kind kind = tavrel::kind_of(self_type);
        if (kind == Kind::floating || kind == Kind::complex || out.op == BinOp::div) {
            out.value = integer_as_float64(obj);
            out.taken = true;
            return;
        }
        if (tavrel::is_integer(self_type) && is_comparison(out.op)) {
            // Beyond every element: above all of them when positive, below all when negative.
            int sign = 0;
            PyLong_AsLongLongAndOverflow(o, &sign);
            const bool self_below = (sign > 0) != reflected;
            const bool answer = out.op == BinOp::ne ||
                                ((out.op == BinOp::lt || out.op == BinOp::le) && self_below) ||
                                ((out.op == BinOp::gt || out.op == BinOp::ge) && !self_below);
            answer_every_element(answer, out);
            return;
        }
    }
    out.taken = scalar_from_python(obj, true, out.value);
}

}  // namespace

bool called_by_interpreter(int max_interpreter_frames) {
#if defined(Py_GIL_DISABLED) || PY_VERSION_HEX >= 0x030E0000
    // Without the global lock, or with the evaluation stack's borrowed
    // references of later versions, one reference does not mean a temporary.
    return false;
#else
    static const CallerCode code;
    if (!code.known || !evaluating_operator()) return false;
    CallerWalk walk{code, max_interpreter_frames};
    _Unwind_Backtrace(&visit_caller, &walk);
    return walk.proven;
#endif
}

// A 0-axis ndarray, which NumPy reads as its one element where a value is
// taken. No ndarray exists before NumPy is imported, and this must not import it.
static bool is_zero_axis_ndarray(PyObject* o) {
    if (PyFloat_CheckExact(o) || PyLong_CheckExact(o) || PyBool_Check(o) || PyComplex_CheckExact(o)) return false;
    const auto numpy = py::reinterpret_steal<py::object>(PyImport_GetModule(py::str("numpy").ptr()));
    if (!numpy) {
        PyErr_Clear();
        return false;
    }
    return py::isinstance<py::array>(o) && py::reinterpret_borrow<py::array>(o).ndim() == 0;
}

bool numpy_number_value(py::handle obj, tavrel::Scalar& out) {
    return (is_numpy_number(obj.ptr()) || is_zero_axis_ndarray(obj.ptr())) &&
           read_numpy_number(obj.ptr(), out) != NumpyNumber::none;
}

bool module_array_operand(py::handle obj, std::optional<tavrel::ArrayOperand>& out) {
    return visit_module_array_class(obj, [&]<class Array>() { out.emplace(record_of<Array>(obj)); });
}

UfuncOverride ufunc_override_of(py::handle obj) {
    PyTypeObject* type = Py_TYPE(obj.ptr());
    if (is_basic_python_type(type) || is_module_array(obj)) return UfuncOverride::none;
    // Looked up on the class, as Python looks up special methods.
    static PyObject* const name = PyUnicode_InternFromString("__array_ufunc__");
    PyObject* found = nullptr;
    if (PyObject_GetOptionalAttr(reinterpret_cast<PyObject*>(type), name, &found) < 0)
        throw py::error_already_set();
    if (found == nullptr) return UfuncOverride::none;
    const auto method = py::reinterpret_steal<py::object>(found);
    if (method.is_none()) return UfuncOverride::opts_out;
    static PyObject* ndarray_method = nullptr;
    if (!ndarray_method)
        ndarray_method = py::object(py::module_::import("numpy").attr("ndarray").attr("__array_ufunc__")).release().ptr();
    return method.ptr() == ndarray_method ? UfuncOverride::none : UfuncOverride::overrides;
}

py::object overridden_operator(py::handle self, py::handle other, const char* ufunc, UfuncOverride override,
                               bool reflected, bool inplace) {
    if (override == UfuncOverride::opts_out && !reflected && !inplace)
        return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    const py::object function = py::module_::import("numpy").attr(ufunc);
    if (inplace) return function(self, other, py::arg("out") = py::make_tuple(self));
    return reflected ? function(other, self) : function(self, other);
}

void classify_operand(py::handle obj, DType self_type, BinOp op, bool reflected, OtherOperand& out) {
    out.op = op;
    PyObject* o = obj.ptr();
    if (PyFloat_CheckExact(o) || PyLong_CheckExact(o) || PyBool_Check(o) || PyComplex_CheckExact(o)) {
        classify_python_value(obj, self_type, reflected, out);
        return;
    }
    if (module_array_operand(obj, out.array)) {
        out.taken = true;
        return;
    }
    auto& numpy_api = py::detail::npy_api::get();
    if (Py_TYPE(o) == numpy_api.PyArray_Type_) {
        classify_ndarray(py::reinterpret_borrow<py::array>(obj), self_type, out);
        return;
    }
    out.override = ufunc_override_of(obj);
    if (out.override != UfuncOverride::none) return;
    if (numpy_api.PyArray_Check_(o)) {
        classify_ndarray(py::reinterpret_borrow<py::array>(obj), self_type, out);
        return;
    }
    if (is_numpy_number(o) && load_numpy_number(o, self_type, op, out)) return;
    if (PyList_Check(o) || PyTuple_Check(o)) {
        // NumPy's operators convert a sequence with numpy.asarray: a strong
        // operand of the type NumPy infers, ragged nesting refused.
        classify_ndarray(py::reinterpret_steal<py::array>(py::module_::import("numpy").attr("asarray")(obj).release()),
                         self_type, out);
        return;
    }
    classify_python_value(obj, self_type, reflected, out);
}

}  // namespace pytavrel
