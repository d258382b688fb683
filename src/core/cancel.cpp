/*
 * Turns a possibly slow poll into a lasting stop flag that the making thread sets and other
 * threads only read.
 */
#include "core/cancel.h"

#include <utility>

namespace kavo {

Cancellation::Cancellation(std::function<bool()> poll, std::chrono::milliseconds interval)
    : poll_(std::move(poll)), interval_(interval), owner_(std::this_thread::get_id()) {}

bool Cancellation::requested() const {
    if (stop_.load(std::memory_order_relaxed)) return true;
    if (!poll_ || std::this_thread::get_id() != owner_) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_poll_) return false;
    // Set before polling, so the interval runs from the poll's start; only the owner reaches this
    // unlocked field.
    next_poll_ = now + interval_;
    if (!poll_()) return false;
    stop_.store(true, std::memory_order_relaxed);
    return true;
}

void Cancellation::check() const {
    if (requested()) throw Cancelled();
}

}  // namespace kavo
