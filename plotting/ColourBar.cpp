/*
 * Works out where a view's colour bar goes and what it shows, then draws it. LayOutColourBar
 * writes the texts, sizes the box to hold them, puts it in the view's corner and returns plain
 * rectangles and texts in view pixels; DrawColourBar later replays these on a canvas without
 * needing the plot state. LeastCoveredCorner measures and places the box through the same helpers,
 * so the corners it compares are the places the bar would really take. The layout helpers read the
 * view's scale without checking it, so both callers first make sure that the view is coloured.
 */
#include "ColourBar.h"

#include <algorithm>
#include <array>

#include "plotdata/ViewMapping.h"

namespace plotting {

namespace {

// Helvetica's advance widths of the printable ASCII characters, in
// thousandths of the font size.
// clang-format off
constexpr std::array<std::int16_t, 95> Widths = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // ' '../
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556,                                // 0..9
    278, 278, 584, 584, 584, 556, 1015,                                              // :..@
    667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,                 // A..M
    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611,                 // N..Z
    278, 278, 278, 469, 556, 333,                                                    // [..`
    556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833,                 // a..m
    556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500,                 // n..z
    334, 260, 334, 584};                                                             // {..~
// clang-format on

// The box: its padding, the bar's height and least width, how far the
// texts' baselines lie below the top of their line, and the box's distance
// from the view's edges.
constexpr std::int32_t Padding = 4;
constexpr std::int32_t BarHeight = 10;
constexpr std::int32_t LeastBarWidth = 128;
constexpr std::int32_t SwatchWidth = 2;
constexpr std::int32_t Ascent = 9;
constexpr std::int32_t LineHeight = 12;
constexpr std::int32_t Gap = 3;
constexpr std::int32_t EdgeDistance = 6;

struct Size {
    std::int32_t Width, Height;
};

// The texts of a view's bar: the title, the smallest and the largest value.
std::array<std::string, 3> TextsOf(const ViewColouring& v, std::string_view separator) {
    // Reads v.Scale unchecked: call it just for a view that Coloured accepts. The order title,
    // smallest, largest is relied on by SizeOf and LayOutColourBar, which pick the texts by index.
    std::string title(ColourValueName(v.Value));
    title += v.Scale->Log ? " (log)" : " (linear)";
    return {title, plotdata::ReadoutText(v.Scale->Min, separator),
            plotdata::ReadoutText(v.Scale->Max, separator)};
}

// The inner width is the largest of three needs: the least bar width, the title, and both values
// side by side with a space of three paddings between them, so that they cannot run into each
// other. The height is fixed: 4 + 12 + 10 + 3 + 12 + 4 = 45.
Size SizeOf(const std::array<std::string, 3>& texts) {
    std::int32_t inner = std::max({LeastBarWidth, TextWidth(texts[0]),
                                   TextWidth(texts[1]) + 3 * Padding + TextWidth(texts[2])});
    // Makes the width a whole number of swatches, so the colours end flush with the bar: 131
    // becomes 132. Adding the remainder rounds up correctly for a swatch width of 2; another width
    // needs another formula.
    inner += inner % SwatchWidth;
    return {inner + 2 * Padding, Padding + LineHeight + BarHeight + Gap + LineHeight + Padding};
}

// The box's top left corner in a corner of a view.
std::pair<std::int32_t, std::int32_t> Place(const PlotState& state, Corner corner, Size size) {
    // Right and bottom corners are measured back from the view's far edges: a box 136 wide in a
    // view 400 wide starts at 400 - 6 - 136 = 258. A view too narrow for the box gives a negative
    // left there.
    const bool right = corner == Corner::TopRight || corner == Corner::BottomRight;
    const bool bottom = corner == Corner::BottomRight || corner == Corner::BottomLeft;
    return {right ? state.Width - EdgeDistance - size.Width : EdgeDistance,
            bottom ? state.Height - EdgeDistance - size.Height : EdgeDistance};
}

}  // namespace

// Sums in thousandths of the font size and rounds up once at the end, so rounding errors don't add
// up over a long text: "0" is 556 * 11 = 6116 thousandths, hence 7 pixels. A byte outside
// printable ASCII counts as a full font size, and so does each byte of a multi-byte character.
std::int32_t TextWidth(std::string_view text) {
    std::int64_t thousandths = 0;
    for (const char c : text) {
        const int code = static_cast<unsigned char>(c);
        thousandths +=
            code >= 32 && code < 127 ? Widths[static_cast<std::size_t>(code - 32)] : 1000;
    }
    return static_cast<std::int32_t>((thousandths * LabelPixelSize + 999) / 1000);
}

std::optional<ColourBar> LayOutColourBar(const PlotState& state, int view,
                                         std::string_view decimalSeparator) {
    // Coloured also guarantees that v.Scale holds a value, which everything below dereferences.
    if (!state.Drawn || !Coloured(state, view)) return std::nullopt;
    const ViewColouring& v = state.Colours.Views[static_cast<std::size_t>(view)];
    const std::array<std::string, 3> texts = TextsOf(v, decimalSeparator);
    const Size size = SizeOf(texts);
    const auto [left, top] = Place(state, v.BarCorner, size);
    ColourBar bar{left, top, size.Width, size.Height, {}, {}};
    const std::int32_t inner = size.Width - 2 * Padding;
    const std::int32_t barLeft = left + Padding, barTop = top + Padding + LineHeight;
    // At least 64, since the inner width is 128 or more; the division by swatches - 1 below
    // therefore cannot be by zero, and k runs t from exactly 0 to exactly 1.
    const std::int32_t swatches = inner / SwatchWidth;
    for (std::int32_t k = 0; k < swatches; ++k) {
        // From the first colour to the last; all of one value, its colour.
        const double t = v.Scale->Min == v.Scale->Max ? 0.5 : k / (swatches - 1.0);
        bar.Swatches.push_back(
            {barLeft + k * SwatchWidth, barTop, SwatchWidth, BarHeight, Viridis(t)});
    }
    const std::int32_t valuesBaseline = barTop + BarHeight + Gap + Ascent;
    // The title's baseline is one pixel higher than the line's normal ascent, leaving a little
    // more room above the colours.
    bar.Texts.push_back({barLeft, top + Padding + Ascent - 1, texts[0]});
    bar.Texts.push_back({barLeft, valuesBaseline, texts[1]});
    // Aligned by its right end, using the same TextWidth that sized the box.
    bar.Texts.push_back({barLeft + inner - TextWidth(texts[2]), valuesBaseline, texts[2]});
    return bar;
}

