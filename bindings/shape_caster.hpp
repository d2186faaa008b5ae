// The shape argument of the owner constructors: any iterable of integers except
// str and bytes (lists, tuples, sets, generators, dictionary views, map and zip
// objects). Items are integers or objects with __index__; floats are refused;
// other numbers (objects with __int__) convert by int(), truncating; a size
// beyond 64 bits raises NumPy's ValueError. An object
// that does not convert (TypeError) lets other overloads try the argument; any
// other error raised by the object's hooks (KeyboardInterrupt, MemoryError, a
// ValueError of its own) propagates unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include <pybind11/pybind11.h>

#include "object/conversions.hpp"

namespace pytavrel {

struct ShapeArg {
    std::vector<std::int64_t> sizes;
};

}  // namespace pytavrel
