#include "PixelCanvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace plotting {

namespace {

// A pixel of a line. Lines of one colour may be drawn into a picture from
// several threads at once (a mesh drawn while it is read): each pixel is
// stored whole, which costs no more than a plain store.
inline void Store(std::uint32_t* pixel, std::uint32_t value) {
    std::atomic_ref<std::uint32_t>(*pixel).store(value, std::memory_order_relaxed);
}

struct Division {
    std::int64_t Quotient = 0;
    std::int64_t Remainder = 0;  // 0 <= Remainder < divisor
};

// floor(a * b / c) and its remainder for c > 0, where the product may need
// more than 64 bits: a four-part product of 32-bit halves and a long
// division, so that no 128-bit type is needed. The quotient must fit in 64
// bits. Only lines that start far outside the picture come here.
Division MulDivFloor(std::int64_t a, std::int64_t b, std::int64_t c) {
    const bool negative = (a < 0) != (b < 0);
    const auto ua = static_cast<std::uint64_t>(a < 0 ? -a : a);
    const auto ub = static_cast<std::uint64_t>(b < 0 ? -b : b);
    const std::uint64_t aLo = ua & 0xFFFFFFFFu, aHi = ua >> 32;
    const std::uint64_t bLo = ub & 0xFFFFFFFFu, bHi = ub >> 32;
    const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    const std::uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    std::uint64_t hi = hh + (lh >> 32) + (hl >> 32) + (middle >> 32);
    std::uint64_t lo = (middle << 32) | (ll & 0xFFFFFFFFu);
    // Long division of hi:lo by c, one bit at a time.
    const auto divisor = static_cast<std::uint64_t>(c);
    std::uint64_t quotient = 0, remainder = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const std::uint64_t next = bit >= 64 ? (hi >> (bit - 64)) & 1 : (lo >> bit) & 1;
        const bool overflow = (remainder >> 63) != 0;
        remainder = remainder << 1 | next;
        if (overflow || remainder >= divisor) {
            remainder -= divisor;
            if (bit < 64) quotient |= std::uint64_t{1} << bit;
        }
    }
    const auto q = static_cast<std::int64_t>(quotient);
    const auto r = static_cast<std::int64_t>(remainder);
    if (!negative) return {q, r};
    if (r == 0) return {-q, 0};
    return {-q - 1, c - r};
}

}  // namespace

std::uint32_t PixelOf(TColor color) {
    if (color > 0xFFFFFF) return 0xFF000000u;
    return 0xFF000000u | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

PixelCanvas::PixelCanvas(std::function<PixelRows()> pixels, bool trackDrawn)
    : pixels_(std::move(pixels)), trackDrawn_(trackDrawn) {}

bool PixelCanvas::Prepare() {
    rows_ = pixels_();
    return rows_.Bits != nullptr;
}

PixelArea PixelCanvas::TakeDirty() { return std::exchange(dirty_, PixelArea{}); }

void PixelCanvas::TouchAll() {
    if (Prepare()) Touch(0, 0, rows_.Width - 1, rows_.Height - 1);
}

void PixelCanvas::Touch(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    if (!trackDrawn_) return;
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    x1 = std::min(x1, rows_.Width - 1);
    y1 = std::min(y1, rows_.Height - 1);
    if (x0 > x1 || y0 > y1) return;
    if (dirty_.Empty()) {
        dirty_ = {x0, y0, x1, y1};
        return;
    }
    dirty_.Left = std::min(dirty_.Left, x0);
    dirty_.Top = std::min(dirty_.Top, y0);
    dirty_.Right = std::max(dirty_.Right, x1);
    dirty_.Bottom = std::max(dirty_.Bottom, y1);
}

void PixelCanvas::TouchLine(bool steep, std::int64_t alongFirst, std::int64_t alongLast,
                            std::int64_t acrossLo, std::int64_t acrossHi) {
    if (acrossLo > acrossHi) return;  // nothing drawn
    if (steep) {
        Touch(acrossLo, alongFirst, acrossHi, alongLast);
    } else {
        Touch(alongFirst, acrossLo, alongLast, acrossHi);
    }
}

void PixelCanvas::Span(std::int64_t y, std::int64_t x0, std::int64_t x1, std::uint32_t rgb) {
    if (y < 0 || y >= rows_.Height) return;
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min(x1, rows_.Width - 1);
    if (x0 > x1) return;
    std::uint32_t* row = rows_.Bits + y * rows_.Stride;
    std::fill(row + x0, row + x1 + 1, rgb);
}

void PixelCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (!Prepare()) return;
    // The box in the picture's pixels, outlined the pen's width inwards.
    const bool scaled = rows_.Scale != 1;
    const auto picture = [&](std::int64_t v) { return scaled ? ToPicture(v) : v; };
    const std::int64_t left = picture(std::min(x1, x2)), right = picture(std::max(x1, x2)) - 1;
    const std::int64_t top = picture(std::min(y1, y2)), bottom = picture(std::max(y1, y2)) - 1;
    if (left > right || top > bottom) return;
    const std::int64_t width = scaled ? PenWidth() : 1;

    const std::uint32_t pen = PixelOf(pen_);
    const bool fill = brushStyle_ == BrushStyle::Solid;
    const std::uint32_t brush = PixelOf(brush_);
    const std::int64_t firstRow = std::max<std::int64_t>(top, 0);
    const std::int64_t lastRow = std::min(bottom, rows_.Height - 1);
    for (std::int64_t y = firstRow; y <= lastRow; ++y) {
        if (y < top + width || y > bottom - width || left + width > right - width) {
            Span(y, left, right, pen);
            continue;
        }
        Span(y, left, left + width - 1, pen);
        if (fill) Span(y, left + width, right - width, brush);
        Span(y, right - width + 1, right, pen);
    }
    Touch(left, top, right, bottom);
}

