// The operators of the array classes. Each operator name is one registration
// that takes any object and classifies it once: an array of the module (either
// layout, any storage), an ndarray, a list or tuple (converted as NumPy
// converts it), a NumPy scalar (strong: it promotes as a 0-axis array of its
// type) or a Python scalar (weak). An object whose class overrides
// __array_ufunc__ gets the operator through NumPy's ufunc, as NumPy's
// operators hand it over. Anything else gives NotImplemented, so that Python
// tries the other operand's method.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>

#include "object/layout.hpp"
#include "scalar_caster.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// How an object's class takes part in NumPy's ufuncs, by its __array_ufunc__:
// not at all or as an ndarray (none), with a method of its own (overrides:
// NumPy's operators call the ufunc, which hands the call to that method), or
// with None (opts_out: forward operators give NotImplemented, the ufunc raises).
enum class UfuncOverride { none, overrides, opts_out };

// The override of obj's class; none for the arrays of the module, whose
// operators compute with each other.
UfuncOverride ufunc_override_of(py::handle obj);

// self op other (other op self when reflected, self op= other when inplace)
// where other's class overrides __array_ufunc__, as NumPy's operators compute
// it: NotImplemented for a forward operator whose operand opts out of ufuncs,
// else what NumPy's ufunc `ufunc` gives (out=self when inplace).
py::object overridden_operator(py::handle self, py::handle other, const char* ufunc, UfuncOverride override,
                               bool reflected, bool inplace);

// The other operand of an operator, as classified. Not copyable: a strong
// scalar's operand addresses `value`.
struct OtherOperand {
    OtherOperand() = default;
    OtherOperand(const OtherOperand&) = delete;
    OtherOperand& operator=(const OtherOperand&) = delete;

    bool taken = false;                         // false: the library does not compute with this object
    // The operation the library runs: the operator's own, or, where NumPy gives
    // every element the same answer (numbers compared with text for equality,
    // integers compared with an integer beyond 64 bits), the logical one that
    // gives that answer with the boolean `value`, broadcast as NumPy broadcasts.
    tavrel::BinOp op = tavrel::BinOp::add;
    UfuncOverride override = UfuncOverride::none;  // anything but none: the ufunc computes the operator
    std::optional<tavrel::ArrayOperand> array;  // set for arrays, ndarrays, lists, tuples and NumPy scalars
    tavrel::Scalar value;                       // a weak scalar, or a NumPy scalar's value
    py::object converted;                       // the ndarray `array` addresses, where one was made
};

// Classifies obj as the other operand of `op` with an array of type self_type
// (obj op array when reflected).
// Raises what converting it raises (a string of several characters, an integer
// beyond 64 bits where no element type holds it, an ndarray of a type no array
// holds, a ragged list, a NumPy scalar whose result type has no element type here).
void classify_operand(py::handle obj, tavrel::DType self_type, tavrel::BinOp op, bool reflected, OtherOperand& out);

// Sets out to the operand of obj when obj is an array of the module (either
// layout, any storage); false for other objects.
bool module_array_operand(py::handle obj, std::optional<tavrel::ArrayOperand>& out);

// The value of a NumPy scalar of a numeric type, or of a 0-axis ndarray of one
// (extended precision as complex256); false for other objects.
bool numpy_number_value(py::handle obj, tavrel::Scalar& out);

// A value assigned to elements: a NumPy number is cast into numeric elements
// as NumPy casts an array (unsafe casting); a Python value, and any value
// assigned to characters or vectors, converts as a weak scalar (its value must
// fit the element type). A Python integer beyond 64 bits waits for the
// element type, which decides whether it converts.
struct AssignedValue {
    tavrel::Scalar value;
    bool numpy_number = false;
    py::object integer_beyond_64_bits;
};

template <class Array>
void fill_with(const Array& a, const AssignedValue& v) {
    if (v.integer_beyond_64_bits) {
        tavrel::Scalar value;
        element_value_from_python(v.integer_beyond_64_bits, a.dtype(), value);
        a.fill(value);
    } else if (v.numpy_number && tavrel::assigned_by_cast(tavrel::scalar_dtype(v.value), a.dtype())) {
        a.as_view().assign(tavrel::ArrayOperand::of_value(v.value));
    } else {
        a.fill(v.value);
    }
}

