/*
 * Computes exp(x) by splitting x into k steps of ln2/128 and a small rest r, looking up the power
 * of two for k and correcting it with a polynomial in r. portable_exp() holds the full algorithm;
 * exp_four() and exp_two() repeat its arithmetic on vectors and hand a group with an unusual
 * argument back to it. exp_n() chains them, widest first, for both public array calls. The paths
 * agree to the last bit only while their operations and grouping match, so a change to one formula
 * has to be made in all three.
 */
#include "core/portable_exp.h"

#include <bit>
#include <cstdint>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/portable_exp_table.h"
#include "core/processor.h"

namespace kavo {

namespace {

using std::uint64_t;

// x = k ln2/128 + r, |r| <= ln2/256; exp(x) = 2^(k/128) exp(r).
constexpr double inv_ln2_n = 0x1.71547652b82fep0 * 128;
// The low 17 mantissa bits are zero, so kd times this constant is exact while |k| < 2^17; |x| <
// 512 gives |k| of at most about 94,549. The remainder of ln2/128 sits in neg_ln2_lo_n.
constexpr double neg_ln2_hi_n = -0x1.62e42fefa0000p-8;
constexpr double neg_ln2_lo_n = -0x1.cf79abc9e3b3ap-47;
constexpr double shift = 0x1.8p52;  // adding it rounds to an integer in the low bits
// exp(r) - 1 - r ~= r^2 (c2 + r c3) + r^4 (c4 + r c5) for |r| <= ln2/256.
constexpr double c2 = 0x1.ffffffffffdbdp-2;
constexpr double c3 = 0x1.555555555543cp-3;
constexpr double c4 = 0x1.55555cf172b91p-5;
constexpr double c5 = 0x1.1111167a4d017p-7;

constexpr uint64_t top12_tiny = 0x3c9;  // exponent field of 2^-54
constexpr uint64_t top12_big = 0x408;   // of 512

// The result may leave the normal range: scale's exponent is moved back into
// range, the product formed there and scaled out again.
double out_of_range(double tmp, uint64_t sbits, uint64_t ki) {
    // The low 32 bits of ki hold k in two's complement, so bit 31 is its sign.
    if ((ki & 0x80000000) == 0) {
        // k > 0: the exponent of scale may have overflowed by at most 460.
        sbits -= 1009ull << 52;
        // For x = 800, k is 147732 and the exponent field would need 1023 + 1154 = 2177, past its
        // limit of 2047. Less 1009 it is 1168, a normal number, and the last product then
        // overflows to infinity as it should.
        const double scale = std::bit_cast<double>(sbits);
        return 0x1p1009 * (scale + scale * tmp);
    }
    // k < 0: round once at the precision of the subnormal result.
    sbits += 1022ull << 52;
    // For x = -720 the exponent field would be 1023 - 1039 = -16; with 1022 added it is 1006, so
    // scale is an ordinary number below 1.
    const double scale = std::bit_cast<double>(sbits);
    double y = scale + scale * tmp;
    // y < 1 means a result below 2^-1022, where fewer mantissa bits remain. Without this step y
    // would be rounded once here and again by the final product.
    if (y < 1.0) {
        // Recovers what rounding took from y, so that it can still take part in the one rounding
        // below.
        double lo = scale - y + scale * tmp;
        // Between 1 and 2 doubles are 2^-52 apart, which the factor 2^-1022 turns into 2^-1074,
        // the spacing of subnormals. Thus hi + lo rounds exactly where the result must, and the
        // final product is exact.
        const double hi = 1.0 + y;
        lo = 1.0 - hi + y + lo;
        y = (hi + lo) - 1.0;
        if (y == 0.0) y = 0.0;
    }
    return 0x1p-1022 * y;
}

}  // namespace

double portable_exp(double x) {
    uint64_t abstop = (std::bit_cast<uint64_t>(x) >> 52) & 0x7ff;
    // One unsigned comparison catches both ends: an exponent below top12_tiny wraps to a huge
    // number, which the next test uses to tell tiny from large.
    if (abstop - top12_tiny >= top12_big - top12_tiny) {
        if (abstop - top12_tiny >= 0x80000000) return 1.0 + x;  // |x| < 2^-54 (also 0)
        if (abstop >= 0x409) {                                  // |x| >= 1024, inf, nan
            // Has to come before the 1.0 + x below, which serves NaN and +infinity but would
            // return -infinity here.
            if (x == -std::numeric_limits<double>::infinity()) return 0.0;
            if (abstop >= 0x7ff) return 1.0 + x;
            return std::bit_cast<uint64_t>(x) >> 63 ? 0.0 : std::numeric_limits<double>::infinity();
        }
        abstop = 0;  // 512 <= |x| < 1024: out_of_range below
    }
    const double z = inv_ln2_n * x;
    // The sum leaves the nearest integer k in the low bits of kd, and subtracting shift gives k
    // back as a double. For x = 1, z is about 184.66, so k = 185 and r is about -0.0018.
    // Reassociating these two steps would remove the rounding.
    double kd = z + shift;
    const uint64_t ki = std::bit_cast<uint64_t>(kd);
    kd -= shift;
    const double r = x + kd * neg_ln2_hi_n + kd * neg_ln2_lo_n;
    const uint64_t idx = 2 * (ki % 128);
    // Bit 7 of k lands on bit 52, the lowest exponent bit: k = 185 = 128 + 57 uses entry 57 and
    // raises the exponent by one. The low seven bits land in the mantissa too, which the table
    // word has to allow for.
    const uint64_t top = ki << 45;
    const double tail = std::bit_cast<double>(exp_detail::table[idx]);
    const uint64_t sbits = exp_detail::table[idx + 1] + top;
    const double r2 = r * r;
    const double tmp = tail + r + r2 * (c2 + r * c3) + r2 * r2 * (c4 + r * c5);
    // Zero is free to serve as the mark for 512 <= |x| < 1024, since other arguments that get here
    // have abstop of at least top12_tiny.
    if (abstop == 0) return out_of_range(tmp, sbits, ki);
    const double scale = std::bit_cast<double>(sbits);
    // Forming 1 + tmp first would round away low bits of tmp, so the correction is added to scale
    // instead.
    return scale + scale * tmp;
}

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// Four at a time, the operations of portable_exp in its order; a group
// with an argument outside 2^-54 <= |x| < 512 goes the scalar way.
// neg: the arguments are -x (so that a caller need not store them first).
template <bool neg>
__attribute__((target("avx2"))) std::size_t exp_four(const double* x, double* y, std::size_t n) {
    // Only the sign bit is set in -0.0: xor with it negates, andnot with it gives the absolute
    // value.
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d lo = _mm256_set1_pd(0x1p-54), hi = _mm256_set1_pd(512.0);
    const __m256d vinv = _mm256_set1_pd(inv_ln2_n), vshift = _mm256_set1_pd(shift);
    const __m256d vhi = _mm256_set1_pd(neg_ln2_hi_n), vlo = _mm256_set1_pd(neg_ln2_lo_n);
    const __m256d v2 = _mm256_set1_pd(c2), v3 = _mm256_set1_pd(c3);
    const __m256d v4 = _mm256_set1_pd(c4), v5 = _mm256_set1_pd(c5);
    const __m256i mask = _mm256_set1_epi64x(127);
    const auto* tab = reinterpret_cast<const double*>(exp_detail::table);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d vx =
            neg ? _mm256_xor_pd(sign, _mm256_loadu_pd(x + i)) : _mm256_loadu_pd(x + i);
        const __m256d ax = _mm256_andnot_pd(sign, vx);
        // Ordered comparisons are false for NaN, so a NaN also sends its group to portable_exp().
        const __m256d ok =
            _mm256_and_pd(_mm256_cmp_pd(ax, lo, _CMP_GE_OQ), _mm256_cmp_pd(ax, hi, _CMP_LT_OQ));
        if (_mm256_movemask_pd(ok) != 0xf) {
            // One unusual argument takes all four through the scalar call. Each x[k] is read
            // before y[k] is written, which keeps x == y working.
            for (std::size_t k = i; k < i + 4; ++k) y[k] = portable_exp(neg ? -x[k] : x[k]);
            continue;
        }
        __m256d kd = _mm256_add_pd(_mm256_mul_pd(vinv, vx), vshift);
        const __m256i ki = _mm256_castpd_si256(kd);
        kd = _mm256_sub_pd(kd, vshift);
        const __m256d r =
            _mm256_add_pd(_mm256_add_pd(vx, _mm256_mul_pd(kd, vhi)), _mm256_mul_pd(kd, vlo));
        // Each entry's two words lie side by side: four plain loads and
        // two unpacks (a gather is slower).
        const __m256i k = _mm256_slli_epi64(_mm256_and_si256(ki, mask), 1);
        const __m128i klo = _mm256_castsi256_si128(k), khi = _mm256_extracti128_si256(k, 1);
        const double* t0 = tab + _mm_cvtsi128_si64(klo);
        const double* t1 = tab + _mm_extract_epi64(klo, 1);
        const double* t2 = tab + _mm_cvtsi128_si64(khi);
        const double* t3 = tab + _mm_extract_epi64(khi, 1);
        // Entries 0 and 2 are paired, and 1 and 3, because the unpacks work within each 128-bit
        // half: they then yield the tails and the scale words in the order 0, 1, 2, 3.
        const __m256d e02 =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(t0)), _mm_loadu_pd(t2), 1);
        const __m256d e13 =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(t1)), _mm_loadu_pd(t3), 1);
        const __m256d tail = _mm256_unpacklo_pd(e02, e13);
        const __m256i sbits = _mm256_add_epi64(_mm256_castpd_si256(_mm256_unpackhi_pd(e02, e13)),
                                               _mm256_slli_epi64(ki, 45));
        const __m256d r2 = _mm256_mul_pd(r, r);
        // The terms are added in the order of the scalar expression; another grouping could change
        // the last bit.
        __m256d tmp = _mm256_add_pd(tail, r);
        tmp = _mm256_add_pd(tmp, _mm256_mul_pd(r2, _mm256_add_pd(v2, _mm256_mul_pd(r, v3))));
        tmp = _mm256_add_pd(
            tmp, _mm256_mul_pd(_mm256_mul_pd(r2, r2), _mm256_add_pd(v4, _mm256_mul_pd(r, v5))));
        const __m256d scale = _mm256_castsi256_pd(sbits);
        _mm256_storeu_pd(y + i, _mm256_add_pd(scale, _mm256_mul_pd(scale, tmp)));
    }
    return i;
}
#endif

