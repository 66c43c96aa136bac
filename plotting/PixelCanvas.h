// A canvas that rasterises into 32-bit pixels in memory, with the classic box
// conventions of desktop drawing: the box (X1, Y1, X2, Y2) covers X1..X2-1 and
// Y1..Y2-1, a line does not paint its end point, and a 1-pixel pen.
//
// Shapes are rasterised row by row and clipped to the pixels before any is
// visited, so the cost of a shape is bounded by the picture's size whatever
// its coordinates: a circle of radius two billion pixels draws as fast as one
// that fits.
#pragma once

#include <cstdint>
#include <functional>

#include "Canvas.h"

namespace plotting {

// A pixel as 0xFFRRGGBB. Colours outside the 24-bit range (clNone among them)
// have no colour of their own: strokes in them are drawn black, so that they
// show on white.
std::uint32_t PixelOf(TColor color);

// Inclusive pixel bounds; empty while Left > Right.
struct PixelArea {
    std::int64_t Left = 0, Top = 0, Right = -1, Bottom = -1;
    bool Empty() const { return Left > Right || Top > Bottom; }
};

class PixelCanvas : public Canvas {
public:
    // `pixels` is asked for the rows to draw into before every shape; rows
    // without bits (no picture yet) take no drawing. Without `trackDrawn`
    // the area drawn is not kept (TakeDirty is empty): for lines drawn into a
    // picture that is repainted whole.
    explicit PixelCanvas(std::function<PixelRows()> pixels, bool trackDrawn = true);
    // The rows come from the owner of the pixels, which a copy would share.
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;

    TColor PenColor() const { return pen_; }
    TColor BrushColor() const { return brush_; }
    BrushStyle GetBrushStyle() const { return brushStyle_; }
    // The area drawn since the last call, in pixels.
    PixelArea TakeDirty();

    void SetPenColor(TColor color) override { pen_ = color; }
    void SetBrushColor(TColor color) override { brush_ = color; }
    void SetBrushStyle(BrushStyle style) override { brushStyle_ = style; }
    void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    // Exact for positions beyond the 32-bit range, bounded by the picture's
    // size as every shape is.
    void WideEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) override;
    void WideLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) override;
    // The three lines at once.
    void Triangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::int32_t x2, std::int32_t y2) override;
    void WideTriangle(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                      std::int64_t x2, std::int64_t y2) override;
    void Dot(std::int64_t x, std::int64_t y) override;

protected:
    // The whole picture counts as drawn.
    void TouchAll();

private:
    bool Prepare();
    void Line(std::int64_t x0, std::int64_t y0, std::int64_t x, std::int64_t y);
    // `width`: PenWidth(), worked out once for a shape's lines.
    void ScaledLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                    std::int64_t width);
    void WholeScaledLine(bool steep, std::int64_t a0, std::int64_t b0, std::int64_t a1,
                         std::int64_t b1, std::int64_t s);
    std::int64_t PenWidth() const;
    std::int64_t ToPicture(std::int64_t v) const;
    void EllipseBox(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                    bool precise);
    void ScaledEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                       bool precise);
    void Span(std::int64_t y, std::int64_t x0, std::int64_t x1, std::uint32_t pixel);
    void Touch(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    // Touch for a line: along its major axis from first to last, across it
    // from lo to hi (nothing when lo > hi).
    void TouchLine(bool steep, std::int64_t alongFirst, std::int64_t alongLast,
                   std::int64_t acrossLo, std::int64_t acrossHi);

    std::function<PixelRows()> pixels_;
    PixelRows rows_;
    PixelArea dirty_;
    bool trackDrawn_;

    TColor pen_ = 0x000000;  // black
    TColor brush_ = clWhite;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    std::int64_t penX_ = 0;
    std::int64_t penY_ = 0;
};

}  // namespace plotting
