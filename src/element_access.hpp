// Unaligned-safe element loads and stores: ndarray memory need not be aligned
// to the element size, and memcpy of a fixed size compiles to one plain move.
#pragma once

#include <cstring>

namespace tavrel::engine {

template <class T>
inline T load(const char* p) noexcept {
    T v;
    std::memcpy(static_cast<void*>(&v), p, sizeof(T));
    return v;
}

template <class T>
inline void store(char* p, const T& v) noexcept {
    std::memcpy(static_cast<void*>(p), static_cast<const void*>(&v), sizeof(T));
}

}  // namespace tavrel::engine
