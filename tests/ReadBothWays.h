// A file's mesh tables read in order and in parts, for comparing the two.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "plotting/FileRead.h"
#include "plotting/PlotRun.h"

namespace readboth {

struct Tables {
    plotdata::NodeTable Nodes;
    plotdata::TriangleTable Triangles;
    std::string Error;  // message, location
};

// The whole file read as a run reads it: in order, or in parts of
// `partBytes` on `workers` threads.
inline Tables Read(const std::string& path, bool inParts, std::size_t partBytes = 64,
                   unsigned workers = 2) {
    plotting::PlotState state;
    if (inParts) {
        state.ParallelFrom = 0;
        state.Reading.PartBytes = partBytes;
        state.Reading.Workers = workers;
    } else {
        state.ParallelFrom = std::numeric_limits<std::uint64_t>::max();
    }
    Tables tables;
    try {
        plotting::ReadAsARun(path, state, 97, 81);
    } catch (const plotdata::LocatedError& error) {
        tables.Error = std::string(error.what()) + " | " + error.Where();
    } catch (const std::exception& error) {
        tables.Error = error.what();
    }
    tables.Nodes = std::move(state.Nodes);
    tables.Triangles = std::move(state.Triangles);
    return tables;
}

// Empty when both readings agree to the bit, else what differs first.
inline std::string Difference(const Tables& inOrder, const Tables& inParts) {
    std::ostringstream out;
    if (inOrder.Error != inParts.Error) {
        out << "error \"" << inOrder.Error << "\" read in parts as \"" << inParts.Error << "\"";
    } else if (inOrder.Nodes.size() != inParts.Nodes.size()) {
        out << inOrder.Nodes.size() << " nodes read in parts as " << inParts.Nodes.size();
    } else if (inOrder.Triangles.size() != inParts.Triangles.size()) {
        out << inOrder.Triangles.size() << " triangles read in parts as "
            << inParts.Triangles.size();
    } else {
        for (std::size_t k = 0; k < inOrder.Nodes.size(); ++k) {
            const auto& a = inOrder.Nodes[k];
            const auto& b = inParts.Nodes[k];
            if (std::bit_cast<std::uint64_t>(a.X) != std::bit_cast<std::uint64_t>(b.X) ||
                std::bit_cast<std::uint64_t>(a.Y) != std::bit_cast<std::uint64_t>(b.Y)) {
                out << "node " << k + 1 << " differs";
                break;
            }
        }
        for (std::size_t t = 0; t < inOrder.Triangles.size() && out.tellp() == 0; ++t) {
            if (inOrder.Triangles[t] != inParts.Triangles[t])
                out << "triangle " << t + 1 << " differs";
        }
    }
    return out.str();
}

}  // namespace readboth
