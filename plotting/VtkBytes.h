// What the writers of .vtu files share (VtkFile.cpp, VtkPieces.cpp): a buffer
// that gathers small pieces into large writes, and the layout of a piece's
// arrays in the file's appended block.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "VtkFile.h"

namespace plotting::vtk {

constexpr double Zero = 0;
constexpr std::uint8_t Triangle = 5, Vertex = 1;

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
    // The same in 32 or 64 bits, as `bytes` says.
    void Indices(std::uint64_t bytes, std::uint64_t first, std::uint64_t step,
                 std::uint64_t count) {
        if (bytes == 4) {
            Steps<std::int32_t>(first, step, count);
        } else {
            Steps<std::int64_t>(first, step, count);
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

    // Large enough that writes cost little, small enough that its pages,
    // each faulted in when first written, do not either.
    static constexpr std::size_t Size = 1 << 18;

private:
    const ByteSink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

// The arrays of a piece of `points` points (the mesh's nodes, then the
// circles) and `cells` cells (triangles, then the circles' vertices):
// point data "radius" and "number", cell data "circle" and "number", the
// points, and the cells. In the appended block each array is its size in
// bytes (UInt64), then its values, in the order of Appended: those that the
// counts alone give come first, so that a writer that streams the rows has
// only the circles' cells left to write once they are read.
struct PieceLayout {
    enum : std::size_t {
        Radius,
        PointNumber,
        CircleFlags,
        CellNumber,
        Points,
        Connectivity,
        Offsets,
        Types,
        Arrays
    };
    static constexpr std::array<std::size_t, Arrays> Appended = {
        Radius, PointNumber, CircleFlags, CellNumber, Offsets, Types, Points, Connectivity};

    PieceLayout(std::uint64_t points, std::uint64_t cells, std::uint64_t connectivity,
                std::uint64_t indexBytes);

    // The file's XML up to the first byte of its appended block.
    std::string Header() const;

    std::uint64_t IndexBytes;  // of a point index, an offset or a number
    std::array<std::uint64_t, Arrays> Bytes{};
    std::uint64_t PointCount, CellCount;
};

// Point indices, offsets and numbers in 32 bits while every one fits (half
// the bytes of the cells), else in 64.
std::uint64_t IndexBytesFor(std::uint64_t points, std::uint64_t connectivity);

// The type VTK names an index of that width.
inline const char* IndexType(std::uint64_t indexBytes) {
    return indexBytes == 4 ? "Int32" : "Int64";
}

}  // namespace plotting::vtk
