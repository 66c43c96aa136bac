// The data of a run handed on in VTK's XML format for unstructured grids
// (.vtu), which ParaView and VTK's own readers open: the mesh's nodes as
// points (z = 0) with its triangles as cells, and the circles as points of
// their own with a vertex cell each; the point-data arrays "radius" (0 for
// the mesh's points) and "number" (a node's or a circle's number in the file,
// from 1), and the cell-data arrays "circle" (1 for a circle, 0 for a
// triangle) and "number" (a triangle's or a circle's number). Coordinates
// are the doubles read, written raw (Float64) in one appended block, streamed
// in pieces, never held twice; point indices, offsets and numbers are 32-bit
// integers where they fit, 64-bit beyond.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "MeshRows.h"
#include "PlotState.h"

namespace plotting {

namespace vtk {
class Buffered;
}

// Receives the file's bytes in order; throws to stop the writing.
using ByteSink = std::function<void(const char* data, std::size_t size)>;

// What a run read of a file: its circles, and the mesh once the mesh stage
// has read it whole.
void WriteVtkFile(const PlotState& state, const ByteSink& write);

// The same file, begun while the run reads: handed to the run (ReadAsARun),
// it writes a mesh read in parts as its rows come, without the run keeping
// them, and Finish then writes the rest. A run that fails leaves the file
// unfinished, to be thrown away.
class VtkFileWriter : public MeshRowsSink {
public:
    // Both are kept by reference: they outlive the writer.
    VtkFileWriter(const PlotState& state, const ByteSink& write);
    VtkFileWriter(const PlotState& state, ByteSink&& write) = delete;
    ~VtkFileWriter() override;
    VtkFileWriter(const VtkFileWriter&) = delete;
    VtkFileWriter& operator=(const VtkFileWriter&) = delete;

    void MeshBegins(std::int32_t nodes, std::int32_t triangles) override;
    void NodeRows(const WorldNode* rows, std::size_t count) override;
    void TriangleRows(const TriangleRow* rows, std::size_t count) override;
    // Rows written as they come need not be kept.
    bool KeepRows() const override { return !begun_; }
    // Once the run has ended well: what it read and was not yet written.
    void Finish();

private:
    void Begin(std::uint64_t nodes, std::uint64_t triangles);
    void CirclePoints();

    const PlotState& state_;
    std::unique_ptr<vtk::Buffered> out_;
    bool begun_ = false, circlePoints_ = false;
    std::uint64_t nodes_ = 0, triangles_ = 0;  // in the header
    std::uint64_t nodesWritten_ = 0, trianglesWritten_ = 0;
    std::uint64_t indexBytes_ = 8;  // of a point index or an offset
};

}  // namespace plotting
