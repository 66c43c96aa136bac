// The data of a run in pieces for ParaView's parallel reader: a .pvtu index
// that names N .vtu pieces, which pvserver reads on separate ranks. Piece k
// holds the k-th of N equal runs of the triangles and of the circles, with
// the nodes its triangles use (point indices of its own), in the layout and
// with the arrays of the whole file (VtkFile.h). A node that no triangle
// uses goes with the piece whose share of the node numbers holds it, so that
// every node is in some piece; a node on the border of two pieces is in both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PlotState.h"
#include "VtkFile.h"

namespace plotting {

class VtkPieces {
public:
    // The data `state` holds once a run has read its file whole, in
    // `pieces` pieces (at least 1).
    VtkPieces(const PlotState& state, std::uint32_t pieces);

    std::uint32_t Count() const { return pieces_; }
    // Piece `k` (from 0) as a .vtu file.
    void WritePiece(std::uint32_t k, const ByteSink& write);
    // The index, naming the pieces by `sources` (in order, relative to the
    // index's folder, UTF-8).
    void WriteIndex(const std::vector<std::string>& sources, const ByteSink& write) const;

private:
    const PlotState& state_;
    std::uint32_t pieces_;
    std::uint64_t nodes_, triangles_, circles_;
    std::uint64_t indexBytes_;
    std::vector<bool> used_;              // by a triangle
    std::vector<std::uint32_t> inPiece_;  // the last piece (+1) that took the node
    std::vector<std::uint32_t> local_;    // the node's point index in that piece
};

}  // namespace plotting
