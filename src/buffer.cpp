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
    // As NumPy does: plain malloc, so that the allocator's reuse of freed large
    // blocks works as for NumPy's own arrays, and huge pages advised for large
    // buffers (fewer page faults on first touch).
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const std::size_t n = static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1));
    void* p = std::malloc(n);
    if (!p) throw std::bad_alloc();
    if (n >= 2 * kHugePage) {
        const auto start = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHugePage - 1);
        if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
    return OwnedBuffer(static_cast<std::byte*>(p));
}

}  // namespace tavrel
