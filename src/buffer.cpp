// Element buffers of Owner arrays, with a small cache of freed large buffers.
//
// A large buffer from malloc is fresh mapped memory, and its first write pays
// a page fault per page: about a third of the time of an element-wise
// operation on 1e7 doubles. Freed large buffers are therefore kept, a few and
// up to a bound, and handed to the next large allocation that fits. An
// expression over large arrays frees a result about as often as it allocates
// one, so the two newest large buffers are the last ones given up, and the
// bound in bytes grows to hold two of the largest.
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "tavrel/array.hpp"

namespace tavrel {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Buffers from this size on are cached (smaller ones malloc recycles itself).
constexpr std::size_t kCachedMinimum = std::size_t{1} << 20;
// Buffers from this size on start on a cache line.
constexpr std::size_t kAlignedMinimum = 4096;
// The bound of the cache: at most this many buffers, and in bytes the larger
// of kCachedBytes and twice the largest cached buffer, the latter held to a
// quarter of the physical memory. The count is large enough that a burst of
// smaller results freed together (ten frames' worth, say) does not push out
// the buffer of a large result freed just before them.
constexpr int kCachedBuffers = 16;
// The two newest buffers from this size on are evicted last: those of the
// results an expression over large arrays is making now, which the burst of
// smaller ones must not push out.
constexpr std::size_t kProtectedMinimum = std::size_t{16} << 20;
constexpr std::size_t kCachedBytes = std::size_t{256} << 20;

std::size_t cached_bytes_bound(std::size_t largest) {
    static const std::size_t quarter_of_memory = [] {
        const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
        return pages > 0 && page > 0 ? static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(page) : 0;
    }();
    return std::max(kCachedBytes, std::min(2 * largest, quarter_of_memory));
}

class FreedBuffers {
public:
    // A cached buffer of at least `bytes` and at most twice that, the smallest
    // such; nullptr when there is none.
    void* take(std::size_t bytes) {
        const std::lock_guard guard(lock_);
        int best = -1;
        for (int i = 0; i < count_; ++i)
            if (entries_[i].bytes >= bytes && entries_[i].bytes / 2 <= bytes &&
                (best < 0 || entries_[i].bytes < entries_[best].bytes))
                best = i;
        if (best < 0) return nullptr;
        void* p = entries_[best].address;
        remove(best);
        return p;
    }

    // Keeps the buffer, evicting others to stay within the bound; false when
    // the buffer is not worth keeping (the caller frees it).
    bool keep(void* p, std::size_t bytes) {
        if (bytes < kCachedMinimum || bytes > cached_bytes_bound(bytes)) return false;
        const std::lock_guard guard(lock_);
        entries_[count_++] = {p, bytes};
        total_ += bytes;
        while (count_ > kCachedBuffers || total_ > cached_bytes_bound(largest())) {
            const int victim = eviction_victim();
            std::free(entries_[victim].address);
            remove(victim);
        }
        return true;
    }

    // Frees every cached buffer, for an allocation that failed.
    void release() {
        const std::lock_guard guard(lock_);
        while (count_ > 0) {
            std::free(entries_[0].address);
            remove(0);
        }
    }

    void lock() { lock_.lock(); }
    void unlock() { lock_.unlock(); }

private:
    std::size_t largest() const {
        std::size_t bytes = 0;
        for (int i = 0; i < count_; ++i) bytes = std::max(bytes, entries_[i].bytes);
        return bytes;
    }

    // The oldest buffer other than the two newest large ones; the oldest of
    // all when only those remain.
    int eviction_victim() const {
        int kept[2] = {-1, -1};
        for (int i = count_ - 1, found = 0; i >= 0 && found < 2; --i)
            if (entries_[i].bytes >= kProtectedMinimum) kept[found++] = i;
        for (int i = 0; i < count_; ++i)
            if (i != kept[0] && i != kept[1]) return i;
        return 0;
    }

    void remove(int i) {
        total_ -= entries_[i].bytes;
        std::copy(entries_ + i + 1, entries_ + count_, entries_ + i);
        --count_;
    }

    struct Entry {
        void* address;
        std::size_t bytes;
    };
    std::mutex lock_;
    Entry entries_[kCachedBuffers + 1] = {};  // one more while a new buffer is being kept
    int count_ = 0;
    std::size_t total_ = 0;
};

// Never destroyed: Owners released during interpreter shutdown still return
// their buffers here after static destructors would have run. Its lock is
// held across fork, so that a child never inherits it taken by a thread
// that does not exist there.
FreedBuffers& freed_buffers() {
    static FreedBuffers* cache = [] {
        auto* created = new FreedBuffers;
        pthread_atfork([] { freed_buffers().lock(); }, [] { freed_buffers().unlock(); },
                       [] { freed_buffers().unlock(); });
        return created;
    }();
    return *cache;
}

}  // namespace

void BufferDeleter::operator()(std::byte* p) const noexcept {
    if (p && freed_buffers().keep(p, malloc_usable_size(p))) return;
    std::free(p);
}

OwnedBuffer allocate_buffer(std::int64_t bytes) {
    const std::size_t n = static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1));
    if (n >= kCachedMinimum)
        if (void* p = freed_buffers().take(n)) return OwnedBuffer(static_cast<std::byte*>(p));
    // Aligned to a cache line, so that no wide load or store of a unit-stride
    // loop splits one (malloc gives large buffers 16 mod 64; measured, 64
    // bytes makes a float32 max 3-13 % faster), and huge pages advised for
    // large buffers (fewer page faults on first touch).
    const auto allocate = [n] { return n >= kAlignedMinimum ? std::aligned_alloc(64, (n + 63) & ~std::size_t{63}) : std::malloc(n); };
    void* p = allocate();
    if (!p) {
        freed_buffers().release();
        p = allocate();
    }
    if (!p) throw std::bad_alloc();
    if (n >= 2 * kHugePage) {
        const auto start = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHugePage - 1);
        if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
    return OwnedBuffer(static_cast<std::byte*>(p));
}

}  // namespace tavrel
