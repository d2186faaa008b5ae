/*
 * Binds the TavrelOffsetsPolicy layout to Python under three class names.
 */
#include "register_array.hpp"

namespace pytavrel {

void register_tavrel_classes(py::module_& m) {
    register_layout<tavrel::TavrelOffsetsPolicy>(m, "TavrelView", "TavrelRef", "Tavrel");
}

}  // namespace pytavrel
