#include "UnderPointer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plotting {

namespace {

double Cross(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Whether a triangle holds the point, its sides included; not a triangle of
// no area, nor one with a corner that is not a number.
bool Contains(const WorldNode& a, const WorldNode& b, const WorldNode& c, double x, double y) {
    const double d1 = Cross(a.X, a.Y, b.X, b.Y, x, y);
    const double d2 = Cross(b.X, b.Y, c.X, c.Y, x, y);
    const double d3 = Cross(c.X, c.Y, a.X, a.Y, x, y);
    if (std::isnan(d1) || std::isnan(d2) || std::isnan(d3)) return false;
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive) && (negative || positive);
}

// The box of a circle, its centre and disc (whatever the sign of the radius).
WorldBox CircleBox(const Circle& c) {
    const double r = std::fabs(c.R);
    return {c.X - r, c.Y - r, c.X + r, c.Y + r};
}

// The box of a triangle's corners; infinite on an axis where a corner is not
// a number.
inline WorldBox TriangleBox(const PlotState& state, const TriangleRow& row) {
    const WorldNode& a = MeshNode(state, row[0]);
    const WorldNode& b = MeshNode(state, row[1]);
    const WorldNode& c = MeshNode(state, row[2]);
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    WorldBox box{std::min(std::min(a.X, b.X), c.X), std::min(std::min(a.Y, b.Y), c.Y),
                 std::max(std::max(a.X, b.X), c.X), std::max(std::max(a.Y, b.Y), c.Y)};
    // The sum is not a number when a corner is not (or corners lie at both
    // infinities, where the box is infinite anyway).
    if (std::isnan(a.X + b.X + c.X)) box.MinX = -Infinity, box.MaxX = Infinity;
    if (std::isnan(a.Y + b.Y + c.Y)) box.MinY = -Infinity, box.MaxY = Infinity;
    return box;
}

auto CircleBoxes(const PlotState& state) {
    return [&state](std::size_t i) { return CircleBox(state.Circles[i]); };
}
auto TriangleBoxes(const PlotState& state) {
    return [&state](std::size_t t) { return TriangleBox(state, state.Triangles[t]); };
}

Element Numbered(Element::Kind kind, std::size_t row) {
    return Element{kind, static_cast<std::int64_t>(row) + 1};
}

// What each view finds at world (x, y). `circles(query, f)` and
// `triangles(query, f)` call f(i) for drawn circles and triangles, at least
// for every one whose box meets the query box, each once, in any order; what
// is found does not depend on which others they call it for, nor in which
// order.

// The topmost circle holding the point, or within half a view pixel of it
// (as a point on the drawn rim is).
template <typename Circles>
std::optional<Element> CircleAt(const PlotState& state, double x, double y,
                                const Circles& circles) {
    const double h = 0.5 / state.View.Scale;
    const WorldBox near{x - h, y - h, x + h, y + h};
    std::optional<std::size_t> top;
    circles(near, [&](std::size_t i) {
        if (top && i <= *top) return;
        const Circle& c = state.Circles[i];
        if (Meets(CircleBox(c), near) && std::hypot(x - c.X, y - c.Y) <= std::fabs(c.R) + h) {
            top = i;
        }
    });
    if (!top) return std::nullopt;
    return Numbered(Element::Kind::Circle, *top);
}

// The nearest centre within PickRadius view pixels; of several as near, the
// last drawn.
template <typename Circles>
std::optional<Element> CentreAt(const PlotState& state, double x, double y,
                                const Circles& circles) {
    const double scale = state.View.Scale;
    const double r = PickRadius / scale;
    const WorldBox near{x - r, y - r, x + r, y + r};
    std::optional<std::size_t> found;
    double best = PickRadius;
    circles(near, [&](std::size_t i) {
        const Circle& c = state.Circles[i];
        if (!Meets(CircleBox(c), near)) return;
        const double d = std::hypot(x - c.X, y - c.Y) * scale;
        if (d < best || (d == best && (!found || i > *found))) {
            best = d;
            found = i;
        }
    });
    if (!found) return std::nullopt;
    return Numbered(Element::Kind::Circle, *found);
}

// The nearest corner of a drawn triangle within PickRadius view pixels (of
// several as near, the one named last in the triangle table), else the
// topmost triangle holding the point.
template <typename Triangles>
std::optional<Element> MeshAt(const PlotState& state, double x, double y,
                              const Triangles& triangles) {
    const double scale = state.View.Scale;
    const double r = PickRadius / scale;
    const WorldBox near{x - r, y - r, x + r, y + r};
    std::optional<std::size_t> corner;  // 3 * triangle + corner
    double best = PickRadius;
    triangles(near, [&](std::size_t t) {
        const TriangleRow& row = state.Triangles[t];
        if (!Meets(TriangleBox(state, row), near)) return;
        for (std::size_t k = 0; k < 3; ++k) {
            const WorldNode& n = MeshNode(state, row[k]);
            const double d = std::hypot(x - n.X, y - n.Y) * scale;
            const std::size_t at = 3 * t + k;
            if (d < best || (d == best && (!corner || at > *corner))) {
                best = d;
                corner = at;
            }
        }
    });
    if (corner) {
        return Element{Element::Kind::Node, state.Triangles[*corner / 3][*corner % 3]};
    }
    const WorldBox point{x, y, x, y};
    std::optional<std::size_t> top;
    triangles(point, [&](std::size_t t) {
        if (top && t <= *top) return;
        const TriangleRow& row = state.Triangles[t];
        if (Meets(TriangleBox(state, row), point) &&
            Contains(MeshNode(state, row[0]), MeshNode(state, row[1]), MeshNode(state, row[2]), x,
                     y)) {
            top = t;
        }
    });
    if (!top) return std::nullopt;
    return Numbered(Element::Kind::Triangle, *top);
}

template <typename Circles, typename Triangles>
std::optional<Element> Find(const PlotState& state, int view, double X, double Y,
                            const Circles& circles, const Triangles& triangles) {
    if (!state.Drawn) return std::nullopt;
    const double x = state.View.ViewToWorldX(X), y = state.View.ViewToWorldY(Y);
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    if (view == 0) return CircleAt(state, x, y, circles);
    if (view == 1) return CentreAt(state, x, y, circles);
    if (view == 2 && state.MeshBegun) return MeshAt(state, x, y, triangles);
    return std::nullopt;
}

// Every drawn element in turn.
auto EveryCircle(const PlotState& state) {
    return [&state](const WorldBox&, const auto& f) {
        for (std::size_t i = 0; i < state.Circles.size(); ++i) f(i);
    };
}
auto EveryTriangle(const PlotState& state) {
    const std::size_t drawn = std::min(state.TrianglesDrawn, state.Triangles.size());
    return [drawn](const WorldBox&, const auto& f) {
        for (std::size_t t = 0; t < drawn; ++t) f(t);
    };
}

}  // namespace

