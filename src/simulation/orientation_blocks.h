// The orientation loop of the fast kernels on several threads. Orientations
// are taken in blocks: first each orientation's allowed positions are found
// (orientations spread over the threads), then the block is added to the
// per-position sums, each position's orientations in increasing order
// (positions spread over the threads). The sums are those of a one-thread
// loop bit for bit, whatever the number of threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/parallel.h"
#include "simulation/orientations.h"
#include "simulation/simulate_stages.h"

namespace kavo {

// Orientations per block: a few megabytes of results at most.
inline constexpr int orientation_block = 65536;
// Orientations per chunk of work: eight 64-bit words, a whole cache line of
// each position's row, so that no two threads write the same line; fewer
// (whole words, so never the same word) when that leaves threads idle.
inline constexpr int orientation_chunk = 512;
inline constexpr int orientation_word = 64;

// Chunk of a block of `count` orientations on `threads` threads: about four
// chunks per thread, a whole number of words, at most orientation_chunk.
inline int orientation_chunk_for(int count, int threads) {
    if (threads <= 1) return orientation_chunk;
    const int per = (count + 4 * threads - 1) / (4 * threads);
    const int words = (per + orientation_word - 1) / orientation_word;
    return std::clamp(words * orientation_word, orientation_word, orientation_chunk);
}

// For each block first..first+count-1 of the orientations 1..n:
// start(first, count), test(i, slot) for each of its orientations (slot
// names the thread, for its scratch), then add(first, count).
template <typename Start, typename Test, typename Add>
void in_orientation_blocks(int n, ThreadPool* pool, Start&& start, Test&& test, Add&& add) {
    for (int first = 1; first <= n; first += orientation_block) {
        const int count = std::min(orientation_block, n - first + 1);
        start(first, count);
        const int chunk = orientation_chunk_for(count, pool ? pool->threads() : 1);
        parallel_for(pool, static_cast<size_t>(count), static_cast<size_t>(chunk),
                     [&](size_t k, int slot) { test(first + static_cast<int>(k), slot); });
        add(first, count);
    }
}

// Positions per chunk when a block is added: one, for the balance; each
// position's sums are kept in locals while it is added.
inline constexpr int position_chunk = 1;

// The allowed pairs of a block: one row of bits per position, one bit per
// orientation. Threads that own whole chunks of orientations never write
// the same word.
class AllowedPairs {
public:
    // Orientations first .. first + count - 1, positions 0..last; none allowed.
    void reset(int first, int count, int last);

    // Orientation i at every position j with free[j] != 0.
    void allow(int i, const std::vector<char>& free) {
        const unsigned k = static_cast<unsigned>(i - first_);
        const std::uint64_t bit = std::uint64_t{1} << (k % 64);
        std::uint64_t* word = rows_ + k / 64;
        const size_t n = std::min(free.size(), static_cast<size_t>(last_ + 1));
        for (size_t j = 0; j < n; ++j)
            if (free[j]) word[j * words_] |= bit;
    }

    // Adds every allowed pair to sums, each position's orientations in
    // increasing order.
    void add_to(const Orientations& o, PositionSums& sums, ThreadPool* pool) const;

private:
    int first_ = 1, last_ = -1;
    size_t words_ = 0;
    std::vector<std::uint64_t> bits_;
    std::uint64_t* rows_ = nullptr;  // inside bits_, on a cache-line boundary
};

}  // namespace kavo