namespace {

// Half the width of an ellipse of half axes a and b at a distance dy from its
// centre across. Precise: without 1 - t^2, which loses all but a few digits
// near the top of an ellipse millions of pixels high.
double HalfWidth(double a, double b, double dy, bool precise) {
    if (precise) {
        const double d = std::fabs(dy);
        return d >= b ? 0 : a / b * std::sqrt((b - d) * (b + d));
    }
    const double t = dy / b;
    return a * std::sqrt(std::max(0.0, 1.0 - t * t));
}

// Unsigned 128-bit integers, as far as the discs below need them, without a
// 128-bit type.
struct Wide {
    std::uint64_t Hi = 0, Lo = 0;
    friend bool operator<=(Wide a, Wide b) { return a.Hi != b.Hi ? a.Hi < b.Hi : a.Lo <= b.Lo; }
    double ToDouble() const { return static_cast<double>(Hi) * 18446744073709551616.0 + static_cast<double>(Lo); }
};

Wide Square(std::uint64_t v) {
    const std::uint64_t lo = v & 0xFFFFFFFFu, hi = v >> 32;
    const std::uint64_t ll = lo * lo, lh = lo * hi, hh = hi * hi;
    const std::uint64_t middle = (ll >> 32) + ((lh & 0xFFFFFFFFu) << 1);
    return {hh + ((lh >> 32) << 1) + (middle >> 32), (middle << 32) | (ll & 0xFFFFFFFFu)};
}

Wide Minus(Wide a, Wide b) {  // a >= b
    return {a.Hi - b.Hi - (a.Lo < b.Lo ? 1 : 0), a.Lo - b.Lo};
}

// floor(sqrt(n)) for n below 2^124: a double's estimate, put right in
// integers.
std::uint64_t SquareRoot(Wide n) {
    auto root = static_cast<std::uint64_t>(std::sqrt(n.ToDouble()));
    // Within a few hundred of the root: one Newton step in doubles brings it
    // within one.
    const Wide square = Square(root);
    const double error = square <= n ? Minus(n, square).ToDouble() : -Minus(square, n).ToDouble();
    if (root > 0) {
        root = static_cast<std::uint64_t>(static_cast<double>(root) + std::floor(error / (2.0 * static_cast<double>(root))));
    }
    while (!(Square(root) <= n)) --root;
    while (Square(root + 1) <= n) ++root;
    return root;
}

}  // namespace

void PixelCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    EllipseBox(x1, y1, x2, y2, false);
}

void PixelCanvas::WideEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    // Up to millions of pixels across, exactly as Ellipse draws it.
    constexpr std::int64_t Huge = std::int64_t{1} << 24;
    const bool precise = std::abs(x2 - x1) > Huge || std::abs(y2 - y1) > Huge;
    EllipseBox(x1, y1, x2, y2, precise);
}

