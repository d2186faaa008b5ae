#include "dask_dispatch.hpp"

#include <pybind11/eval.h>

namespace pytavrel {

namespace py = pybind11;

namespace {

// Run once at import with `classes` (the six array classes) defined. Dask
// registers its ndarray implementations in dask.array.backends; the
// module's classes take the same ones, right after that module has run (an
// import hook that looks for nothing else and leaves once it has acted), or
// at once when it has run already.
constexpr const char* kRegistration = R"(
import sys
from importlib.machinery import PathFinder


def register():
    import numpy
    from dask.array.dispatch import percentile_lookup
    percentile_lookup.register(classes, percentile_lookup.dispatch(numpy.ndarray))


class RegisterAfterDaskBackends:
    @classmethod
    def find_spec(cls, name, path=None, target=None):
        if name != "dask.array.backends":
            return None
        if cls in sys.meta_path:
            sys.meta_path.remove(cls)
        spec = PathFinder.find_spec(name, path, target)
        if spec is None or spec.loader is None:
            return spec
        run_module = spec.loader.exec_module

        def run_then_register(module):
            run_module(module)
            register()

        spec.loader.exec_module = run_then_register
        return spec


if "dask.array.backends" in sys.modules:
    register()
else:
    sys.meta_path.insert(0, RegisterAfterDaskBackends)
)";

}  // namespace

void register_with_dask(py::module_& m) {
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    scope["__name__"] = py::str(m.attr("__name__")) + py::str(".dask_dispatch");
    scope["classes"] = py::make_tuple(m.attr("TavrelRef"), m.attr("TavrelView"), m.attr("Tavrel"), m.attr("SOArrayRef"),
                                      m.attr("SOArrayView"), m.attr("SOArray"));
    py::exec(kRegistration, scope);
}

}  // namespace pytavrel
