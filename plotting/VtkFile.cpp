/*
 * Streams a plot's mesh and circles as a .vtu document: an XML header that fixes every array's
 * offset, then the arrays in raw binary. The header comes first, so the counts must be settled
 * before any byte is written, and the circles must not change from then until Finish. Calls run
 * MeshBegins, NodeRows, TriangleRows, Finish, with all nodes ahead of the first triangle. If
 * MeshBegins commits to its counts, the rows go straight out; otherwise they are ignored and
 * Finish writes everything from the state. Finish also adds the circles' cells and throws if the
 * rows fell short of the header.
 */
#include "VtkFile.h"

#include "VtkBytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace plotting {

using vtk::Triangle;
using vtk::Vertex;
using vtk::Zero;

namespace {

// Rows written into the buffer at once (their bytes fit in it).
constexpr std::size_t RowsAtOnce = 4096;
// Room flushes to make space but never splits a request, so a larger batch would run past the
// buffer. Here 4096 rows of three doubles take 98304 of its 262144 bytes.
static_assert(RowsAtOnce * 3 * sizeof(double) <= vtk::Buffered::Size, "a batch of rows fits");

// The corners of `rows` as point indices (node numbers count from 1).
template <typename Index>
void PutCorners(char* to, std::span<const TriangleRow> rows) {
    for (const TriangleRow& row : rows) {
        for (const std::int32_t node : row) {
            const auto index = static_cast<Index>(node - 1);
            // Copied bytewise because the header's text can leave this position unaligned for
            // Index.
            std::memcpy(to, &index, sizeof index);
            to += sizeof index;
        }
    }
}

}  // namespace

namespace vtk {

// The two counts bound every value written: the last offset equals connectivity, and a triangle's
// or circle's number exceeds neither count. 2147483647 still gives 4 bytes, one more gives 8.
std::uint64_t IndexBytesFor(std::uint64_t points, std::uint64_t connectivity) {
    constexpr std::uint64_t Narrow = std::numeric_limits<std::int32_t>::max();
    return connectivity <= Narrow && points <= Narrow ? 4 : 8;
}

PieceLayout::PieceLayout(std::uint64_t points, std::uint64_t cells, std::uint64_t connectivity,
                         std::uint64_t indexBytes)
    : IndexBytes(indexBytes), PointCount(points), CellCount(cells) {
    // Sizes of the values alone, without the 8-byte size before each array. With 4 nodes, 2
    // triangles, 1 circle and 4-byte indices (5 points, 3 cells, connectivity 7), Points takes 120
    // bytes, Connectivity 28 and Offsets 12.
    Bytes[Radius] = 8 * points;
    Bytes[PointNumber] = indexBytes * points;
    Bytes[CircleFlags] = cells;
    Bytes[CellNumber] = indexBytes * cells;
    Bytes[Points] = 24 * points;
    Bytes[Connectivity] = indexBytes * connectivity;
    Bytes[Offsets] = indexBytes * cells;
    Bytes[Types] = cells;
}

std::string PieceLayout::Header() const {
    const std::string index = IndexType(IndexBytes);
    const std::array<std::string, Arrays> attributes = {
        R"(type="Float64" Name="radius")",
        "type=\"" + index + R"(" Name="number")",
        R"(type="UInt8" Name="circle")",
        "type=\"" + index + R"(" Name="number")",
        R"(type="Float64" Name="Points" NumberOfComponents="3")",
        "type=\"" + index + R"(" Name="connectivity")",
        "type=\"" + index + R"(" Name="offsets")",
        R"(type="UInt8" Name="types")",
    };
    std::array<std::uint64_t, Arrays> offsets{};
    std::uint64_t appended = 0;
    // Offsets follow the order of the appended block, not that of the XML below, and each points
    // at its array's size, hence the extra 8. For 5 points and 3 cells with 4-byte indices, Radius
    // is at 0, PointNumber at 48, CircleFlags at 76 and CellNumber at 87.
    for (const std::size_t i : Appended) {
        offsets[i] = appended;
        appended += 8 + Bytes[i];
    }
    const auto array = [&](std::size_t i) {
        return std::string("        <DataArray ") + attributes[i] +
               R"( format="appended" offset=")" + std::to_string(offsets[i]) + "\"/>\n";
    };
    // Offsets count from the byte after the closing underscore, so the first array's size must
    // follow it directly.
    return R"(<?xml version="1.0"?>)"
           "\n"
           R"(<VTKFile type="UnstructuredGrid" version="1.0" byte_order="LittleEndian" )"
           R"(header_type="UInt64">)"
           "\n  <UnstructuredGrid>\n"
           "    <Piece NumberOfPoints=\"" +
           std::to_string(PointCount) + "\" NumberOfCells=\"" + std::to_string(CellCount) +
           "\">\n" + "      <PointData Scalars=\"radius\">\n" + array(Radius) + array(PointNumber) +
           "      </PointData>\n" + "      <CellData Scalars=\"circle\">\n" + array(CircleFlags) +
           array(CellNumber) + "      </CellData>\n" + "      <Points>\n" + array(Points) +
           "      </Points>\n" + "      <Cells>\n" + array(Connectivity) + array(Offsets) +
           array(Types) + "      </Cells>\n" +
           "    </Piece>\n  </UnstructuredGrid>\n  <AppendedData encoding=\"raw\">\n   _";
}

}  // namespace vtk

