/*
 * Turns circles and triangles in world units into canvas calls. EllipseAround and DrawTriangle
 * choose alike: a canvas that takes true geometry gets true coordinates, a view with the designed
 * mapping gets 32-bit pixels, and the rest get wide coordinates. Colours are not passed with a
 * shape but stay set on the canvas, so PrepareViews has to run before the first circle, and a pen
 * changed by one function holds for the next.
 */
#include "Scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plotting {

namespace {

// Stops at the ends of the range where a plain cast would wrap: 3000000000 becomes 2147483647, not
// -1294967296.
std::int32_t Clamped(std::int64_t v) {
    using Limits = std::numeric_limits<std::int32_t>;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, Limits::min(), Limits::max()));
}

// Both radii are view lengths for the same circle: radius makes the pixel boxes and decides
// whether anything shows, while trueRadius goes only to TrueCircle.
void EllipseAround(Canvas& canvas, const plotdata::ViewMapping& view, const Circle& circle,
                   std::int64_t radius, double trueRadius, bool tiny = false) {
    const plotdata::WidePoint centre = view.WidePointToView(circle.X, circle.Y);
    // A box of no pixels, which draws nothing: the pixel that shows a tiny
    // circle instead.
    if (tiny && radius == 0 && std::isfinite(circle.X) && std::isfinite(circle.Y) &&
        std::isfinite(circle.R)) {
        // Handled before the true-geometry branch, which returns at radius 0 and would leave the
        // tiny circle out.
        canvas.Dot(centre.X, centre.Y);
        return;
    }
    if (canvas.TakesTrueGeometry()) {
        // Where the pixels show a disc at all.
        if (radius == 0) return;
        const plotdata::TruePoint at = view.TruePointToView(circle.X, circle.Y);
        canvas.TrueCircle(at.X, at.Y, trueRadius);
        return;
    }
    if (view.Designed()) {
        // As designed: the centre and the radius each in the 32-bit range,
        // the box clamped back into it.
        const std::int64_t x = Clamped(centre.X), y = Clamped(centre.Y), r = Clamped(radius);
        // The sums are made in 64 bits, so they cannot overflow before the clamp: x = -2000000000
        // and r = 1000000000 give -3000000000, which becomes -2147483648.
        canvas.Ellipse(Clamped(x - r), Clamped(y - r), Clamped(x + r), Clamped(y + r));
        return;
    }
    canvas.WideEllipse(centre.X - radius, centre.Y - radius, centre.X + radius, centre.Y + radius);
}

}  // namespace

void PrepareViews(Canvas& circles, Canvas& centers, Canvas& mesh, const plotdata::ViewMapping& view,
                  std::int32_t width, std::int32_t height) {
    circles.SetBrushStyle(BrushStyle::Solid);
    circles.SetBrushColor(clWhite);
    circles.SetPenColor(clSkyBlue);
    centers.SetPenColor(clSkyBlue);
    mesh.SetPenColor(clSkyBlue);
    // The frames and the axis use the sky blue pens set above, so the pens for the shapes are set
    // only after them.
    circles.Rectangle(0, 0, width, height);
    centers.Rectangle(0, 0, width, height);
    mesh.Rectangle(0, 0, width, height);
    const std::int32_t axis = view.PointToView(view.WorldX, 0).Y;
    circles.MoveTo(1, axis);
    circles.LineTo(width, axis);
    circles.SetPenColor(clRed);
    centers.SetPenColor(clNone);
}

void DrawCircle(Canvas& circles, Canvas& centers, const plotdata::ViewMapping& view,
                const Circle& circle, std::int32_t markerRadius, bool tiny) {
    // The marker's radius is already a view length and is not mapped, so the marker keeps its size
    // at every zoom. tiny stays false, so a marker radius of 0 draws nothing.
    EllipseAround(centers, view, circle, markerRadius, markerRadius);
    EllipseAround(circles, view, circle, view.WideLengthToView(circle.R),
                  view.TrueLengthToView(circle.R), tiny);
}

void RedrawLastCircle(Canvas& circles, const plotdata::ViewMapping& view, const Circle& circle,
                      bool tiny) {
    // The radii and tiny are worked out as in DrawCircle, so the new rim falls on the old one. The
    // pen keeps this colour afterwards.
    circles.SetPenColor(clNone);
    EllipseAround(circles, view, circle, view.WideLengthToView(circle.R),
                  view.TrueLengthToView(circle.R), tiny);
}

void DrawTriangle(Canvas& mesh, const plotdata::ViewMapping& view, const WorldNode& a,
                  const WorldNode& b, const WorldNode& c) {
    if (mesh.TakesTrueGeometry()) {
        const plotdata::TruePoint pa = view.TruePointToView(a.X, a.Y);
        const plotdata::TruePoint pb = view.TruePointToView(b.X, b.Y);
        const plotdata::TruePoint pc = view.TruePointToView(c.X, c.Y);
        mesh.TrueLine(pa.X, pa.Y, pb.X, pb.Y);
        mesh.TrueLine(pb.X, pb.Y, pc.X, pc.Y);
        mesh.TrueLine(pc.X, pc.Y, pa.X, pa.Y);
        return;
    }
    if (view.Designed()) {
        const plotdata::ViewPoint pa = view.PointToView(a.X, a.Y);
        const plotdata::ViewPoint pb = view.PointToView(b.X, b.Y);
        const plotdata::ViewPoint pc = view.PointToView(c.X, c.Y);
        mesh.Triangle(pa.X, pa.Y, pb.X, pb.Y, pc.X, pc.Y);
        return;
    }
    // p is read only when the call succeeds; otherwise the corners are mapped one at a time below.
    if (plotdata::WidePoint p[3]; view.NearCornersToView(a.X, a.Y, b.X, b.Y, c.X, c.Y, p)) {
        mesh.WideTriangle(p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y);
        return;
    }
    const plotdata::WidePoint pa = view.WidePointToView(a.X, a.Y);
    const plotdata::WidePoint pb = view.WidePointToView(b.X, b.Y);
    const plotdata::WidePoint pc = view.WidePointToView(c.X, c.Y);
    // A single corner out of reach rules out the whole triangle call, and the sides are then drawn
    // one by one.
    if (view.WithinReach(pa) && view.WithinReach(pb) && view.WithinReach(pc)) {
        mesh.WideTriangle(pa.X, pa.Y, pb.X, pb.Y, pc.X, pc.Y);
        return;
    }
    // A corner out of reach: each side is cut short before it, on its way.
    const auto side = [&](const WorldNode& p, const WorldNode& q) {
        plotdata::WidePoint from, to;
        // A false result drops this side alone; the others are still tried.
        if (view.WideSegmentToView(p.X, p.Y, q.X, q.Y, from, to)) {
            mesh.WideLine(from.X, from.Y, to.X, to.Y);
        }
    };
    side(a, b);
    side(b, c);
    side(c, a);
}

}  // namespace plotting
