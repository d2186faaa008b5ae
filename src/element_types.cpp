/*
 * Turns a DType into the name its type-list entry carries; any other value throws.
 */
#include "tavrel/element_types.hpp"

namespace tavrel {

std::string to_string(DType t) {
    switch (t) {
#define TAVREL_NAME(e, T, name) \
    case DType::e: return name;
        TAVREL_FOR_EACH_DTYPE(TAVREL_NAME)
#undef TAVREL_NAME
    }
    throw type_error("Unkonwn type!");
}

}  // namespace tavrel
