#include "SpatialIndex.h"

#include <cfloat>

namespace plotting {

namespace {

constexpr float Infinity = std::numeric_limits<float>::infinity();

// The largest float not above d, and the smallest not below it.
float Down(double d) {
    if (std::isnan(d) || d < -FLT_MAX) return -Infinity;
    if (d > FLT_MAX) return FLT_MAX;
    const float f = static_cast<float>(d);
    return static_cast<double>(f) > d ? std::nextafter(f, -Infinity) : f;
}
float Up(double d) {
    if (std::isnan(d) || d > FLT_MAX) return Infinity;
    if (d < -FLT_MAX) return -FLT_MAX;
    const float f = static_cast<float>(d);
    return static_cast<double>(f) < d ? std::nextafter(f, Infinity) : f;
}

// Spreads the low 8 bits of v to the even bits of the result.
std::uint32_t Spread(std::uint32_t v) {
    v = (v | (v << 4)) & 0x0F0Fu;
    v = (v | (v << 2)) & 0x3333u;
    v = (v | (v << 1)) & 0x5555u;
    return v;
}

// Where v lies on [min, max], in `cells` equal parts.
std::uint32_t Part(double v, double min, double max, std::uint32_t cells) {
    // Halved, so that the width of the widest extent stays finite.
    const double width = max * 0.5 - min * 0.5;
    if (!(width > 0)) return 0;
    const double at = (v * 0.5 - min * 0.5) / width * cells;
    if (!(at > 0)) return 0;
    return at >= cells ? cells - 1 : static_cast<std::uint32_t>(at);
}

}  // namespace

SpatialIndex::Box SpatialIndex::Outward(const WorldBox& box) {
    return {Down(box.MinX), Down(box.MinY), Up(box.MaxX), Up(box.MaxY)};
}

std::uint16_t SpatialIndex::CellKey(const Centre& c, const WorldBox& extent, int bitsPerAxis) {
    const std::uint32_t cells = std::uint32_t{1} << bitsPerAxis;
    if (!std::isfinite(c.X) || !std::isfinite(c.Y)) {
        return static_cast<std::uint16_t>(cells * cells - 1);
    }
    const std::uint32_t x = Part(c.X, extent.MinX, extent.MaxX, cells);
    const std::uint32_t y = Part(c.Y, extent.MinY, extent.MaxY, cells);
    return static_cast<std::uint16_t>(Spread(x) | (Spread(y) << 1));
}

void SpatialIndex::SortByCell(std::size_t begin, std::size_t end, std::vector<std::uint16_t>& keys,
                              std::size_t cells, std::vector<std::uint32_t>& cellStart) {
    cellStart.assign(cells + 1, 0);
    for (std::size_t k = begin; k < end; ++k) ++cellStart[keys[k] + 1u];
    for (std::size_t c = 1; c <= cells; ++c) cellStart[c] += cellStart[c - 1];
    // Every item swapped straight into the next free place of its cell.
    std::vector<std::uint32_t> next(cellStart.begin(), cellStart.end() - 1);
    for (std::size_t c = 0; c < cells; ++c) {
        while (next[c] < cellStart[c + 1]) {
            const std::size_t k = begin + next[c];
            const std::uint16_t key = keys[k];
            if (key == c) {
                ++next[c];
                continue;
            }
            const std::size_t to = begin + next[key]++;
            std::swap(items_[k], items_[to]);
            std::swap(keys[k], keys[to]);
        }
    }
}

void SpatialIndex::BuildLevels() {
    levels_.push_back(0);
    std::size_t from = 0;
    std::size_t below = (items_.size() + GroupSize - 1) / GroupSize;
    while (true) {
        levels_.push_back(from + below);
        if (below <= 1) break;
        const std::size_t above = (below + GroupSize - 1) / GroupSize;
        for (std::size_t node = 0; node < above; ++node) {
            Box box = Nothing;
            const std::size_t last = std::min(below, (node + 1) * GroupSize);
            for (std::size_t child = node * GroupSize; child < last; ++child) {
                Extend(box, boxes_[from + child]);
            }
            boxes_[from + below + node] = box;
        }
        from += below;
        below = above;
    }
    levels_.shrink_to_fit();
}

void SpatialIndex::Clear() {
    items_ = {};
    boxes_ = {};
    levels_ = {};
}

}  // namespace plotting
