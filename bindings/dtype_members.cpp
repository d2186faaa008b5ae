#include "dtype_members.hpp"

#include <pybind11/native_enum.h>
#include <pybind11/numpy.h>
#include <pybind11/typing.h>

#include <string>

#include "dtype_like.hpp"

namespace pytavrel {

namespace {

// The main interpreter's members, indexed by value, held for the life of the process.
PyObject* main_members[tavrel::kDTypeCount] = {};

// Sets a read-only property of the members. A name that is also a member's
// (char) is set as Enum itself sets a member whose name a base class's
// property takes: as an enum.property that gives the member when read from
// the class and the attribute when read from a member.
void set_member_property(const py::object& cls, const char* name, const py::cpp_function& getter,
                         const std::string& doc) {
    const py::module_ builtins = py::module_::import("builtins");
    const py::object member_map = cls.attr("_member_map_");
    if (!member_map.contains(name)) {
        cls.attr(name) = builtins.attr("property")(getter, py::none(), py::none(), doc);
        return;
    }
    py::object redirect = py::module_::import("enum").attr("property")(getter, py::none(), py::none(), doc);
    redirect.attr("__set_name__")(cls, name);
    redirect.attr("member") = member_map[name];
    // EnumType.__setattr__ refuses to rebind a member's name; the redirect keeps the member reachable.
    builtins.attr("type").attr("__setattr__")(cls, name, redirect);
}

// The property `name` of the members: the attribute of that name of the
// member's NumPy dtype, annotated as Text.
template <py::typing::StringLiteral Text>
void def_numpy_attribute(const py::object& cls, const char* name) {
    const py::cpp_function getter(
        [name](tavrel::DType t) {
            return py::reinterpret_steal<Annotated<Text>>(py::object(numpy_dtype_of(t).attr(name)).release());
        });
    set_member_property(cls, name, getter, std::string("numpy.dtype.") + name + " of the member's NumPy dtype.");
}

// Equal to another member only when it is the same member; equal to a string
// that is the member's own name; else equal to what its NumPy dtype is equal
// to (the dtype itself, its scalar type, its names and codes).
py::object member_equals(tavrel::DType self, const py::object& other) {
    if (const auto member = load_as<tavrel::DType>(other, false)) return py::bool_(*member == self);
    if (PyUnicode_Check(other.ptr()) &&
        PyUnicode_CompareWithASCIIString(other.ptr(), tavrel::to_string(self).c_str()) == 0)
        return py::bool_(true);
    return numpy_dtype_of(self).attr("__eq__")(other);
}

// NumPy's attributes of a dtype, with the annotations of NumPy's own stubs.
// `str` and `type` are attributes here too, so annotations name the builtins.
void def_numpy_attributes(const py::object& cls) {
    def_numpy_attribute<"builtins.type[numpy.generic]">(cls, "type");
    def_numpy_attribute<"builtins.str">(cls, "kind");
    def_numpy_attribute<"builtins.str">(cls, "char");
    def_numpy_attribute<"int">(cls, "num");
    def_numpy_attribute<"builtins.str">(cls, "str");
    def_numpy_attribute<"int">(cls, "itemsize");
    def_numpy_attribute<"int">(cls, "alignment");
    def_numpy_attribute<"builtins.str">(cls, "byteorder");
    def_numpy_attribute<"tuple[builtins.str, ...] | None">(cls, "names");
    def_numpy_attribute<"types.MappingProxyType[builtins.str, tuple[typing.Any, ...]] | None">(cls, "fields");
    def_numpy_attribute<"tuple[int, ...]">(cls, "shape");
    def_numpy_attribute<"int">(cls, "ndim");
    def_numpy_attribute<"tuple[numpy.dtype[typing.Any], tuple[int, ...]] | None">(cls, "subdtype");
    def_numpy_attribute<"numpy.dtype[typing.Any]">(cls, "base");
    def_numpy_attribute<"builtins.bool">(cls, "hasobject");
    def_numpy_attribute<"int">(cls, "isbuiltin");
    def_numpy_attribute<"builtins.bool">(cls, "isnative");
    def_numpy_attribute<"list[tuple[typing.Any, ...]]">(cls, "descr");
    def_numpy_attribute<"types.MappingProxyType[builtins.str, typing.Any] | None">(cls, "metadata");
}

}  // namespace

void register_dtype(py::module_& m) {
    py::native_enum<tavrel::DType> dtype(m, "DType", "enum.Enum", "Type enumerators supported by tavrel.");
#define PYTAVREL_DTYPE_VALUE(e, T, name) dtype.value(name, tavrel::DType::e);
    TAVREL_FOR_EACH_DTYPE(PYTAVREL_DTYPE_VALUE)
#undef PYTAVREL_DTYPE_VALUE
    dtype.export_values().finalize();
    const py::object cls = m.attr("DType");
    // NumPy reads the dtype of any object from its `dtype` attribute, so each
    // member works wherever NumPy takes a dtype (np.zeros(a.shape, a.dtype)).
    set_member_property(
        cls, "dtype",
        py::cpp_function([](tavrel::DType t) { return py::reinterpret_borrow<py::dtype>(numpy_dtype_of(t)); }),
        "NumPy's dtype of the element type (the dtype of its export).");
    def_numpy_attributes(cls);
    // Enum's own refusal of a value that names no member shows the value's
    // repr, which for an array runs to kilobytes: other objects are named by class.
    cls.attr("_missing_") = py::reinterpret_steal<py::object>(PyClassMethod_New(
        py::cpp_function([](const py::handle&, const py::handle& value) -> py::object {
            PyObject* o = value.ptr();
            const bool plain = o == Py_None || PyLong_CheckExact(o) || PyFloat_CheckExact(o) ||
                               PyComplex_CheckExact(o) || PyUnicode_CheckExact(o) || PyBool_Check(o);
            throw py::value_error((plain ? std::string(py::repr(value)) : std::string(Py_TYPE(o)->tp_name) + " object") +
                                  " is not a valid DType");
        }).ptr()));
    cls.attr("__eq__") = py::cpp_function(member_equals, py::name("__eq__"), py::is_method(cls), py::arg("other"));
    // Text shows NumPy's name of the dtype (f"{x.dtype}" gives "float32"); repr stays the enum's.
    cls.attr("__str__") = py::cpp_function([](tavrel::DType t) { return py::str(numpy_dtype_of(t)); },
                                           py::name("__str__"), py::is_method(cls));
    cls.attr("__hash__") = py::cpp_function([](tavrel::DType t) { return py::hash(numpy_dtype_of(t)); },
                                            py::name("__hash__"), py::is_method(cls));
    if (PyInterpreterState_Get() == PyInterpreterState_Main())
        for (int v = 0; v < tavrel::kDTypeCount; ++v) main_members[v] = cls(v).release().ptr();
}

PyObject* dtype_member(tavrel::DType t) {
    PyObject* kept = main_members[static_cast<int>(t)];
    if (kept != nullptr && PyInterpreterState_Get() == PyInterpreterState_Main()) return Py_NewRef(kept);
    return py::cast(t).release().ptr();
}

}  // namespace pytavrel
