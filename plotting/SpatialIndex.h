// A spatial index of boxes: which of items 0..n-1 have a box that meets a
// given world box. The items' geometry stays with the caller (a function
// gives an item's box); the index keeps only the items' numbers in an order
// along the plane, in groups of GroupSize, and a hierarchy of float boxes over
// those groups, about 5 bytes an item in all. Large sets are built on every
// core: each pass over the items is split among threads, with the same index
// as on one thread.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "plotdata/ViewMapping.h"

namespace plotting {

using plotdata::WorldBox;

// Whether two boxes meet, edges included. A bound that is not a number keeps
// nothing apart: such a box meets every box on that axis.
inline bool Meets(const WorldBox& a, const WorldBox& b) {
    return !(a.MaxX < b.MinX || b.MaxX < a.MinX || a.MaxY < b.MinY || b.MaxY < a.MinY);
}

class SpatialIndex {
public:
    // Items a group holds, and nodes (or groups) a node above them holds.
    static constexpr std::size_t GroupSize = 16;
    static constexpr std::size_t MaxItems = std::numeric_limits<std::uint32_t>::max();

    // Items a thread takes at least while building.
    static constexpr std::size_t ItemsAThread = std::size_t{1} << 15;

    // Indexes items 0..count-1, boxOf(i) giving the WorldBox of item i.
    // Boxes may be degenerate, huge, inverted, infinite or not numbers. More
    // than MaxItems items are not indexed (Size() stays 0). Built on up to
    // `threads` threads (0: one a core), the calling one among them, each
    // taking ItemsAThread items at least; boxOf is called on all of them at
    // once.
    template <typename BoxOf>
    void Build(std::size_t count, const BoxOf& boxOf, unsigned threads = 0);

    // Calls visit(i) once for every indexed item i whose box (boxOf(i), the
    // same function as built with) meets `query`, in no particular order.
    template <typename BoxOf, typename Visit>
    void Search(const WorldBox& query, const BoxOf& boxOf, const Visit& visit) const;

    std::size_t Size() const { return items_.size(); }
    // The memory the index keeps.
    std::size_t MemoryBytes() const {
        return items_.capacity() * sizeof(std::uint32_t) + boxes_.capacity() * sizeof(Box) +
               levels_.capacity() * sizeof(std::size_t);
    }
    void Clear();

private:
    struct Box {
        float MinX, MinY, MaxX, MaxY;
    };
    // The smallest float box around a world box: bounds rounded outwards,
    // beyond the floats' range to the infinities; a bound that is not a
    // number becomes infinite, so that the box still meets what it met.
    static Box Outward(const WorldBox& box) {
        return {Down(box.MinX), Down(box.MinY), Up(box.MaxX), Up(box.MaxY)};
    }
    // The next float towards minus infinity, and towards plus infinity, of a
    // finite one.
    static float Below(float f) {
        if (f == 0) return -std::numeric_limits<float>::denorm_min();
        const auto bits = std::bit_cast<std::uint32_t>(f);
        return std::bit_cast<float>(f > 0 ? bits - 1 : bits + 1);
    }
    static float Above(float f) { return -Below(-f); }
    // The largest float not above d, and the smallest not below it.
    static float Down(double d) {
        if (!(d >= -FLT_MAX)) return -std::numeric_limits<float>::infinity();  // also NaN
        if (d > FLT_MAX) return FLT_MAX;
        const float f = static_cast<float>(d);
        return static_cast<double>(f) > d ? Below(f) : f;
    }
    static float Up(double d) {
        if (!(d <= FLT_MAX)) return std::numeric_limits<float>::infinity();
        if (d < -FLT_MAX) return -FLT_MAX;
        const float f = static_cast<float>(d);
        return static_cast<double>(f) < d ? Above(f) : f;
    }
    static bool Meets(const Box& a, const WorldBox& b) {
        return !(a.MaxX < b.MinX || b.MaxX < a.MinX || a.MaxY < b.MinY || b.MaxY < a.MinY);
    }
    static void Extend(Box& box, const Box& other) {
        box.MinX = std::min(box.MinX, other.MinX);
        box.MinY = std::min(box.MinY, other.MinY);
        box.MaxX = std::max(box.MaxX, other.MaxX);
        box.MaxY = std::max(box.MaxY, other.MaxY);
    }
    // The same for world boxes, a bound that is not a number taken as the
    // infinity on its side, as Outward takes it: as Outward keeps the order
    // of bounds, Outward of the extended box is the float boxes extended.
    static void Extend(WorldBox& box, const WorldBox& other) {
        constexpr double Infinity = std::numeric_limits<double>::infinity();
        box.MinX = std::min(box.MinX, std::isnan(other.MinX) ? -Infinity : other.MinX);
        box.MinY = std::min(box.MinY, std::isnan(other.MinY) ? -Infinity : other.MinY);
        box.MaxX = std::max(box.MaxX, std::isnan(other.MaxX) ? Infinity : other.MaxX);
        box.MaxY = std::max(box.MaxY, std::isnan(other.MaxY) ? Infinity : other.MaxY);
    }
    static constexpr Box Nothing{std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};

