// The histograms of "Data Statistics…": their bars over any radii, the
// elements of a bar worst first against a plain sort, and a file read for
// them that can be given up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <locale>
#include <random>
#include <vector>

#include "TempFiles.h"
#include "plotting/FileRead.h"
#include "plotting/Histogram.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// What every histogram keeps to: edges rising (one bar may hold one value
// alone), around every value counted,
// each value in the bar whose edges hold it, and every value counted once.
void ExpectSound(const plotting::Histogram& h, const std::vector<double>& values) {
    ASSERT_EQ(h.Counts.size() + 1, h.Edges.size());
    EXPECT_TRUE(std::adjacent_find(h.Edges.begin(), h.Edges.end(), std::greater_equal<>()) ==
                    h.Edges.end() ||
                (h.Edges.size() == 2 && h.Edges[0] == h.Edges[1]));
    std::int64_t counted = 0;
    for (const std::int64_t c : h.Counts) counted += c;
    EXPECT_EQ(counted + h.LeftOut, static_cast<std::int64_t>(values.size()));
    for (const double v : values) {
        const int bar = h.BarOf(v);
        if (!std::isfinite(v)) {
            EXPECT_EQ(bar, -1) << v;
            continue;
        }
        ASSERT_GE(bar, 0) << v;
        const auto b = static_cast<std::size_t>(bar);
        EXPECT_LE(h.Edges[b], v);
        EXPECT_TRUE(v < h.Edges[b + 1] || (b + 2 == h.Edges.size() && v == h.Edges.back())) << v;
    }
}

TEST(HistogramTest, RadiusBarsSuitTheirRange) {
    const struct {
        const char* name;
        std::vector<double> radii;
        bool logarithmic;
        std::size_t bars;  // 0: any number from 1 to 41
    } cases[] = {
        {"six decades, five bars to each", {1e-6, 3e-4, 0.02, 1}, true, 30},
        {"within two decades: round widths", {1, 7, 50, 100}, false, 20},
        {"a packing of equal circles", {0.25, 0.25, 0.25}, false, 1},
        {"none, and some not numbers", {NaN, 0.5, Inf, -Inf, 0.5}, false, 1},
        {"not above zero", {-2, 0, 3e5}, false, 0},
        {"three hundred decades", {1e-150, 1, 1e150}, true, 0},
        {"the largest and smallest doubles", {5e-324, 1.7e308}, true, 0},
        {"across all doubles", {-1.7e308, 1.7e308}, false, 0},
        {"a few subnormals apart", {0, 5e-324, 1e-323}, false, 0},
        {"a hair apart", {1, std::nextafter(1.0, 2.0)}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const plotting::Histogram h = plotting::RadiusHistogram(c.radii);
        EXPECT_EQ(h.Logarithmic, c.logarithmic);
        ExpectSound(h, c.radii);
        if (c.bars != 0) {
            EXPECT_EQ(h.Counts.size(), c.bars);
        } else {
            EXPECT_GE(h.Counts.size(), 1u);
            EXPECT_LE(h.Counts.size(), 41u);
        }
    }
    EXPECT_TRUE(plotting::RadiusHistogram({}).Counts.empty());
    // Five bars to a decade: the edges of one decade.
    const plotting::Histogram decades = plotting::RadiusHistogram(std::vector<double>{1, 1000});
    ASSERT_EQ(decades.Edges.size(), 16u);
    EXPECT_DOUBLE_EQ(decades.Edges[1], std::pow(10.0, 0.2));
    EXPECT_EQ(decades.Edges.front(), 1);
    EXPECT_EQ(decades.Edges.back(), 1000);
}

TEST(HistogramTest, AngleBarsAreTwoDegreesFromZeroToSixty) {
    const std::vector<double> angles{0, 0, 1.99, 2, 30, 59.9, 60, 60.000000001, NaN};
    const plotting::Histogram h = plotting::AngleHistogram(angles);
    ExpectSound(h, angles);
    ASSERT_EQ(h.Counts.size(), 30u);
    EXPECT_EQ(h.Edges[1], 2);
    EXPECT_EQ(h.Counts.front(), 3);
    EXPECT_EQ(h.Counts[1], 1);
    EXPECT_EQ(h.Counts.back(), 3);
    EXPECT_EQ(h.LeftOut, 1);
}

// Against a plain sort of every element of the bar by value, then number.
TEST(HistogramTest, ABarListsItsElementsWorstFirst) {
    std::mt19937_64 random(29);
    std::vector<double> values;
    for (int i = 0; i < 5000; ++i) {
        // Many equal values, so that the numbers decide.
        values.push_back(
            i % 7 == 0 ? NaN
                       : std::round(std::uniform_real_distribution<double>(0, 60)(random) * 4) / 4);
    }
    const plotting::Histogram h = plotting::AngleHistogram(values);
    for (int bar = 0; bar < static_cast<int>(h.Counts.size()); ++bar) {
        std::vector<std::pair<double, std::int64_t>> all;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (h.BarOf(values[i]) == bar)
                all.emplace_back(values[i], static_cast<std::int64_t>(i) + 1);
        }
        std::sort(all.begin(), all.end());
        for (const std::size_t most : {std::size_t{0}, std::size_t{10}, all.size() + 5}) {
            const plotting::BarElements listed = plotting::ElementsInBar(h, values, bar, most);
            EXPECT_EQ(listed.Total, static_cast<std::int64_t>(all.size()));
            ASSERT_EQ(listed.Numbers.size(), std::min(most, all.size()));
            for (std::size_t k = 0; k < listed.Numbers.size(); ++k) {
                EXPECT_EQ(listed.Numbers[k], all[k].second);
            }
        }
    }
}

// A file read for its details, whole, and given up part way: no error, and
// what was read up to then.
TEST(HistogramTest, DetailsOfAFileReadAsARunOrGivenUp) {
    testing_support::TempDir dir;
    const std::string path = dir.path().string() + "/details.ini";
    {
        std::ofstream file(path);
        file.imbue(std::locale::classic());
        file << "3\n0 0 1\n1 0 0.001\n2 0 0.5\n4 2\n0 0\n1 0\n0 1\n2 0\n1 2 3\n2 4 3\n";
    }
    plotting::PlotState whole;
    plotting::ReadAsARun(path, whole, [] { return true; });
    const plotting::FileDetails details = plotting::DetailsOf(whole);
    EXPECT_EQ(plotting::StatisticsText(details.Statistics),
              plotting::StatisticsText(plotting::ComputeStatistics(whole)));
    EXPECT_EQ(details.Radii.size(), 3u);
    EXPECT_TRUE(details.RadiusBars.Logarithmic);
    ASSERT_EQ(details.Angles.size(), 2u);
    EXPECT_DOUBLE_EQ(details.Angles[0], 45);
    EXPECT_EQ(
        plotting::ElementsInBar(details.AngleBars, details.Angles, details.AngleBars.BarOf(45), 5)
            .Numbers,
        (std::vector<std::int64_t>{1}));

    int asked = 0;
    plotting::PlotState part;
    plotting::ReadAsARun(path, part, [&] { return ++asked < 2; });
    EXPECT_EQ(part.Circles.size(), 2u);
    EXPECT_FALSE(part.MeshBegun);
}

}  // namespace
