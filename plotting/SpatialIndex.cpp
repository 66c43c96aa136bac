/*
 * Does the work of the index that needs no box function from the caller: the Z-order keys, the
 * sort by cell and the tree of boxes over the groups. Order lays a Grid and calls SortByCell for
 * each range it splits; BuildLevels runs last, once the groups' boxes fill the front of boxes_.
 */
#include "SpatialIndex.h"

#include <exception>
#include <thread>
#include <utility>

#include "InParts.h"

namespace plotting {

namespace {

// Moves bit i to bit 2i, so 5 (binary 101) becomes 17 (10001) and 255 becomes 0x5555. The input
// must be below 256, as higher bits would land on the places of lower ones. Key fills the gaps
// with the other axis, shifted by one.
constexpr std::uint16_t SpreadBits(std::uint32_t v) {
    v = (v | (v << 4)) & 0x0F0Fu;
    v = (v | (v << 2)) & 0x3333u;
    v = (v | (v << 1)) & 0x5555u;
    return static_cast<std::uint16_t>(v);
}

template <std::size_t... I>
constexpr std::array<std::uint16_t, sizeof...(I)> SpreadTable(std::index_sequence<I...>) {
    return {SpreadBits(I)...};
}

}  // namespace

const std::array<std::uint16_t, 256> SpatialIndex::Grid::Spread =
    SpreadTable(std::make_index_sequence<256>());

// bitsPerAxis may be at most 8: then Cells is 256, which Spread just covers, and Last is 65535,
// the largest 16-bit key. Cells must stay declared before Last, which is computed from it.
SpatialIndex::Grid::Grid(const WorldBox& extent, int bitsPerAxis)
    : Cells(std::uint32_t{1} << bitsPerAxis),
      Last(static_cast<std::uint16_t>(Cells * Cells - 1)),
      MinX(extent.MinX * 0.5),
      MinY(extent.MinY * 0.5) {
    // Halved, so that the width of the widest extent stays finite.
    const double width = extent.MaxX * 0.5 - MinX, height = extent.MaxY * 0.5 - MinY;
    // An extent without width gets factor 0, which puts every item in column 0 instead of dividing
    // by zero.
    FactorX = width > 0 ? Cells / width : 0;
    FactorY = height > 0 ? Cells / height : 0;
}

void SpatialIndex::SortByCell(std::size_t begin, std::size_t end, std::vector<std::uint16_t>& keys,
                              std::size_t cells, std::vector<std::uint32_t>& cellStart,
                              bool fromItems, unsigned parts) {
    cellStart.assign(cells + 1, 0);
    if (fromItems) {
        // Each item straight to its place (the keys are left by item), each
        // part's items of a cell after those of the parts before it, so that
        // every cell keeps its items in order as on one thread.
        std::vector<std::uint32_t> next(parts * cells, 0);
        InParts(end - begin, parts, [&](unsigned part, std::size_t from, std::size_t to) {
            std::uint32_t* count = next.data() + part * cells;
            for (std::size_t k = begin + from; k < begin + to; ++k) ++count[keys[k]];
        });
        // Turns counts into starting places: with 3 items of cell 0 in part 0 and 2 in part 1,
        // their places start at 0 and 3, and cell 1 starts at 5.
        std::uint32_t at = 0;
        for (std::size_t c = 0; c < cells; ++c) {
            cellStart[c] = at;
            for (unsigned part = 0; part < parts; ++part) {
                std::uint32_t& place = next[part * cells + c];
                at += std::exchange(place, at);
            }
        }
        cellStart[cells] = at;
        // Count and parts must be the same as in the counting pass, or a part would write into
        // places reserved for another.
        InParts(end - begin, parts, [&](unsigned part, std::size_t from, std::size_t to) {
            std::uint32_t* place = next.data() + part * cells;
            for (std::size_t k = begin + from; k < begin + to; ++k) {
                items_[begin + place[keys[k]]++] = static_cast<std::uint32_t>(k - begin);
            }
        });
        // The keys do not follow the items here; Order computes them anew before it sorts a cell
        // further.
        return;
    }
    // Counted one slot up, so that the running sum gives the starts: counts of 3 and 2 become 0,
    // 3, 5.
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
            // Each swap settles one item for good, and next[c] stays put so that the item swapped
            // in is looked at next. Items of one cell may change their order.
            const std::size_t to = begin + next[key]++;
            std::swap(items_[k], items_[to]);
            std::swap(keys[k], keys[to]);
        }
    }
}

// For 1000 items there are 63 groups, then 4 nodes, then 1 root, and levels_ becomes 0, 63, 67,
// 68. boxes_ must already have its full size, here 68.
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
            // The last node may have fewer children: of 63 groups, the fourth node takes 48 to 62.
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

unsigned SpatialIndex::PartsFor(std::size_t count, unsigned threads) {
    return plotting::PartsFor(count, threads, ItemsAThread);
}

void SpatialIndex::InParts(std::size_t count, unsigned parts, const PartRun& run) {
    // Without the qualifier this would call itself without end.
    plotting::InParts(count, parts, run);
}

void SpatialIndex::Clear() {
    items_ = {};
    boxes_ = {};
    levels_ = {};
}

}  // namespace plotting
