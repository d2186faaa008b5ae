// The operators of the array classes. Each operator name is one registration
// that takes any object and classifies it once: an array of the module (either
// layout, any storage), an ndarray, a NumPy scalar (strong: it promotes as a
// 0-axis array of its type) or a Python scalar (weak). Anything else gives
// NotImplemented, so that Python tries the other operand's method.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <optional>

#include "instances.hpp"
#include "lifetime.hpp"
#include "scalar_caster.hpp"
#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

// The other operand of an operator, as classified. Not copyable: a strong
// scalar's operand addresses `value`.
struct OtherOperand {
    OtherOperand() = default;
    OtherOperand(const OtherOperand&) = delete;
    OtherOperand& operator=(const OtherOperand&) = delete;

    bool taken = false;                         // false: the operators do not take this object
    std::optional<tavrel::ArrayOperand> array;  // set for arrays, ndarrays and NumPy scalars
    tavrel::Scalar value;                       // a weak scalar, or a NumPy scalar's value
};

// Classifies obj as the other operand of `op` with an array of type self_type.
// Raises what converting it raises (a string of several characters, an integer
// beyond 64 bits, an ndarray of a type no array holds, a NumPy scalar whose
// result type has no element type here).
void classify_operand(py::handle obj, tavrel::DType self_type, tavrel::BinOp op, OtherOperand& out);

// Sets out to the operand of obj when obj is an array of the module (either
// layout, any storage); false for other objects.
bool module_array_operand(py::handle obj, std::optional<tavrel::ArrayOperand>& out);

// The value of a NumPy scalar of a numeric type, or of a 0-axis ndarray of one
// (extended precision as complex256); false for other objects.
bool numpy_number_value(py::handle obj, tavrel::Scalar& out);

// A value assigned to elements: a NumPy number is cast into numeric elements
// as NumPy casts an array (unsafe casting); a Python value, and any value
// assigned to characters or vectors, converts as a weak scalar (its value must
// fit the element type).
struct AssignedValue {
    tavrel::Scalar value;
    bool numpy_number = false;
};

// Whether a NumPy number is cast into elements of the target type. NumPy
// converts integer and floating scalars for signed integers as Python values
// (truncated, and refused when they do not fit or are not finite).
inline bool assigned_by_cast(const tavrel::Scalar& number, tavrel::DType target) {
    const tavrel::Kind kind = tavrel::kind_of(tavrel::scalar_dtype(number));
    const bool converted_as_python = tavrel::kind_of(target) == tavrel::Kind::signed_int &&
                                     (tavrel::is_integer(tavrel::scalar_dtype(number)) || kind == tavrel::Kind::floating);
    return tavrel::is_numeric(target) && !converted_as_python;
}

template <class Array>
void fill_with(const Array& a, const AssignedValue& v) {
    if (v.numpy_number && assigned_by_cast(v.value, a.dtype())) a.as_view().assign(tavrel::ArrayOperand::of_value(v.value));
    else a.fill(v.value);
}

template <class Array>
py::object binary_result(const Array& self, const OtherOperand& operand, tavrel::BinOp op, bool reflected) {
    if (!operand.taken) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    if (operand.array) return new_instance(self.binary(op, *operand.array, reflected));
    return new_instance(self.binary(op, operand.value, reflected));
}

template <class Array>
py::object binary_operator(const Array& self, py::handle other, tavrel::BinOp op, bool reflected) {
    OtherOperand operand;
    classify_operand(other, self.dtype(), op, operand);
    return binary_result(self, operand, op, reflected);
}

// Temporary elision. An operand that nothing but the interpreter's evaluation
// stack refers to, such as the result of `a - b` in `(a - b) * c`, dies right
// after the operator; when the result has its type and shape, its buffer is
// written with the result and returned instead of allocating another one.

// From this size on, reusing a buffer saves more than the checks below cost.
inline constexpr std::int64_t kElidedMinimumBytes = std::int64_t{256} << 10;

