#include "UnderPointer.h"

#include <cmath>

namespace plotting {

namespace {

double Cross(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

bool Contains(const WorldNode& a, const WorldNode& b, const WorldNode& c, double x, double y) {
    const double d1 = Cross(a.X, a.Y, b.X, b.Y, x, y);
    const double d2 = Cross(b.X, b.Y, c.X, c.Y, x, y);
    const double d3 = Cross(c.X, c.Y, a.X, a.Y, x, y);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive) && (negative || positive);
}

}  // namespace

std::optional<Element> ElementAt(const PlotState& state, int view, double X, double Y) {
    if (!state.Drawn) return std::nullopt;
    const double x = state.View.ViewToWorldX(X), y = state.View.ViewToWorldY(Y);
    const double scale = state.View.Scale;
    if (view == 0) {
        for (std::size_t i = state.Circles.size(); i-- > 0;) {
            const Circle& c = state.Circles[i];
            if (std::hypot(x - c.X, y - c.Y) <= c.R) {
                return Element{Element::Kind::Circle, static_cast<std::int64_t>(i) + 1};
            }
        }
        return std::nullopt;
    }
    if (view == 1) {
        std::optional<Element> found;
        double best = PickRadius;
        for (std::size_t i = 0; i < state.Circles.size(); ++i) {
            const Circle& c = state.Circles[i];
            const double d = std::hypot(x - c.X, y - c.Y) * scale;
            if (d <= best) {
                best = d;
                found = Element{Element::Kind::Circle, static_cast<std::int64_t>(i) + 1};
            }
        }
        return found;
    }
    std::optional<Element> node;
    double best = PickRadius;
    for (std::size_t t = 0; t < state.TrianglesDrawn; ++t) {
        for (const std::int32_t number : state.Triangles[t]) {
            const WorldNode& n = MeshNode(state, number);
            const double d = std::hypot(x - n.X, y - n.Y) * scale;
            if (d <= best) {
                best = d;
                node = Element{Element::Kind::Node, number};
            }
        }
    }
    if (node) return node;
    for (std::size_t t = state.TrianglesDrawn; t-- > 0;) {
        const TriangleRow& row = state.Triangles[t];
        if (Contains(MeshNode(state, row[0]), MeshNode(state, row[1]), MeshNode(state, row[2]), x,
                     y)) {
            return Element{Element::Kind::Triangle, static_cast<std::int64_t>(t) + 1};
        }
    }
    return std::nullopt;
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
