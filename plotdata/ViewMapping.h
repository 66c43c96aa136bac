// The fixed mapping between world units (those of the input file, y upwards)
// and the pixels of the views (origin top left, y downwards).
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace plotdata {

inline constexpr int PixelsPerUnit = 150;
inline constexpr int OriginX = 1;  // world x that lands on the view centre
inline constexpr int OriginY = 0;  // world y that lands on the view centre

struct ViewPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const ViewPoint&, const ViewPoint&) = default;
};

// Rounds to the nearest integer, halves to the even neighbour. Values beyond
// the 32-bit range are clamped to it, so any real read from a file maps to a
// well-defined pixel position.
std::int32_t RoundToView(double value);

// The nearest whole number to v, halves to even, for |v| < 2^51: what
// std::nearbyint gives in the default rounding mode, but without a call into
// the maths library, so that a mesh's millions of positions map quickly.
// Adding 1.5 * 2^52 leaves no bits below the units; taking it off again is
// exact. (Where doubles are evaluated wider, the sum keeps its fraction, so
// the library does it there.)
inline double NearestWhole(double v) {
#if FLT_EVAL_METHOD == 0
    constexpr double Shift = 6755399441055744.0;  // 1.5 * 2^52
    return (v + Shift) - Shift;
#else
    return std::nearbyint(v);
#endif
}

// round((value - origin) * PixelsPerUnit) as an x87 extended real with its
// 64-bit mantissa gives it: the difference and the product each rounded to 64
// significant bits, then to an integer, halves to even. Computed in integers,
// so every compiler and processor gives the same pixel. The result is clamped
// to +-2^40, wide enough that adding a 32-bit centre and clamping afterwards
// gives the clamped true position. NaN maps to 0.
enum class Origin { Zero, One };  // OriginY and lengths; OriginX
std::int64_t ScaledOffsetExactly(double value, Origin origin);
inline std::int64_t ScaledOffset(double value, Origin origin) {
    // Quickly, in doubles: the product lies within |product| * 2^-51 of the
    // true one, as the extended one does, so unless it lies that close to a
    // half both round to the same integer. Only near halves (and far out)
    // is the exact emulation needed.
    const double product = (value - (origin == Origin::One ? 1.0 : 0.0)) * PixelsPerUnit;
    if (std::fabs(product) < 1099511627776.0) {  // 2^40
        const double rounded = NearestWhole(product);
        if (std::fabs(product - rounded) < 0.5 - 1.0 / 512) {
            return static_cast<std::int64_t>(rounded);
        }
    }
    return ScaledOffsetExactly(value, origin);
}

// A view position that may lie beyond the 32-bit range, for a view zoomed
// far in or a world point far out: within the mapping's reach of its centre
// on either axis, clamped there.
struct WidePoint {
    std::int64_t X = 0;
    std::int64_t Y = 0;
    friend bool operator==(const WidePoint&, const WidePoint&) = default;
};

// A view position before it is rounded to pixels: where a world point truly
// lies in the view, in view units.
struct TruePoint {
    double X = 0;
    double Y = 0;
};

// How far from the view's centre positions are kept: at the designed scale
// as its extended reals round them, zoomed as far as doubles round them to
// whole pixels with room to spare in 64 bits. (Doubles this far out are some
// sixteen pixels apart: the rounding of the product itself moves points this
// far out by more than a pixel.)
inline constexpr std::int64_t DesignedReach = std::int64_t{1} << 40;
inline constexpr std::int64_t ZoomedReach = std::int64_t{1} << 56;

// How far the views zoom: from 10^-12 of the designed scale to 10^12 times
// it, where a view pixel still spans some thirty doubles near 1.
inline constexpr double MinScale = PixelsPerUnit * 1e-12;
inline constexpr double MaxScale = PixelsPerUnit * 1e12;

// A box in world units; empty while MinX > MaxX.
struct WorldBox {
    double MinX = 1, MinY = 1, MaxX = -1, MaxY = -1;
    bool Empty() const { return MinX > MaxX || MinY > MaxY; }
    void Add(double x, double y, double halfSize = 0);
    // Points alone (anything with X and Y), as Add takes them one by one but
    // far quicker: plain minima and maxima of the finite ones.
    template <typename Point>
    void AddPoints(const Point* points, std::size_t count) {
        constexpr double Big = std::numeric_limits<double>::max();
        double minX = Big, minY = Big, maxX = -Big, maxY = -Big;
        bool any = false;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = points[i].X, y = points[i].Y;
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            any = true;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        if (!any) return;
        Add(minX, minY);
        Add(maxX, maxY);
    }
};

// The mapping of all three views: a scale (view pixels a world unit) and the
// world point at the view's centre. Its designed state, 150 pixels a unit
// with world (OriginX, OriginY) at the centre, rounds exactly as the 64-bit
// mantissa does; any other (a view zoomed or panned) rounds the double
// product, halves to even.
struct ViewMapping {
    // View position of the world point at the centre; (0, 0) until the
    // first plot run sets it.
    std::int32_t CenterX = 0;
    std::int32_t CenterY = 0;
    double Scale = PixelsPerUnit;
    double WorldX = OriginX;  // the world point at (CenterX, CenterY), before the pan
    double WorldY = OriginY;
    // Whole view pixels the picture has been moved by since the last zoom:
    // added after rounding, so that a drag moves every pixel by as much.
    std::int64_t PanX = 0;
    std::int64_t PanY = 0;

