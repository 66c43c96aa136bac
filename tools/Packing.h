// Hexagonal packings of mutually tangent circles with their triangulation
// (each triangle joins the centres of three mutually tangent circles), written
// as input files of any size for examples, tests and benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tools {

struct PackingOptions {
    int Rows = 9;
    int Cols = 8;
    double Radius = 0;    // 0: the largest that fits the view around world (1, 0)
    bool Circles = true;  // false: a circle count of 0, then the mesh
    bool Mesh = true;     // false: the file ends after the circles
};

// The radius used for the options (fitted when Radius is 0).
double PackingRadius(const PackingOptions& options);
std::int64_t PackingTriangleCount(const PackingOptions& options);

// Writes the file; false when writing failed.
bool WritePacking(const PackingOptions& options, std::FILE* out);

}  // namespace tools
