// What a view shows under the pointer: the circle, node or triangle there,
// by its number in the file, and the words a tool tip names it with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "PlotState.h"

namespace plotting {

// An element of the file, by its number there (from 1).
struct Element {
    enum class Kind { Circle, Node, Triangle };
    Kind Type = Kind::Circle;
    std::int64_t Number = 0;
    friend bool operator==(const Element&, const Element&) = default;
};

// How near the pointer a centre or a node must lie, in view pixels.
inline constexpr double PickRadius = 4;

// What view `view` (0 circles, 1 centres, 2 mesh) shows at the view position
// (X, Y), of what the latest run has drawn so far, at the state's mapping:
// on the circles view the topmost circle containing it; on the centres view
// the nearest centre within PickRadius; on the mesh view the nearest node of
// a drawn triangle within PickRadius, else the topmost (last drawn) triangle
// containing it. Nothing when nothing is there.
std::optional<Element> ElementAt(const PlotState& state, int view, double X, double Y);

// The same found by looking at every drawn element in turn, without the
// indexes: what ElementAt must answer.
std::optional<Element> PlainElementAt(const PlotState& state, int view, double X, double Y);

// Keeps state.CircleIndex up to date with the circles drawn: built again over
// all of them once those it does not cover are more than a 32nd of those it
// does (and a few thousand), so that a look-up searches few one by one and,
// during a run pointed at all along, the building costs a small share of the
// look-ups. `all`: over all now.
void KeepCirclesIndexed(PlotState& state, bool all = false);

// Builds state.TriangleIndex over the whole triangle table.
void IndexTriangles(PlotState& state);

// Before a look-up: the indexes brought up to what the run has drawn, built
// when first asked for (a run nobody points at builds none, and its stages
// take no longer): the triangles' once the mesh is read, the circles' as
// KeepCirclesIndexed keeps it.
void KeepIndexed(PlotState& state);

// `Circle 2: centre (1.5, 0.25), radius 0.3`, `Node 3: (1.2, -0.4)`,
// `Triangle 1: nodes 1, 2, 3`, numbers as the pointer read-out shows them
// with the given decimal separator.
std::string DescribeElement(const PlotState& state, const Element& element,
                            std::string_view decimalSeparator = ".");

}  // namespace plotting
