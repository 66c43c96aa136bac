/*
 * Splits the data of a finished run into N .vtu files and writes the .pvtu index that names them.
 * The constructor fixes the counts, the index width and which nodes have a triangle; WritePiece
 * then picks one piece's nodes, renumbers them from 0 and streams header, arrays and closing tags
 * to the sink. The state is held by reference and its sizes are taken once, so it must stay
 * unchanged while pieces are written. WritePiece uses member arrays as scratch space, so calls on
 * one object must not overlap.
 */
#include "VtkPieces.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "VtkBytes.h"

namespace plotting {

namespace {

// The k-th of `pieces` runs of `count` elements: [first, last).
std::pair<std::uint64_t, std::uint64_t> Share(std::uint64_t count, std::uint32_t k,
                                              std::uint32_t pieces) {
    // Multiplying before dividing makes each run end where the next begins, with no gap or
    // overlap: 10 elements in 3 pieces give [0, 3), [3, 6), [6, 10). With fewer elements than
    // pieces some runs are empty. The 64-bit 1 keeps k + 1 from wrapping.
    return {count * k / pieces, count * (k + std::uint64_t{1}) / pieces};
}

// Escapes in one pass over the input, so the ampersands it inserts are not escaped again. An
// apostrophe may stay, since the attribute is written in double quotes.
std::string XmlAttribute(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Copies the bytes, as the buffer position need not be aligned for Index, and moves the caller's
// pointer past them.
template <typename Index>
void PutIndex(char*& to, std::uint64_t value) {
    const auto index = static_cast<Index>(value);
    std::memcpy(to, &index, sizeof index);
    to += sizeof index;
}

}  // namespace

VtkPieces::VtkPieces(const PlotState& state, std::uint32_t pieces)
    : state_(state), pieces_(std::max<std::uint32_t>(pieces, 1)) {
    // The mesh counts only once the run has read it whole, as in the whole file.
    nodes_ = state.MeshBegun ? state.Nodes.size() : 0;
    triangles_ = state.MeshBegun ? state.Triangles.size() : 0;
    circles_ = state.Circles.size();
    // One width, taken from the totals of the whole data, serves all pieces, because the index
    // declares a single type for "number".
    indexBytes_ = vtk::IndexBytesFor(nodes_ + circles_, 3 * triangles_ + circles_);
    used_.assign(nodes_, false);
    for (std::uint64_t t = 0; t < triangles_; ++t) {
        for (const std::int32_t node : state.Triangles[t]) {
            // Node numbers start at 1; a 0 or a negative one wraps to a huge row, so the single
            // comparison below catches it too. WritePiece relies on this check and indexes without
            // its own.
            const auto row = static_cast<std::uint64_t>(node) - 1;
            if (row >= nodes_) throw std::logic_error("a triangle names a node not read");
            used_[row] = true;
        }
    }
    // 0 stands for no piece, as the stamps start at 1.
    inPiece_.assign(nodes_, 0);
    local_.assign(nodes_, 0);
}

void VtkPieces::WritePiece(std::uint32_t k, const ByteSink& write) {
    if (k >= pieces_) throw std::logic_error("no such piece");
    const auto [t0, t1] = Share(triangles_, k, pieces_);
    const auto [c0, c1] = Share(circles_, k, pieces_);
    const auto [n0, n1] = Share(nodes_, k, pieces_);
    const std::uint32_t stamp = k + 1;

    // The piece's nodes in the order of their numbers.
    std::vector<std::uint32_t> taken;  // rows, from 0
    for (std::uint64_t t = t0; t < t1; ++t) {
        for (const std::int32_t node : state_.Triangles[t]) {
            const auto row = static_cast<std::uint32_t>(node - 1);
            // Takes a node once however many of the piece's triangles share it. Stamps differ
            // between pieces, so marks left by another piece need no clearing.
            if (inPiece_[row] != stamp) {
                inPiece_[row] = stamp;
                taken.push_back(row);
            }
        }
    }
    for (std::uint64_t row = n0; row < n1; ++row) {
        if (!used_[row]) taken.push_back(static_cast<std::uint32_t>(row));
    }
    std::sort(taken.begin(), taken.end());
    // Rows 4, 7 and 9 become points 0, 1 and 2. Entries of other nodes may be stale, but only
    // corners of this piece's triangles are looked up.
    for (std::size_t i = 0; i < taken.size(); ++i) local_[taken[i]] = static_cast<std::uint32_t>(i);

    const std::uint64_t nodes = taken.size(), triangles = t1 - t0, circles = c1 - c0;
    const vtk::PieceLayout layout(nodes + circles, triangles + circles, 3 * triangles + circles,
                                  indexBytes_);
    using Layout = vtk::PieceLayout;
    vtk::Buffered out(write);
    out.Text(layout.Header());
    for (const std::size_t array : Layout::Appended) {
        // Each raw block starts with its length in bytes, so the case below must write exactly
        // that many.
        out.Put(layout.Bytes[array]);
        switch (array) {
            case Layout::Radius:
                out.Fill(0, sizeof vtk::Zero * nodes);
                for (std::uint64_t c = c0; c < c1; ++c) out.Put(state_.Circles[c].R);
                break;
            case Layout::PointNumber:
                // Numbers stay those of the whole file, so a node on a border has the same number
                // in both pieces.
                for (const std::uint32_t row : taken) out.Indices(indexBytes_, row + 1, 0, 1);
                out.Indices(indexBytes_, c0 + 1, 1, circles);
                break;
            case Layout::CircleFlags:
                out.Fill(0, triangles);
                out.Fill(1, circles);
                break;
            case Layout::CellNumber:
                out.Indices(indexBytes_, t0 + 1, 1, triangles);
                out.Indices(indexBytes_, c0 + 1, 1, circles);
                break;
            case Layout::Offsets:
                // An offset is where a cell's indices end: two triangles and two circles give 3,
                // 6, 7, 8.
                out.Indices(indexBytes_, 3, 3, triangles);
                out.Indices(indexBytes_, 3 * triangles + 1, 1, circles);
                break;
            case Layout::Types:
                out.Fill(vtk::Triangle, triangles);
                out.Fill(vtk::Vertex, circles);
                break;
            case Layout::Points:
                for (const std::uint32_t row : taken) {
                    out.Put(state_.Nodes[row].X);
                    out.Put(state_.Nodes[row].Y);
                    out.Put(vtk::Zero);
                }
                for (std::uint64_t c = c0; c < c1; ++c) {
                    out.Put(state_.Circles[c].X);
                    out.Put(state_.Circles[c].Y);
                    out.Put(vtk::Zero);
                }
                break;
            case Layout::Connectivity:
                for (std::uint64_t t = t0; t < t1; ++t) {
                    char* to = out.Room(3 * indexBytes_);
                    for (const std::int32_t node : state_.Triangles[t]) {
                        const std::uint32_t index = local_[static_cast<std::uint32_t>(node - 1)];
                        if (indexBytes_ == 4) {
                            PutIndex<std::int32_t>(to, index);
                        } else {
                            PutIndex<std::int64_t>(to, index);
                        }
                    }
                }
                // Circle points follow the piece's nodes in every point array, so with 5 nodes the
                // first circle is point 5.
                out.Indices(indexBytes_, nodes, 1, circles);
                break;
        }
    }
    out.Text("\n  </AppendedData>\n</VTKFile>\n");
    out.Flush();
}

void VtkPieces::WriteIndex(const std::vector<std::string>& sources, const ByteSink& write) const {
    const std::string number =
        std::string("type=\"") + vtk::IndexType(indexBytes_) + "\" Name=\"number\"/>\n";
    std::string text =
        R"(<?xml version="1.0"?>)"
        "\n"
        R"(<VTKFile type="PUnstructuredGrid" version="1.0" byte_order="LittleEndian" )"
        R"(header_type="UInt64">)"
        "\n"
        "  <PUnstructuredGrid GhostLevel=\"0\">\n"
        "    <PPointData Scalars=\"radius\">\n"
        "      <PDataArray type=\"Float64\" Name=\"radius\"/>\n"
        "      <PDataArray " +
        number +
        "    </PPointData>\n"
        "    <PCellData Scalars=\"circle\">\n"
        "      <PDataArray type=\"UInt8\" Name=\"circle\"/>\n"
        "      <PDataArray " +
        number +
        "    </PCellData>\n"
        "    <PPoints>\n"
        "      <PDataArray type=\"Float64\" Name=\"Points\" NumberOfComponents=\"3\"/>\n"
        "    </PPoints>\n";
    for (const std::string& source : sources) {
        text += "    <Piece Source=\"" + XmlAttribute(source) + "\"/>\n";
    }
    text += "  </PUnstructuredGrid>\n</VTKFile>\n";
    write(text.data(), text.size());
}

}  // namespace plotting
