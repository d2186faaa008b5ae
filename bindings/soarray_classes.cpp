/*
 * Binds the SOArrayPolicy layout to Python under three class names.
 */
#include "register_array.hpp"

namespace pytavrel {

void register_soarray_classes(py::module_& m) {
    register_layout<tavrel::SOArrayPolicy>(m, "SOArrayView", "SOArrayRef", "SOArray");
}

}  // namespace pytavrel
