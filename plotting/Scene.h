// The shapes of a plot run, drawn at any mapping of the views: the run draws
// with them as it reads, and the views are drawn again with them when the
// mapping changes (a zoom or a pan), so that both give the same pixels.
#pragma once

#include <cstdint>

#include "Canvas.h"
#include "plotdata/TableReader.h"
#include "plotdata/ViewMapping.h"

namespace plotting {

// A circle and a mesh node, in world units.
struct Circle {
    double X = 0, Y = 0, R = 0;
};
using WorldNode = plotdata::WorldPoint;

// Wipes and frames the three views (width x height) and draws the axis at
// world y = 0 on the circles view; leaves the pens for the circles.
void PrepareViews(Canvas& circles, Canvas& centers, Canvas& mesh, const plotdata::ViewMapping& view,
                  std::int32_t width, std::int32_t height);

// Marks a circle's centre on the centres view and draws its disc on the
// circles view. A circle under half a view pixel draws nothing there; with
// `tiny`, one that has a radius and a place (all three numbers finite) is
// drawn as the pixel at its centre, in its rim's colour (Canvas::Dot).
void DrawCircle(Canvas& circles, Canvas& centers, const plotdata::ViewMapping& view,
                const Circle& circle, std::int32_t markerRadius, bool tiny = false);

// Draws the last circle again with the dark rim that ends the circles.
void RedrawLastCircle(Canvas& circles, const plotdata::ViewMapping& view, const Circle& circle,
                      bool tiny = false);

// The three sides of a triangle.
void DrawTriangle(Canvas& mesh, const plotdata::ViewMapping& view, const WorldNode& a,
                  const WorldNode& b, const WorldNode& c);

}  // namespace plotting
