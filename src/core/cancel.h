// A long library call asked to stop early (Ctrl-C in Python): the loops of a
// thread pool that carries a Cancellation look at it between their chunks and
// end with Cancelled; the work done so far is thrown away. Looking costs one
// atomic load, so the results and their independence of the thread count are
// those of a call without one.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

namespace kavo {

// Thrown out of a call that was asked to stop.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

class Cancellation {
public:
    // `poll` tells whether to stop. It runs only on the thread that made the
    // object, and at most once per `interval`, so it may be slow (take a
    // lock, look at the signals that arrived).
    explicit Cancellation(std::function<bool()> poll,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(20));
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // Whether the call is to stop, from any thread; on the making thread it
    // polls when the interval has passed.
    bool requested() const;
    // Throws Cancelled when requested.
    void check() const;

private:
    std::function<bool()> poll_;
    std::chrono::steady_clock::duration interval_;
    std::thread::id owner_;
    mutable std::chrono::steady_clock::time_point next_poll_{};  // the owner's only
    mutable std::atomic<bool> stop_{false};
};

}  // namespace kavo
