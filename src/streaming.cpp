#include "streaming.hpp"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace tavrel::engine {

// Measured against NumPy on the same data: outputs of 40 MB and more gain a
// third to a half; at 10 MB, which the shared cache still holds, they lose a
// third.
bool worth_streaming(std::int64_t bytes) noexcept { return bytes >= (std::int64_t{16} << 20); }

void stream_copy(char* dst, const char* src, std::int64_t bytes) noexcept {
    const auto misalignment = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(dst) & 15);
    std::int64_t head = misalignment ? 16 - misalignment : 0;
    if (head > bytes) head = bytes;
    std::memcpy(dst, src, static_cast<std::size_t>(head));
    std::int64_t i = head;
    for (; i + 16 <= bytes; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    std::memcpy(dst + i, src + i, static_cast<std::size_t>(bytes - i));
}

void stream_fence() noexcept { _mm_sfence(); }

}  // namespace tavrel::engine
