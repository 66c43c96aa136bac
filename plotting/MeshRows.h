// Where a mesh's rows go while a run reads its tables in parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PlotState.h"

namespace plotting {

// Takes a mesh's rows while a run reads its tables in parts, in file order,
// as they come: to hand them on before the whole table has been read. A
// fault later in the file still ends the run with its error.
class MeshRowsSink {
public:
    virtual ~MeshRowsSink() = default;
    // The mesh header's counts; its rows follow, nodes first.
    virtual void MeshBegins(std::int32_t nodes, std::int32_t triangles) = 0;
    virtual void NodeRows(const WorldNode* rows, std::size_t count) = 0;
    virtual void TriangleRows(const TriangleRow* rows, std::size_t count) = 0;
    // Asked after MeshBegins: false when the rows are wanted only as they
    // come. The run then keeps no tables, and its state holds no rows of the
    // mesh it has read.
    virtual bool KeepRows() const { return true; }
};

}  // namespace plotting