// Whether no caller above the running operator, up to the interpreter's
// evaluation loop, can hold a reference of its own that the reference count
// does not show: every frame in between belongs to this module (the operator
// itself) or to the interpreter's library. C code elsewhere (an extension
// calling PyNumber_Add on a new object it uses afterwards) makes it false, as
// does a stack that cannot be walked. Walks the stack: call it last.
bool called_by_interpreter();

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
    if ((self_temporary == nullptr && other_temporary == nullptr) || !called_by_interpreter()) return nullptr;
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
    classify_operand(other, self.dtype(), op, operand);
    if (!operand.taken) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    if (operand.array) self.inplace(op, *operand.array);
    else self.inplace(op, operand.value);
    return py::reinterpret_borrow<py::object>(self_object);
}

// The number slots of a class: Python's x + y, x += y and -x reach the bodies
// directly, without looking up the method and pybind11's dispatch. Python
// calls the slot of the right operand's class only when that class differs
// and the left one's slot gave NotImplemented (or the right operand's class
// derives from the left one's): the reflected form.
using NumberSlot = binaryfunc PyNumberMethods::*;

template <class Array, tavrel::BinOp op, NumberSlot slot>
PyObject* binary_slot(PyObject* left, PyObject* right) noexcept {
    return python_call(
        [&] {
            const PyNumberMethods* left_number = Py_TYPE(left)->tp_as_number;
            const bool forward = left_number != nullptr && left_number->*slot == &binary_slot<Array, op, slot>;
            PyObject* self = forward ? left : right;
            PyObject* other = forward ? right : left;
            const Array& record = record_of<Array>(self);
            OtherOperand operand;
            classify_operand(other, record.dtype(), op, operand);
            // Small operations, and any whose operands are both named, pay only these two comparisons.
            if (operand.taken && (Py_REFCNT(self) == 1 || Py_REFCNT(other) == 1)) [[unlikely]]
                if (PyObject* reused = reuse_temporary(record, self, other, operand, op, !forward)) return reused;
            return binary_result(record, operand, op, !forward).release().ptr();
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
                if (temporary != nullptr && called_by_interpreter() && temporary->unary_over_self(op))
                    return Py_NewRef(self);
            }
            return new_instance(record_of<Array>(self).unary(op)).release().ptr();
        },
        static_cast<PyObject*>(nullptr));
}

template <class Array, class Function>
void set_number_slot(py::class_<Array, py::smart_holder>& cls, Function PyNumberMethods::*slot, Function body) {
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    type->tp_as_number->*slot = body;
    PyType_Modified(type);
}

// The registered methods serve explicit calls and signatures; where a number
// slot is given, Python's operator syntax reaches the same body through it.
// Comparisons and ** (whose slot takes a modulus) keep the slots Python
// derives. The signatures name the result's class: the Owner of the layout for
// binary forms, the class itself for in-place forms (NotImplemented aside,
// which type checkers read as "try the other operand").
template <tavrel::BinOp op, NumberSlot slot = nullptr, class Array>
void def_binary_operator(py::class_<Array, py::smart_holder>& cls, const char* name, const char* reflected_name) {
    using Result = ObjectOf<typename Array::Owner>;
    cls.def(name, [](const Array& a, const py::object& other) { return Result{binary_operator(a, other, op, false)}; },
            py::is_operator());
    cls.def(reflected_name,
            [](const Array& a, const py::object& other) { return Result{binary_operator(a, other, op, true)}; },
            py::is_operator());
    if constexpr (slot != nullptr) set_number_slot(cls, slot, &binary_slot<Array, op, slot>);
}

template <tavrel::BinOp op, NumberSlot slot = nullptr, class Array>
void def_inplace_operator(py::class_<Array, py::smart_holder>& cls, const char* name) {
    cls.def(
        name,
        [](Array& a, const py::object& other) { return ObjectOf<Array>{inplace_operator(a, object_of_record(a), other, op)}; },
        py::is_operator());
    if constexpr (slot != nullptr) set_number_slot(cls, slot, &inplace_slot<Array, op>);
}