void PixelCanvas::EllipseBox(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                             bool precise) {
    if (!Prepare()) return;
    if (rows_.Scale != 1) {
        ScaledEllipse(x1, y1, x2, y2, precise);
        return;
    }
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
    // A circle far larger than doubles hold to the pixel, in integers: with
    // X = 2x - (left + right), Y likewise and the diameter D, the pixel lies
    // within it when X^2 + Y^2 <= D^2.
    const bool exact = precise && right - left == bottom - top;
    const std::int64_t diameter = right - left + 1;
    const std::int64_t sumX = left + right, sumY = top + bottom;
    const auto spanOf = [&](std::int64_t y) {
        RowSpan s;
        if (y < top || y > bottom) return s;
        if (exact) {
            const std::int64_t across = 2 * y - sumY;
            const std::uint64_t reach = SquareRoot(
                Minus(Square(static_cast<std::uint64_t>(diameter)),
                      Square(static_cast<std::uint64_t>(across < 0 ? -across : across))));
            const auto r = static_cast<std::int64_t>(reach);
            s.from = -((r - sumX) >> 1);  // ceil((sumX - r) / 2)
            s.to = (sumX + r) >> 1;
            return s;
        }
        const double w = HalfWidth(a, b, static_cast<double>(y) - cy, precise);
        s.from = static_cast<std::int64_t>(std::ceil(cx - w));
        s.to = static_cast<std::int64_t>(std::floor(cx + w));
        return s;
    };

    const std::uint32_t pen = PixelOf(pen_);
    const bool fill = brushStyle_ == BrushStyle::Solid;
    const std::uint32_t brush = PixelOf(brush_);
    const std::int64_t firstRow = std::max<std::int64_t>(top, 0);
    const std::int64_t lastRow = std::min(bottom, rows_.Height - 1);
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

void PixelCanvas::Dot(std::int64_t x, std::int64_t y) {
    if (!Prepare()) return;
    // Far outside, nothing; near enough that the picture's pixels of it can
    // be worked out without overflow.
    constexpr std::int64_t Far = std::int64_t{1} << 40;
    if (x < -1 || y < -1 || x > Far || y > Far) return;
    const bool scaled = rows_.Scale != 1;
    const std::int64_t left = scaled ? ToPicture(x) : x, right = scaled ? ToPicture(x + 1) - 1 : x;
    const std::int64_t top = scaled ? ToPicture(y) : y, bottom = scaled ? ToPicture(y + 1) - 1 : y;
    const std::uint32_t pen = PixelOf(pen_);
    for (std::int64_t row = std::max<std::int64_t>(top, 0);
         row <= std::min(bottom, rows_.Height - 1); ++row) {
        Span(row, left, right, pen);
    }
    Touch(left, top, right, bottom);
}

// ---------------------------------------------------------------- finer pixels

std::int64_t PixelCanvas::PenWidth() const {
    // One view pixel, in whole pixels of the picture: halves round up, so
    // that a line is never lighter than at the designed scale (2 at 150%).
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(rows_.Scale + 0.5)));
}

std::int64_t PixelCanvas::ToPicture(std::int64_t v) const {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(v) * rows_.Scale + 0.5));
}

void PixelCanvas::ScaledEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                                bool precise) {
    const std::int64_t left = ToPicture(std::min(x1, x2)), right = ToPicture(std::max(x1, x2));
    const std::int64_t top = ToPicture(std::min(y1, y2)), bottom = ToPicture(std::max(y1, y2));
    if (left >= right || top >= bottom) return;

    // Pixels whose centres lie within the ellipse inscribed in the box: the
    // pen's where they lie within the pen's width of its edge, the brush's
    // inside that, so the rim is a smooth band of even width.
    const double width = static_cast<double>(PenWidth());
    const double a = static_cast<double>(right - left) / 2,
                 b = static_cast<double>(bottom - top) / 2;
    const double cx = static_cast<double>(left + right) / 2;
    const double cy = static_cast<double>(top + bottom) / 2;
    const double ai = a - width, bi = b - width;
    const std::uint32_t pen = PixelOf(pen_);
    const bool fill = brushStyle_ == BrushStyle::Solid;
    const std::uint32_t brush = PixelOf(brush_);
    const std::int64_t firstRow = std::max<std::int64_t>(top, 0);
    const std::int64_t lastRow = std::min(bottom, rows_.Height) - 1;
    for (std::int64_t y = firstRow; y <= lastRow; ++y) {
        const double dy = static_cast<double>(y) + 0.5 - cy;
        const double t = dy / b;
        if (precise ? std::fabs(dy) > b : t * t > 1) continue;
        const double w = precise ? HalfWidth(a, b, dy, true) : a * std::sqrt(1 - t * t);
        const auto from = static_cast<std::int64_t>(std::ceil(cx - w - 0.5));
        const auto to = static_cast<std::int64_t>(std::floor(cx + w - 0.5));
        if (from > to) continue;
        const double ti = bi > 0 ? dy / bi : 1;
        if (ai <= 0 || (precise ? std::fabs(dy) >= bi : ti * ti >= 1)) {
            Span(y, from, to, pen);
            continue;
        }
        const double wi = precise ? HalfWidth(ai, bi, dy, true) : ai * std::sqrt(1 - ti * ti);
        // strictly inside the inner edge
        const auto innerFrom = static_cast<std::int64_t>(std::floor(cx - wi - 0.5)) + 1;
        const auto innerTo = static_cast<std::int64_t>(std::ceil(cx + wi - 0.5)) - 1;
        if (innerFrom > innerTo) {
            Span(y, from, to, pen);
            continue;
        }
        Span(y, from, innerFrom - 1, pen);
        if (fill) Span(y, innerFrom, innerTo, brush);
        Span(y, innerTo + 1, to, pen);
    }
    Touch(left, top, right - 1, bottom - 1);
}

