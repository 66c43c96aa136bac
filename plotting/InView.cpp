#include "InView.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "Redraw.h"

namespace plotting {

namespace {

// A canvas that draws nothing and notes the shapes of the data drawn on it,
// and whether one of them reaches the view. Rectangles (the frame) and lines
// drawn with MoveTo and LineTo (the axis) are not looked at.
class ReachCanvas : public NullCanvas {
public:
    ReachCanvas(std::int32_t width, std::int32_t height)
        : right_(static_cast<double>(width) - 1), bottom_(static_cast<double>(height) - 1) {}

    bool Drawn() const { return drawn_; }
    bool Reached() const { return reached_; }

    void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        WideEllipse(x1, y1, x2, y2);
    }
    void WideEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) override {
        // As a canvas of pixels draws it: the ellipse inscribed in the box's
        // outer edges, its pixels from the box's left to its right - 1.
        const double left = static_cast<double>(std::min(x1, x2));
        const double right = static_cast<double>(std::max(x1, x2)) - 1;
        const double top = static_cast<double>(std::min(y1, y2));
        const double bottom = static_cast<double>(std::max(y1, y2)) - 1;
        if (left > right || top > bottom) return;  // no pixel
        drawn_ = true;
        if (reached_ || right_ < 0 || bottom_ < 0) return;  // a view of no pixels
        const double a = (right - left + 1) / 2, b = (bottom - top + 1) / 2;
        const double cx = (left + right) / 2, cy = (top + bottom) / 2;
        // The point of the view nearest the centre, in units of the semi-axes
        // (a scaling along the axes keeps the nearest point the nearest).
        const double dx = (std::clamp(cx, 0.0, right_) - cx) / a;
        const double dy = (std::clamp(cy, 0.0, bottom_) - cy) / b;
        if (dx * dx + dy * dy <= 1) reached_ = true;
    }

    // A tiny circle's pixel, with Show Tiny Circles.
    void Dot(std::int64_t x, std::int64_t y) override {
        drawn_ = true;
        const auto px = static_cast<double>(x), py = static_cast<double>(y);
        if (px >= 0 && px <= right_ && py >= 0 && py <= bottom_) reached_ = true;
    }

    void Triangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::int32_t x2, std::int32_t y2) override {
        WideTriangle(x0, y0, x1, y1, x2, y2);
    }
    void WideTriangle(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                      std::int64_t x2, std::int64_t y2) override {
        if (x0 == x1 && x1 == x2 && y0 == y1 && y1 == y2) return;  // no pixel
        drawn_ = true;
        if (reached_ || right_ < 0 || bottom_ < 0) return;
        reached_ = Side(x0, y0, x1, y1) || Side(x1, y1, x2, y2) || Side(x2, y2, x0, y0);
    }

    // A side of a triangle with a corner out of reach, cut short on its way.
    void WideLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) override {
        if (x0 == x1 && y0 == y1) return;  // no pixel
        drawn_ = true;
        if (reached_ || right_ < 0 || bottom_ < 0) return;
        reached_ = Side(x0, y0, x1, y1);
    }

private:
    // Whether the segment reaches the view's rectangle: the part of it within
    // the rectangle's bounds along x, then along y, is not empty.
    bool Side(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) const {
        double from = 0, to = 1;
        const auto clip = [&](double p0, double p1, double low, double high) {
            const double d = p1 - p0;
            if (d == 0) return p0 >= low && p0 <= high;
            double t0 = (low - p0) / d, t1 = (high - p0) / d;
            if (t0 > t1) std::swap(t0, t1);
            from = std::max(from, t0);
            to = std::min(to, t1);
            return from <= to;
        };
        return clip(static_cast<double>(x0), static_cast<double>(x1), 0, right_) &&
               clip(static_cast<double>(y0), static_cast<double>(y1), 0, bottom_);
    }

    double right_, bottom_;
    bool drawn_ = false;
    bool reached_ = false;
};

}  // namespace

InView DataInView(const PlotState& state, int view) {
    ReachCanvas reach(state.Width, state.Height);
    // The shapes alone (numbers are no data), asked every thousand shapes
    // or so whether to go on: one shape in view is enough.
    DrawShapesAgain(state, view, reach, [&] { return !reach.Reached(); });
    if (reach.Reached()) return InView::Shown;
    return reach.Drawn() ? InView::Outside : InView::NoData;
}

}  // namespace plotting
