#include "simulation/orientation_blocks.h"

namespace kavo {

void AllowedPairs::reset(int first, int count, int last) {
    first_ = first;
    last_ = last;
    words_ = (static_cast<size_t>(std::max(count, 0)) + 63) / 64;
    // Whole lines of 8 words per row (words_ is a multiple of 8 but for a
    // short last block), the rows starting on a line.
    words_ = (words_ + 7) / 8 * 8;
    bits_.assign(words_ * static_cast<size_t>(std::max(last + 1, 0)) + 8, 0);
    const auto misalign = reinterpret_cast<std::uintptr_t>(bits_.data()) % 64;
    rows_ = bits_.data() + (misalign == 0 ? 0 : (64 - misalign) / sizeof(std::uint64_t));
}

void AllowedPairs::add_to(const Orientations& o, PositionSums& sums, ThreadPool* pool) const {
    parallel_for(pool, static_cast<size_t>(last_ + 1), position_chunk, [&](size_t j, int) {
        const std::uint64_t* row = rows_ + j * words_;
        for (size_t w = 0; w < words_; ++w) {
            for (std::uint64_t b = row[w]; b != 0; b &= b - 1) {
                const int i = first_ + static_cast<int>(w * 64) + __builtin_ctzll(b);
                sums.add(o, i, static_cast<int>(j));
            }
        }
    });
}

} // namespace kavo
