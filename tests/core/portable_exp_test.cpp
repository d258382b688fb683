// portable_exp: close to the exact value, the same bits one at a time and
// several at a time, and the edges of the double range.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/portable_exp.h"

namespace kavo {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Distance in units in the last place of `got` from the long double value.
double ulps(double got, long double exact) {
    const double e = static_cast<double>(exact);
    const double ulp = std::nextafter(std::fabs(e), inf) - std::fabs(e);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

std::vector<double> arguments() {
    std::mt19937_64 g(7);
    std::uniform_real_distribution<double> wide(-745.0, 709.0), near(-40.0, 40.0);
    std::vector<double> x;
    for (int i = 0; i < 200000; ++i) {
        x.push_back(i % 2 ? wide(g) : near(g));
        x.push_back(std::ldexp(near(g), -static_cast<int>(g() % 64)));
    }
    return x;
}

TEST(PortableExp, WithinAFewTenthsOfAnUlpInTheNormalRange) {
    double worst = 0.0;
    for (double x : arguments()) {
        const double y = portable_exp(x);
        if (y < 0x1p-1022 || y == inf) continue;
        worst = std::max(worst, ulps(y, std::exp(static_cast<long double>(x))));
    }
    // The method errs by at most 0.511 ulp; the long double reference by far less.
    EXPECT_LT(worst, 0.52);
}

TEST(PortableExp, ExactAndEdgeValues) {
    EXPECT_EQ(portable_exp(0.0), 1.0);
    EXPECT_EQ(portable_exp(-0.0), 1.0);
    EXPECT_EQ(portable_exp(0x1p-60), 1.0);
    EXPECT_EQ(portable_exp(-0x1p-60), 1.0);
    EXPECT_EQ(portable_exp(1.0), 0x1.5bf0a8b145769p+1);  // e correctly rounded
    EXPECT_EQ(portable_exp(std::log(2.0)), 2.0);
    EXPECT_EQ(portable_exp(-inf), 0.0);
    EXPECT_EQ(portable_exp(inf), inf);
    EXPECT_TRUE(std::isnan(portable_exp(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(portable_exp(710.0), inf);
    EXPECT_EQ(portable_exp(2000.0), inf);
    EXPECT_EQ(portable_exp(-800.0), 0.0);
    EXPECT_EQ(portable_exp(-2000.0), 0.0);
    // Largest finite result and the subnormal range, rounded once (values
    // from a 200-bit evaluation).
    EXPECT_EQ(portable_exp(0x1.62e42fefa39efp+9), 0x1.fffffffffff2ap+1023);
    EXPECT_EQ(portable_exp(-745.0), 0x0.0000000000001p-1022);  // e^-745 = 4.94e-324
    EXPECT_EQ(portable_exp(-740.0), 0x0.0000000000055p-1022);
    EXPECT_EQ(portable_exp(-708.5), 0x0.e6cf6d08897acp-1022);
}

TEST(PortableExp, ManyAtOnceGiveTheBitsOfOneAtATime) {
    std::vector<double> x = arguments();
    for (double s : {0.0, -0.0, 0x1p-55, 511.9, 512.0, 600.0, -700.0, -744.0, 1e300, -inf, inf})
        x.push_back(s);
    x.push_back(std::numeric_limits<double>::quiet_NaN());
    // Every length and start, so that every lane and remainder is used.
    for (size_t start = 0; start < 5; ++start)
        for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{7}, x.size() - start}) {
            std::vector<double> y(n), y_neg(n);
            portable_exp_n(x.data() + start, y.data(), n);
            portable_exp_neg_n(x.data() + start, y_neg.data(), n);
            for (size_t i = 0; i < n; ++i) {
                const double xi = x[start + i];
                if (std::isnan(xi)) {
                    EXPECT_TRUE(std::isnan(y[i]) && std::isnan(y_neg[i]));
                    continue;
                }
                ASSERT_EQ(std::bit_cast<std::uint64_t>(y[i]),
                          std::bit_cast<std::uint64_t>(portable_exp(xi)))
                    << "x = " << xi;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(y_neg[i]),
                          std::bit_cast<std::uint64_t>(portable_exp(-xi)))
                    << "x = " << xi;
            }
        }
}

}  // namespace
}  // namespace kavo
