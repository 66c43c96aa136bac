// A canvas over a persistent picture (a QImage), with the classic box
// conventions of desktop drawing: the box (X1, Y1, X2, Y2) covers X1..X2-1 and
// Y1..Y2-1, a line does not paint its end point, and a 1-pixel pen.
//
// Shapes are rasterised here, row by row and clipped to the picture before
// any pixel is visited, so the cost of a shape is bounded by the picture's
// size whatever its coordinates: a circle of radius two billion pixels draws
// as fast as one that fits.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <functional>

#include "plotting/Canvas.h"

namespace platform {

QRgb ToRgb(plotting::TColor color);

class ImageCanvas : public plotting::Canvas {
public:
    // The picture is made the first time something is drawn, with the size
    // that `size` gives at that moment.
    explicit ImageCanvas(std::function<QSize()> size);

    bool HasPicture() const { return !image_.isNull(); }
    const QImage& Picture() const { return image_; }
    // The area drawn since the last call, in picture pixels.
    QRect TakeDirty();

    plotting::TColor PenColor() const { return pen_; }
    plotting::TColor BrushColor() const { return brush_; }
    plotting::BrushStyle GetBrushStyle() const { return brushStyle_; }

    void SetPenColor(plotting::TColor color) override { pen_ = color; }
    void SetBrushColor(plotting::TColor color) override { brush_ = color; }
    void SetBrushStyle(plotting::BrushStyle style) override { brushStyle_ = style; }
    void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;

private:
    bool EnsurePicture();
    void Span(std::int64_t y, std::int64_t x0, std::int64_t x1, QRgb rgb);
    void Touch(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);

    std::function<QSize()> size_;
    QImage image_;
    QRgb* bits_ = nullptr;
    std::int64_t stride_ = 0;  // in pixels
    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
    // Dirty area as inclusive pixel bounds; empty while left > right.
    std::int64_t dirtyLeft_ = 0, dirtyTop_ = 0, dirtyRight_ = -1, dirtyBottom_ = -1;

    plotting::TColor pen_ = 0x000000;  // black
    plotting::TColor brush_ = plotting::clWhite;
    plotting::BrushStyle brushStyle_ = plotting::BrushStyle::Solid;
    std::int64_t penX_ = 0;
    std::int64_t penY_ = 0;
};

}  // namespace platform
