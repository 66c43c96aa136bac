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

}  // namespace plotting
