// The DType enumeration as Python sees it: a native enum (deriving enum.Enum)
// whose members stand for the NumPy dtypes they export as (char as int8,
// vectors as their structured dtypes). A member compares equal to that dtype,
// to its scalar type and to its names, hashes as that dtype does and carries
// its attributes; members compare with one another by identity.
#pragma once

#include <pybind11/pybind11.h>

#include "tavrel/array.hpp"

namespace pytavrel {

namespace py = pybind11;

void register_dtype(py::module_& m);

// The member of the enumeration for t, a new reference. The main
// interpreter's members are kept at registration; any other interpreter has
// an enumeration of its own, which goes away with it, so there each call
// converts through pybind11.
PyObject* dtype_member(tavrel::DType t);

}  // namespace pytavrel
