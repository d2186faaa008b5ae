/*
 * Answers two yes-or-no questions about dtypes through pybind11's NumPy internals.
 */
#include "conversions.hpp"

namespace pytavrel {

bool numpy_type_equivalent(int type_number, py::handle dtype) {
    auto& api = py::detail::npy_api::get();
    PyObject* descr = api.PyArray_DescrFromType_(type_number);
    const bool same = descr && api.PyArray_EquivTypes_(descr, dtype.ptr());
    // Releases the new reference from the lookup, which is null on failure.
    Py_XDECREF(descr);
    return same;
}

bool vector_dtypes_registered() {
    // Only Float2 is checked; passing false gives null instead of throwing when unregistered.
    return py::detail::get_numpy_internals().get_type_info(typeid(tavrel::Float2), false) != nullptr;
}

}  // namespace pytavrel
