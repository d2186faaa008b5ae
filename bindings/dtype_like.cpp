#include "dtype_like.hpp"

#include <pybind11/numpy.h>

#include <string>

#include "index_key.hpp"
#include "numpy_interop.hpp"

namespace pytavrel {

py::object numpy_dtype_of(tavrel::DType t) {
    auto step = []<class T>() -> py::object {
        if constexpr (tavrel::is_vector_v<T>) register_vector_dtypes();
        return py::dtype::of<typename numpy_element<T>::type>();
    };
    return host_dispatch(t, step);
}

tavrel::DType dtype_from_dtype_like(const py::handle& obj) {
    if (const auto member = load_as<tavrel::DType>(obj, false)) return *member;
    // The object's text names what was given, unless it is long (an array, a
    // list of types): then its class does.
    auto unsupported = [&] {
        std::string text = py::str(obj).cast<std::string>();
        if (text.size() > 80) text = std::string("<") + Py_TYPE(obj.ptr())->tp_name + " object>";
        return py::type_error("Unsupported type: " + text + "!");
    };
    if (PyUnicode_Check(obj.ptr())) {
        const std::string name = obj.cast<std::string>();
        for (int v = 0; v < tavrel::kDTypeCount; ++v)
            if (tavrel::to_string(static_cast<tavrel::DType>(v)) == name) return static_cast<tavrel::DType>(v);
    } else if (obj.is_none() || is_module_array(obj)) {
        // NumPy reads None as float64, and an array as its dtype: neither names
        // an element type here.
        throw unsupported();
    }
    py::object dtype;
    try {
        dtype = py::module_::import("numpy").attr("dtype")(obj);
    } catch (const py::error_already_set& e) {
        if (!e.matches(PyExc_TypeError)) throw;
        throw unsupported();
    }
    if (py::cast<std::string>(dtype.attr("kind")) != "V") return pydtype_to_dtype(dtype);
    // Structured: one of the vectors' dtypes, or nothing this module holds.
    for (auto t : {tavrel::DType::vfloat2, tavrel::DType::vfloat3, tavrel::DType::vfloat4, tavrel::DType::vdouble2,
                   tavrel::DType::vdouble3, tavrel::DType::vdouble4})
        if (dtype.equal(numpy_dtype_of(t))) return t;
    throw unsupported();
}

}  // namespace pytavrel
