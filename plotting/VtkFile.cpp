#include "VtkFile.h"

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

namespace {

constexpr double Zero = 0;
constexpr std::uint8_t Triangle = 5, Vertex = 1;
// Rows written into the buffer at once (their bytes fit in it).
constexpr std::size_t RowsAtOnce = 4096;

// The corners of `rows` as point indices (node numbers count from 1).
template <typename Index>
void PutCorners(char* to, std::span<const TriangleRow> rows) {
    for (const TriangleRow& row : rows) {
        for (const std::int32_t node : row) {
            const auto index = static_cast<Index>(node - 1);
            std::memcpy(to, &index, sizeof index);
            to += sizeof index;
        }
    }
}

}  // namespace

// Gathers small pieces into large writes.
class VtkFileWriter::Buffered {
public:
    explicit Buffered(const ByteSink& sink) : sink_(sink), buffer_(new char[Size]) {}
    template <typename Value>
    void Put(const Value& value) {
        static_assert(std::is_trivially_copyable_v<Value>);
        Bytes(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void Text(const std::string& text) { Bytes(text.data(), text.size()); }
    void Bytes(const char* data, std::size_t size) {
        if (used_ + size > Size) Flush();
        if (size > Size) {
            sink_(data, size);
            return;
        }
        std::memcpy(buffer_.get() + used_, data, size);
        used_ += size;
    }
    // Room for `size` bytes (at most the buffer's), written into at once.
    char* Room(std::size_t size) {
        if (used_ + size > Size) Flush();
        char* const at = buffer_.get() + used_;
        used_ += size;
        return at;
    }
    // `count` values of type Index from `first` on, `step` apart.
    template <typename Index>
    void Steps(std::uint64_t first, std::uint64_t step, std::uint64_t count) {
        while (count > 0) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, Size / sizeof(Index)));
            char* to = Room(n * sizeof(Index));
            for (std::size_t i = 0; i < n; ++i, first += step) {
                const auto value = static_cast<Index>(first);
                std::memcpy(to, &value, sizeof value);
                to += sizeof value;
            }
            count -= n;
        }
    }
    // `count` bytes of the value `byte`.
    void Fill(std::uint8_t byte, std::uint64_t count) {
        while (count > 0) {
            if (used_ == Size) Flush();
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, Size - used_));
            std::memset(buffer_.get() + used_, byte, n);
            used_ += n;
            count -= n;
        }
    }
    void Flush() {
        if (used_ > 0) sink_(buffer_.get(), used_);
        used_ = 0;
    }

private:
    // Large enough that writes cost little, small enough that its pages,
    // each faulted in when first written, do not either.
    static constexpr std::size_t Size = 1 << 18;
    static_assert(RowsAtOnce * 3 * sizeof(double) <= Size, "a batch of rows fits");
    const ByteSink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

VtkFileWriter::VtkFileWriter(const PlotState& state, const ByteSink& write)
    : state_(state), out_(std::make_unique<Buffered>(write)) {}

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
        Begin(mesh ? state_.Nodes.size() : 0, mesh ? state_.Triangles.size() : 0);
        NodeRows(state_.Nodes.data(), nodes_);
        TriangleRows(state_.Triangles.data(), triangles_);
    } else if (!state_.MeshBegun) {
        throw std::logic_error("the mesh written was not read whole");
    }
    if (!circlePoints_) CirclePoints();
    if (nodesWritten_ != nodes_ || trianglesWritten_ != triangles_) {
        throw std::logic_error("the mesh written is not the mesh read");
    }
    const std::uint64_t circles = state_.Circles.size();
    PutIndices(nodes_, 1, circles);
    out_->Text("\n  </AppendedData>\n</VTKFile>\n");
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
    out_->Put(indexBytes_ * (3 * triangles_ + circles));  // connectivity
}

