// Non-temporal stores for large outputs that nothing reads before they are
// written. A plain store first reads the line it writes into the cache; for an
// output larger than what the cache holds that read is wasted bandwidth, and a
// streaming store skips it (measured on 1e7 elements: out = in * 2.5 takes
// about 0.8 of the time, a fill about half). Loops write into a small buffer
// that stays in the first-level cache, and the buffer is streamed out.
#pragma once

#include <cstdint>

namespace tavrel::engine {

// Whether an output of this many bytes, computed from or copied from inputs,
// is large enough for streaming stores.
bool worth_streaming(std::int64_t bytes) noexcept;

// The same for an output written with one value, which reads nothing.
bool worth_streaming_fill(std::int64_t bytes) noexcept;

// Copies bytes from src to dst with streaming stores where dst is aligned
// to 16 bytes (plain stores for the ends). Call stream_fence() after the last.
void stream_copy(char* dst, const char* src, std::int64_t bytes) noexcept;

// Orders the streaming stores before any later store, as plain stores are.
void stream_fence() noexcept;

}  // namespace tavrel::engine