// Compares the four corners by how many elements' bounding boxes overlap the bar there. The view's
// current BarCorner plays no part, and the result is just returned, not stored.
Corner LeastCoveredCorner(const PlotState& state, int view) {
    if (!state.Drawn || !Coloured(state, view)) return Corner::TopRight;
    const ViewColouring& v = state.Colours.Views[static_cast<std::size_t>(view)];
    // The separator is fixed here, while the layout takes the caller's. A point and a comma are
    // equally wide in the table (278), so the box has the same size with either.
    const Size size = SizeOf(TextsOf(v, "."));
    constexpr Corner Order[] = {Corner::TopRight, Corner::TopLeft, Corner::BottomRight,
                                Corner::BottomLeft};
    // Half open like the canvas's boxes: Right and Bottom are the first pixels outside. In 64
    // bits, because elements of a view zoomed far in can lie beyond the 32-bit range.
    struct Box {
        std::int64_t Left, Top, Right, Bottom;
    };
    std::array<Box, 4> boxes{};
    for (std::size_t c = 0; c < 4; ++c) {
        const auto [left, top] = Place(state, Order[c], size);
        boxes[c] = {left, top, std::int64_t{left} + size.Width, std::int64_t{top} + size.Height};
    }
    std::array<std::int64_t, 4> covered{};
    const auto count = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
        for (std::size_t c = 0; c < 4; ++c) {
            const Box& box = boxes[c];
            // Strict comparisons on half-open boxes: an element that merely touches the bar's edge
            // is not counted, and one overlapping two corners' boxes counts for both.
            if (l < box.Right && box.Left < r && t < box.Bottom && box.Top < b) ++covered[c];
        }
    };
    // A sample of some eight thousand elements, spread over the file.
    constexpr std::size_t Sample = 8192;
    const plotdata::ViewMapping& mapping = state.View;
    if (view == 2) {
        const std::size_t n =
            state.MeshBegun ? std::min(state.TrianglesDrawn, state.Triangles.size()) : 0;
        // The step is rounded down: 20000 triangles give a step of 2 and 10000 visits. The lower
        // bound of 1 keeps the loop moving when there are fewer than Sample.
        for (std::size_t i = 0; i < n; i += std::max<std::size_t>(1, n / Sample)) {
            // A triangle is judged by the box around its three corners, which is quick but also
            // counts parts of the box the triangle leaves free. The + 1 turns the last pixel into
            // an exclusive end.
            std::int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
            for (const std::int32_t node : state.Triangles[i]) {
                const WorldNode& p = MeshNode(state, node);
                const plotdata::WidePoint q = mapping.WidePointToView(p.X, p.Y);
                l = std::min(l, q.X), t = std::min(t, q.Y), r = std::max(r, q.X + 1),
                b = std::max(b, q.Y + 1);
            }
            count(l, t, r, b);
        }
    } else {
        const std::size_t n = state.Circles.size();
        for (std::size_t i = 0; i < n; i += std::max<std::size_t>(1, n / Sample)) {
            const Circle& c = state.Circles[i];
            const plotdata::WidePoint q = mapping.WidePointToView(c.X, c.Y);
            // In the circles view an element reaches as far as its own radius; in the centres view
            // it is a marker, equally big for each circle. A radius of 0 still covers one pixel
            // through the + 1 below.
            const std::int64_t r =
                view == 0 ? mapping.WideLengthToView(c.R) : std::int64_t{state.MarkerRadius};
            count(q.X - r, q.Y - r, q.X + r + 1, q.Y + r + 1);
        }
    }
    std::size_t best = 0;
    for (std::size_t c = 1; c < 4; ++c) {
        // Strictly fewer, so that among equals the earlier corner in Order stays; a picture that
        // reaches no corner gives TopRight.
        if (covered[c] < covered[best]) best = c;
    }
    return Order[best];
}

// The order matters: the white box would hide colours and texts drawn before it. The canvas is
// left with the last swatch's pen and brush, so whoever draws next must set their own.
void DrawColourBar(const ColourBar& bar, Canvas& canvas) {
    canvas.SetBrushStyle(BrushStyle::Solid);
    canvas.SetPenColor(clBarFrame);
    canvas.SetBrushColor(clWhite);
    canvas.Rectangle(bar.Left, bar.Top, bar.Left + bar.Width, bar.Top + bar.Height);
    for (const BarSwatch& s : bar.Swatches) {
        // The pen must match the brush, because Rectangle outlines with the pen and a swatch two
        // pixels wide consists of nothing but outline.
        canvas.SetPenColor(s.Colour);
        canvas.SetBrushColor(s.Colour);
        canvas.Rectangle(s.Left, s.Top, s.Left + s.Width, s.Top + s.Height);
    }
    for (const BarText& t : bar.Texts) canvas.Text(t.Left, t.Baseline, t.Text, clBarText);
}

}  // namespace plotting
