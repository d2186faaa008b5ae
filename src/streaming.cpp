#include "streaming.hpp"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace tavrel::engine {

// Measured here (2 MiB per-core cache, a large cache shared with other
// tenants): an output computed from an input of its size gains about a fifth
// from 10 MiB on, and a third with a busy shared cache; a fill loses a tenth up
// to 40 MiB, which the shared cache holds when it is quiet, and takes less than
// half the time from 80 MiB on. But the next operation of an expression reads
// the output again, from the shared cache unless it was streamed past it:
// (x - bg) * 3 + 1 over 18 MiB of uint8 frames, whose last two steps reuse the
// first one's result in place, takes 0.6 to 0.7 of the time when the first
// result is not streamed. Outputs the shared cache holds are therefore written
// with plain stores.
bool worth_streaming(std::int64_t bytes) noexcept { return bytes >= (std::int64_t{32} << 20); }

bool worth_streaming_fill(std::int64_t bytes) noexcept { return bytes >= (std::int64_t{64} << 20); }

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
