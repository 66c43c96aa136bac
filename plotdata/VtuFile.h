// VTK's XML unstructured grids (.vtu), as ParaView and VTK-based solvers
// write them, and their partitioned form (.pvtu, an index of .vtu pieces).
// Points are nodes (z ignored), triangle cells triangles (quadratic and
// Lagrange triangles by their corners), and vertex cells with the point
// array "radius" circles, so that the program's own export opens again as
// the same data. Other cells are skipped and counted. The data may be ASCII,
// base64 or raw appended, with UInt32 or UInt64 headers, in either byte
// order, and zlib-compressed where the build has zlib.
//
// The pieces of a .pvtu are joined one after another: their border points
// stay separate nodes, one for each piece, as the pieces hold them.
#pragma once

#include <string>
#include <string_view>

#include "MeshFormats.h"

namespace plotdata {

// The file is XML whose first element is <VTKFile>.
bool LooksLikeVtu(std::string_view head);

void ReadVtu(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading);

// A big file's pieces are read on every core where they hold triangles and
// other cells but no circles; anything else, or a fault, is left to the
// reading in order, which says what is wrong. This reads every piece on the
// workers, whatever its size, and is false where a piece is left (for tests).
bool ReadVtuInParts(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading);

// Whether this build reads zlib-compressed data.
bool VtuReadsCompressed();

}  // namespace plotdata