// The buffer keeps a reference to the sink, which must therefore outlive the writer.
VtkFileWriter::VtkFileWriter(const PlotState& state, const ByteSink& write)
    : state_(state), out_(std::make_unique<vtk::Buffered>(write)) {}

// Does not end the document: without Finish, whatever is still buffered is lost.
VtkFileWriter::~VtkFileWriter() = default;

void VtkFileWriter::MeshBegins(std::int32_t nodes, std::int32_t triangles) {
    // Only a mesh with triangles is sure of its counts before it is read: a
    // run that reads them all has read every node. A file may end inside the
    // nodes of a mesh without triangles, which is then written at the end.
    if (triangles > 0 && nodes > 0) {
        Begin(static_cast<std::uint64_t>(nodes), static_cast<std::uint64_t>(triangles));
    }
}

void VtkFileWriter::NodeRows(const WorldNode* rows, std::size_t count) {
    if (!begun_) return;
    // Checked before writing, since surplus nodes would shift every later array off its offset.
    if (nodesWritten_ + count > nodes_) throw std::logic_error("more nodes than the header's");
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, RowsAtOnce);
        char* to = out_->Room(n * 3 * sizeof(double));
        for (const WorldNode& node : std::span(rows + done, n)) {
            for (const double value : {node.X, node.Y, Zero}) {
                std::memcpy(to, &value, sizeof value);
                to += sizeof value;
            }
        }
        done += n;
    }
    nodesWritten_ += count;
}

void VtkFileWriter::TriangleRows(const TriangleRow* rows, std::size_t count) {
    if (!begun_) return;
    // The circles' points close the Points array, so they must go out before the first corner.
    // Finish relies on this even with no triangles, when count is 0.
    if (!circlePoints_) CirclePoints();
    if (trianglesWritten_ + count > triangles_) {
        throw std::logic_error("more triangles than the header's");
    }
    // Node numbers from 1, as point indices.
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, RowsAtOnce);
        if (indexBytes_ == 4) {
            PutCorners<std::int32_t>(out_->Room(n * 3 * 4), std::span(rows + done, n));
        } else {
            PutCorners<std::int64_t>(out_->Room(n * 3 * 8), std::span(rows + done, n));
        }
        done += n;
    }
    trianglesWritten_ += count;
}

