// A file's statistics: its counts, its extent, its radii, the quality of its
// triangles and the faults a user checks a packing and a mesh for, of what a
// run reads (velmora --stats).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PlotState.h"

namespace plotting {

struct FileStatistics {
    std::int64_t Circles = 0;
    std::int64_t Nodes = 0;  // as the header announced them, those not in the file at (0, 0)
    std::int64_t Triangles = 0;
    // Every circle with its radius (its size, whatever its sign) and every
    // node; empty when there is neither.
    plotdata::WorldBox Box;
    // Of the radii as the file gives them; none without circles.
    std::optional<double> RadiusMin, RadiusMedian, RadiusMax;
    // Of each triangle's smallest interior angle, in degrees (0 for one of
    // zero area); none without triangles.
    std::optional<double> AngleMin, AngleMedian;
    std::int64_t ZeroAreaTriangles = 0;   // (b - a) x (c - a) exactly 0
    std::int64_t ClockwiseTriangles = 0;  // that cross product < 0
    std::int64_t UnusedNodes = 0;         // in no triangle
    std::int64_t DuplicateNodes = 0;      // pairs at exactly the same x and y
    std::int64_t OverlappingCircles = 0;  // pairs: r1 + r2 - distance > 1e-9 * min(r1, r2)
};

// The statistics of what `state` holds once a run has read a whole file
// into it (ReadAsARun).
FileStatistics ComputeStatistics(const PlotState& state);

// The statistics as lines of text, "circles: 12" and so on, or as one JSON
// object; numbers in their shortest form that reads back the same, whatever
// the locale, and "-" (null) for what there is nothing to measure of.
std::string StatisticsText(const FileStatistics& statistics);
std::string StatisticsJson(const FileStatistics& statistics);

// The parts, each on its own.

// The median, the mean of the two middle values of an even count; reorders
// `values`. None when empty. Values that are not numbers are left out.
std::optional<double> Median(std::vector<double>& values);

// A triangle's smallest interior angle in degrees: 0 when (b - a) x (c - a)
// is exactly 0 (three points on a line, or two or three of them the same),
// not a number when a coordinate is not finite.
double SmallestAngle(const WorldNode& a, const WorldNode& b, const WorldNode& c);
// Its tangent, which rises with it: 0, or not a number, likewise.
double SmallestAngleTangent(const WorldNode& a, const WorldNode& b, const WorldNode& c);

// Pairs of circles with r1 + r2 - distance > 1e-9 * min(r1, r2), distance
// std::hypot of the centres' differences, counted through grids of cells
// sized to the radii, a grid for each power of two. A circle with a
// coordinate or radius not a number, or its centre not finite, overlaps
// none; one of infinite radius overlaps every circle that is finite.
std::int64_t CountOverlaps(const std::vector<Circle>& circles);
std::int64_t CountOverlaps(const ChunkedTable<Circle>& circles);

// Pairs of points at exactly the same x and y, with `missing` more at
// (0, 0) (nodes the file no longer holds).
std::int64_t CountDuplicatePoints(const WorldNode* points, std::size_t count,
                                  std::int64_t missing = 0);

}  // namespace plotting