// ---------------------------------------------------------------- lines

void PixelCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    penX_ = x;
    penY_ = y;
}

void PixelCanvas::WideLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    penX_ = x1;
    penY_ = y1;
    if (!Prepare()) return;
    if (rows_.Scale == 1) {
        Line(x0, y0, x1, y1);
    } else {
        ScaledLine(x0, y0, x1, y1, PenWidth());
    }
}

void PixelCanvas::Triangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                           std::int32_t x2, std::int32_t y2) {
    WideTriangle(x0, y0, x1, y1, x2, y2);
}

void PixelCanvas::WideTriangle(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                               std::int64_t x2, std::int64_t y2) {
    penX_ = x0;
    penY_ = y0;
    if (!Prepare()) return;
    if (rows_.Scale == 1) {
        Line(x0, y0, x1, y1);
        Line(x1, y1, x2, y2);
        Line(x2, y2, x0, y0);
        return;
    }
    const std::int64_t width = PenWidth();
    ScaledLine(x0, y0, x1, y1, width);
    ScaledLine(x1, y1, x2, y2, width);
    ScaledLine(x2, y2, x0, y0, width);
}

void PixelCanvas::LineTo(std::int32_t x, std::int32_t y) {
    const std::int64_t x0 = penX_, y0 = penY_;
    penX_ = x;
    penY_ = y;
    if (!Prepare()) return;
    if (rows_.Scale == 1) {
        Line(x0, y0, x, y);
        return;
    }
    ScaledLine(x0, y0, x, y, PenWidth());
}

namespace {

// The smallest integer not below v, for |v| < 2^62.
std::int64_t Ceil(double v) {
    const auto i = static_cast<std::int64_t>(v);
    return static_cast<double>(i) < v ? i + 1 : i;
}

}  // namespace