    // A box's centre, for the order along the plane; not finite for a box
    // with a bound that is not finite.
    struct Centre {
        double X, Y;
    };
    template <typename BoxOf>
    static Centre CentreOf(const BoxOf& boxOf, std::uint32_t item) {
        const WorldBox b = boxOf(item);
        return {b.MinX * 0.5 + b.MaxX * 0.5, b.MinY * 0.5 + b.MaxY * 0.5};
    }

    // Orders items_[begin, end) along the plane: into a grid of cells over
    // the extent of their centres, in the order of a Z curve through it, and
    // each cell that holds more than a group in the same way over its own
    // extent, so that clusters and far-out items do not crowd the rest into
    // one cell. Items whose centre is not finite come last.
    // Build's work, on `parts` at once.
    template <typename BoxOf>
    void BuildItems(std::size_t count, const BoxOf& boxOf, unsigned parts);
    // Its passes are split into `parts` run at once; what it orders does not
    // depend on their number.
    template <typename BoxOf>
    void Order(std::size_t begin, std::size_t end, int depth, std::vector<std::uint16_t>& keys,
               const BoxOf& boxOf, unsigned parts);
    // Sorts items_[begin, end) by keys[begin, end) (cells 0..cells-1) in
    // place; cellStart receives where each cell begins, and the end. With
    // `fromItems`, items_ still holds 0..n-1 in order and keys are by item:
    // then the items are put in their places in `parts` run at once.
    void SortByCell(std::size_t begin, std::size_t end, std::vector<std::uint16_t>& keys,
                    std::size_t cells, std::vector<std::uint32_t>& cellStart, bool fromItems,
                    unsigned parts);
    // Calls run(part, from, to) for `parts` consecutive parts of [0, count),
    // at once, each but the last on a thread of its own, and returns when all
    // have returned; what one throws is thrown again here.
    using PartRun = std::function<void(unsigned part, std::size_t from, std::size_t to)>;
    static void InParts(std::size_t count, unsigned parts, const PartRun& run);
    // The parts to split count items into on `threads` threads (0: a core).
    static unsigned PartsFor(std::size_t count, unsigned threads);
    // The cells of a grid over an extent, in Z order, bitsPerAxis a side.
    struct Grid {
        Grid(const WorldBox& extent, int bitsPerAxis);
        std::uint16_t Key(const Centre& c) const {
            if (!(std::isfinite(c.X) && std::isfinite(c.Y))) return Last;
            return static_cast<std::uint16_t>(Spread[Part(c.X, MinX, FactorX)] |
                                              (Spread[Part(c.Y, MinY, FactorY)] << 1));
        }
        std::uint32_t Part(double v, double min, double factor) const {
            const double at = (v * 0.5 - min) * factor;  // halved: finite for any extent
            if (!(at > 0)) return 0;
            return at >= Cells ? Cells - 1 : static_cast<std::uint32_t>(at);
        }
        std::uint32_t Cells;
        std::uint16_t Last;
        double MinX, MinY, FactorX, FactorY;  // MinX and MinY halved
        static const std::array<std::uint16_t, 256> Spread;  // bits 0..7 to the even bits
    };
    // The nodes above the groups, once the groups' boxes are in place.
    void BuildLevels();

    template <typename BoxOf, typename Visit>
    void SearchNode(std::size_t level, std::size_t node, const WorldBox& query, const BoxOf& boxOf,
                    const Visit& visit) const;

    std::vector<std::uint32_t> items_;  // the items, in groups of GroupSize along the plane
    std::vector<Box> boxes_;            // the groups' boxes, then every level of nodes above
    std::vector<std::size_t> levels_;   // where each level begins in boxes_ (0: the groups), and the end
};

template <typename BoxOf>
void SpatialIndex::Build(std::size_t count, const BoxOf& boxOf, unsigned threads) {
    Clear();
    if (count == 0 || count > MaxItems) return;
    // Nothing is left half built: a failure (memory, a thread) empties it.
    try {
        BuildItems(count, boxOf, PartsFor(count, threads));
    } catch (...) {
        Clear();
        throw;
    }
}

template <typename BoxOf>
void SpatialIndex::BuildItems(std::size_t count, const BoxOf& boxOf, unsigned parts) {
    items_.resize(count);
    InParts(count, parts, [&](unsigned, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) items_[i] = static_cast<std::uint32_t>(i);
    });
    {
        std::vector<std::uint16_t> keys(count);
        Order(0, count, 0, keys, boxOf, parts);
    }
    const std::size_t groups = (count + GroupSize - 1) / GroupSize;
    std::size_t total = groups;
    for (std::size_t level = groups; level > 1;) {
        level = (level + GroupSize - 1) / GroupSize;
        total += level;
    }
    boxes_.resize(total, Nothing);
    InParts(groups, parts, [&](unsigned, std::size_t from, std::size_t to) {
        constexpr double Infinity = std::numeric_limits<double>::infinity();
        for (std::size_t g = from; g < to; ++g) {
            WorldBox box{Infinity, Infinity, -Infinity, -Infinity};
            const std::size_t last = std::min(count, (g + 1) * GroupSize);
            for (std::size_t k = g * GroupSize; k < last; ++k) Extend(box, boxOf(items_[k]));
            boxes_[g] = Outward(box);
        }
    });
    BuildLevels();
}