template <tavrel::UnaryOp op, unaryfunc PyNumberMethods::*slot, class Array>
void def_unary_operator(py::class_<Array, py::smart_holder>& cls, const char* name) {
    using Result = ObjectOf<typename Array::Owner>;
    cls.def(name, [](const Array& a) { return Result{new_instance(a.unary(op))}; }, py::is_operator());
    set_number_slot(cls, slot, &unary_slot<Array, op>);
}

// divmod(x, y) as NumPy's: the pair (x // y, x % y).
template <class Array>
void def_divmod_operator(py::class_<Array, py::smart_holder>& cls) {
    using Owner = typename Array::Owner;
    using Result = py::typing::Tuple<Owner, Owner>;
    auto pair = [](const Array& a, const py::object& other, bool reflected) {
        py::object quotient = binary_operator(a, other, tavrel::BinOp::floor_div, reflected);
        if (quotient.is(py::handle(Py_NotImplemented))) return py::reinterpret_steal<Result>(quotient.release());
        py::object remainder = binary_operator(a, other, tavrel::BinOp::mod, reflected);
        return py::reinterpret_steal<Result>(py::make_tuple(quotient, remainder).release());
    };
    cls.def("__divmod__", [pair](const Array& a, const py::object& other) { return pair(a, other, false); },
            py::is_operator());
    cls.def("__rdivmod__", [pair](const Array& a, const py::object& other) { return pair(a, other, true); },
            py::is_operator());
}

// The operators that came after the first table: unary forms, and the power,
// floor division, remainder, divmod, exclusive-or and shift groups.
template <class Array>
void register_more_operators(py::class_<Array, py::smart_holder>& cls) {
    using tavrel::BinOp;
    using tavrel::UnaryOp;
    def_unary_operator<UnaryOp::negative, &PyNumberMethods::nb_negative>(cls, "__neg__");
    def_unary_operator<UnaryOp::positive, &PyNumberMethods::nb_positive>(cls, "__pos__");
    def_unary_operator<UnaryOp::absolute, &PyNumberMethods::nb_absolute>(cls, "__abs__");
    def_unary_operator<UnaryOp::invert, &PyNumberMethods::nb_invert>(cls, "__invert__");
    def_binary_operator<BinOp::pow>(cls, "__pow__", "__rpow__");
    def_binary_operator<BinOp::floor_div, &PyNumberMethods::nb_floor_divide>(cls, "__floordiv__", "__rfloordiv__");
    def_binary_operator<BinOp::mod, &PyNumberMethods::nb_remainder>(cls, "__mod__", "__rmod__");
    def_divmod_operator(cls);
    def_binary_operator<BinOp::bit_xor, &PyNumberMethods::nb_xor>(cls, "__xor__", "__rxor__");
    def_binary_operator<BinOp::lshift, &PyNumberMethods::nb_lshift>(cls, "__lshift__", "__rlshift__");
    def_binary_operator<BinOp::rshift, &PyNumberMethods::nb_rshift>(cls, "__rshift__", "__rrshift__");
    def_inplace_operator<BinOp::pow>(cls, "__ipow__");
    def_inplace_operator<BinOp::floor_div, &PyNumberMethods::nb_inplace_floor_divide>(cls, "__ifloordiv__");
    def_inplace_operator<BinOp::mod, &PyNumberMethods::nb_inplace_remainder>(cls, "__imod__");
    def_inplace_operator<BinOp::bit_xor, &PyNumberMethods::nb_inplace_xor>(cls, "__ixor__");
    def_inplace_operator<BinOp::lshift, &PyNumberMethods::nb_inplace_lshift>(cls, "__ilshift__");
    def_inplace_operator<BinOp::rshift, &PyNumberMethods::nb_inplace_rshift>(cls, "__irshift__");
}

}  // namespace pytavrel

namespace pybind11::detail {

template <>
struct type_caster<pytavrel::AssignedValue> {
    PYBIND11_TYPE_CASTER(pytavrel::AssignedValue, make_caster<tavrel::Scalar>::name);

    bool load(handle src, bool convert) {
        value.numpy_number = pytavrel::numpy_number_value(src, value.value);
        return value.numpy_number || pytavrel::scalar_from_python(src, convert, value.value);
    }
};

}  // namespace pybind11::detail
