// A file's statistics with the values behind them: each circle's radius and
// each triangle's smallest angle, counted into histograms, and the elements
// of a bar listed worst first (the window's "Data Statistics…").
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "PlotState.h"
#include "Statistics.h"

namespace plotting {

// Bars over a range of values: bar i holds the values from Edges[i] up to,
// not including, Edges[i + 1]; the last one holds its end too.
struct Histogram {
    // Bars of equal ratio (a logarithmic scale), else of equal width.
    bool Logarithmic = false;
    std::vector<double> Edges;  // Counts.size() + 1 of them, rising; none without values
    std::vector<std::int64_t> Counts;
    // Values left out: not numbers, or infinite.
    std::int64_t LeftOut = 0;

    // The bar of a value, or -1 for a value left out or outside the bars.
    int BarOf(double value) const;
};

// The radii: on a logarithmic scale where all are above 0 and the largest is
// more than a hundred times the smallest (two decades), with five bars to a
// decade (edges 1, 1.58, 2.51, 3.98, 6.31 times a power of ten), fewer where
// the radii span many decades; else ten to twenty bars of a round width (1,
// 2 or 5 times a power of ten).
Histogram RadiusHistogram(std::span<const double> radii);
// The smallest angles: thirty bars of 2 degrees, from 0 to 60 (no triangle's
// smallest angle is larger).
Histogram AngleHistogram(std::span<const double> angles);

// The elements of a bar, by their numbers in the file (from 1), the one of
// the smallest value first (the smallest circles, the worst triangles),
// equal values by number: at most `most` of them, of Total in the bar.
struct BarElements {
    std::vector<std::int64_t> Numbers;
    std::int64_t Total = 0;
};
BarElements ElementsInBar(const Histogram& histogram, std::span<const double> values, int bar,
                          std::size_t most);

// Each triangle's smallest interior angle in degrees (SmallestAngle), by the
// triangle's place in the table.
std::vector<double> SmallestAngles(const PlotState& state);

// What the window shows of a file: its statistics, its radii and smallest
// angles by element, and their histograms.
struct FileDetails {
    FileStatistics Statistics;
    std::vector<double> Radii;
    std::vector<double> Angles;
    Histogram RadiusBars;
    Histogram AngleBars;
};
FileDetails DetailsOf(const PlotState& state);

}  // namespace plotting