// self op other (other op self when reflected), where self_object is self's
// Python object.
template <class Array>
py::object binary_result(const Array& self, py::handle self_object, py::handle other, const OtherOperand& operand,
                         bool reflected) {
    if (operand.override != UfuncOverride::none)
        return overridden_operator(self_object, other, tavrel::ufunc_name(operand.op), operand.override, reflected, false);
    if (!operand.taken) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    if (operand.array) return new_instance(self.binary(operand.op, *operand.array, reflected));
    return new_instance(self.binary(operand.op, operand.value, reflected));
}

template <class Array>
py::object binary_operator(SelfOf<Array> self, py::handle other, tavrel::BinOp op, bool reflected) {
    OtherOperand operand;
    classify_operand(other, self->dtype(), op, reflected, operand);
    return binary_result(*self, self.object, other, operand, reflected);
}

// Temporary elision. An operand that nothing but the interpreter's evaluation
// stack refers to, such as the result of `a - b` in `(a - b) * c`, dies right
// after the operator; when the result has its type and shape, its buffer is
// written with the result and returned instead of allocating another one.

// From this size on, reusing a buffer saves more than the checks below cost.
inline constexpr std::int64_t kElidedMinimumBytes = std::int64_t{256} << 10;

// Whether the interpreter itself is evaluating the running operator, so that
// no caller can hold a reference of its own that the reference count does not
// show: the innermost Python frame is executing an operator instruction, and
// between the interpreter's evaluation loop and the operator lie only this
// module's frames and the few of the interpreter's operator functions. Calls
// from C code (an extension, or the interpreter's own functools.partial,
// operator.add, sort keys, itertools.starmap, which pass on references they
// hold) make it false, as does a stack that cannot be walked. Walks the stack:
// call it last.
bool called_by_interpreter(int max_interpreter_frames);

// The interpreter's functions between its evaluation loop and a binary
// operator's slot: PyNumber_InPlaceAdd, binary_iop1 and binary_op1 at most
// (fewer where they are inlined). A call through C code that holds references
// of its own (functools.partial, operator.add, a sort key) takes more frames.
inline constexpr int kMaxFramesBeforeBinarySlot = 3;
// Those before a unary operator's slot: PyNumber_Negative, or the intrinsic of
// unary plus and PyNumber_Positive (none where they end in tail calls). A
// class whose __neg__ is a functools.partial of operator.neg over an array
// reaches the array's slot through three (the class's slot, the partial and
// the builtin) even with tail calls.
inline constexpr int kMaxFramesBeforeUnarySlot = 2;

// The record of obj when obj could be a temporary: an Owner of exactly the
// class T (whose instances have no __dict__) with one reference, a buffer of
// kElidedMinimumBytes or more and no weak reference; else nullptr. Cheapest
// tests first.
template <class T>
T* elision_candidate(PyObject* obj) {
    if (Py_REFCNT(obj) != 1) return nullptr;
    const T* record = exact_record_of<T>(obj);
    if (record == nullptr || record->nbytes() < kElidedMinimumBytes) return nullptr;
    const Py_ssize_t weak_list = Py_TYPE(obj)->tp_weaklistoffset;
    if (weak_list < 0 || (weak_list > 0 && *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(obj) + weak_list)))
        return nullptr;
    return const_cast<T*>(record);
}

// self op other (other op self when reflected) written over a temporary
// operand: self, or the other operand when it is an Owner of self's layout.
// Returns a new reference to the reused operand, or nullptr when neither is
// reused (nothing written).
template <class Array>
[[gnu::noinline]] PyObject* reuse_temporary(const Array& self, PyObject* self_object, PyObject* other_object,
                          const OtherOperand& operand, tavrel::BinOp op, bool reflected) {
    using Owner = typename Array::Owner;
    Owner* self_temporary = nullptr;
    if constexpr (std::is_same_v<Array, Owner>) self_temporary = elision_candidate<Owner>(self_object);
    Owner* other_temporary = operand.array ? elision_candidate<Owner>(other_object) : nullptr;
    if ((self_temporary == nullptr && other_temporary == nullptr) ||
        !called_by_interpreter(kMaxFramesBeforeBinarySlot))
        return nullptr;
    if (self_temporary != nullptr) {
        const bool written = operand.array ? self_temporary->binary_over_self(op, *operand.array, reflected)
                                           : self_temporary->binary_over_self(op, operand.value, reflected);
        if (written) return Py_NewRef(self_object);
    }
    if (other_temporary != nullptr && other_temporary->binary_over_self(op, tavrel::ArrayOperand(self), !reflected))
        return Py_NewRef(other_object);
    return nullptr;
}

