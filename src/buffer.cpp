// Element buffers of Owner arrays.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "tavrel/array.hpp"

namespace tavrel {

void BufferDeleter::operator()(std::byte* p) const noexcept { std::free(p); }

OwnedBuffer allocate_buffer(std::int64_t bytes) {
    // As NumPy does: ask for huge pages on large buffers (fewer page faults on
    // first touch), but allocate normally so that freed memory is reused.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    constexpr std::size_t kAlignment = 64;
    std::size_t n = static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1));
    n = (n + kAlignment - 1) / kAlignment * kAlignment;
    void* p = std::aligned_alloc(kAlignment, n);
    if (!p) throw std::bad_alloc();
    if (n >= 2 * kHugePage) {
        const auto start = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHugePage - 1);
        if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
    return OwnedBuffer(static_cast<std::byte*>(p));
}

}  // namespace tavrel