void VtkFileWriter::Finish() {
    if (!begun_) {
        // The mesh counts only once the run has read it whole.
        const bool mesh = state_.MeshBegun;
        // Begin sets nodes_ and triangles_, which the next two calls use as their row counts.
        // Without a whole mesh both are 0 and only the circles are written.
        Begin(mesh ? state_.Nodes.size() : 0, mesh ? state_.Triangles.size() : 0);
        NodeRows(state_.Nodes.data(), nodes_);
        TriangleRows(state_.Triangles.data(), triangles_);
    } else if (!state_.MeshBegun) {
        // The header has already promised this mesh, so its counts can no longer be withdrawn.
        throw std::logic_error("the mesh written was not read whole");
    }
    if (!circlePoints_) CirclePoints();
    if (nodesWritten_ != nodes_ || trianglesWritten_ != triangles_) {
        throw std::logic_error("the mesh written is not the mesh read");
    }
    const std::uint64_t circles = state_.Circles.size();
    // Each circle is a one-point cell, and its point comes after the mesh's nodes: 4 nodes and 2
    // circles give the indices 4 and 5.
    out_->Indices(indexBytes_, nodes_, 1, circles);
    out_->Text("\n  </AppendedData>\n</VTKFile>\n");
    // The buffer does not flush itself when destroyed.
    out_->Flush();
}

void VtkFileWriter::CirclePoints() {
    circlePoints_ = true;
    for (std::size_t i = 0; i < state_.Circles.size(); ++i) {
        out_->Put(state_.Circles[i].X);
        out_->Put(state_.Circles[i].Y);
        out_->Put(Zero);
    }
    const std::uint64_t circles = state_.Circles.size();
    // Must equal the layout's Bytes[Connectivity], from which the header was made. The triangles'
    // corners follow, then the circles' indices from Finish.
    out_->Put(indexBytes_ * (3 * triangles_ + circles));  // connectivity
}

// The header and the arrays that need only the counts, up to the points'
// size: the points follow, the mesh's nodes first.
void VtkFileWriter::Begin(std::uint64_t nodes, std::uint64_t triangles) {
    begun_ = true;
    nodes_ = nodes;
    triangles_ = triangles;
    const std::uint64_t circles = state_.Circles.size();
    const std::uint64_t connectivity = 3 * triangles + circles;
    indexBytes_ = vtk::IndexBytesFor(nodes + circles, connectivity);
    const vtk::PieceLayout layout(nodes + circles, triangles + circles, connectivity, indexBytes_);
    using Layout = vtk::PieceLayout;

    vtk::Buffered& out = *out_;
    out.Text(layout.Header());
    static_assert(std::endian::native == std::endian::little, "written as little-endian");
    // From here on, each array's size and values must keep the order of PieceLayout::Appended, or
    // the header's offsets point into the wrong array.
    out.Put(layout.Bytes[Layout::Radius]);
    static_assert(std::numeric_limits<double>::is_iec559, "0.0 is eight zero bytes");
    // Mesh nodes get radius 0; only circles have one of their own.
    out.Fill(0, sizeof Zero * nodes);
    for (std::size_t i = 0; i < circles; ++i) out.Put(state_.Circles[i].R);
    out.Put(layout.Bytes[Layout::PointNumber]);
    // Numbering restarts for the circles: 4 nodes and 2 circles give 1 2 3 4 1 2.
    out.Indices(indexBytes_, 1, 1, nodes);
    out.Indices(indexBytes_, 1, 1, circles);
    out.Put(layout.Bytes[Layout::CircleFlags]);
    out.Fill(0, triangles);
    out.Fill(1, circles);
    out.Put(layout.Bytes[Layout::CellNumber]);
    out.Indices(indexBytes_, 1, 1, triangles);
    out.Indices(indexBytes_, 1, 1, circles);
    out.Put(layout.Bytes[Layout::Offsets]);  // where each cell's connectivity ends
    // Two triangles end at 3 and 6; the circles after them add one index each, so they end at 7, 8
    // and so on.
    out.Indices(indexBytes_, 3, 3, triangles);
    out.Indices(indexBytes_, 3 * triangles + 1, 1, circles);
    out.Put(layout.Bytes[Layout::Types]);
    out.Fill(Triangle, triangles);
    out.Fill(Vertex, circles);
    out.Put(layout.Bytes[Layout::Points]);
}

// MeshBegins is never called here, so Finish takes the whole document from the state.
void WriteVtkFile(const PlotState& state, const ByteSink& write) {
    VtkFileWriter(state, write).Finish();
}

}  // namespace plotting
