// The thread pool: every index once, per-thread slots never shared at the
// same time, the lowest throwing index's exception reaching the caller
// unchanged, nested loops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/cancel.h"
#include "core/error.h"
#include "core/parallel.h"

namespace {

using kavo::Fatal;
using kavo::ThreadPool;

// One loop to run: the number of threads asked for, the number of indices and the grain handed to
// for_each.
struct LoopCase {
    int threads;
    std::size_t n, grain;
};

class PoolLoop : public testing::TestWithParam<LoopCase> {};

// Counts the calls per index and watches each slot for two calls at once. The callback only sets
// flags, and the checks run on the test's own thread after the loops have returned.
TEST_P(PoolLoop, RunsEveryIndexOnceWithItsOwnSlot) {
    const LoopCase c = GetParam();
    ThreadPool pool(c.threads);
    // Asking for 0 threads must still give a pool of one.
    ASSERT_EQ(pool.threads(), std::max(c.threads, 1));
    // Plain ints are enough: if each index runs once per round, no two threads write the same
    // element at the same time.
    std::vector<int> calls(c.n, 0);
    std::vector<std::atomic<int>> in_slot(static_cast<std::size_t>(pool.threads()));
    std::atomic<bool> shared_slot{false}, bad_slot{false};
    // Twice on the same pool: it is reused between loops.
    for (int round = 0; round < 2; ++round) {
        pool.for_each(c.n, c.grain, [&](std::size_t i, int slot) {
            if (slot < 0 || slot >= pool.threads()) {
                bad_slot = true;
                return;
            }
            auto& s = in_slot[static_cast<std::size_t>(slot)];
            // fetch_add returns the count before the addition, so anything but 0 means that
            // another call is still inside the same slot.
            if (s.fetch_add(1) != 0) shared_slot = true;
            ++calls[i];
            s.fetch_sub(1);
        });
    }
    EXPECT_FALSE(bad_slot);
    EXPECT_FALSE(shared_slot);
    // Two rounds, one call in each.
    for (std::size_t i = 0; i < c.n; ++i) ASSERT_EQ(calls[i], 2) << "index " << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolLoop,
                         testing::Values(LoopCase{1, 100, 1}, LoopCase{0, 10, 3}, LoopCase{2, 0, 1},
                                         LoopCase{2, 1, 1}, LoopCase{3, 1000, 7},
                                         LoopCase{16, 5, 1}, LoopCase{16, 10007, 64},
                                         LoopCase{4, 9, 100}));

// Index `early` fails only after index `late` has failed (when the threads
// allow it), yet the caller sees early's error, as with one thread.
TEST(PoolErrors, LowestThrowingIndexWinsWithItsTypeAndText) {
    for (int threads : {1, 2, 3, 16}) {
        for (std::size_t grain : {std::size_t{1}, std::size_t{4}}) {
            ThreadPool pool(threads);
            std::atomic<bool> late_thrown{false};
            // The two are 12 apart, so even with a grain of 4 they can't fall in the same run of
            // four neighbouring indices.
            const std::size_t early = 5, late = 17;
            try {
                pool.for_each(64, grain, [&](std::size_t i, int) {
                    if (i == late) {
                        late_thrown = true;
                        throw Fatal("late\n", kavo::Stream::err);
                    }
                    if (i == early) {
                        // The wait has a time limit because nothing guarantees that another thread
                        // reaches index 17 meanwhile. With one thread there is no wait at all,
                        // since index 17 couldn't run until this call ended. The expected error is
                        // the same either way.
                        const auto until =
                            std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
                        while (threads > 1 && !late_thrown &&
                               std::chrono::steady_clock::now() < until)
                            std::this_thread::yield();
                        throw Fatal("early\n", kavo::Stream::out);
                    }
                });
                ADD_FAILURE() << "no exception with " << threads << " threads";
            } catch (const Fatal& e) {
                // The two errors differ in both text and stream, so a mixture of them or a newly
                // built exception would show.
                EXPECT_EQ(e.text(), "early\n") << threads << " threads, grain " << grain;
                EXPECT_EQ(e.stream(), kavo::Stream::out);
            }
            // The pool stays usable after a failed loop.
            std::atomic<int> count{0};
            pool.for_each(50, 1, [&](std::size_t, int) { ++count; });
            EXPECT_EQ(count, 50);
        }
    }
}

TEST(PoolErrors, OtherExceptionTypesPassUnchanged) {
    ThreadPool pool(4);
    // bad_alloc is no Fatal, so this fails if the pool passes on only its own error type or wraps
    // what it caught.
    EXPECT_THROW(pool.for_each(100, 1,
                               [](std::size_t i, int) {
                                   if (i == 50) throw std::bad_alloc();
                               }),
                 std::bad_alloc);
}

// Both loops use the same pool. Were an inner loop to wait for workers that are themselves busy
// with outer indices, it could wait for ever; it runs on the calling thread instead.
TEST(PoolNesting, InnerLoopRunsOnItsCaller) {
    ThreadPool pool(4);
    std::vector<std::vector<int>> seen(8, std::vector<int>(10, 0));
    pool.for_each(8, 1, [&](std::size_t i, int) {
        pool.for_each(10, 1, [&](std::size_t j, int slot) {
            // Inner loops running side by side all see slot 0, so the inner slot is unique only
            // within one inner loop. Data kept per inner slot must therefore belong to the outer
            // call.
            EXPECT_EQ(slot, 0);
            seen[i][j] += 1;
        });
    });
    for (const auto& row : seen)
        for (int v : row) EXPECT_EQ(v, 1);
}

TEST(OrderedForEach, EmitsInIndexOrderWhateverFinishesFirst) {
    for (int threads : {1, 3, 8}) {
        ThreadPool pool(threads);
        std::vector<std::size_t> order;
        std::vector<std::string> texts;
        // The first callback computes a text on the pool, the second receives it in index order.
        // The second appends to two vectors without a lock, so the test also relies on its calls
        // never overlapping.
        kavo::ordered_for_each(
            &pool, 40,
            [](std::size_t i) {
                // Early indices take longest, so later ones finish first.
                if (i < 4) std::this_thread::sleep_for(std::chrono::milliseconds(20 - 5 * i));
                return std::to_string(i * i);
            },
            [&](std::size_t i, std::string&& s) {
                order.push_back(i);
                texts.push_back(s);
            });
        // Must be an ASSERT: the loop below indexes both vectors up to 39.
        ASSERT_EQ(order.size(), 40u);
        for (std::size_t i = 0; i < 40; ++i) {
            EXPECT_EQ(order[i], i);
            EXPECT_EQ(texts[i], std::to_string(i * i));
        }
    }
}

// A cancellation polls on the thread that made it only, once per interval;
// once requested, every thread sees it.
TEST(Cancellation, PollsOnItsOwnThreadOncePerInterval) {
    int polls = 0;
    bool answer = false;
    const kavo::Cancellation c([&] { return ++polls, answer; }, std::chrono::hours(1));
    EXPECT_FALSE(c.requested());
    EXPECT_FALSE(c.requested());  // within the interval: no second poll
    EXPECT_EQ(polls, 1);
    const kavo::Cancellation quick([&] { return ++polls, answer; }, std::chrono::milliseconds(0));
    bool other_thread = true;
    std::thread([&] { other_thread = quick.requested(); }).join();
    EXPECT_FALSE(other_thread);
    EXPECT_EQ(polls, 1);  // not polled from the other thread
    answer = true;
    EXPECT_TRUE(quick.requested());
    EXPECT_EQ(polls, 2);
    std::thread([&] { other_thread = quick.requested(); }).join();
    EXPECT_TRUE(other_thread);
    EXPECT_THROW(quick.check(), kavo::Cancelled);
}

// A pool's loops stop with Cancelled once it is requested, on one thread and
// on several, leaving the rest of the indices undone; never requested, the
// loop runs every index as without one.
TEST(Cancellation, EndsThePoolsLoopsBetweenChunks) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::atomic<bool> stop{false};
        const kavo::Cancellation c([&] { return stop.load(); }, std::chrono::milliseconds(0));
        ThreadPool pool(threads, &c);
        std::atomic<std::size_t> done{0};
        pool.for_each(1000, 4, [&](std::size_t, int) { ++done; });
        EXPECT_EQ(done, 1000u);
        done = 0;
        EXPECT_THROW(pool.for_each(100000, 1,
                                   [&](std::size_t i, int) {
                                       if (i == 10) stop = true;
                                       ++done;
                                       std::this_thread::sleep_for(std::chrono::microseconds(50));
                                   }),
                     kavo::Cancelled);
        EXPECT_LT(done, 100000u);
        // Requested stays requested: the next loop ends before its first index.
        done = 0;
        EXPECT_THROW(pool.for_each(10, 1, [&](std::size_t, int) { ++done; }), kavo::Cancelled);
        EXPECT_EQ(done, 0u);
    }
}

TEST(Cores, AtLeastOne) { EXPECT_GE(kavo::available_cores(), 1); }

}  // namespace
