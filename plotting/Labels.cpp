#include "Labels.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

namespace plotting {

namespace {

constexpr std::int32_t BoxHeight = LabelDigitHeight + 2 * LabelMargin;

constexpr std::int32_t BoxWidth(int digits) {
    return digits * LabelDigitAdvance + 2 * LabelMargin;
}

// The cells of the grid the boxes are sorted into by their top left corner:
// as wide as the narrowest box and as high as every box. Two boxes whose
// corners share a cell overlap, whatever their widths.
constexpr std::int32_t CellWidth = BoxWidth(1);
constexpr std::int32_t CellHeight = BoxHeight;

// A candidate: its box (the digits' box grown by the margin, as wide as
// its number's digits make it) and number.
struct Box {
    std::int32_t X, Y;
    std::uint32_t Number;
    std::int32_t Width() const { return BoxWidth(DigitCount(Number)); }
};

enum class Place { Centred, Beside };

class Layout {
public:
    // For at most `count` candidates, numbered up to `largestNumber`.
    Layout(const PlotState& state, std::size_t count, std::uint64_t largestNumber)
        : width_(state.Width),
          height_(state.Height),
          widest_(BoxWidth(DigitCount(static_cast<std::int64_t>(largestNumber)))) {
        boxes_.reserve(count);
    }

    // A number at a view point: centred on it, or beside it (above and to
    // the right, clear of a mark of radius 2 there). Left out at once when
    // its box cannot reach into the view.
    void Add(const plotdata::WidePoint& at, std::uint64_t number, Place place) {
        if (number > std::numeric_limits<std::uint32_t>::max()) return;
        const int digits = DigitCount(static_cast<std::int64_t>(number));
        const std::int64_t left =
            place == Place::Centred ? at.X - digits * LabelDigitAdvance / 2 : at.X + 3;
        const std::int64_t top =
            place == Place::Centred ? at.Y - LabelDigitHeight / 2 : at.Y - 3 - LabelDigitHeight;
        const std::int64_t x = left - LabelMargin, y = top - LabelMargin;
        const std::int32_t w = BoxWidth(digits);
        if (x + w <= 0 || x >= width_ || y + BoxHeight <= 0 || y >= height_) return;
        boxes_.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                          static_cast<std::uint32_t>(number)});
    }

    // The candidates added from here on are triangles'.
    void BeginTriangles() { firstTriangle_ = boxes_.size(); }

    std::vector<NumberText> Fitting() const {
        std::vector<NumberText> shown;
        if (boxes_.empty()) return shown;
        // Every box reaches into the view, so its corner lies within a
        // widest box's width left of it and a box's height above it.
        const std::int64_t columns = (width_ + widest_ - 1) / CellWidth + 1;
        const std::int64_t rows = (height_ + BoxHeight - 1) / CellHeight + 1;
        const auto column = [&](std::int64_t x) {
            return std::clamp<std::int64_t>((x + widest_) / CellWidth, 0, columns - 1);
        };
        const auto row = [&](std::int64_t y) {
            return std::clamp<std::int64_t>((y + BoxHeight) / CellHeight, 0, rows - 1);
        };
        const auto cellOf = [&](const Box& b) {
            return static_cast<std::size_t>(row(b.Y) * columns + column(b.X));
        };
        // The boxes by cell, sorted by counting.
        std::vector<std::uint32_t> first(static_cast<std::size_t>(columns * rows) + 1, 0);
        for (const Box& b : boxes_) ++first[cellOf(b) + 1];
        for (std::size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
        std::vector<std::uint32_t> inCell(boxes_.size());
        {
            std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
            for (std::size_t i = 0; i < boxes_.size(); ++i) {
                inCell[next[cellOf(boxes_[i])]++] = static_cast<std::uint32_t>(i);
            }
        }
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            const Box& b = boxes_[i];
            const std::int32_t width = b.Width();
            if (b.X < 0 || b.X + width > width_ || b.Y < 0 || b.Y + BoxHeight > height_) continue;
            const std::size_t own = cellOf(b);
            if (first[own + 1] - first[own] > 1) continue;  // a crowded cell
            // The corners of the boxes that may overlap it.
            const std::int64_t left = column(std::int64_t{b.X} - widest_ + 1);
            const std::int64_t right = column(std::int64_t{b.X} + width - 1);
            const std::int64_t top = row(std::int64_t{b.Y} - BoxHeight + 1);
            const std::int64_t bottom = row(std::int64_t{b.Y} + BoxHeight - 1);
            bool alone = true;
            for (std::int64_t r = top; r <= bottom && alone; ++r) {
                for (std::int64_t c = left; c <= right && alone; ++c) {
                    const auto cell = static_cast<std::size_t>(r * columns + c);
                    for (std::uint32_t k = first[cell]; k < first[cell + 1]; ++k) {
                        const Box& o = boxes_[inCell[k]];
                        if (inCell[k] != i && b.X < o.X + o.Width() && o.X < b.X + width &&
                            b.Y < o.Y + BoxHeight && o.Y < b.Y + BoxHeight) {
                            alone = false;
                            break;
                        }
                    }
                }
            }
            if (alone) {
                shown.push_back(
                    {b.X + LabelMargin, b.Y + LabelMargin, b.Number, i >= firstTriangle_});
            }
        }
        return shown;
    }

private:
    std::int64_t width_, height_;
    std::int32_t widest_;
    std::vector<Box> boxes_;
    std::size_t firstTriangle_ = SIZE_MAX;
};

