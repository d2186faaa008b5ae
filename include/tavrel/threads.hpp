// Threads of the array library. Large operations run with the host
// interpreter's lock released (through hooks the host installs) and, with more
// than one thread, are split over a small pool of worker threads. Results do
// not depend on the number of threads.
#pragma once

#include <string>
#include <string_view>

namespace tavrel {

// The number of threads large operations use (the calling thread included).
int num_threads() noexcept;

// Sets it; 1 runs every operation on the calling thread. Waits for an
// operation running on the pool to finish. Throws std::invalid_argument for n
// outside 1 to 1024.
void set_num_threads(int n);

// The message of set_num_threads's std::invalid_argument for a count out of
// range, given as its decimal text (hosts whose integers exceed int use it too).
std::string thread_count_error(std::string_view given);

// The default: TAVREL_NUM_THREADS when it is set to a positive integer,
// otherwise the number of CPUs the process may run on.
int default_num_threads() noexcept;

// Called around the part of a large operation that touches no object of the
// host: release() lets the host's lock go and returns what reacquire() needs
// to take it back. Installed once by the host, before any operation.
using ReleaseLock = void* (*)();
using ReacquireLock = void (*)(void*);
void set_lock_hooks(ReleaseLock release, ReacquireLock reacquire) noexcept;

}  // namespace tavrel