std::optional<Element> PlainElementAt(const PlotState& state, int view, double X, double Y) {
    return Find(state, view, X, Y, EveryCircle(state), EveryTriangle(state));
}

std::optional<Element> ElementAt(const PlotState& state, int view, double X, double Y) {
    const std::size_t circleCount = state.Circles.size();
    const std::size_t indexed = std::min(state.CircleIndex.Size(), circleCount);
    const auto circles = [&](const WorldBox& query, const auto& f) {
        state.CircleIndex.Search(query, CircleBoxes(state), [&](std::size_t i) {
            if (i < indexed) f(i);
        });
        for (std::size_t i = indexed; i < circleCount; ++i) f(i);
    };
    const std::size_t drawn = std::min(state.TrianglesDrawn, state.Triangles.size());
    const bool meshIndexed = state.TriangleIndex.Size() == state.Triangles.size();
    const auto triangles = [&](const WorldBox& query, const auto& f) {
        if (!meshIndexed) {
            for (std::size_t t = 0; t < drawn; ++t) f(t);
            return;
        }
        state.TriangleIndex.Search(query, TriangleBoxes(state), [&](std::size_t t) {
            if (t < drawn) f(t);
        });
    };
    return Find(state, view, X, Y, circles, triangles);
}

void KeepCirclesIndexed(PlotState& state, bool all) {
    const std::size_t count = state.Circles.size(), covered = state.CircleIndex.Size();
    if (covered > count) {
        state.CircleIndex.Build(count, CircleBoxes(state));
        return;
    }
    const std::size_t rest = count - covered;
    constexpr std::size_t Few = 4096;
    if (all ? rest > 0 : rest > std::max(Few, covered / 32)) {
        state.CircleIndex.Build(count, CircleBoxes(state));
    }
}

void IndexTriangles(PlotState& state) {
    state.TriangleIndex.Build(state.Triangles.size(), TriangleBoxes(state));
}

void KeepIndexed(PlotState& state) {
    KeepCirclesIndexed(state);
    if (state.MeshBegun && state.TriangleIndex.Size() != state.Triangles.size()) {
        IndexTriangles(state);
    }
}

std::string DescribeElement(const PlotState& state, const Element& element,
                            std::string_view decimalSeparator) {
    const auto number = [&](double v) { return plotdata::ReadoutText(v, decimalSeparator); };
    // Where the decimal separator is a comma, the coordinates are kept apart
    // by a semicolon, as such locales write pairs of numbers.
    const std::string pair = decimalSeparator == "," ? "; " : ", ";
    const std::string id = std::to_string(element.Number);
    const auto row = static_cast<std::size_t>(element.Number - 1);
    switch (element.Type) {
        case Element::Kind::Circle: {
            const Circle& c = state.Circles[row];
            return "Circle " + id + ": centre (" + number(c.X) + pair + number(c.Y) +
                   "), radius " + number(c.R);
        }
        case Element::Kind::Node: {
            const WorldNode& n = MeshNode(state, static_cast<std::int32_t>(element.Number));
            return "Node " + id + ": (" + number(n.X) + pair + number(n.Y) + ")";
        }
        case Element::Kind::Triangle: {
            const TriangleRow& t = state.Triangles[row];
            return "Triangle " + id + ": nodes " + std::to_string(t[0]) + ", " +
                   std::to_string(t[1]) + ", " + std::to_string(t[2]);
        }
    }
    return {};
}

}  // namespace plotting
