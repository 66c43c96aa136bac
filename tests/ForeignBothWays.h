// A mesh of another kind read in order and on several threads, for
// comparing the two.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "plotdata/MeshFormats.h"

namespace foreignboth {

// An empty Error stands for a read that succeeded, and only then does Difference look at Mesh.
struct Outcome {
    plotdata::ForeignMesh Mesh;
    std::string Error;  // message | location
};

inline Outcome Read(plotdata::FileKind kind, const std::string& path, bool inParts) {
    plotdata::ForeignReading reading;
    // The threshold sits at one end of its range or the other, so the size of the test file does
    // not decide which way it is read.
    reading.InPartsFrom = inParts ? 0 : std::numeric_limits<std::uint64_t>::max();
    reading.Workers = inParts ? 3 : 1;
    Outcome outcome;
    try {
        plotdata::ReadForeignMesh(kind, path, outcome.Mesh, reading);
    } catch (const plotdata::LocatedError& error) {
        // The location is part of the compared text, so the same message reported at two different
        // places counts as a difference.
        outcome.Error = std::string(error.what()) + " | " + error.Where();
    } catch (const std::exception& error) {
        outcome.Error = error.what();
    }
    return outcome;
}

// Empty when both agree to the bit (the tables only when there is no error),
// else what differs first.
inline std::string Difference(const Outcome& a, const Outcome& b) {
    if (a.Error != b.Error) return "error \"" + a.Error + "\" against \"" + b.Error + "\"";
    // Both errors are equal here, so a non-empty one means both reads failed alike, and whatever
    // the meshes hold is left out.
    if (!a.Error.empty()) return {};
    if (a.Mesh.SkippedElements != b.Mesh.SkippedElements) return "skipped elements";
    // The loops below index b by the sizes of a, so unequal counts have to return first.
    if (a.Mesh.Nodes.size() != b.Mesh.Nodes.size()) return "node count";
    if (a.Mesh.Triangles.size() != b.Mesh.Triangles.size()) return "triangle count";
    if (a.Mesh.Circles.size() != b.Mesh.Circles.size()) return "circle count";
    for (std::size_t i = 0; i < a.Mesh.Circles.size(); ++i) {
        const auto bits = [](const plotdata::WorldCircle& c) {
            // Comparing bits tells 0.0 from -0.0, which == would not, and lets a NaN match the
            // same NaN.
            return std::array{std::bit_cast<std::uint64_t>(c.X), std::bit_cast<std::uint64_t>(c.Y),
                              std::bit_cast<std::uint64_t>(c.R)};
        };
        if (bits(a.Mesh.Circles[i]) != bits(b.Mesh.Circles[i]))
            return "circle " + std::to_string(i + 1);
    }
    for (std::size_t k = 0; k < a.Mesh.Nodes.size(); ++k) {
        if (std::bit_cast<std::uint64_t>(a.Mesh.Nodes[k].X) !=
                std::bit_cast<std::uint64_t>(b.Mesh.Nodes[k].X) ||
            std::bit_cast<std::uint64_t>(a.Mesh.Nodes[k].Y) !=
                std::bit_cast<std::uint64_t>(b.Mesh.Nodes[k].Y)) {
            // Numbered from one: a difference at k = 0 is told as "node 1".
            return "node " + std::to_string(k + 1);
        }
    }
    for (std::size_t t = 0; t < a.Mesh.Triangles.size(); ++t) {
        if (a.Mesh.Triangles[t] != b.Mesh.Triangles[t]) return "triangle " + std::to_string(t + 1);
    }
    return {};
}

}  // namespace foreignboth
