#include "Histogram.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plotting {

namespace {

// Bars of the values (finite ones) over the histogram's edges.
void Count(Histogram& histogram, std::span<const double> values) {
    histogram.Counts.assign(histogram.Edges.empty() ? 0 : histogram.Edges.size() - 1, 0);
    histogram.LeftOut = 0;
    for (const double v : values) {
        const int bar = histogram.BarOf(v);
        if (bar < 0) {
            ++histogram.LeftOut;
        } else {
            ++histogram.Counts[static_cast<std::size_t>(bar)];
        }
    }
}

// Edges that rise strictly, from at most `low` to at least `high`: equal
// ones (steps too small for the doubles there) merged.
void Tidy(std::vector<double>& edges, double low, double high) {
    edges.front() = std::min(edges.front(), low);
    edges.back() = std::max(edges.back(), high);
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    if (!std::is_sorted(edges.begin(), edges.end()) || edges.size() < 2) edges = {low, high};
}

// Some twenty bars of a round width from below `low` to above `high`.
std::vector<double> LinearEdges(double low, double high) {
    if (!(high > low)) return {low, high};
    const double range = std::isfinite(high - low) ? high - low : 2 * (high / 2 - low / 2);
    const double rough = range / 20;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * magnitude;
    for (const double f : {1.0, 2.0, 5.0}) {
        if (f * magnitude >= rough) {
            step = f * magnitude;
            break;
        }
    }
    const double first = std::floor(low / step) * step;
    if (!(step > 0) || !std::isfinite(first)) return {low, high};  // a range of a few subnormals
    std::vector<double> edges{first};
    while (edges.back() < high && edges.size() <= 64) {
        edges.push_back(first + static_cast<double>(edges.size()) * step);
        if (!std::isfinite(edges.back())) edges.back() = high;
    }
    Tidy(edges, low, high);
    return edges;
}

// Powers of ten and their fifths (or, over many decades, fewer) from below
// `low` to above `high`, both above 0.
std::vector<double> LogarithmicEdges(double low, double high) {
    const double from = std::floor(std::log10(low)),
                 to = std::max(from + 1, std::ceil(std::log10(high)));
    const double decades = to - from;
    // Bars to a decade, or decades to a bar.
    const double perDecade = decades * 5 <= 40 ? 5 : decades * 2 <= 40 ? 2 : 1;
    const double decadesPerBar = decades > 40 ? std::ceil(decades / 40) : 1;
    std::vector<double> edges;
    for (int i = 0;; ++i) {
        const double e = from + i / perDecade * decadesPerBar;
        edges.push_back(std::pow(10.0, e));
        if (e >= to) break;
    }
    // Bars wholly below the smallest or above the largest value are left off.
    while (edges.size() > 2 && edges[1] <= low) edges.erase(edges.begin());
    while (edges.size() > 2 && edges[edges.size() - 2] >= high) edges.pop_back();
    // Beyond what doubles hold, the values' own ends.
    if (!(edges.front() > 0)) edges.front() = low;
    if (!std::isfinite(edges.back())) edges.back() = high;
    Tidy(edges, low, high);
    return edges;
}

}  // namespace

int Histogram::BarOf(double value) const {
    if (!std::isfinite(value) || Edges.size() < 2 || value < Edges.front() ||
        value > Edges.back()) {
        return -1;
    }
    const auto above = std::upper_bound(Edges.begin(), Edges.end(), value);
    const auto bar = static_cast<int>(above - Edges.begin()) - 1;
    return std::min(bar, static_cast<int>(Edges.size()) - 2);
}

Histogram RadiusHistogram(std::span<const double> radii) {
    Histogram histogram;
    bool any = false;
    double low = 0, high = 0;
    for (const double r : radii) {
        if (!std::isfinite(r)) continue;
        low = any ? std::min(low, r) : r;
        high = any ? std::max(high, r) : r;
        any = true;
    }
    if (any) {
        histogram.Logarithmic = low > 0 && high / low > 100;
        histogram.Edges =
            histogram.Logarithmic ? LogarithmicEdges(low, high) : LinearEdges(low, high);
    }
    Count(histogram, radii);
    return histogram;
}

Histogram AngleHistogram(std::span<const double> angles) {
    Histogram histogram;
    if (std::any_of(angles.begin(), angles.end(), [](double a) { return std::isfinite(a); })) {
        for (int degrees = 0; degrees <= 60; degrees += 2) histogram.Edges.push_back(degrees);
        // A smallest angle a rounding above 60 belongs to the last bar.
        double largest = 60;
        for (const double a : angles) {
            if (std::isfinite(a)) largest = std::max(largest, a);
        }
        histogram.Edges.back() = largest;
    }
    Count(histogram, angles);
    return histogram;
}

BarElements ElementsInBar(const Histogram& histogram, std::span<const double> values, int bar,
                          std::size_t most) {
    std::vector<std::pair<double, std::int64_t>> in;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (histogram.BarOf(values[i]) == bar)
            in.emplace_back(values[i], static_cast<std::int64_t>(i) + 1);
    }
    BarElements elements;
    elements.Total = static_cast<std::int64_t>(in.size());
    const auto shown = in.begin() + static_cast<std::ptrdiff_t>(std::min(most, in.size()));
    std::partial_sort(in.begin(), shown, in.end());
    for (auto i = in.begin(); i != shown; ++i) elements.Numbers.push_back(i->second);
    return elements;
}

std::vector<double> SmallestAngles(const PlotState& state) {
    std::vector<double> angles;
    angles.reserve(state.Triangles.size());
    for (const TriangleRow& row : state.Triangles) {
        angles.push_back(SmallestAngle(MeshNode(state, row[0]), MeshNode(state, row[1]),
                                       MeshNode(state, row[2])));
    }
    return angles;
}

FileDetails DetailsOf(const PlotState& state) {
    FileDetails details;
    details.Statistics = ComputeStatistics(state);
    details.Radii.reserve(state.Circles.size());
    for (std::size_t i = 0; i < state.Circles.size(); ++i)
        details.Radii.push_back(state.Circles[i].R);
    details.Angles = SmallestAngles(state);
    details.RadiusBars = RadiusHistogram(details.Radii);
    details.AngleBars = AngleHistogram(details.Angles);
    return details;
}

}  // namespace plotting
