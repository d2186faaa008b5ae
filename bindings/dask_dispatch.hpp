// Dask looks some functions of a chunk up by the chunk's class (its
// percentile among them), and knows only ndarrays there.
#pragma once

#include <pybind11/pybind11.h>

namespace pytavrel {

// Registers the module's array classes with Dask's lookups by class, now when
// Dask's array backends are loaded, otherwise as soon as they are. Neither
// imports Dask nor NumPy.
void register_with_dask(pybind11::module_& m);

}  // namespace pytavrel
