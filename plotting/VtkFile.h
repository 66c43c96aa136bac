// The data of a run handed on in VTK's XML format for unstructured grids
// (.vtu), which ParaView and VTK's own readers open: the mesh's nodes as
// points (z = 0) with its triangles as cells, and the circles as points of
// their own with a vertex cell each; the point-data array "radius" (0 for the
// mesh's points) and the cell-data array "circle" (1 for a circle, 0 for a
// triangle). Coordinates are the doubles read, written raw (Float64) in one
// appended block, streamed in pieces, never held twice.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "PlotRun.h"

namespace plotting {

// Receives the file's bytes in order; throws to stop the writing.
using ByteSink = std::function<void(const char* data, std::size_t size)>;

// What a run read of a file: its circles, and the mesh once the mesh stage
// has read it whole.
void WriteVtkFile(const PlotState& state, const ByteSink& write);

// Reads the whole file at `path` as a run does, drawing nothing and waiting
// for nothing: the same records and the same errors (thrown as a run throws
// them). `state` then holds what it read, for views of width x height, which
// DrawAgain draws.
void ReadAsARun(const std::string& path, PlotState& state, std::int32_t width = 0,
                std::int32_t height = 0);

}  // namespace plotting
