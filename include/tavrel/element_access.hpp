// Unaligned-safe element loads and stores: ndarray memory need not be aligned
// to the element size, and memcpy of a fixed size compiles to one plain move.
#pragma once

#include <cstdint>
#include <cstring>

namespace tavrel {

template <class T>
inline T load(const char* p) noexcept {
    T v;
    std::memcpy(static_cast<void*>(&v), p, sizeof(T));
    return v;
}

// A bool element is one byte, true when it is not zero, as NumPy reads it: a
// bool view of other bytes (or a restored state) may hold any value, and
// copying a byte other than 0 or 1 into a C++ bool is undefined.
template <>
inline bool load<bool>(const char* p) noexcept {
    std::uint8_t byte;
    std::memcpy(&byte, p, 1);
    return byte != 0;
}

template <class T>
inline void store(char* p, const T& v) noexcept {
    std::memcpy(static_cast<void*>(p), static_cast<const void*>(&v), sizeof(T));
}

}  // namespace tavrel