// At a finer density a line joins the centres of its end points' view pixels,
// the pen's width across, with square ends that reach half the pen's width
// beyond them. It is worked out from its end points in one fixed order, so
// it covers the same pixels whichever way it is drawn: an edge that two
// triangles share is drawn twice over the same pixels. (At the designed
// scale the classic rule holds instead: the end point is left out.)
void PixelCanvas::ScaledLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                             std::int64_t width) {
    if (x0 == x1 && y0 == y1) return;
    const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
    // Along the major axis a, across it b, from the end with the smaller a.
    std::int64_t a0 = steep ? y0 : x0, b0 = steep ? x0 : y0;
    std::int64_t a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const double scale = rows_.Scale;
    constexpr std::int64_t Near = std::int64_t{1} << 24;
    if (static_cast<double>(width) == scale && std::abs(a0) < Near && std::abs(a1) < Near &&
        std::abs(b0) < Near && std::abs(b1) < Near) {
        WholeScaledLine(steep, a0, b0, a1, b1, width);
        return;
    }
    const double half = static_cast<double>(width) / 2;
    const auto centre = [scale](double v) { return (v + 0.5) * scale; };
    const std::int64_t majorLimit = steep ? rows_.Height : rows_.Width;
    const std::int64_t minorLimit = steep ? rows_.Width : rows_.Height;
    const std::int64_t da = a1 - a0, db = b1 - b0;
    // Far out, doubles no longer hold a position to the pixel: the line is
    // cut to the view pixels along it that can reach the picture, a few to
    // spare, its position across there worked out exactly, b0 + (a - a0) db
    // / da. The cut ends lie beyond the picture, so their square ends do
    // not show.
    double startA = static_cast<double>(a0), endA = static_cast<double>(a1);
    double across0 = static_cast<double>(b0);
    if (std::abs(a0) >= Near || std::abs(a1) >= Near || std::abs(b0) >= Near ||
        std::abs(b1) >= Near) {
        const std::int64_t spare = 4 + width;
        const std::int64_t low = -spare;
        const std::int64_t high = static_cast<std::int64_t>(static_cast<double>(majorLimit) / scale) + spare;
        if (a1 < low || a0 > high) return;
        if (a0 < low) {
            const Division d = MulDivFloor(low - a0, db, da);
            across0 = static_cast<double>(b0 + d.Quotient) +
                      static_cast<double>(d.Remainder) / static_cast<double>(da);
            startA = static_cast<double>(low);
        }
        if (a1 > high) endA = static_cast<double>(high);
    }
    const double ca0 = centre(startA), ca1 = centre(endA), cb0 = centre(across0);
    const double slope = static_cast<double>(db) / static_cast<double>(da);
    // The pixels whose centres lie in [ca0 - half, ca1 + half) along it, and
    // in [b - half, b + half) across it, b taken at the pixel's centre.
    const std::int64_t first = std::max<std::int64_t>(Ceil(ca0 - half - 0.5), 0);
    const std::int64_t last = std::min(Ceil(ca1 + half - 0.5) - 1, majorLimit - 1);
    const std::uint32_t pen = PixelOf(pen_);
    // One step along is `along` pixels in memory, one across `across`.
    const std::int64_t along = steep ? rows_.Stride : 1, acrossStep = steep ? 1 : rows_.Stride;
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (std::int64_t a = first; a <= last; ++a) {
        const double at = std::clamp(static_cast<double>(a) + 0.5, ca0, ca1);
        const std::int64_t across = Ceil(cb0 + (at - ca0) * slope - half - 0.5);
        const std::int64_t from = std::max<std::int64_t>(across, 0);
        const std::int64_t to = std::min(across + width, minorLimit) - 1;
        std::uint32_t* pixel = rows_.Bits + a * along + from * acrossStep;
        for (std::int64_t b = from; b <= to; ++b, pixel += acrossStep) Store(pixel, pen);
        if (from <= to) {
            lo = std::min(lo, from);
            hi = std::max(hi, to);
        }
    }
    TouchLine(steep, first, last, lo, hi);
}

// The same line at a whole scale s (the pen s pixels wide), in integers: the
// pixel a along it lies k/2 pixels past the start's centre, k = 2a + 1 -
// (2 a0 + 1) s clamped to the line, and its first pixel across is
// b0 s + ceil((k db - da) / (2 da)), stepped without a division.
void PixelCanvas::WholeScaledLine(bool steep, std::int64_t a0, std::int64_t b0, std::int64_t a1,
                                  std::int64_t b1, std::int64_t s) {
    const std::int64_t da = a1 - a0, db = b1 - b0, d = 2 * da;
    const std::int64_t majorLimit = steep ? rows_.Height : rows_.Width;
    const std::int64_t minorLimit = steep ? rows_.Width : rows_.Height;
    const std::int64_t first = std::max<std::int64_t>(a0 * s, 0);
    const std::int64_t last = std::min(a1 * s + s - 1, majorLimit - 1);
    if (first > last) return;
    const std::int64_t along = steep ? rows_.Stride : 1, acrossStep = steep ? 1 : rows_.Stride;
    const std::uint32_t pen = PixelOf(pen_);
    const std::int64_t kLast = 2 * da * s;
    // ceil(n / d) for d > 0, and what it leaves: q d - n in [0, d).
    const auto ceilDiv = [d](std::int64_t n, std::int64_t& rest) {
        std::int64_t q = n / d;
        if (q * d < n) ++q;
        rest = q * d - n;
        return q;
    };
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    // The pen's width across from `across`, at a along.
    const auto band = [&](std::int64_t a, std::int64_t across) {
        const std::int64_t from = std::max<std::int64_t>(across, 0);
        const std::int64_t to = std::min(across + s, minorLimit) - 1;
        std::uint32_t* pixel = rows_.Bits + a * along + from * acrossStep;
        for (std::int64_t b = from; b <= to; ++b, pixel += acrossStep) Store(pixel, pen);
        if (from <= to) {
            lo = std::min(lo, from);
            hi = std::max(hi, to);
        }
    };
    if (da == 1) {
        // A step to a neighbour, as most of a fine mesh's lines are: there
        // ceil((k db - 1) / 2) is floor(k db / 2), a shift.
        for (std::int64_t a = first; a <= last; ++a) {
            const std::int64_t k = std::clamp(2 * a + 1 - (2 * a0 + 1) * s, std::int64_t{0}, kLast);
            band(a, b0 * s + ((k * db) >> 1));
        }
        TouchLine(steep, first, last, lo, hi);
        return;
    }
    std::int64_t k = std::clamp(2 * first + 1 - (2 * a0 + 1) * s, std::int64_t{0}, kLast);
    std::int64_t rest = 0;
    std::int64_t q = ceilDiv(k * db - da, rest);
    for (std::int64_t a = first; a <= last; ++a) {
        band(a, b0 * s + q);
        // The next pixel's k: two more, within the line.
        const std::int64_t next =
            std::clamp(2 * (a + 1) + 1 - (2 * a0 + 1) * s, std::int64_t{0}, kLast);
        if (next != k) {
            rest -= (next - k) * db;
            k = next;
            while (rest < 0) {
                ++q;
                rest += d;
            }
            while (rest >= d) {
                --q;
                rest -= d;
            }
        }
    }
    TouchLine(steep, first, last, lo, hi);
}