// Writes into self and returns self_object, the same Python object.
template <class Array>
py::object inplace_operator(Array& self, py::handle self_object, py::handle other, tavrel::BinOp op) {
    OtherOperand operand;
    classify_operand(other, self.dtype(), op, false, operand);
    if (operand.override != UfuncOverride::none)
        return overridden_operator(self_object, other, tavrel::ufunc_name(op), operand.override, false, true);
    if (!operand.taken) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    if (operand.array) self.inplace(operand.op, *operand.array);
    else self.inplace(operand.op, operand.value);
    return py::reinterpret_borrow<py::object>(self_object);
}

// The operator table: each row names an operator's method (and reflected
// method), the number slot Python's syntax calls, if any, and the operation
// its body runs. declare_operator_slots sets the slots when the class is
// created; register_operators defines the methods in the table's order, which
// serve explicit calls and signatures, without touching the slots.
// Comparisons and ** (whose slot takes a modulus) have no slot of their own
// here: Python derives theirs from the methods. The signatures name the
// result's class: the Owner of the layout for binary forms, the class itself
// for in-place forms (NotImplemented aside, which type checkers read as "try
// the other operand").
using NumberSlot = binaryfunc PyNumberMethods::*;
using UnarySlot = unaryfunc PyNumberMethods::*;

enum class OperatorForm { binary, inplace, unary, divmod };

struct OperatorRow {
    OperatorForm form;
    const char* name;
    const char* reflected_name = nullptr;
    NumberSlot slot = nullptr;
    UnarySlot unary_slot = nullptr;
    tavrel::BinOp op = tavrel::BinOp::add;
    tavrel::UnaryOp unary_op = tavrel::UnaryOp::negative;

    constexpr bool has_slot() const { return slot != nullptr || unary_slot != nullptr; }
};

constexpr OperatorRow binary_row(const char* name, const char* reflected_name, NumberSlot slot, tavrel::BinOp op) {
    return {OperatorForm::binary, name, reflected_name, slot, nullptr, op};
}

constexpr OperatorRow inplace_row(const char* name, NumberSlot slot, tavrel::BinOp op) {
    return {OperatorForm::inplace, name, nullptr, slot, nullptr, op};
}

constexpr OperatorRow unary_row(const char* name, UnarySlot slot, tavrel::UnaryOp op) {
    return {OperatorForm::unary, name, nullptr, nullptr, slot, tavrel::BinOp::add, op};
}

