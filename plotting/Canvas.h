// What the plot run needs of a view's drawing surface.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace plotting {

// Colours as 0x00BBGGRR: red in the lowest byte.
using TColor = std::uint32_t;

inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
// "No colour": strokes in it are drawn black.
inline constexpr TColor clNone = 0x1FFFFFFF;
// The numbers written on the views: a dark blue-grey (#2F4F6F), readable on
// white and apart from the colours of the shapes; circles' and nodes'.
inline constexpr TColor clNumbers = 0x6F4F2F;
// The triangles' numbers in the mesh view, apart from its nodes' (which may
// be the same numbers side by side): a dark olive green (#556B2F).
inline constexpr TColor clTriangleNumbers = 0x2F6B55;

// The small font of those numbers, in view pixels: a sans-serif font of
// LabelPixelSize, whose digits each advance LabelDigitAdvance and stand
// LabelDigitHeight above the baseline. Every canvas writes them in that
// space, so that where they go is the same for every kind of picture.
inline constexpr int LabelPixelSize = 11;
inline constexpr int LabelDigitAdvance = 6;
inline constexpr int LabelDigitHeight = 8;

// A number written at the top left corner of its digits' box: as many
// digit advances wide as it has digits, LabelDigitHeight high, its baseline
// at the box's bottom.
struct NumberText {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int64_t Number = 0;
    // A triangle's number (mesh view), else a circle's or a node's.
    bool Triangle = false;
    friend bool operator==(const NumberText&, const NumberText&) = default;
};

enum class BrushStyle { Solid, Clear };

// Rows of pixels; Stride counts pixels from one row to the next. Scale is the
// number of pixels per view pixel along each axis: above 1 (a screen of high
// density) shapes are drawn at the finer resolution, smooth, with the pen one
// view pixel wide rounded to whole pixels; at 1, pixel for pixel as designed.
struct PixelRows {
    std::uint32_t* Bits = nullptr;
    std::int64_t Stride = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    double Scale = 1;
};

// A drawing surface with a pen (outlines and lines) and a brush (fills), and a
// current position for MoveTo/LineTo. Boxes follow the classic convention: the
// box (X1, Y1, X2, Y2) covers the pixels from X1 to X2 - 1 and Y1 to Y2 - 1.
class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void SetPenColor(TColor color) = 0;
    virtual void SetBrushColor(TColor color) = 0;
    virtual void SetBrushStyle(BrushStyle style) = 0;

    // Outline of the box with the pen, inside filled with the brush.
    virtual void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
    // The ellipse inscribed in the box, outline with the pen, filled with the brush.
    virtual void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
    virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
    // A line with the pen from the current position up to, not including,
    // (x, y), which becomes the current position.
    virtual void LineTo(std::int32_t x, std::int32_t y) = 0;

    // The same for positions that may lie beyond the 32-bit range (a view
    // zoomed far in): the box is clamped into it, and the line is clipped to
    // it before its ends are rounded, so it keeps its slope. A canvas of
    // pixels draws both exactly.
    virtual void WideEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
    virtual void WideLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);

    // A triangle's outline, from the first corner round to it again, where
    // the pen is left: MoveTo and three LineTo, or three WideLine.
    virtual void Triangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          std::int32_t x2, std::int32_t y2);
    virtual void WideTriangle(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                              std::int64_t x2, std::int64_t y2);

    // Numbers in the label font, in `color`, over what is drawn. A canvas
    // that cannot write text leaves them out.
    virtual void Numbers(std::span<const NumberText> /*numbers*/, TColor /*color*/) {}
    // A line of plain ASCII text in the label font, in `color`, the left
    // end of its baseline at (left, baseline), over what is drawn; left out
    // likewise.
    virtual void Text(std::int32_t /*left*/, std::int32_t /*baseline*/, std::string_view /*text*/,
                      TColor /*color*/) {}
    // Whether a line drawn again is left out (a vector picture writes each
    // once): the first one drawn shows, not the last as on pixels.
    virtual bool KeepsFirstOfEachLine() const { return false; }

    // The view pixel at (x, y), the box (x, y, x + 1, y + 1), in the pen's
    // colour: a circle too small to draw a pixel of its own, shown all the
    // same (Show Tiny Circles). A canvas without pixels leaves it out.
    virtual void Dot(std::int64_t /*x*/, std::int64_t /*y*/) {}

    // A canvas that writes shapes where they truly lie (a vector picture for
    // documents) takes the circles and the mesh's sides unrounded, in view
    // units, through TrueCircle and TrueLine instead of the calls above; the
    // frames, the axis and the numbers still come in pixels.
    bool TakesTrueGeometry() const { return trueGeometry_; }
    // The circle about (x, y) of radius |r|: the pen's unit inside its edge,
    // filled with the brush.
    virtual void TrueCircle(double /*x*/, double /*y*/, double /*r*/) {}
    // A line with the pen between two points, as LineTo draws one between
    // the pixels they round to.
    virtual void TrueLine(double /*x0*/, double /*y0*/, double /*x1*/, double /*y1*/) {}

protected:
    void SetTakesTrueGeometry(bool takes) { trueGeometry_ = takes; }

private:
    bool trueGeometry_ = false;
};

// A canvas that draws nothing: for views that are not wanted.
class NullCanvas : public Canvas {
public:
    void SetPenColor(TColor) override {}
    void SetBrushColor(TColor) override {}
    void SetBrushStyle(BrushStyle) override {}
    void Rectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void Ellipse(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void MoveTo(std::int32_t, std::int32_t) override {}
    void LineTo(std::int32_t, std::int32_t) override {}
    void WideEllipse(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {}
    void WideLine(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {}
    void Triangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                  std::int32_t) override {}
    void WideTriangle(std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                      std::int64_t) override {}
    void Dot(std::int64_t, std::int64_t) override {}
};

}  // namespace plotting