void PixelCanvas::Line(std::int64_t x0, std::int64_t y0, std::int64_t x, std::int64_t y) {
    const std::int64_t dx = x - x0, dy = y - y0;
    if (dx == 0 && dy == 0) return;
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
        // One step to a neighbour, as most of a fine mesh's lines are: the
        // start pixel alone.
        if (x0 >= 0 && x0 < rows_.Width && y0 >= 0 && y0 < rows_.Height) {
            Store(rows_.Bits + y0 * rows_.Stride + x0, PixelOf(pen_));
            Touch(x0, y0, x0, y0);
        }
        return;
    }

    // Steps along the longer axis, from the start point up to the end point
    // (left out); the other coordinate at step t is round(t * minor / major),
    // halves upwards. Only the steps that fall inside the picture are visited.
    const bool steep = std::abs(dy) > std::abs(dx);
    const std::int64_t major = steep ? std::abs(dy) : std::abs(dx);
    const std::int64_t minor = steep ? dx : dy;
    const std::int64_t step = (steep ? dy : dx) > 0 ? 1 : -1;
    const std::int64_t majorStart = steep ? y0 : x0;
    const std::int64_t minorStart = steep ? x0 : y0;
    const std::int64_t majorLimit = steep ? rows_.Height : rows_.Width;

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
    std::int64_t offset = 0, remainder = 0;
    if (tFirst < (std::int64_t{1} << 62) / (major + 1)) {
        // |minor| <= major, so 2 t minor + major stays below 2^63.
        const std::int64_t numerator = 2 * tFirst * minor + major;
        offset = numerator / denominator;
        remainder = numerator % denominator;
        if (remainder < 0) {
            remainder += denominator;
            --offset;
        }
    } else {
        // t minor = q major + r, so 2 t minor + major = 2 q major + (2 r + major).
        const Division d = MulDivFloor(tFirst, minor, major);
        offset = d.Quotient;
        remainder = 2 * d.Remainder + major;
        if (remainder >= denominator) {
            remainder -= denominator;
            ++offset;
        }
    }
    const std::int64_t increment = 2 * minor;

    const std::uint32_t pen = PixelOf(pen_);
    const std::int64_t minorLimit = steep ? rows_.Width : rows_.Height;
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (std::int64_t t = tFirst; t <= tLast; ++t) {
        const std::int64_t m = majorStart + step * t;
        const std::int64_t n = minorStart + offset;
        if (n >= 0 && n < minorLimit) {
            Store(rows_.Bits + (steep ? m * rows_.Stride + n : n * rows_.Stride + m), pen);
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
    const std::int64_t m0 = majorStart + step * tFirst, m1 = majorStart + step * tLast;
    TouchLine(steep, std::min(m0, m1), std::max(m0, m1), lo, hi);
}

}  // namespace plotting