inline constexpr OperatorRow kOperators[] = {
    binary_row("__add__", "__radd__", &PyNumberMethods::nb_add, tavrel::BinOp::add),
    binary_row("__sub__", "__rsub__", &PyNumberMethods::nb_subtract, tavrel::BinOp::sub),
    binary_row("__mul__", "__rmul__", &PyNumberMethods::nb_multiply, tavrel::BinOp::mul),
    binary_row("__truediv__", "__rtruediv__", &PyNumberMethods::nb_true_divide, tavrel::BinOp::div),
    inplace_row("__iadd__", &PyNumberMethods::nb_inplace_add, tavrel::BinOp::add),
    inplace_row("__isub__", &PyNumberMethods::nb_inplace_subtract, tavrel::BinOp::sub),
    inplace_row("__imul__", &PyNumberMethods::nb_inplace_multiply, tavrel::BinOp::mul),
    inplace_row("__itruediv__", &PyNumberMethods::nb_inplace_true_divide, tavrel::BinOp::div),
    binary_row("__eq__", "__req__", nullptr, tavrel::BinOp::eq),
    binary_row("__ne__", "__rne__", nullptr, tavrel::BinOp::ne),
    binary_row("__lt__", "__rlt__", nullptr, tavrel::BinOp::lt),
    binary_row("__le__", "__rle__", nullptr, tavrel::BinOp::le),
    binary_row("__gt__", "__rgt__", nullptr, tavrel::BinOp::gt),
    binary_row("__ge__", "__rge__", nullptr, tavrel::BinOp::ge),
    binary_row("__and__", "__rand__", &PyNumberMethods::nb_and, tavrel::BinOp::logical_and),
    binary_row("__or__", "__ror__", &PyNumberMethods::nb_or, tavrel::BinOp::logical_or),
    inplace_row("__iand__", &PyNumberMethods::nb_inplace_and, tavrel::BinOp::bit_and),
    inplace_row("__ior__", &PyNumberMethods::nb_inplace_or, tavrel::BinOp::bit_or),
    unary_row("__neg__", &PyNumberMethods::nb_negative, tavrel::UnaryOp::negative),
    unary_row("__pos__", &PyNumberMethods::nb_positive, tavrel::UnaryOp::positive),
    unary_row("__abs__", &PyNumberMethods::nb_absolute, tavrel::UnaryOp::absolute),
    unary_row("__invert__", &PyNumberMethods::nb_invert, tavrel::UnaryOp::invert),
    binary_row("__pow__", "__rpow__", nullptr, tavrel::BinOp::pow),
    binary_row("__floordiv__", "__rfloordiv__", &PyNumberMethods::nb_floor_divide, tavrel::BinOp::floor_div),
    binary_row("__mod__", "__rmod__", &PyNumberMethods::nb_remainder, tavrel::BinOp::mod),
    // divmod(x, y) as NumPy's: the pair (x // y, x % y).
    {OperatorForm::divmod, "__divmod__", "__rdivmod__"},
    binary_row("__xor__", "__rxor__", &PyNumberMethods::nb_xor, tavrel::BinOp::bit_xor),
    binary_row("__lshift__", "__rlshift__", &PyNumberMethods::nb_lshift, tavrel::BinOp::lshift),
    binary_row("__rshift__", "__rrshift__", &PyNumberMethods::nb_rshift, tavrel::BinOp::rshift),
    inplace_row("__ipow__", nullptr, tavrel::BinOp::pow),
    inplace_row("__ifloordiv__", &PyNumberMethods::nb_inplace_floor_divide, tavrel::BinOp::floor_div),
    inplace_row("__imod__", &PyNumberMethods::nb_inplace_remainder, tavrel::BinOp::mod),
    inplace_row("__ixor__", &PyNumberMethods::nb_inplace_xor, tavrel::BinOp::bit_xor),
    inplace_row("__ilshift__", &PyNumberMethods::nb_inplace_lshift, tavrel::BinOp::lshift),
    inplace_row("__irshift__", &PyNumberMethods::nb_inplace_rshift, tavrel::BinOp::rshift),
};

// Python calls the slot of the left operand's class first, and the slot of
// the right operand's class when that one differs and the left one gave
// NotImplemented (or first, when the right operand's class derives from the
// left one's). The operand of this class is self; when both are, the left
// one is, and the form is the forward one.
template <class Array, tavrel::BinOp op>
PyObject* binary_slot(PyObject* left, PyObject* right) noexcept {
    return python_call(
        [&] {
            const bool forward = RegisteredClass<Array>::has_instance(left);
            PyObject* self = forward ? left : right;
            PyObject* other = forward ? right : left;
            const Array& record = record_of<Array>(self);
            OtherOperand operand;
            classify_operand(other, record.dtype(), op, !forward, operand);
            // Small operations, and any whose operands are both named, pay only these two comparisons.
            if (operand.taken && (Py_REFCNT(self) == 1 || Py_REFCNT(other) == 1)) [[unlikely]]
                if (PyObject* reused = reuse_temporary(record, self, other, operand, operand.op, !forward)) return reused;
            return binary_result(record, self, other, operand, !forward).release().ptr();
        },
        static_cast<PyObject*>(nullptr));
}

template <class Array, tavrel::BinOp op>
PyObject* inplace_slot(PyObject* self, PyObject* other) noexcept {
    return python_call(
        [&] {
            auto& record = const_cast<Array&>(record_of<Array>(self));
            return inplace_operator(record, self, other, op).release().ptr();
        },
        static_cast<PyObject*>(nullptr));
}

