// gmsh's mesh files (.msh), versions 2.2 and 4.1, as text or binary: their
// nodes and triangles (3-node, and those of higher order by their corners).
// Other elements are skipped and counted; node tags are mapped to the nodes
// whatever their numbering.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "MeshFormats.h"

namespace plotdata {

// The file begins with "$MeshFormat".
bool LooksLikeGmsh(std::string_view head);

void ReadGmsh(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading);

// The same on every core (GmshInParts.cpp): false, with `mesh` in any state,
// when the file is not exactly as expected, which only the reading in order
// then tells.
bool ReadGmshInParts(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading);

// What both readings share.
std::string_view Trimmed(std::string_view line);
// A line without the byte-order mark an editor may have saved before it.
std::string_view WithoutMark(std::string_view line);
// The nodes of gmsh's element types, up to its fifth-order elements; 0 for a
// type it does not define.
int NodesOfElement(std::int64_t type);
// Triangles of any order, whose first three nodes are their corners.
bool IsTriangle(std::int64_t type);

}  // namespace plotdata
