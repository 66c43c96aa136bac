// gmsh's mesh files (.msh), versions 2.2 and 4.1, as text or binary: their
// nodes and triangles (3-node, and those of higher order by their corners).
// Other elements are skipped and counted; node tags are mapped to the nodes
// whatever their numbering.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "MeshFormats.h"

namespace plotdata {

// The file begins with "$MeshFormat".
bool LooksLikeGmsh(std::string_view head);

void ReadGmsh(const std::string& path, ForeignMesh& mesh, const std::function<bool()>& between);

}  // namespace plotdata
