// Going to an element by its number, or to a world point: what the user
// typed, where the view goes and at what scale, and the outline that marks
// the element there for a moment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PlotState.h"
#include "UnderPointer.h"

namespace plotting {

// What the user asks for: an element by its number, or a world point.
struct GoToRequest {
    bool IsPoint = false;
    Element Target;       // when not a point
    double X = 0, Y = 0;  // when a point
    friend bool operator==(const GoToRequest&, const GoToRequest&) = default;
};

// Reads `circle 17`, `node 7`, `triangle 8` (the words in any letter case;
// a bare number names a circle on the circles and centres views, 0 and 1,
// and a triangle on the mesh view, 2) or a world point `1.5, 0.25`,
// `1.5 0.25` or `(1.5; 0.25)`. An element's number may have its digits in
// groups of three, `circle 4,711` (or `4.711`, `4'711`, `4 711`, a no-break
// space); so may a bare one, `4,711`, but for a space: `4 711` is a point.
// Coordinates are written with `decimalSeparator` (a point is taken too);
// where that is a comma, the coordinates are kept apart by a semicolon or a
// space, or by a comma when they are written with decimal points,
// `1.5, 0.25`. Nothing when the text is none of these.
std::optional<GoToRequest> ParseGoTo(std::string_view text, int view,
                                     std::string_view decimalSeparator = ".");

// The outline that marks where the view went, in world units: a circle's rim
// (drawn MarkGap view pixels outside it), a ring of RingRadius view pixels
// about a node or a point, or a triangle's sides.
struct GoToMark {
    enum class Shape { Circle, Ring, Triangle };
    Shape Type = Shape::Ring;
    double X[3]{}, Y[3]{};  // a circle's or a ring's centre first; a triangle's corners
    double R = 0;           // a circle's radius
};
inline constexpr double MarkGap = 3;
inline constexpr double RingRadius = 8;

// The smallest size, in view pixels across, that an element is shown at.
inline constexpr double GoToAcross = 40;

struct GoToTarget {
    double X = 0, Y = 0;  // the world point to centre
    double Scale = 0;     // view pixels a world unit
    int View = -1;        // the view that shows the element (0, 1, 2); -1 keeps the one shown
    GoToMark Mark;
};

// Where the view goes for `request`, asked from view `view` (0 circles,
// 1 centres, 2 mesh) of `viewWidth` by `viewHeight` pixels, among what the
// latest run has drawn so far. An element is centred at the present scale
// when it is at least GoToAcross pixels across and fits the view with
// `margin` pixels to spare on every side; smaller, it is scaled up to
// GoToAcross across; larger than the view, down until it fits, but never
// below GoToAcross. A node is sized by its neighbourhood, the drawn triangles
// around it. An element of no size, a node in no triangle and a world point
// keep the present scale. Circles are shown on the circles view (or the
// centres view, when asked from there), nodes and triangles on the mesh view;
// a world point keeps the view shown.
//
// Or, when the element does not exist or is not drawn yet, the message for
// the user: "The file has 2 circles.", "Circle 17 is not drawn yet: 12 of
// 40 circles are drawn so far."
struct GoToResult {
    std::optional<GoToTarget> Target;
    std::string Message;
};
GoToResult FindGoToTarget(const PlotState& state, const GoToRequest& request, int view,
                          double viewWidth, double viewHeight, double margin);

// A point of a view as a painter places it: the canvas's pixel (X, Y) is the
// square from (X, Y) to (X + 1, Y + 1).
struct ViewXY {
    double X = 0, Y = 0;
    friend bool operator==(const ViewXY&, const ViewXY&) = default;
};

// The mark as lines at the mapping `view`, for a view of `width` by `height`
// pixels: the polylines to draw, each a run of connected points. Only what
// comes near the view is given, cut at a few pixels beyond its edges, so
// that a mark of any size at any zoom is a few thousand points at most.
std::vector<std::vector<ViewXY>> MarkOutline(const GoToMark& mark,
                                             const plotdata::ViewMapping& view, double width,
                                             double height);

}  // namespace plotting
