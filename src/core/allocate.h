// Work storage that either arrives zero-filled or ends the run with the
// caller's text: the one place where a refused allocation becomes a message.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"

namespace kavo {

// n value-initialised elements; when the allocation is refused (or n is beyond
// what a vector can hold) calls on_failure(), which must throw.
template <class T, class OnFailure>
std::vector<T> allocate_or(std::size_t n, OnFailure&& on_failure) {
    try {
        return std::vector<T>(n);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {}
    std::forward<OnFailure>(on_failure)();
    throw std::bad_alloc();  // on_failure returned: still no storage
}

// As allocate_or, ending the run through nrerror(failure_text).
template <class T>
std::vector<T> allocate_or_fail(std::size_t n, const std::string& failure_text) {
    return allocate_or<T>(n, [&] { nrerror(failure_text); });
}

}  // namespace kavo
