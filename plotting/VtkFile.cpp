#include "VtkFile.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace plotting {

namespace {

// Gathers small pieces into large writes.
class Buffered {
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
    void Flush() {
        if (used_ > 0) sink_(buffer_.get(), used_);
        used_ = 0;
    }

private:
    static constexpr std::size_t Size = 1 << 20;
    const ByteSink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

}  // namespace

void WriteVtkFile(const PlotState& state, const ByteSink& write) {
    // The mesh counts only once the run has read it whole.
    const bool mesh = state.MeshBegun;
    const std::uint64_t nodes = mesh ? state.Nodes.size() : 0;
    const std::uint64_t triangles = mesh ? state.Triangles.size() : 0;
    const std::uint64_t circles = state.Circles.size();
    const std::uint64_t points = nodes + circles;
    const std::uint64_t cells = triangles + circles;
    const std::uint64_t connectivity = 3 * triangles + circles;

    // Each array in the appended block: its size in bytes (UInt64), then
    // its values.
    struct Array {
        const char* attributes;
        std::uint64_t bytes;
    };
    const std::array<Array, 6> arrays = {{
        {R"(type="Float64" Name="radius")", 8 * points},
        {R"(type="UInt8" Name="circle")", cells},
        {R"(type="Float64" Name="Points" NumberOfComponents="3")", 24 * points},
        {R"(type="Int64" Name="connectivity")", 8 * connectivity},
        {R"(type="Int64" Name="offsets")", 8 * cells},
        {R"(type="UInt8" Name="types")", cells},
    }};
    std::array<std::uint64_t, 6> offsets{};
    for (std::size_t i = 1; i < arrays.size(); ++i) {
        offsets[i] = offsets[i - 1] + 8 + arrays[i - 1].bytes;
    }
    const auto array = [&](std::size_t i) {
        return std::string("        <DataArray ") + arrays[i].attributes +
               R"( format="appended" offset=")" + std::to_string(offsets[i]) + "\"/>\n";
    };

    Buffered out(write);
    out.Text(R"(<?xml version="1.0"?>)"
             "\n"
             R"(<VTKFile type="UnstructuredGrid" version="1.0" byte_order="LittleEndian" )"
             R"(header_type="UInt64">)"
             "\n  <UnstructuredGrid>\n");
    out.Text("    <Piece NumberOfPoints=\"" + std::to_string(points) + "\" NumberOfCells=\"" +
             std::to_string(cells) + "\">\n");
    out.Text("      <PointData Scalars=\"radius\">\n" + array(0) + "      </PointData>\n");
    out.Text("      <CellData Scalars=\"circle\">\n" + array(1) + "      </CellData>\n");
    out.Text("      <Points>\n" + array(2) + "      </Points>\n");
    out.Text("      <Cells>\n" + array(3) + array(4) + array(5) + "      </Cells>\n");
    out.Text("    </Piece>\n  </UnstructuredGrid>\n  <AppendedData encoding=\"raw\">\n   _");

    static_assert(std::endian::native == std::endian::little, "written as little-endian");
    constexpr double Zero = 0;
    constexpr std::uint8_t Triangle = 5, Vertex = 1;
    out.Put(arrays[0].bytes);  // radius
    for (std::uint64_t i = 0; i < nodes; ++i) out.Put(Zero);
    for (std::size_t i = 0; i < circles; ++i) out.Put(state.Circles[i].R);
    out.Put(arrays[1].bytes);  // circle
    for (std::uint64_t i = 0; i < triangles; ++i) out.Put(std::uint8_t{0});
    for (std::uint64_t i = 0; i < circles; ++i) out.Put(std::uint8_t{1});
    out.Put(arrays[2].bytes);  // points
    for (std::uint64_t i = 0; i < nodes; ++i) {
        out.Put(state.Nodes[i].X);
        out.Put(state.Nodes[i].Y);
        out.Put(Zero);
    }
    for (std::size_t i = 0; i < circles; ++i) {
        out.Put(state.Circles[i].X);
        out.Put(state.Circles[i].Y);
        out.Put(Zero);
    }
    out.Put(arrays[3].bytes);  // connectivity: node numbers from 1, as point indices
    for (std::uint64_t t = 0; t < triangles; ++t) {
        for (const std::int32_t node : state.Triangles[t]) out.Put(std::int64_t{node} - 1);
    }
    for (std::uint64_t i = 0; i < circles; ++i) out.Put(static_cast<std::int64_t>(nodes + i));
    out.Put(arrays[4].bytes);  // offsets: where each cell's connectivity ends
    for (std::uint64_t t = 1; t <= triangles; ++t) out.Put(static_cast<std::int64_t>(3 * t));
    for (std::uint64_t i = 1; i <= circles; ++i) {
        out.Put(static_cast<std::int64_t>(3 * triangles + i));
    }
    out.Put(arrays[5].bytes);  // types
    for (std::uint64_t t = 0; t < triangles; ++t) out.Put(Triangle);
    for (std::uint64_t i = 0; i < circles; ++i) out.Put(Vertex);
    out.Text("\n  </AppendedData>\n</VTKFile>\n");
    out.Flush();
}

}  // namespace plotting