template <typename BoxOf>
void SpatialIndex::Order(std::size_t begin, std::size_t end, int depth,
                         std::vector<std::uint16_t>& keys, const BoxOf& boxOf, unsigned parts) {
    constexpr int MaxDepth = 24;
    const std::size_t n = end - begin;
    if (n <= GroupSize || depth > MaxDepth) return;
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    std::vector<WorldBox> extents(parts, WorldBox{Infinity, Infinity, -Infinity, -Infinity});
    InParts(n, parts, [&](unsigned part, std::size_t from, std::size_t to) {
        WorldBox extent = extents[part];
        for (std::size_t k = begin + from; k < begin + to; ++k) {
            const Centre c = CentreOf(boxOf, items_[k]);
            if (!(std::isfinite(c.X) && std::isfinite(c.Y))) continue;
            extent.MinX = std::min(extent.MinX, c.X);
            extent.MinY = std::min(extent.MinY, c.Y);
            extent.MaxX = std::max(extent.MaxX, c.X);
            extent.MaxY = std::max(extent.MaxY, c.Y);
        }
        extents[part] = extent;
    });
    WorldBox extent = extents[0];
    for (const WorldBox& e : extents) {
        extent.MinX = std::min(extent.MinX, e.MinX);
        extent.MinY = std::min(extent.MinY, e.MinY);
        extent.MaxX = std::max(extent.MaxX, e.MaxX);
        extent.MaxY = std::max(extent.MaxY, e.MaxY);
    }
    // All at one point (or none finite): nothing to order by.
    if (extent.Empty() || (extent.MinX == extent.MaxX && extent.MinY == extent.MaxY)) return;
    // Some 8 items a cell, at most 256 cells a side.
    int bits = 1;
    while (bits < 8 && (std::size_t{1} << (2 * bits)) * 8 < n) ++bits;
    const Grid grid(extent, bits);
    InParts(n, parts, [&](unsigned, std::size_t from, std::size_t to) {
        for (std::size_t k = begin + from; k < begin + to; ++k) {
            keys[k] = grid.Key(CentreOf(boxOf, items_[k]));
        }
    });
    const std::size_t cells = std::size_t{1} << (2 * bits);
    std::vector<std::uint32_t> cellStart;
    SortByCell(begin, end, keys, cells, cellStart, depth == 0, parts);
    // A cell of a few groups is left as it is: its groups are no larger than
    // it. A cell larger than a part is ordered on all parts; the others each
    // on the part they begin in.
    const auto cellSize = [&](std::size_t c) { return cellStart[c + 1] - cellStart[c]; };
    const auto orderCell = [&](std::size_t c, unsigned cellParts) {
        if (cellSize(c) > 2 * GroupSize) {
            Order(begin + cellStart[c], begin + cellStart[c + 1], depth + 1, keys, boxOf,
                  cellParts);
        }
    };
    const std::size_t large = n / parts;
    for (std::size_t c = 0; parts > 1 && c < cells; ++c) {
        if (cellSize(c) > large) orderCell(c, parts);
    }
    InParts(n, parts, [&](unsigned, std::size_t from, std::size_t to) {
        const auto first = std::lower_bound(cellStart.begin(), cellStart.end() - 1, from);
        const auto last = std::lower_bound(cellStart.begin(), cellStart.end() - 1, to);
        for (auto c = static_cast<std::size_t>(first - cellStart.begin());
             c < static_cast<std::size_t>(last - cellStart.begin()); ++c) {
            if (cellSize(c) <= large) orderCell(c, 1);
        }
    });
}

template <typename BoxOf, typename Visit>
void SpatialIndex::Search(const WorldBox& query, const BoxOf& boxOf, const Visit& visit) const {
    if (items_.empty()) return;
    SearchNode(levels_.size() - 2, 0, query, boxOf, visit);
}

template <typename BoxOf, typename Visit>
void SpatialIndex::SearchNode(std::size_t level, std::size_t node, const WorldBox& query,
                              const BoxOf& boxOf, const Visit& visit) const {
    if (!Meets(boxes_[levels_[level] + node], query)) return;
    if (level == 0) {
        const std::size_t last = std::min(items_.size(), (node + 1) * GroupSize);
        for (std::size_t k = node * GroupSize; k < last; ++k) {
            const std::uint32_t item = items_[k];
            if (plotting::Meets(boxOf(item), query)) visit(item);
        }
        return;
    }
    const std::size_t below = levels_[level] - levels_[level - 1];
    const std::size_t last = std::min(below, (node + 1) * GroupSize);
    for (std::size_t child = node * GroupSize; child < last; ++child) {
        SearchNode(level - 1, child, query, boxOf, visit);
    }
}

}  // namespace plotting
