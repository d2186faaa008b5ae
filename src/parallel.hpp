// Large work: the interpreter lock let go, and the work spread over the pool.
//
// An operation over at least kReleaseBytes (bytes read plus bytes written)
// runs its kernels with the host's lock released; from kSplitBytes on, the
// kernels run as tasks on the pool. Every input the kernels read was taken
// from the host before, and the host's objects holding that memory stay
// referenced by the caller until the operation returns.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "traversal.hpp"

namespace tavrel::engine {

// Measured: releasing and retaking an uncontended lock adds about 70 ns to a
// call, 6 % of `a + b` over 64 KiB and about 3 % from 128 KiB on.
inline constexpr std::int64_t kReleaseBytes = std::int64_t{128} << 10;
// Handing tasks to a sleeping worker takes tens of microseconds; below 1 MiB
// a second thread gains little.
inline constexpr std::int64_t kSplitBytes = std::int64_t{1} << 20;

// The host's lock released for the lifetime of the object when `large`.
class LockReleased {
public:
    explicit LockReleased(bool large) noexcept;
    ~LockReleased();
    LockReleased(const LockReleased&) = delete;
    LockReleased& operator=(const LockReleased&) = delete;

private:
    bool released_ = false;
    void* state_ = nullptr;
};

// A reference to a callable taking a task number, without allocating.
class TaskRef {
public:
    // Not for TaskRef itself, which copies: a reference to a TaskRef would dangle with the copy's source.
    template <class F>
        requires(!std::is_same_v<std::remove_cv_t<F>, TaskRef>)
    TaskRef(F& f) noexcept : context_(&f), call_([](void* c, std::int64_t i) { (*static_cast<F*>(c))(i); }) {}
    void operator()(std::int64_t i) const { call_(context_, i); }

private:
    void* context_;
    void (*call_)(void*, std::int64_t);
};

// The number of threads a split of large work may use: 1 when the pool is
// set to one thread.
int split_threads() noexcept;

// Runs task(i) for i in [0, count): on the pool when it has more than one
// thread and is free, the calling thread taking tasks too; otherwise in order
// on the calling thread. Tasks must write disjoint memory. The first exception
// a task throws stops the tasks not yet started and is rethrown here.
void run_tasks(std::int64_t count, TaskRef task);

// A part of a frame: the units [first, last) of its innermost runs cut into
// blocks of `block` elements (see walk_units).
struct FramePart {
    const Frame* frame;
    std::int64_t first, last, block;

    template <class Run>
    void walk(Run&& run) const {
        // The whole frame in one part (all small work) takes the plain walk, which costs less per call.
        if (first == 0 && last == whole_units(*frame) && block == frame->shape[frame->ndim - 1])
            engine::walk(*frame, std::forward<Run>(run));
        else
            walk_units(*frame, first, last, block, std::forward<Run>(run));
    }
};

// The parts a frame is cut into for `threads` threads: the units (innermost
// runs cut into blocks of `block` elements) and the number of parts, two a
// thread so that a thread slowed by other work is made up for.
struct SplitPlan {
    const Frame* frame;
    std::int64_t units, block, parts;

    // Part i of the plan, i in [0, parts); the parts follow the walk's order.
    FramePart part(std::int64_t i) const { return FramePart{frame, units * i / parts, units * (i + 1) / parts, block}; }
};

inline SplitPlan plan_split(const Frame& f, int threads) {
    const std::int64_t rows = whole_units(f), n = f.shape[f.ndim - 1];
    if (threads <= 1) return {&f, rows, n, 1};
    const std::int64_t wanted = 2 * threads;
    std::int64_t block = n;
    if (rows < wanted) {
        const std::int64_t pieces = (wanted + rows - 1) / rows;
        // Blocks of whole cache lines keep unit-stride runs aligned as the whole run is.
        block = std::max<std::int64_t>((n + pieces - 1) / pieces, 4096);
        block = (block + 63) / 64 * 64;
    }
    const std::int64_t units = rows * ((n + block - 1) / block);
    return {&f, units, block, std::min(units, wanted)};
}

// Runs body(part) over parts covering the frame once, for element-wise work
// in which every element is written on its own: one part, on the calling
// thread, for small work; several on the pool for large work (bytes read and
// written; on the calling thread alone when one_thread is set), and always
// with the lock released. body keeps its scratch buffers on its own stack and
// must finish its stores (stream_fence) itself.
template <class Body>
void walk_split(const Frame& f, std::int64_t bytes, bool one_thread, Body&& body) {
    if (bytes < kReleaseBytes || f.size() == 0) {
        body(FramePart{&f, 0, whole_units(f), f.shape[f.ndim - 1]});
        return;
    }
    const LockReleased unlocked(true);
    // An output whose elements share memory (a stride 0 on a long axis) keeps
    // the order of its writes: the last one stays.
    bool shared_output = false;
    for (std::int64_t k = 0; k < f.ndim; ++k) shared_output = shared_output || (f.ops[0].strides[k] == 0 && f.shape[k] > 1);
    const int threads = bytes >= kSplitBytes && !shared_output && !one_thread ? split_threads() : 1;
    const SplitPlan plan = plan_split(f, threads);
    if (plan.parts == 1) {
        body(plan.part(0));
        return;
    }
    auto task = [&](std::int64_t i) { body(plan.part(i)); };
    run_tasks(plan.parts, task);
}

template <class Body>
void walk_split(const Frame& f, std::int64_t bytes, Body&& body) {
    walk_split(f, bytes, false, std::forward<Body>(body));
}

}  // namespace tavrel::engine
