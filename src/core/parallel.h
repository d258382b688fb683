// Loops whose iterations run on several threads. Every iteration writes only
// its own result slot and every order-dependent sum is done afterwards in
// index order, so results never depend on the number of threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/cancel.h"

namespace kavo {

// Processors this process may run on (its affinity mask), at least 1.
int available_cores();

// The caller plus threads() - 1 worker threads, kept for many loops.
class ThreadPool {
public:
    // threads < 1 counts as 1: every loop then runs on the caller alone.
    // With `cancel`, every loop looks at it before each chunk (each index on
    // one thread) and ends with Cancelled once it is requested.
    explicit ThreadPool(int threads, const Cancellation* cancel = nullptr);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    // Calls body(i, slot) for every i in [0, n). Indices are handed out in
    // chunks of `grain` consecutive ones, each chunk to one thread in
    // increasing order; slot (0 .. threads()-1) names the calling thread for
    // per-thread scratch. If iterations throw, the exception of the lowest
    // throwing index is rethrown here once all started chunks have ended, as
    // a one-thread loop would throw it; chunks above it may not run. A loop
    // started from inside a loop of this pool, or while another thread runs
    // one, runs on its caller alone with slot 0.
    template <typename Body>
    void for_each(std::size_t n, std::size_t grain, Body&& body) {
        using B = std::remove_reference_t<Body>;
        const Task t{const_cast<void*>(static_cast<const void*>(std::addressof(body))),
                     [](void* b, std::size_t i, int slot) { (*static_cast<B*>(b))(i, slot); }};
        run(n, grain == 0 ? 1 : grain, t);
    }

private:
    struct Task {
        void* body;
        void (*call)(void*, std::size_t, int);
    };
    struct Job {
        Task task{};
        std::size_t n = 0, grain = 1, chunks = 0;
        std::atomic<std::size_t> next{0};
        // Chunks claimed and ended (run or skipped); the loop is over at chunks.
        std::atomic<std::size_t> ended{0};
        // Lowest failing index so far; n when none.
        std::atomic<std::size_t> failed_at{0};
        std::exception_ptr error;
        std::mutex error_mutex;
    };

    void run(std::size_t n, std::size_t grain, const Task& t);
    void run_serial(std::size_t n, const Task& t) const;
    void work(Job& job, int slot);
    void worker_loop(int slot);

    std::vector<std::thread> workers_;
    const Cancellation* cancel_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    // The current loop. Workers hold it by a shared pointer, so one that wakes
    // after the loop is over finds every chunk claimed and lets it go: the
    // caller never waits for a worker that has not woken yet.
    std::shared_ptr<Job> job_;      // guarded by mutex_
    unsigned long generation_ = 0;  // guarded by mutex_
    bool stop_ = false;             // guarded by mutex_
    std::atomic<bool> busy_{false};
};

// A loop over [0, n) on the pool, or on the caller when there is none.
template <typename Body>
void parallel_for(ThreadPool* pool, std::size_t n, std::size_t grain, Body&& body) {
    if (pool) {
        pool->for_each(n, grain, body);
    } else {
        for (std::size_t i = 0; i < n; ++i) body(i, 0);
    }
}

// Runs make(i) for every i in [0, n) on the pool and hands each result to
// emit(i, result) in increasing i, as soon as it and all before it are done
// (emit runs on one thread at a time). For output that must keep its order
// while the work behind it runs concurrently.
template <typename Make, typename Emit>
void ordered_for_each(ThreadPool* pool, std::size_t n, Make&& make, Emit&& emit) {
    using Result = decltype(make(std::size_t{0}));
    std::vector<std::unique_ptr<Result>> slots(n);
    std::mutex m;
    std::size_t next = 0;
    parallel_for(pool, n, 1, [&](std::size_t i, int) {
        auto r = std::make_unique<Result>(make(i));
        std::lock_guard<std::mutex> lock(m);
        slots[i] = std::move(r);
        for (; next < n && slots[next]; ++next) {
            emit(next, std::move(*slots[next]));
            slots[next].reset();
        }
    });
}

}  // namespace kavo
