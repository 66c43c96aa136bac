// The state a plot run shares with the window: what it reads and what it has
// drawn, kept to draw it again.
#pragma once

#include <cstdint>
#include <string>

#include "ChunkedTable.h"
#include "ColourBy.h"
#include "Scene.h"
#include "SpatialIndex.h"
#include "plotdata/InputFile.h"
#include "plotdata/MeshFormats.h"
#include "plotdata/TableReader.h"
#include "plotdata/ViewMapping.h"

namespace plotting {

using TriangleRow = plotdata::NodeNumbers;  // node numbers, from 1

// The state a plot run shares with the window, owned by the window.
struct PlotState {
    plotdata::TextReader InputFile;
    // A file of another program's kind for the next run (OpenRunFile), which
    // reads it whole, before it draws, instead of InputFile.
    plotdata::FileKind NextKind = plotdata::FileKind::Designed;
    std::string NextFile;
    plotdata::ViewMapping View;  // CenterX, CenterY, and the zoom and pan
    std::int32_t CircleCount = 0;
    std::int32_t MarkerRadius = 2;
    std::int32_t DrawnCount = 0;

    // The mesh in world units. When the file ends inside the node section,
    // the nodes it no longer holds all read as world (0, 0); they are not
    // stored, and MissingNode stands for every one of them.
    plotdata::NodeTable Nodes;
    plotdata::TriangleTable Triangles;
    static constexpr WorldNode MissingNode{};
    // The nodes the mesh header announced (those it no longer holds
    // included), once the run has read it; 0 before.
    std::int32_t NodeCount = 0;

    // What the latest run has drawn so far, to draw it again at another
    // mapping: the size of its views, its circles, whether the last one got
    // its dark rim, whether the mesh stage has begun drawing, and how many
    // triangles it drew.
    bool Drawn = false;
    std::int32_t Width = 0, Height = 0;
    ChunkedTable<Circle> Circles;
    bool LastCircleRedrawn = false;
    bool MeshBegun = false;
    std::size_t TrianglesDrawn = 0;
    // Whether that run has ended (done, stopped or failed): what it has not
    // drawn then stays undrawn.
    bool RunEnded = false;
    // Whether it ended because Stop was pressed during its circles.
    bool Stopped = false;
    // Drawn again with each element's number written beside it, where it
    // fits (Labels.h).
    bool ShowNumbers = false;
    // Each view's elements coloured by a value of theirs (ColourBy.h).
    Colouring Colours;
    // Circles under half a view pixel, which draw nothing, drawn as one pixel
    // of their rim's colour, by the run and when drawn again.
    bool ShowTinyCircles = false;

    // Where the elements lie, to find what is under the pointer quickly:
    // the first CircleIndex.Size() circles (the few after them are searched
    // one by one) and the whole triangle table once read, built when first
    // looked up in (KeepIndexed). Emptied at the start of every run.
    SpatialIndex CircleIndex;
    SpatialIndex TriangleIndex;

    // How the mesh tables of a file with more than ParallelFrom bytes left
    // are read: in parts, on every core, while the window goes on handling its
    // events. Smaller tables are read in order at once.
    plotdata::TableOptions Reading;
    std::uint64_t ParallelFrom = std::uint64_t{1} << 20;

    // Serial of the latest run. A run started from a pump point of another
    // supersedes it: the older run then leaves without touching the file or
    // the views again.
    std::uint64_t RunSerial = 0;
};

// A triangle's node by its number; past the nodes the file held, world (0, 0).
inline const WorldNode& MeshNode(const PlotState& state, std::int32_t number) {
    const auto row = static_cast<std::size_t>(number - 1);
    return row < state.Nodes.size() ? state.Nodes[row] : PlotState::MissingNode;
}

}  // namespace plotting