template <class Array, tavrel::UnaryOp op>
PyObject* unary_slot(PyObject* self) noexcept {
    return python_call(
        [&] {
            if constexpr (std::is_same_v<Array, typename Array::Owner>) {
                Array* temporary = elision_candidate<Array>(self);
                if (temporary != nullptr && called_by_interpreter(kMaxFramesBeforeUnarySlot) &&
                    temporary->unary_over_self(op))
                    return Py_NewRef(self);
            }
            return new_instance(record_of<Array>(self).unary(op)).release().ptr();
        },
        static_cast<PyObject*>(nullptr));
}

template <class Array>
void declare_operator_slots(PyTypeObject* type) {
    PyNumberMethods* number = type->tp_as_number;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        const auto declare_row = [&]<std::size_t row>() {
            constexpr OperatorRow operation = kOperators[row];
            if constexpr (operation.form == OperatorForm::binary && operation.slot != nullptr)
                number->*operation.slot = &binary_slot<Array, operation.op>;
            else if constexpr (operation.form == OperatorForm::inplace && operation.slot != nullptr)
                number->*operation.slot = &inplace_slot<Array, operation.op>;
            else if constexpr (operation.form == OperatorForm::unary)
                number->*operation.unary_slot = &unary_slot<Array, operation.unary_op>;
        };
        (declare_row.template operator()<I>(), ...);
    }(std::make_index_sequence<std::size(kOperators)>());
}

// Defines an operator's method: directly in the class's dictionary where the
// row has a slot (which the method must not replace), as any method otherwise.
template <class Array, class Body>
void def_operator_method(PyClass<Array>& cls, const char* name, bool has_slot, Body body) {
    if (has_slot) def_slot_method(cls, name, std::move(body), py::is_operator());
    else cls.def(name, std::move(body), py::is_operator());
}

template <class Array, std::size_t row>
void def_operator_row(PyClass<Array>& cls) {
    using Owner = typename Array::Owner;
    using Result = ObjectOf<Owner>;
    constexpr OperatorRow operation = kOperators[row];
    if constexpr (operation.form == OperatorForm::binary) {
        def_operator_method(cls, operation.name, operation.has_slot(), [](SelfOf<Array> self, const py::object& other) {
            return Result{binary_operator(self, other, kOperators[row].op, false)};
        });
        def_operator_method(cls, operation.reflected_name, operation.has_slot(),
                            [](SelfOf<Array> self, const py::object& other) {
                                return Result{binary_operator(self, other, kOperators[row].op, true)};
                            });
    } else if constexpr (operation.form == OperatorForm::inplace) {
        def_operator_method(cls, operation.name, operation.has_slot(), [](SelfOf<Array> self, const py::object& other) {
            return ObjectOf<Array>{inplace_operator(const_cast<Array&>(*self), self.object, other, kOperators[row].op)};
        });
    } else if constexpr (operation.form == OperatorForm::unary) {
        def_operator_method(cls, operation.name, operation.has_slot(),
                            [](const Array& a) { return Result{new_instance(a.unary(kOperators[row].unary_op))}; });
    } else {
        using Pair = py::typing::Tuple<Owner, Owner>;
        auto pair = [](SelfOf<Array> self, const py::object& other, bool reflected) {
            if (const UfuncOverride override = ufunc_override_of(other); override != UfuncOverride::none)
                return py::reinterpret_steal<Pair>(
                    overridden_operator(self.object, other, "divmod", override, reflected, false).release());
            py::object quotient = binary_operator(self, other, tavrel::BinOp::floor_div, reflected);
            if (quotient.is(py::handle(Py_NotImplemented))) return py::reinterpret_steal<Pair>(quotient.release());
            py::object remainder = binary_operator(self, other, tavrel::BinOp::mod, reflected);
            return py::reinterpret_steal<Pair>(py::make_tuple(quotient, remainder).release());
        };
        cls.def(operation.name, [pair](SelfOf<Array> self, const py::object& other) { return pair(self, other, false); },
                py::is_operator());
        cls.def(operation.reflected_name,
                [pair](SelfOf<Array> self, const py::object& other) { return pair(self, other, true); },
                py::is_operator());
    }
}

template <class Array>
void register_operators(PyClass<Array>& cls) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (def_operator_row<Array, I>(cls), ...);
    }(std::make_index_sequence<std::size(kOperators)>());
}

}  // namespace pytavrel
