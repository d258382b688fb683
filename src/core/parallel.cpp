#include "core/parallel.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace kavo {

int available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

ThreadPool::ThreadPool(int threads, const Cancellation* cancel) : cancel_(cancel) {
    const int extra = std::max(threads, 1) - 1;
    workers_.reserve(static_cast<std::size_t>(extra));
    try {
        for (int w = 1; w <= extra; ++w) workers_.emplace_back([this, w] { worker_loop(w); });
    } catch (const std::system_error&) {
        // Fewer threads than asked when the system refuses more; the loops
        // give the same results with any number.
    }
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

void ThreadPool::run_serial(std::size_t n, const Task& t) const {
    for (std::size_t i = 0; i < n; ++i) {
        if (cancel_) cancel_->check();
        t.call(t.body, i, 0);
    }
}

void ThreadPool::work(Job& job, int slot) {
    for (;;) {
        const std::size_t c = job.next.fetch_add(1, std::memory_order_relaxed);
        if (c >= job.chunks) return;
        const std::size_t begin = c * job.grain;
        // Chunks are claimed in increasing order: once an index has failed,
        // every later chunk is past it and need not run.
        if (begin <= job.failed_at.load(std::memory_order_relaxed)) {
            const std::size_t end = std::min(job.n, begin + job.grain);
            for (std::size_t i = begin; i < end; ++i) {
                try {
                    // Stopping before a chunk: as if its first index had thrown.
                    if (cancel_ && i == begin) cancel_->check();
                    job.task.call(job.task.body, i, slot);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(job.error_mutex);
                    if (i < job.failed_at.load(std::memory_order_relaxed)) {
                        job.failed_at.store(i, std::memory_order_relaxed);
                        job.error = std::current_exception();
                    }
                    break;
                }
            }
        }
        if (job.ended.fetch_add(1, std::memory_order_acq_rel) + 1 == job.chunks) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
        }
    }
}

void ThreadPool::worker_loop(int slot) {
    unsigned long seen = 0;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            job = job_;
        }
        // job is null for a worker that wakes after the caller has reset job_.
        if (job) work(*job, slot);
    }
}

void ThreadPool::run(std::size_t n, std::size_t grain, const Task& t) {
    if (n == 0) return;
    // Rounds up without forming n + grain, which could overflow: n = 10 and grain = 4 give 9 / 4 +
    // 1 = 3 chunks. With n = 0 the subtraction would wrap, hence the return above.
    const std::size_t chunks = (n - 1) / grain + 1;
    // The exchange comes last, so a loop that is serial for another reason never marks the pool
    // busy.
    if (workers_.empty() || chunks == 1 || busy_.exchange(true)) {
        run_serial(n, t);
        return;
    }
    auto job = std::make_shared<Job>();
    job->task = t;
    job->n = n;
    job->grain = grain;
    job->chunks = chunks;
    job->failed_at.store(n);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = job;
        ++generation_;
    }
    wake_.notify_all();
    work(*job, 0);
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return job->ended.load(std::memory_order_acquire) == chunks; });
        job_.reset();
    }
    busy_.store(false);
    // Taken out of the job: a worker may still hold the job, and the
    // exception must not be let go on its thread while ours uses it.
    std::exception_ptr error;
    {
        std::lock_guard<std::mutex> lock(job->error_mutex);
        error = std::exchange(job->error, nullptr);
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace kavo
