// A file's statistics: the parts against plain computations (every pair of
// circles tested, all three angles of a triangle), where the files the
// program reads cannot reach (values not finite, radii over hundreds of
// decades), and the lines they are written in. What the program prints for
// whole files is checked against numpy by stats_check.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "plotting/Statistics.h"

namespace {

using plotting::Circle;
using plotting::WorldNode;

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::int64_t EveryPair(const std::vector<Circle>& circles) {
    std::int64_t pairs = 0;
    for (std::size_t i = 0; i < circles.size(); ++i) {
        for (std::size_t j = i + 1; j < circles.size(); ++j) {
            const Circle &a = circles[i], &b = circles[j];
            pairs += a.R + b.R - std::hypot(a.X - b.X, a.Y - b.Y) > 1e-9 * std::min(a.R, b.R);
        }
    }
    return pairs;
}

TEST(StatisticsTest, OverlapsAreThoseOfEveryPair) {
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto uniform = [&](double low, double high) { return low + (high - low) * unit(random); };
    const struct {
        const char* name;
        std::vector<Circle> circles;
    } cases[] = {
        {"touching, and a hair over", {{0, 0, 1}, {2, 0, 1}, {0, 2, 1}, {1, 1, 1}, {3.9999, 0, 1}}},
        {"one inside another, and two points at one place",
         {{5, 5, 3}, {5, 5, 1e-9}, {6, 6, 0}, {6, 6, 0}, {5, 5, 0}}},
        {"negative radii, taken as they are", {{0, 0, -1}, {0.5, 0, 2}, {0, 0, -1}, {9, 0, -3}}},
        {"not numbers and not finite",
         {{0, 0, 1}, {NaN, 0, 1}, {0, NaN, 1}, {0.5, 0, NaN}, {Inf, 0, 1}, {0, -Inf, Inf},
          {1e6, 1e6, Inf}, {3, 3, Inf}, {0, 0, -Inf}, {1, 0, 1}}},
        {"far from the origin", {{1e300, 1e300, 1}, {1e300, 1e300, 2}, {-1e300, 0, 1e300},
                                  {1e300, 0, 1e300}, {0, 0, 1e-300}, {0, 1e-300, 1e-300}}},
        {"the largest and smallest doubles",
         {{0, 0, 1.7e308}, {1.7e308, 0, 1e-320}, {-1.7e308, 1.7e308, 1e308}, {5e-324, 0, 5e-324},
          {0, 0, 4.9e-324}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plotting::CountOverlaps(c.circles), EveryPair(c.circles));
    }
    // Random packings with radii over zero to twelve decades, some of them
    // duplicated, touching or reaching into their neighbours.
    for (const double decades : {0.0, 3.0, 12.0}) {
        SCOPED_TRACE(decades);
        std::vector<Circle> circles;
        for (int i = 0; i < 1500; ++i) {
            circles.push_back({uniform(-10, 10), uniform(-10, 10), std::pow(10, -uniform(0, decades))});
            if (i % 97 == 0) circles.push_back(circles.back());
            if (i % 89 == 0) {
                const Circle& last = circles.back();
                circles.push_back({last.X + 2 * last.R, last.Y, last.R});
            }
        }
        EXPECT_EQ(plotting::CountOverlaps(circles), EveryPair(circles));
    }
}

// Far too many pairs to test each: circles on a lattice 10 apart with radii
// over 600 decades, which overlap none of their neighbours, with overlapping
// pairs planted and one circle over them all.
TEST(StatisticsTest, OverlapsOfRadiiOverHundredsOfDecades) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> decades(-300, 0.6);
    std::vector<Circle> circles;
    std::int64_t planted = 0;
    for (int i = 0; i < 300; ++i) {
        for (int j = 0; j < 300; ++j) {
            const double x = 10.0 * i, y = 10.0 * j, r = std::pow(10, decades(random));
            circles.push_back({x, y, r});
            if ((i * 300 + j) % 101 == 0) {
                circles.push_back({x + r, y, r});  // overlapping by half
                ++planted;
            }
        }
    }
    EXPECT_EQ(plotting::CountOverlaps(circles), planted);
    const auto count = static_cast<std::int64_t>(circles.size());
    circles.push_back({1500, 1500, 1e6});
    EXPECT_EQ(plotting::CountOverlaps(circles), planted + count);
}

TEST(StatisticsTest, MedianOfOddAndEvenCounts) {
    const struct {
        std::vector<double> values;
        std::optional<double> median;
    } cases[] = {
        {{}, std::nullopt},
        {{NaN}, std::nullopt},
        {{3}, 3},
        {{5, 1, 4}, 4},
        {{4, 1, 3, 2}, 2.5},
        {{1, NaN, 2}, 1.5},
        {{1.5e308, 1.7e308}, 1.6e308},  // the mean without overflow
        {{-0.0, 0.0, 7, -7}, 0},
    };
    for (auto c : cases) {
        EXPECT_EQ(plotting::Median(c.values), c.median);
    }
}

// The smallest of all three angles, each found by the law of cosines.
double ByCosines(const WorldNode& a, const WorldNode& b, const WorldNode& c) {
    const double la = std::hypot(b.X - c.X, b.Y - c.Y), lb = std::hypot(c.X - a.X, c.Y - a.Y),
                 lc = std::hypot(a.X - b.X, a.Y - b.Y);
    const auto angle = [](double opposite, double p, double q) {
        return std::acos(std::clamp((p * p + q * q - opposite * opposite) / (2 * p * q), -1.0, 1.0));
    };
    return std::min({angle(la, lb, lc), angle(lb, lc, la), angle(lc, la, lb)}) * 180 /
           std::numbers::pi;
}

TEST(StatisticsTest, SmallestAngles) {
    const double h = std::sqrt(3.0) / 2;
    const struct {
        WorldNode a, b, c;
        double degrees;
    } cases[] = {
        {{0, 0}, {1, 0}, {0.5, h}, 60},
        {{0, 0}, {0, 1}, {1, 0}, 45},  // clockwise: the same angles
        {{0, 0}, {2, 0}, {0, 1}, std::atan(0.5) * 180 / std::numbers::pi},
        {{0, 0}, {1, 1}, {3, 3}, 0},           // on one line
        {{0, 0}, {0, 0}, {1, 0}, 0},           // two corners the same
        {{2, 2}, {2, 2}, {2, 2}, 0},           // all three
        {{0, 0}, {1e-200, 0}, {0, 1e-200}, 0},  // an area of 0 in doubles
        {{-1e300, 0}, {1e300, 0}, {0, 1e300}, 45},  // sides too long to square
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(plotting::SmallestAngle(c.a, c.b, c.c), c.degrees, 1e-12);
    }
    EXPECT_TRUE(std::isnan(plotting::SmallestAngle({0, 0}, {Inf, 0}, {0, 1})));
    EXPECT_TRUE(std::isnan(plotting::SmallestAngle({0, NaN}, {1, 0}, {0, 1})));

    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> coordinate(-1, 1);
    for (int i = 0; i < 2000; ++i) {
        const WorldNode a{coordinate(random), coordinate(random)},
            b{coordinate(random), coordinate(random)}, c{coordinate(random), coordinate(random)};
        EXPECT_NEAR(plotting::SmallestAngle(a, b, c), ByCosines(a, b, c), 1e-6);
    }
}

TEST(StatisticsTest, DuplicatePointsArePairs) {
    const WorldNode points[] = {{1, 2}, {1, 2}, {1, 2},     // three at one place: three pairs
                                {-0.0, 0}, {0, -0.0},       // the same place
                                {NaN, 1}, {NaN, 1},         // never the same
                                {2, 1}, {1, 2.0000000000000004}};
    EXPECT_EQ(plotting::CountDuplicatePoints(points, std::size(points)), 4);
    // Two more at (0, 0): with the two there, 4 at one place.
    EXPECT_EQ(plotting::CountDuplicatePoints(points, std::size(points), 2), 3 + 6);
    EXPECT_EQ(plotting::CountDuplicatePoints(nullptr, 0, 3), 3);
}

TEST(StatisticsTest, TheLinesAndTheJsonObject) {
    plotting::FileStatistics s;
    EXPECT_EQ(plotting::StatisticsText(s),
              "circles: 0\nnodes: 0\ntriangles: 0\nbounding box: - - - -\nradius: - - -\n"
              "smallest angle: - -\nzero-area triangles: 0\nclockwise triangles: 0\n"
              "unused nodes: 0\nduplicate nodes: 0\noverlapping circles: 0\n");
    EXPECT_EQ(plotting::StatisticsJson(s),
              "{\"circles\": 0, \"nodes\": 0, \"triangles\": 0, \"bounding_box\": null, "
              "\"radius\": {\"min\": null, \"median\": null, \"max\": null}, "
              "\"smallest_angle\": {\"min\": null, \"median\": null}, \"zero_area_triangles\": 0, "
              "\"clockwise_triangles\": 0, \"unused_nodes\": 0, \"duplicate_nodes\": 0, "
              "\"overlapping_circles\": 0}\n");
    s = {3000000000, 5, 1, {}, 0.1, 1e15, 123456.5, 0.0, 1e-7, 1, 2, 3, 4, 5};
    s.Box.Add(-1.5, 2, 0);
    s.Box.Add(1e21, 3, 0);
    EXPECT_EQ(plotting::StatisticsText(s),
              "circles: 3000000000\nnodes: 5\ntriangles: 1\nbounding box: -1.5 2 1e+21 3\n"
              "radius: 0.1 1e+15 123456.5\nsmallest angle: 0 1e-07\nzero-area triangles: 1\n"
              "clockwise triangles: 2\nunused nodes: 3\nduplicate nodes: 4\n"
              "overlapping circles: 5\n");
    EXPECT_EQ(plotting::StatisticsJson(s),
              "{\"circles\": 3000000000, \"nodes\": 5, \"triangles\": 1, "
              "\"bounding_box\": [-1.5, 2, 1e+21, 3], "
              "\"radius\": {\"min\": 0.1, \"median\": 1e+15, \"max\": 123456.5}, "
              "\"smallest_angle\": {\"min\": 0, \"median\": 1e-07}, \"zero_area_triangles\": 1, "
              "\"clockwise_triangles\": 2, \"unused_nodes\": 3, \"duplicate_nodes\": 4, "
              "\"overlapping_circles\": 5}\n");
}

}  // namespace

