#include "ImageCanvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

namespace {
// Products of two clamped coordinates need more than 64 bits.
__extension__ using Int128 = __int128;
}  // namespace

QRgb ToRgb(plotting::TColor color) {
    // Values outside the 24-bit range (clNone among them) have no colour of
    // their own: strokes in them are drawn black so that they show on white.
    if (color > 0xFFFFFF) return qRgb(0, 0, 0);
    return qRgb(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

ImageCanvas::ImageCanvas(std::function<QSize()> size) : size_(std::move(size)) {}

bool ImageCanvas::EnsurePicture() {
    if (image_.isNull()) {
        const QSize size = size_();
        if (size.isEmpty()) return false;
        image_ = QImage(size, QImage::Format_RGB32);
        image_.fill(Qt::white);
    }
    if (bits_ == nullptr || image_.isDetached() == false) {
        // bits() detaches a picture someone else shares, so drawing never
        // changes a copy taken earlier.
        bits_ = reinterpret_cast<QRgb*>(image_.bits());
        stride_ = image_.bytesPerLine() / static_cast<std::int64_t>(sizeof(QRgb));
        width_ = image_.width();
        height_ = image_.height();
    }
    return true;
}

QRect ImageCanvas::TakeDirty() {
    if (dirtyLeft_ > dirtyRight_) return {};
    const QRect dirty(QPoint(static_cast<int>(dirtyLeft_), static_cast<int>(dirtyTop_)),
                      QPoint(static_cast<int>(dirtyRight_), static_cast<int>(dirtyBottom_)));
    dirtyLeft_ = 0;
    dirtyTop_ = 0;
    dirtyRight_ = dirtyBottom_ = -1;
    return dirty;
}

void ImageCanvas::Touch(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    if (x0 > x1 || y0 > y1) return;
    if (dirtyLeft_ > dirtyRight_) {
        dirtyLeft_ = x0;
        dirtyTop_ = y0;
        dirtyRight_ = x1;
        dirtyBottom_ = y1;
        return;
    }
    dirtyLeft_ = std::min(dirtyLeft_, x0);
    dirtyTop_ = std::min(dirtyTop_, y0);
    dirtyRight_ = std::max(dirtyRight_, x1);
    dirtyBottom_ = std::max(dirtyBottom_, y1);
}

void ImageCanvas::Span(std::int64_t y, std::int64_t x0, std::int64_t x1, QRgb rgb) {
    if (y < 0 || y >= height_) return;
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min(x1, width_ - 1);
    if (x0 > x1) return;
    QRgb* row = bits_ + y * stride_;
    std::fill(row + x0, row + x1 + 1, rgb);
}

void ImageCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (!EnsurePicture()) return;
    std::int64_t left = std::min(x1, x2), right = std::max(x1, x2) - std::int64_t{1};
    std::int64_t top = std::min(y1, y2), bottom = std::max(y1, y2) - std::int64_t{1};
    if (left > right || top > bottom) return;

    const QRgb pen = ToRgb(pen_);
    const bool fill = brushStyle_ == plotting::BrushStyle::Solid;
    const QRgb brush = ToRgb(brush_);
    const std::int64_t firstRow = std::max<std::int64_t>(top, 0);
    const std::int64_t lastRow = std::min(bottom, height_ - 1);
    for (std::int64_t y = firstRow; y <= lastRow; ++y) {
        if (y == top || y == bottom) {
            Span(y, left, right, pen);
            continue;
        }
        if (fill) Span(y, left + 1, right - 1, brush);
        Span(y, left, left, pen);
        Span(y, right, right, pen);
    }
    Touch(left, top, right, bottom);
}

void ImageCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (!EnsurePicture()) return;
    const std::int64_t left = std::min(x1, x2), right = std::max(x1, x2) - std::int64_t{1};
    const std::int64_t top = std::min(y1, y2), bottom = std::max(y1, y2) - std::int64_t{1};
    if (left > right || top > bottom) return;

    // A pixel belongs to the ellipse when its centre lies within the ellipse
    // inscribed in the box's outer edges.
    // Doubles hold every coordinate exactly, and are much quicker to round
    // than extended reals.
    const double a = static_cast<double>(right - left + 1) / 2;
    const double b = static_cast<double>(bottom - top + 1) / 2;
    const double cx = static_cast<double>(left + right) / 2;
    const double cy = static_cast<double>(top + bottom) / 2;
    struct RowSpan {
        std::int64_t from = 0, to = -1;
        bool empty() const { return from > to; }
    };
    const auto spanOf = [&](std::int64_t y) {
        RowSpan s;
        if (y < top || y > bottom) return s;
        const double t = (static_cast<double>(y) - cy) / b;
        const double w = a * std::sqrt(std::max(0.0, 1.0 - t * t));
        s.from = static_cast<std::int64_t>(std::ceil(cx - w));
        s.to = static_cast<std::int64_t>(std::floor(cx + w));
        return s;
    };

    const QRgb pen = ToRgb(pen_);
    const bool fill = brushStyle_ == plotting::BrushStyle::Solid;
    const QRgb brush = ToRgb(brush_);
    const std::int64_t firstRow = std::max<std::int64_t>(top, 0);
    const std::int64_t lastRow = std::min(bottom, height_ - 1);
    if (firstRow > lastRow) return;
    RowSpan above = spanOf(firstRow - 1);
    RowSpan here = spanOf(firstRow);
    for (std::int64_t y = firstRow; y <= lastRow; ++y) {
        const RowSpan below = spanOf(y + 1);
        if (!here.empty()) {
            if (above.empty() || below.empty()) {
                Span(y, here.from, here.to, pen);
            } else {
                // The rim reaches inwards as far as needed to meet the rim of
                // the rows above and below, so it has no gaps where it is flat.
                const std::int64_t leftEnd =
                    std::max(here.from, std::max(above.from, below.from) - 1);
                const std::int64_t rightStart = std::min(here.to, std::min(above.to, below.to) + 1);
                if (leftEnd + 1 >= rightStart) {
                    Span(y, here.from, here.to, pen);
                } else {
                    Span(y, here.from, leftEnd, pen);
                    if (fill) Span(y, leftEnd + 1, rightStart - 1, brush);
                    Span(y, rightStart, here.to, pen);
                }
            }
        }
        above = here;
        here = below;
    }
    Touch(left, top, right, bottom);
}

void ImageCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    penX_ = x;
    penY_ = y;
}

void ImageCanvas::LineTo(std::int32_t x, std::int32_t y) {
    const std::int64_t x0 = penX_, y0 = penY_;
    penX_ = x;
    penY_ = y;
    if (!EnsurePicture()) return;
    const std::int64_t dx = x - x0, dy = y - y0;
    if (dx == 0 && dy == 0) return;

    // Steps along the longer axis, from the start point up to the end point
    // (left out); the other coordinate at step t is round(t * minor / major),
    // halves upwards. Only the steps that fall inside the picture are visited.
    const bool steep = std::abs(dy) > std::abs(dx);
    const std::int64_t major = steep ? std::abs(dy) : std::abs(dx);
    const std::int64_t minor = steep ? dx : dy;
    const std::int64_t step = (steep ? dy : dx) > 0 ? 1 : -1;
    const std::int64_t majorStart = steep ? y0 : x0;
    const std::int64_t minorStart = steep ? x0 : y0;
    const std::int64_t majorLimit = steep ? height_ : width_;

    // Steps t in [0, major) with majorStart + step * t inside [0, majorLimit).
    std::int64_t tFirst = 0, tLast = major - 1;
    if (step > 0) {
        tFirst = std::max(tFirst, -majorStart);
        tLast = std::min(tLast, majorLimit - 1 - majorStart);
    } else {
        tFirst = std::max(tFirst, majorStart - (majorLimit - 1));
        tLast = std::min(tLast, majorStart);
    }
    if (tFirst > tLast) return;

    // Exact start of the incremental walk: q = floor((2 t minor + major) / (2 major)).
    const std::int64_t denominator = 2 * major;
    const Int128 numerator = static_cast<Int128>(2) * tFirst * minor + major;
    Int128 q = numerator / denominator;
    Int128 rem = numerator % denominator;
    if (rem < 0) {
        rem += denominator;
        --q;
    }
    std::int64_t offset = static_cast<std::int64_t>(q);
    std::int64_t remainder = static_cast<std::int64_t>(rem);
    const std::int64_t increment = 2 * minor;

    const QRgb pen = ToRgb(pen_);
    const std::int64_t minorLimit = steep ? width_ : height_;
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (std::int64_t t = tFirst; t <= tLast; ++t) {
        const std::int64_t m = majorStart + step * t;
        const std::int64_t n = minorStart + offset;
        if (n >= 0 && n < minorLimit) {
            if (steep) {
                bits_[m * stride_ + n] = pen;
            } else {
                bits_[n * stride_ + m] = pen;
            }
            lo = std::min(lo, n);
            hi = std::max(hi, n);
        }
        remainder += increment;
        if (remainder >= denominator) {
            remainder -= denominator;
            ++offset;
        } else if (remainder < 0) {
            remainder += denominator;
            --offset;
        }
    }
    if (lo > hi) return;
    const std::int64_t m0 = majorStart + step * tFirst, m1 = majorStart + step * tLast;
    if (steep) {
        Touch(lo, std::min(m0, m1), hi, std::max(m0, m1));
    } else {
        Touch(std::min(m0, m1), lo, std::max(m0, m1), hi);
    }
}

}  // namespace platform
