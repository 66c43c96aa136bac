// Colour By: the elements of a view coloured by a value of theirs (a
// circle's radius or number, a triangle's smallest angle or area) through
// viridis, a colour map of even lightness steps that reads in grey and to
// colour-blind eyes as well, on a scale fixed for a whole run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Canvas.h"
#include "Scene.h"
#include "plotdata/TableReader.h"

namespace plotting {

struct PlotState;

enum class ColourValue { AsDesigned, Radius, CircleNumber, SmallestAngle, Area };

// The value as the views' menu and the colour bar name it ("Smallest
// Angle"), and as the command line does ("angle"; "" for AsDesigned).
std::string_view ColourValueName(ColourValue value);
std::string_view ColourValueWord(ColourValue value);
// The value a command-line word names, if any.
std::optional<ColourValue> ColourValueOfWord(std::string_view word);
// Whether a value colours a view (0 circles, 1 centres, 2 mesh): a circle's
// radius and number the circles and centres, a triangle's angle and area
// the mesh; AsDesigned every view.
bool ColourFits(ColourValue value, int view);

// The 256 colours of viridis, from dark violet to yellow (matplotlib's
// table), each channel rounded to 8 bits.
inline constexpr int ViridisSize = 256;
TColor ViridisAt(int index);
// The colour at t from 0 to 1 (clamped), as matplotlib picks it: entry
// floor(t * 256), the last one for t = 1. A value that is not a number has
// NoValueColour.
TColor Viridis(double t);
inline constexpr TColor NoValueColour = 0x808080;

// How values map onto the colours: from Min to Max, linearly or by their
// logarithms.
struct ColourScale {
    double Min = 0, Max = 0;
    bool Log = false;
    // 0 at Min, 1 at Max, clamped; 0.5 when Min and Max are the same; not a
    // number for a value that is none.
    double Position(double value) const;
    TColor ColourOf(double value) const { return Viridis(Position(value)); }
    friend bool operator==(const ColourScale&, const ColourScale&) = default;
};

// The smallest and largest of some values, leaving out those that are not
// finite numbers.
struct ValueRange {
    double Min = 0, Max = 0;
    bool Empty = true;
    void Add(double value);
};

// The scale of a range: logarithmic when every value is above 0 and the
// largest is more than a hundred times the smallest (more than two
// decades), else linear; one value, the middle, for a range no wider than
// the rounding of its values (a trillionth of them). None for an empty range.
std::optional<ColourScale> ScaleOf(const ValueRange& range);

// An element's value: circle `index` (from 0) of the file; a triangle of
// the mesh, its smallest interior angle in degrees or its area in square
// world units.
double CircleValue(ColourValue value, const Circle& circle, std::size_t index);
double TriangleValue(ColourValue value, const WorldNode& a, const WorldNode& b, const WorldNode& c);

// The corners of a view, where its colour bar goes.
enum class Corner { TopRight, TopLeft, BottomRight, BottomLeft };

// How one view is coloured, kept with the plot state.
struct ViewColouring {
    ColourValue Value = ColourValue::AsDesigned;
    // Fixed for the run; until it is known, the view is drawn as designed.
    std::optional<ColourScale> Scale;
    // The mesh: each triangle's colour at that scale, worked out once, so
    // that drawing the mesh again costs no more than looking them up.
    std::vector<TColor> TriangleColours;
    Corner BarCorner = Corner::TopRight;
};

struct Colouring {
    std::array<ViewColouring, 3> Views;
};

// Whether a view of the state is drawn coloured now: a value chosen and
// its scale known.
bool Coloured(const PlotState& state, int view);

// The range of a view's value over what the latest run has drawn: its
// circles, or every triangle of its mesh once the mesh is read whole.
ValueRange DrawnRange(const PlotState& state, int view, ColourValue value);

// The range of a circles' value (Radius, CircleNumber) over the whole file
// at `path`, read ahead of its run (or during it) as far as it can be read,
// without a word about what is wrong with it: circles the file no longer
// holds read as radius 0, as in a run. `reading.Between` is asked every
// `reading.BetweenEvery` (a window handles its events there); when it says
// no, the reading ends with nothing.
std::optional<ValueRange> FileCircleRange(const std::string& path, ColourValue value,
                                          const plotdata::TableOptions& reading = {});

// Fixes a view's scale (none: drawn as designed until one is known) and, for
// the mesh, works out each triangle's colour.
void SetColourScale(PlotState& state, int view, std::optional<ColourScale> scale);

// The mesh stage has read the whole mesh: a mesh coloured by a value gets
// its scale from every triangle, before any is drawn.
void MeshRead(PlotState& state);

// Before circle `index` (from 0) is drawn: the fill of its disc and the
// colour of its centre's mark, for views that are coloured.
void ColourCircle(const PlotState& state, Canvas& circles, Canvas& centers, std::size_t index);
// Before triangle `index` is drawn, on a coloured mesh: the colour of its sides.
inline void ColourTriangle(const ViewColouring& mesh, Canvas& canvas, std::size_t index) {
    if (index < mesh.TriangleColours.size()) canvas.SetPenColor(mesh.TriangleColours[index]);
}

}  // namespace plotting