// The centroid of a triangle, without overflow at the ends of the range.
plotdata::WidePoint Centroid(const plotdata::ViewMapping& view, const WorldNode& a,
                             const WorldNode& b, const WorldNode& c) {
    return view.WidePointToView(a.X / 3 + b.X / 3 + c.X / 3, a.Y / 3 + b.Y / 3 + c.Y / 3);
}

}  // namespace

int DigitCount(std::int64_t number) {
    int digits = 1;
    for (; number >= 10; number /= 10) ++digits;
    return digits;
}

std::vector<NumberText> LayOutNumbers(const PlotState& state, int view) {
    if (!state.Drawn || state.Width <= 0 || state.Height <= 0) return {};
    const plotdata::ViewMapping& mapping = state.View;
    if (view == 0 || view == 1) {
        Layout layout(state, state.Circles.size(), state.Circles.size());
        const Place place = view == 0 ? Place::Centred : Place::Beside;
        for (std::size_t i = 0; i < state.Circles.size(); ++i) {
            const Circle& c = state.Circles[i];
            layout.Add(mapping.WidePointToView(c.X, c.Y), i + 1, place);
        }
        return layout.Fitting();
    }
    if (view != 2 || !state.MeshBegun) return {};
    const std::size_t triangles = std::min(state.TrianglesDrawn, state.Triangles.size());
    Layout layout(state, state.Nodes.size() + triangles,
                  std::max<std::uint64_t>(state.Nodes.size(), triangles));
    // The nodes the drawn triangles join; past the file's nodes there are none.
    std::vector<bool> joined(state.Nodes.size(), false);
    for (std::size_t t = 0; t < triangles; ++t) {
        for (const std::int32_t node : state.Triangles[t]) {
            const auto row = static_cast<std::size_t>(node) - 1;
            if (node >= 1 && row < joined.size()) joined[row] = true;
        }
    }
    for (std::size_t n = 0; n < joined.size(); ++n) {
        if (!joined[n]) continue;
        const WorldNode& p = state.Nodes[n];
        layout.Add(mapping.WidePointToView(p.X, p.Y), n + 1, Place::Beside);
    }
    layout.BeginTriangles();
    for (std::size_t t = 0; t < triangles; ++t) {
        const TriangleRow& row = state.Triangles[t];
        layout.Add(Centroid(mapping, MeshNode(state, row[0]), MeshNode(state, row[1]),
                            MeshNode(state, row[2])),
                   t + 1, Place::Centred);
    }
    return layout.Fitting();
}

void DrawNumbers(const PlotState& state, int view, Canvas& canvas) {
    const std::vector<NumberText> numbers = LayOutNumbers(state, view);
    // Nodes' before triangles', each in their own colour.
    const auto triangles = std::ranges::find_if(numbers, &NumberText::Triangle);
    const std::span<const NumberText> all(numbers);
    const auto split = static_cast<std::size_t>(triangles - numbers.begin());
    if (split > 0) canvas.Numbers(all.first(split), clNumbers);
    if (split < all.size()) canvas.Numbers(all.subspan(split), clTriangleNumbers);
}

}  // namespace plotting