#if defined(__SSE2__)
// The two-wide twin of exp_four(), with the table words fetched one by one. It returns how many
// elements it has written, an even number, and leaves an odd last one to the caller.
template <bool neg>
std::size_t exp_two(const double* x, double* y, std::size_t n) {
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d lo = _mm_set1_pd(0x1p-54), hi = _mm_set1_pd(512.0);
    const __m128d vinv = _mm_set1_pd(inv_ln2_n), vshift = _mm_set1_pd(shift);
    const __m128d vhi = _mm_set1_pd(neg_ln2_hi_n), vlo = _mm_set1_pd(neg_ln2_lo_n);
    const __m128d v2 = _mm_set1_pd(c2), v3 = _mm_set1_pd(c3);
    const __m128d v4 = _mm_set1_pd(c4), v5 = _mm_set1_pd(c5);
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d vx = neg ? _mm_xor_pd(sign, _mm_loadu_pd(x + i)) : _mm_loadu_pd(x + i);
        const __m128d ax = _mm_andnot_pd(sign, vx);
        const __m128d ok = _mm_and_pd(_mm_cmpge_pd(ax, lo), _mm_cmplt_pd(ax, hi));
        if (_mm_movemask_pd(ok) != 0x3) {
            y[i] = portable_exp(neg ? -x[i] : x[i]);
            y[i + 1] = portable_exp(neg ? -x[i + 1] : x[i + 1]);
            continue;
        }
        __m128d kd = _mm_add_pd(_mm_mul_pd(vinv, vx), vshift);
        const __m128i ki = _mm_castpd_si128(kd);
        kd = _mm_sub_pd(kd, vshift);
        const __m128d r = _mm_add_pd(_mm_add_pd(vx, _mm_mul_pd(kd, vhi)), _mm_mul_pd(kd, vlo));
        const auto k0 = static_cast<uint64_t>(_mm_cvtsi128_si64(ki));
        const auto k1 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(ki, ki)));
        const uint64_t i0 = 2 * (k0 % 128), i1 = 2 * (k1 % 128);
        const __m128d tail =
            _mm_castsi128_pd(_mm_set_epi64x(static_cast<long long>(exp_detail::table[i1]),
                                            static_cast<long long>(exp_detail::table[i0])));
        const __m128i sbits =
            _mm_add_epi64(_mm_set_epi64x(static_cast<long long>(exp_detail::table[i1 + 1]),
                                         static_cast<long long>(exp_detail::table[i0 + 1])),
                          _mm_slli_epi64(ki, 45));
        const __m128d r2 = _mm_mul_pd(r, r);
        __m128d tmp = _mm_add_pd(tail, r);
        tmp = _mm_add_pd(tmp, _mm_mul_pd(r2, _mm_add_pd(v2, _mm_mul_pd(r, v3))));
        tmp = _mm_add_pd(tmp, _mm_mul_pd(_mm_mul_pd(r2, r2), _mm_add_pd(v4, _mm_mul_pd(r, v5))));
        const __m128d scale = _mm_castsi128_pd(sbits);
        _mm_storeu_pd(y + i, _mm_add_pd(scale, _mm_mul_pd(scale, tmp)));
    }
    return i;
}
#endif

template <bool neg>
void exp_n(const double* x, double* y, std::size_t n) {
    std::size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // For n = 7 with AVX2 this does four, exp_two() the next two and the scalar loop the last;
    // without AVX2 exp_two() does six. Each stage starts where the one before stopped.
    if (avx2_paths()) i = exp_four<neg>(x, y, n);
#endif
#if defined(__SSE2__)
    i += exp_two<neg>(x + i, y + i, n - i);
#endif
    for (; i < n; ++i) y[i] = portable_exp(neg ? -x[i] : x[i]);
}

}  // namespace

void portable_exp_n(const double* x, double* y, std::size_t n) { exp_n<false>(x, y, n); }

void portable_exp_neg_n(const double* x, double* y, std::size_t n) { exp_n<true>(x, y, n); }

}  // namespace kavo
