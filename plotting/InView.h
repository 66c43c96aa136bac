// Whether a view's picture shows anything of the file's data, or only its
// frame and axis: a file whose data lies wholly outside the designed view
// draws a blank picture, which is worth a word.
#pragma once

#include "PlotState.h"

namespace plotting {

enum class InView {
    NoData,   // the view has no data to show (no circles, no mesh)
    Shown,    // some of it lies in the view
    Outside,  // all of it lies outside the view
};

// What the picture of view `view` (0 circles, 1 centres, 2 mesh) that
// DrawAgain draws at the state's mapping shows of what the latest run drew:
// its discs, its centre marks or the sides of its triangles (its numbers,
// with Show Numbers, are not looked at, nor laid out). A shape counts
// as shown when its outline, or a disc's inside, reaches the rectangle of the
// view's pixels (0 to Width - 1 by 0 to Height - 1, as positions of pixel
// centres). The frame and the axis are no data; nor is a shape that draws no
// pixel at all (a circle of no radius, a triangle whose corners are one).
InView DataInView(const PlotState& state, int view);

}  // namespace plotting
