/*
 * Replays what a PlotState holds onto canvases, and measures the world area it covers. All the
 * drawing functions lead into DrawShapes, which goes through the circles, the last circle's rim
 * and then the triangles, and tells whether it reached the end; numbers follow only after a true
 * result. A single view takes the same path, with a NullCanvas in place of the other two. The
 * extent functions draw nothing and work on world coordinates, those of the mesh split into parts.
 */
#include "Redraw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "InParts.h"
#include "Labels.h"

namespace plotting {

namespace {

// The shapes alone; false when `goOn` ended the drawing.
bool DrawShapes(const PlotState& state, Canvas& circles, Canvas& centers, Canvas& mesh,
                const std::function<bool()>& goOn) {
    constexpr std::size_t ShapesBetweenAsks = 1024;
    const auto mayGoOn = [&](std::size_t i) {
        // The first ask comes after index 1023, the next after 2047. An empty goOn counts as yes
        // and must not be called, as an empty std::function throws. The index starts again at 0
        // for the triangles, so 1000 circles and 1000 triangles pass without an ask here.
        return (i + 1) % ShapesBetweenAsks != 0 || !goOn || goOn();
    };
    PrepareViews(circles, centers, mesh, state.View, state.Width, state.Height);
    for (std::size_t i = 0; i < state.Circles.size(); ++i) {
        ColourCircle(state, circles, centers, i);
        DrawCircle(circles, centers, state.View, state.Circles[i], state.MarkerRadius,
                   state.ShowTinyCircles);
        if (!mayGoOn(i)) return false;
    }
    // back() needs a circle, so LastCircleRedrawn may be set only while Circles is not empty.
    if (state.LastCircleRedrawn) {
        RedrawLastCircle(circles, state.View, state.Circles.back(), state.ShowTinyCircles);
    }
    if (!state.MeshBegun) return true;
    mesh.SetPenColor(clNone);
    const bool coloured = Coloured(state, 2);
    // A side two coloured triangles share shows the later one's colour; a
    // picture that keeps the first of each line gets the triangles last first.
    const bool lastFirst = coloured && mesh.KeepsFirstOfEachLine();
    for (std::size_t k = 0; k < state.TrianglesDrawn; ++k) {
        // With 5 triangles drawn, k = 0 gives triangle 4 and k = 4 gives triangle 0. The asks go
        // by k, so their rhythm is the same in both directions.
        const std::size_t i = lastFirst ? state.TrianglesDrawn - 1 - k : k;
        const TriangleRow& t = state.Triangles[i];
        if (coloured) ColourTriangle(state.Colours.Views[2], mesh, i);
        DrawTriangle(mesh, state.View, MeshNode(state, t[0]), MeshNode(state, t[1]), MeshNode(state, t[2]));
        if (!mayGoOn(k)) return false;
    }
    return true;
}

}  // namespace

void DrawAgain(const PlotState& state, Canvas& circles, Canvas& centers, Canvas& mesh,
               const std::function<bool()>& goOn) {
    if (!state.Drawn) return;
    if (!DrawShapes(state, circles, centers, mesh, goOn) || !state.ShowNumbers) return;
    // The numbers over the shapes, each view's once its shapes are done.
    Canvas* const views[] = {&circles, &centers, &mesh};
    for (int view = 0; view < 3; ++view) {
        // Asked before each view's numbers, so a stop here leaves all the shapes and the numbers
        // of the views before this one.
        if (goOn && !goOn()) return;
        DrawNumbers(state, view, *views[view]);
    }
}

bool DrawShapesAgain(const PlotState& state, int view, Canvas& canvas,
                     const std::function<bool()>& goOn) {
    if (!state.Drawn) return true;
    NullCanvas none;
    const auto slot = [&](int i) -> Canvas& {
        // A view outside 0..2 matches no slot, and all the shapes then go to the NullCanvas.
        if (i == view) return canvas;
        return none;
    };
    return DrawShapes(state, slot(0), slot(1), slot(2), goOn);
}

void DrawAgain(const PlotState& state, int view, Canvas& canvas,
               const std::function<bool()>& goOn) {
    // Drawn is tested here as well, because DrawShapesAgain answers true when nothing is drawn and
    // the numbers would follow.
    if (!state.Drawn || !DrawShapesAgain(state, view, canvas, goOn) || !state.ShowNumbers) return;
    if (goOn && !goOn()) return;
    DrawNumbers(state, view, canvas);
}

plotdata::WorldBox DrawnExtent(const PlotState& state) {
    plotdata::WorldBox box;
    for (std::size_t i = 0; i < state.Circles.size(); ++i) {
        const Circle& c = state.Circles[i];
        box.Add(c.X, c.Y, c.R);
    }
    const plotdata::WorldBox mesh = DrawnMeshExtent(state);
    // Two opposite corners are enough to merge a box; an empty one has none to give.
    if (!mesh.Empty()) {
        box.Add(mesh.MinX, mesh.MinY);
        box.Add(mesh.MaxX, mesh.MaxY);
    }
    return box;
}

plotdata::WorldBox DrawnMeshExtent(const PlotState& state) {
    constexpr std::size_t LeastAPart = std::size_t{1} << 16;
    const std::size_t count = state.TrianglesDrawn;
    const unsigned parts = PartsFor(count, 0, LeastAPart);
    // One box for each part, written by that part alone, so the parts need no lock; they are
    // merged after InParts.
    std::vector<plotdata::WorldBox> boxes(parts);
    InParts(count, parts, [&](unsigned part, std::size_t first, std::size_t end) {
        // Finite corners alone, as Add keeps them: a box of plain minima and
        // maxima, far cheaper than Add for every corner.
        constexpr double Big = std::numeric_limits<double>::max();
        double minX = Big, minY = Big;
        double maxX = -Big, maxY = -Big;
        bool any = false;
        for (std::size_t i = first; i < end; ++i) {
            for (const std::int32_t node : state.Triangles[i]) {
                const WorldNode& n = MeshNode(state, node);
                if (!std::isfinite(n.X) || !std::isfinite(n.Y)) continue;
                any = true;
                minX = std::min(minX, n.X), maxX = std::max(maxX, n.X);
                minY = std::min(minY, n.Y), maxY = std::max(maxY, n.Y);
            }
        }
        // Without this test a part with no finite corner would add its starting values, near plus
        // and minus 1.8e308, as if they were nodes.
        if (any) {
            boxes[part].Add(minX, minY);
            boxes[part].Add(maxX, maxY);
        }
    });
    plotdata::WorldBox box;
    for (const plotdata::WorldBox& b : boxes) {
        if (!b.Empty()) {
            box.Add(b.MinX, b.MinY);
            box.Add(b.MaxX, b.MaxY);
        }
    }
    return box;
}

}  // namespace plotting
