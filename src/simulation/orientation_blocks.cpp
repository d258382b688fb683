#include "simulation/orientation_blocks.h"

#include <array>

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
        // The position's sums in locals, added in the same order as
        // PositionSums::add: the same bits, and no stores to lines that
        // neighbouring positions on other threads share.
        std::array<double, 5> s = sums.saupe_dis[j];
        int total = sums.total[j];
        for (size_t w = 0; w < words_; ++w) {
            for (std::uint64_t b = row[w]; b != 0; b &= b - 1) {
                const size_t i =
                    static_cast<size_t>(first_) + w * 64 + static_cast<size_t>(__builtin_ctzll(b));
                s[0] += o.szz_orient[i];
                s[1] += o.sxx_yy_orient[i];
                s[2] += o.sxy_orient[i];
                s[3] += o.sxz_orient[i];
                s[4] += o.syz_orient[i];
                ++total;
            }
        }
        sums.saupe_dis[j] = s;
        sums.total[j] = total;
    });
}

}  // namespace kavo
