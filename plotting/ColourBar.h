// The colour bar of a coloured view: in a corner, a box with the value's
// name and its scale ("Radius (log)"), the colours from the smallest value
// to the largest, and those two values below their ends, in the read-out's
// number format. On the screen it lies over the picture; saved, copied and
// rendered pictures have it drawn in, at the same place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Canvas.h"
#include "ColourBy.h"
#include "PlotState.h"

namespace plotting {

// The bar's box, its frame, and its texts, written in the numbers' font
// (LabelPixelSize).
inline constexpr TColor clBarFrame = 0xA0A0A0;
inline constexpr TColor clBarText = 0x202020;

// A text at the left end of its baseline.
struct BarText {
    std::int32_t Left = 0, Baseline = 0;
    std::string Text;
    friend bool operator==(const BarText&, const BarText&) = default;
};

// A box filled with one colour.
struct BarSwatch {
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    TColor Colour = 0;
};

struct ColourBar {
    // The box, white inside its frame, in view pixels.
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    // The colours, left to right from the smallest value to the largest.
    std::vector<BarSwatch> Swatches;
    // The name and scale, then the smallest value (at the bar's left end)
    // and the largest (ending at its right end).
    std::vector<BarText> Texts;
};

// The width of a text in the numbers' font, in view pixels: by the widths
// of Helvetica, which Arial and Liberation Sans share.
std::int32_t TextWidth(std::string_view text);

// The colour bar of a view (0 circles, 1 centres, 2 mesh) in the corner its
// colouring names, with numbers written with `decimalSeparator`; none when
// the view is not coloured or nothing has been drawn.
std::optional<ColourBar> LayOutColourBar(const PlotState& state, int view,
                                         std::string_view decimalSeparator = ".");

// The corner where the bar covers the fewest of the elements drawn so far
// (a sample of them, for a big file), the first of TopRight, TopLeft,
// BottomRight, BottomLeft among equals.
Corner LeastCoveredCorner(const PlotState& state, int view);

// Draws the bar on a canvas: the box, the colours and the texts.
void DrawColourBar(const ColourBar& bar, Canvas& canvas);

}  // namespace plotting
