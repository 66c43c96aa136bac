/*
 * Default drawing in terms of a canvas's basic calls: a wide ellipse is clamped and handed to
 * Ellipse, a triangle becomes three lines, and a wide line is clipped before it reaches MoveTo and
 * LineTo. These calls are virtual, so a canvas that overrides LineTo or WideLine changes its
 * triangles too.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plotting {

namespace {

std::int32_t Clamped(std::int64_t v) {
    using Limits = std::numeric_limits<std::int32_t>;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, Limits::min(), Limits::max()));
}

}  // namespace

void Canvas::WideEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    Ellipse(Clamped(x1), Clamped(y1), Clamped(x2), Clamped(y2));
}

void Canvas::Triangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                      std::int32_t x2, std::int32_t y2) {
    MoveTo(x0, y0);
    LineTo(x1, y1);
    LineTo(x2, y2);
    LineTo(x0, y0);
}

void Canvas::WideTriangle(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                          std::int64_t x2, std::int64_t y2) {
    WideLine(x0, y0, x1, y1);
    WideLine(x1, y1, x2, y2);
    WideLine(x2, y2, x0, y0);
}

void Canvas::WideLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    // Clipped to a square well inside the 32-bit range (Liang-Barsky).
    constexpr double Limit = 1 << 30;
    const double dx = static_cast<double>(x1 - x0), dy = static_cast<double>(y1 - y0);
    double t0 = 0, t1 = 1;
    // Each edge is crossed at t = q / p: p < 0 enters and raises t0, p > 0 leaves and lowers t1. A
    // level line from x = 0 to 2^32 gets t1 = 2^30 / 2^32 = 0.25 at the right edge.
    const auto clip = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        return t0 <= t1;
    };
    const auto fx = static_cast<double>(x0), fy = static_cast<double>(y0);
    if (!(clip(-dx, fx + Limit) && clip(dx, Limit - fx) && clip(-dy, fy + Limit) &&
          clip(dy, Limit - fy))) {
        // Nothing is drawn, but the current position still moves to the clamped end.
        MoveTo(Clamped(x1), Clamped(y1));
        return;
    }
    const auto at = [](double from, double d, double t) {
        return static_cast<std::int64_t>(std::nearbyint(from + d * t));
    };
    MoveTo(Clamped(at(fx, dx, t0)), Clamped(at(fy, dy, t0)));
    LineTo(Clamped(at(fx, dx, t1)), Clamped(at(fy, dy, t1)));
}

}  // namespace plotting