// The header and the arrays that need only the counts, up to the points'
// size: the points follow, the mesh's nodes first.
void VtkFileWriter::Begin(std::uint64_t nodes, std::uint64_t triangles) {
    begun_ = true;
    nodes_ = nodes;
    triangles_ = triangles;
    const std::uint64_t circles = state_.Circles.size();
    const std::uint64_t points = nodes + circles;
    const std::uint64_t cells = triangles + circles;
    const std::uint64_t connectivity = 3 * triangles + circles;
    // Point indices and offsets in 32 bits while they fit (half the bytes
    // of the cells), else in 64.
    constexpr std::uint64_t Narrow = std::numeric_limits<std::int32_t>::max();
    indexBytes_ = connectivity <= Narrow && points <= Narrow ? 4 : 8;
    const char* const index = indexBytes_ == 4 ? "Int32" : "Int64";

    // Each array in the appended block: its size in bytes (UInt64), then
    // its values. Those that the counts give come first, so that once the
    // rows are read only the circles' cells are left to write.
    struct Array {
        std::string attributes;
        std::uint64_t bytes;
    };
    enum : std::size_t { Radius, CircleFlags, Points, Connectivity, Offsets, Types };
    const std::array<Array, 6> arrays = {{
        {R"(type="Float64" Name="radius")", 8 * points},
        {R"(type="UInt8" Name="circle")", cells},
        {R"(type="Float64" Name="Points" NumberOfComponents="3")", 24 * points},
        {std::string("type=\"") + index + R"(" Name="connectivity")", indexBytes_ * connectivity},
        {std::string("type=\"") + index + R"(" Name="offsets")", indexBytes_ * cells},
        {R"(type="UInt8" Name="types")", cells},
    }};
    std::array<std::uint64_t, 6> offsets{};
    std::uint64_t appended = 0;
    for (const std::size_t i : {Radius, CircleFlags, Offsets, Types, Points, Connectivity}) {
        offsets[i] = appended;
        appended += 8 + arrays[i].bytes;
    }
    const auto array = [&](std::size_t i) {
        return std::string("        <DataArray ") + arrays[i].attributes +
               R"( format="appended" offset=")" + std::to_string(offsets[i]) + "\"/>\n";
    };

    Buffered& out = *out_;
    out.Text(R"(<?xml version="1.0"?>)"
             "\n"
             R"(<VTKFile type="UnstructuredGrid" version="1.0" byte_order="LittleEndian" )"
             R"(header_type="UInt64">)"
             "\n  <UnstructuredGrid>\n");
    out.Text("    <Piece NumberOfPoints=\"" + std::to_string(points) + "\" NumberOfCells=\"" +
             std::to_string(cells) + "\">\n");
    out.Text("      <PointData Scalars=\"radius\">\n" + array(Radius) + "      </PointData>\n");
    out.Text("      <CellData Scalars=\"circle\">\n" + array(CircleFlags) + "      </CellData>\n");
    out.Text("      <Points>\n" + array(Points) + "      </Points>\n");
    out.Text("      <Cells>\n" + array(Connectivity) + array(Offsets) + array(Types) +
             "      </Cells>\n");
    out.Text("    </Piece>\n  </UnstructuredGrid>\n  <AppendedData encoding=\"raw\">\n   _");

    static_assert(std::endian::native == std::endian::little, "written as little-endian");
    out.Put(arrays[Radius].bytes);
    static_assert(std::numeric_limits<double>::is_iec559, "0.0 is eight zero bytes");
    out.Fill(0, sizeof Zero * nodes);
    for (std::size_t i = 0; i < circles; ++i) out.Put(state_.Circles[i].R);
    out.Put(arrays[CircleFlags].bytes);
    out.Fill(0, triangles);
    out.Fill(1, circles);
    out.Put(arrays[Offsets].bytes);  // where each cell's connectivity ends
    PutIndices(3, 3, triangles);
    PutIndices(3 * triangles + 1, 1, circles);
    out.Put(arrays[Types].bytes);
    out.Fill(Triangle, triangles);
    out.Fill(Vertex, circles);
    out.Put(arrays[Points].bytes);
}

void VtkFileWriter::PutIndices(std::uint64_t first, std::uint64_t step, std::uint64_t count) {
    if (indexBytes_ == 4) {
        out_->Steps<std::int32_t>(first, step, count);
    } else {
        out_->Steps<std::int64_t>(first, step, count);
    }
}

void WriteVtkFile(const PlotState& state, const ByteSink& write) {
    VtkFileWriter(state, write).Finish();
}

}  // namespace plotting
