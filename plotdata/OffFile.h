// Object File Format (.off), as written by CGAL, Geomview and many research
// codes: its vertices (z ignored) as nodes, its faces as triangles. A face of
// more or fewer than three corners is refused, named by its number.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "MeshFormats.h"

namespace plotdata {

// The first word that is no comment is "OFF", or one of its variants with
// colours, normals or texture coordinates ("COFF", "NOFF", "STOFF", ...).
bool LooksLikeOff(std::string_view head);

void ReadOff(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading);

}  // namespace plotdata
