#include "register_array.hpp"

namespace pytavrel {

void declare_array_classes(py::module_& m) {
    declare_layout<tavrel::TavrelOffsetsPolicy>(m, "TavrelView", "TavrelRef", "Tavrel");
    declare_layout<tavrel::SOArrayPolicy>(m, "SOArrayView", "SOArrayRef", "SOArray");
}

void define_tavrel_classes() { define_layout<tavrel::TavrelOffsetsPolicy>(); }

}  // namespace pytavrel