// Big enough to be counted in parts on several cores: a mesh of 300,000
// triangles with planted zero-area, clockwise and unused cases, and 100,000
// circles of one size with planted overlaps, against one plain pass over
// every triangle and a sweep over the circles sorted by x.
TEST(StatisticsTest, BigFilesCountedInPartsAsInOnePass) {
    std::mt19937_64 random(2029);
    std::uniform_real_distribution<double> unit(0, 1);
    plotting::PlotState state;
    constexpr int Nodes = 100000, Triangles = 300000;
    for (int i = 0; i < Nodes; ++i) state.Nodes.push_back({unit(random), unit(random)});
    state.NodeCount = Nodes + 7;  // seven the file no longer holds, at (0, 0)
    std::uniform_int_distribution<std::int32_t> node(1, Nodes - 10);  // the last ten unused
    for (int t = 0; t < Triangles; ++t) {
        plotting::TriangleRow row{node(random), node(random), node(random)};
        if (t % 1000 == 0) row[2] = row[1];    // zero area
        if (t % 777 == 0) row[0] = Nodes + 3;  // a missing node
        state.Triangles.push_back(row);
    }
    std::int64_t zeroArea = 0, clockwise = 0;
    std::vector<double> angles;
    std::vector<bool> used(static_cast<std::size_t>(state.NodeCount), false);
    for (const auto& row : state.Triangles) {
        const WorldNode& a = plotting::MeshNode(state, row[0]);
        const WorldNode& b = plotting::MeshNode(state, row[1]);
        const WorldNode& c = plotting::MeshNode(state, row[2]);
        for (const auto n : row) used[static_cast<std::size_t>(n - 1)] = true;
        const double cross = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
        zeroArea += cross == 0;
        clockwise += cross < 0;
        angles.push_back(cross == 0 ? 0 : ByCosines(a, b, c));
    }
    std::sort(angles.begin(), angles.end());

    constexpr double R = 0.001;
    std::vector<Circle> circles;
    for (int i = 0; i < 100000; ++i) circles.push_back({unit(random) * 10, unit(random), R});
    for (auto& c : circles) state.Circles.push_back(c);
    std::vector<Circle> byX = circles;
    std::sort(byX.begin(), byX.end(), [](const Circle& p, const Circle& q) { return p.X < q.X; });
    std::int64_t overlapping = 0;
    for (std::size_t i = 0; i < byX.size(); ++i) {
        for (std::size_t j = i + 1; j < byX.size() && byX[j].X - byX[i].X < 2 * R; ++j) {
            const Circle &a = byX[i], &b = byX[j];
            overlapping += a.R + b.R - std::hypot(a.X - b.X, a.Y - b.Y) > 1e-9 * std::min(a.R, b.R);
        }
    }

    const plotting::FileStatistics s = plotting::ComputeStatistics(state);
    EXPECT_EQ(s.ZeroAreaTriangles, zeroArea);
    EXPECT_EQ(s.ClockwiseTriangles, clockwise);
    EXPECT_EQ(s.UnusedNodes, std::count(used.begin(), used.end(), false));
    EXPECT_GE(s.UnusedNodes, 10);
    ASSERT_TRUE(s.AngleMin && s.AngleMedian);
    EXPECT_EQ(*s.AngleMin, 0);
    EXPECT_NEAR(*s.AngleMedian, (angles[Triangles / 2 - 1] + angles[Triangles / 2]) / 2, 1e-6);
    EXPECT_EQ(s.OverlappingCircles, overlapping);
    EXPECT_GT(overlapping, 100);
    EXPECT_EQ(s.RadiusMedian, R);
}