    // The designed scale and world centre: rounded as designed.
    bool DesignedScale() const {
        return Scale == PixelsPerUnit && WorldX == OriginX && WorldY == OriginY;
    }
    // The designed mapping, not moved either.
    bool Designed() const { return DesignedScale() && PanX == 0 && PanY == 0; }
    void SetDesigned() {
        Scale = PixelsPerUnit, WorldX = OriginX, WorldY = OriginY;
        PanX = PanY = 0;
    }

    void SetCenter(std::int32_t viewWidth, std::int32_t viewHeight);

    // The largest scale (within the limits) that shows the box in a view of
    // that size with `margin` pixels to spare on every side, centred on it;
    // a box of no extent is centred at the designed scale, and no box at all
    // gives the designed mapping.
    void FitTo(const WorldBox& box, std::int32_t viewWidth, std::int32_t viewHeight, double margin);
    // Zooms by `factor` (within the limits) about a view position, which
    // keeps its world point.
    void ZoomAbout(double factor, double X, double Y);
    // Moves the picture by (dx, dy) view pixels.
    void Pan(std::int64_t dx, std::int64_t dy);

    // Positions and lengths clamped to the 32-bit range.
    ViewPoint PointToView(double x, double y) const {
        const WidePoint p = WidePointToView(x, y);
        return {Clamped(p.X), Clamped(p.Y)};
    }
    std::int32_t LengthToView(double length) const;
    // The same unclamped, but to the reach beyond the centre.
    WidePoint WidePointToView(double x, double y) const {
        // The scaled offset is rounded once, before the (integer) centre is added.
        if (DesignedScale()) {
            return {ScaledOffset(x, Origin::One) + CenterX + PanX,
                    CenterY + PanY - ScaledOffset(y, Origin::Zero)};
        }
        return ZoomedPointToView(x, y);
    }
    std::int64_t WideLengthToView(double length) const;
    // The same before rounding: the scaled offset from the world centre in
    // doubles, the whole centre and pan added after it, as the rounded
    // positions have them. What is not a number goes to the centre, as it
    // does there, and what lies beyond the doubles to the reach; nothing
    // else is clamped.
    TruePoint TruePointToView(double x, double y) const {
        return {TrueOffset((x - WorldX) * Scale) + static_cast<double>(CenterX + PanX),
                static_cast<double>(CenterY + PanY) - TrueOffset((y - WorldY) * Scale)};
    }
    double TrueLengthToView(double length) const { return TrueOffset(length * Scale); }
    std::int64_t Reach() const { return DesignedScale() ? DesignedReach : ZoomedReach; }
    // Whether the position lies within reach, short of where it is clamped.
    bool WithinReach(const WidePoint& p) const {
        const std::int64_t reach = Reach();
        const std::int64_t x = p.X - CenterX - PanX, y = p.Y - CenterY - PanY;
        return x > -reach && x < reach && y > -reach && y < reach;
    }
    // For a zoomed view (not only panned): the three corners of a triangle as WidePointToView
    // maps them, when every one lies near the centre (within 2^51 pixels,
    // well within reach), where the rounding is plain; false when one does
    // not, or is not a number (they are then to be mapped one by one). The
    // quick way of a big mesh drawn again at a new zoom.
    bool NearCornersToView(double ax, double ay, double bx, double by, double cx, double cy,
                           WidePoint (&corners)[3]) const {
        if (DesignedScale()) return false;  // its own rounding, in extended reals
        const double px[3] = {(ax - WorldX) * Scale, (bx - WorldX) * Scale, (cx - WorldX) * Scale};
        const double py[3] = {(ay - WorldY) * Scale, (by - WorldY) * Scale, (cy - WorldY) * Scale};
        bool allNear = true;
        for (int i = 0; i < 3; ++i) {
            allNear &= std::fabs(px[i]) < NearProduct;
            allNear &= std::fabs(py[i]) < NearProduct;
        }
        if (!allNear) return false;
        for (int i = 0; i < 3; ++i) {
            corners[i] = {static_cast<std::int64_t>(NearestWhole(px[i])) + CenterX + PanX,
                          CenterY + PanY - static_cast<std::int64_t>(NearestWhole(py[i]))};
        }
        return true;
    }
    // Zoomed products below this are rounded plainly (NearestWhole).
    static constexpr double NearProduct = 2251799813685248.0;  // 2^51

    // The ends of the line between two world points; an end that lies
    // beyond reach is moved along the line to within half of it, so that the
    // line keeps its slope rather than bending to where its end is clamped.
    // False when no part of the line lies that close.
    bool WideSegmentToView(double x0, double y0, double x1, double y1, WidePoint& from,
                           WidePoint& to) const;

    double ViewToWorldX(double X) const;
    double ViewToWorldY(double Y) const;

private:
    double TrueOffset(double product) const {
        if (std::isnan(product)) return 0;
        const auto reach = static_cast<double>(Reach());
        return std::isinf(product) ? (product < 0 ? -reach : reach) : product;
    }
    WidePoint ZoomedPointToView(double x, double y) const;
    static std::int32_t Clamped(std::int64_t v) {
        return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    }
};

// A world value as the pointer read-out shows it: the general number format,
// at most 15 significant digits, trailing zeros removed, no point for whole
// values, scientific form only for very large or very small magnitudes.
std::string ReadoutText(double value, std::string_view decimalSeparator = ".");

}  // namespace plotdata
