// What the latest run has drawn, drawn again at another mapping (a zoom, a
// picture saved or rendered), and its extent.
#pragma once

#include <functional>

#include "Canvas.h"
#include "PlotState.h"

namespace plotting {

// Draws on the three canvases what the latest run has drawn so far, at the
// current mapping: the same pixels as a run at that mapping, and with
// state.ShowNumbers the elements' numbers over them (Labels.h). `goOn` is
// asked every thousand shapes or so; when it says no, the drawing ends there.
void DrawAgain(const PlotState& state, Canvas& circles, Canvas& centers, Canvas& mesh,
               const std::function<bool()>& goOn = {});
// The same for one view alone (0 circles, 1 centres, 2 mesh) on `canvas`.
void DrawAgain(const PlotState& state, int view, Canvas& canvas,
               const std::function<bool()>& goOn = {});
// Its shapes alone, never the numbers; false when `goOn` ended the drawing.
bool DrawShapesAgain(const PlotState& state, int view, Canvas& canvas,
                     const std::function<bool()>& goOn = {});

// What the latest run has drawn so far: its circles with their rims, their
// centres, and the nodes of the triangles drawn.
plotdata::WorldBox DrawnExtent(const PlotState& state);
// The nodes of the triangles drawn alone, found on every core for a big mesh.
plotdata::WorldBox DrawnMeshExtent(const PlotState& state);

}  // namespace plotting
