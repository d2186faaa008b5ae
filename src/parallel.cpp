// The worker pool and the interpreter lock hooks.
//
// One operation uses the pool at a time: a call that finds it busy (another
// host thread's operation) runs its tasks on its own thread, so that calls
// from several host threads never start more than the pool's threads plus
// their own. The pool is created when large work first needs it, and a
// child process made by fork creates its own the same way (the parent's
// workers do not exist there).
#include "parallel.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tavrel/threads.hpp"

namespace tavrel {
namespace engine {
namespace {

ReleaseLock release_hook = nullptr;
ReacquireLock reacquire_hook = nullptr;

// Whether this thread runs without the host's lock: inside a LockReleased, and
// always on a worker. A nested release is then nothing.
thread_local bool lock_released = false;
// Whether this thread takes part in a job of the pool: tasks that split work
// again run those parts themselves.
thread_local bool in_job = false;

// The tasks of one operation, taken in order by every thread that joins.
struct Job {
    Job(std::int64_t count, TaskRef task) : count(count), task(task) {}

    std::int64_t count;
    TaskRef task;
    std::atomic<std::int64_t> next{0};
    std::mutex error_lock;
    std::exception_ptr error;

    void work() noexcept {
        for (std::int64_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                task(i);
            } catch (...) {
                const std::lock_guard guard(error_lock);
                if (!error) error = std::current_exception();
                next.store(count, std::memory_order_relaxed);
            }
        }
    }
};

class Pool {
public:
    // Throws what starting a thread throws, after stopping the ones started.
    explicit Pool(int workers) {
        threads_.reserve(static_cast<std::size_t>(workers));
        try {
            for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { serve(); });
        } catch (...) {
            stop();
            throw;
        }
    }

    ~Pool() { stop(); }

    // Runs the job with the workers; returns once every task has finished.
    void run(Job& job) {
        {
            const std::lock_guard guard(lock_);
            job_ = &job;
            ++generation_;
        }
        wake_.notify_all();
        job.work();
        std::unique_lock guard(lock_);
        job_ = nullptr;
        done_.wait(guard, [this] { return joined_ == 0; });
    }

private:
    void stop() {
        {
            const std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    void serve() {
        lock_released = in_job = true;
        std::uint64_t seen = 0;
        std::unique_lock guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return stopping_ || (job_ && generation_ != seen); });
            if (stopping_) return;
            seen = generation_;
            Job* job = job_;
            ++joined_;
            guard.unlock();
            job->work();
            guard.lock();
            if (--joined_ == 0) done_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    Job* job_ = nullptr;
    std::uint64_t generation_ = 0;
    int joined_ = 0;  // workers inside the current job
    bool stopping_ = false;
};

constexpr int kMaxThreads = 1024;

int parse_thread_count(const char* text) noexcept {
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return *end == '\0' && n >= 1 && n <= kMaxThreads ? static_cast<int>(n) : 0;
}

int usable_cpus() noexcept {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

// Held by the operation using the pool, and by set_num_threads and fork
// while they change it.
std::mutex& pool_in_use() {
    static auto* m = new std::mutex;
    return *m;
}

// Guarded by pool_in_use(); read without it only as a hint.
std::atomic<int> thread_count{0};
Pool* pool = nullptr;

void before_fork() { pool_in_use().lock(); }
void after_fork_in_parent() { pool_in_use().unlock(); }
void after_fork_in_child() {
    // The workers were not copied; the pool's memory is left behind, as its
    // threads and locks cannot be torn down here.
    pool = nullptr;
    pool_in_use().unlock();
}

int threads_now() noexcept {
    int n = thread_count.load(std::memory_order_relaxed);
    if (n == 0) {
        static std::once_flag once;
        std::call_once(once, [] {
            pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
            int expected = 0;
            thread_count.compare_exchange_strong(expected, default_num_threads());
        });
        n = thread_count.load(std::memory_order_relaxed);
    }
    return n;
}

}  // namespace

LockReleased::LockReleased(bool large) noexcept {
    if (large && release_hook && !lock_released) {
        state_ = release_hook();
        released_ = lock_released = true;
    }
}

LockReleased::~LockReleased() {
    if (!released_) return;
    lock_released = false;
    reacquire_hook(state_);
}

int split_threads() noexcept { return threads_now(); }

void run_tasks(std::int64_t count, TaskRef task) {
    std::unique_lock in_use(pool_in_use(), std::defer_lock);
    if (count > 1 && !in_job && threads_now() > 1 && in_use.try_lock()) {
        const int threads = thread_count.load(std::memory_order_relaxed);
        if (threads > 1 && !pool) {
            try {
                pool = new Pool(threads - 1);
            } catch (const std::system_error&) {
                // No threads to be had: the calling thread does the work.
            }
        }
        if (pool) {
            Job job{count, task};
            in_job = true;
            pool->run(job);
            in_job = false;
            if (job.error) std::rethrow_exception(job.error);
            return;
        }
    }
    for (std::int64_t i = 0; i < count; ++i) task(i);
}

}  // namespace engine

int default_num_threads() noexcept {
    const int configured = engine::parse_thread_count(std::getenv("TAVREL_NUM_THREADS"));
    return configured ? configured : engine::usable_cpus();
}

int num_threads() noexcept { return engine::threads_now(); }

std::string thread_count_error(std::string_view given) {
    return "the number of threads must be from 1 to " + std::to_string(engine::kMaxThreads) + ", got " +
           std::string(given);
}

void set_num_threads(int n) {
    if (n < 1 || n > engine::kMaxThreads) throw std::invalid_argument(thread_count_error(std::to_string(n)));
    engine::threads_now();
    const std::lock_guard guard(engine::pool_in_use());
    if (n == engine::thread_count.load()) return;
    delete engine::pool;
    engine::pool = nullptr;
    engine::thread_count.store(n);
}

void set_lock_hooks(ReleaseLock release, ReacquireLock reacquire) noexcept {
    engine::release_hook = release;
    engine::reacquire_hook = reacquire;
}

}  // namespace tavrel
