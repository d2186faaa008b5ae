#include "register_array.hpp"

namespace pytavrel {

void define_soarray_classes() { define_layout<tavrel::SOArrayPolicy>(); }

}  // namespace pytavrel
