// Triangle's mesh files: the nodes of a `.node` file and the triangles of the
// `.ele` file of the same name, either of which may be given. Nodes are
// numbered from 0 or 1, as the file's first node is; attributes and boundary
// markers are read past; triangles of six nodes are taken by their corners.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "MeshFormats.h"

namespace plotdata {

// The first line that is no comment holds whole numbers only.
bool LooksLikeTriangle(std::string_view head);

void ReadTriangleFiles(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading);

}  // namespace plotdata
