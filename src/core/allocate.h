// Work storage that either arrives zero-filled (or unset) or ends the run with
// the caller's text: the one place where a refused allocation becomes a message.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"

namespace kavo {

// Leaves new elements of a resize unset, so that the loop that fills them
// (on several threads) is the first to touch their pages.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <typename T>
using UnsetVector = std::vector<T, UnsetAllocator<T>>;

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

// n elements left unset (for storage that a parallel loop fills whole),
// ending the run through nrerror(failure_text) when refused.
template <class T>
UnsetVector<T> allocate_unset_or_fail(std::size_t n, const std::string& failure_text) {
    try {
        return UnsetVector<T>(n);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {}
    nrerror(failure_text);
    throw std::bad_alloc();
}

}  // namespace kavo
