// The numbers of what the latest run has drawn, written on the views: each
// element's number as the file counts it (from 1), beside it, where it fits.
#pragma once

#include <cstdint>
#include <vector>

#include "Canvas.h"
#include "PlotState.h"

namespace plotting {

// The clear space around a number's digits: a number's box is its digits'
// box grown by this on every side.
inline constexpr int LabelMargin = 1;

// Decimal digits of a number from 0 up.
int DigitCount(std::int64_t number);

// A number's box in view pixels: its digits' box grown by the margin. A
// canvas clears it to white before writing the number, so that the lines
// drawn there (a mesh's sides, a rim) do not run through its digits.
struct ClearBox {
    std::int32_t Left, Top, Width, Height;
};
inline ClearBox ClearBoxOf(const NumberText& text) {
    return {text.Left - LabelMargin, text.Top - LabelMargin,
            DigitCount(text.Number) * LabelDigitAdvance + 2 * LabelMargin,
            LabelDigitHeight + 2 * LabelMargin};
}

// The numbers to write on a view (0 circles, 1 centres, 2 mesh) of what the
// latest run has drawn, at the state's mapping: each circle's at its centre
// (in the centres view beside its mark, above and to the right), each node
// of a drawn triangle beside its point, each drawn triangle's at its
// centroid. Every element in or near the view is a candidate; a candidate is
// written only when its box lies wholly inside the view's frame and shares
// no pixel with any other candidate's box. So no two numbers written ever
// touch, a crowd of them shows none, and where the elements lie apart every
// one shows: what shows does not depend on any order. In the file's order,
// nodes before triangles; triangles' marked as such.
std::vector<NumberText> LayOutNumbers(const PlotState& state, int view);

// Writes those numbers on the canvas: triangles' in clTriangleNumbers, the
// others in clNumbers.
void DrawNumbers(const PlotState& state, int view, Canvas& canvas);

}  // namespace plotting
