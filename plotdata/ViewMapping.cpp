#include "ViewMapping.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace plotdata {

namespace {

constexpr std::int64_t WideLimit = DesignedReach;
constexpr double Largest = std::numeric_limits<double>::max();

std::int32_t ClampToView(std::int64_t value) {
    using Limits = std::numeric_limits<std::int32_t>;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, Limits::min(), Limits::max()));
}

// A real as sign, integer magnitude and binary exponent: Negative ? -1 : 1
// times Mantissa * 2^Exponent.
struct Binary {
    bool Negative = false;
    std::uint64_t Mantissa = 0;
    int Exponent = 0;
};

Binary Decompose(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const bool negative = (bits >> 63) != 0;
    if (biased == 0) return {negative, fraction, -1074};  // subnormal
    return {negative, fraction | std::uint64_t{1} << 52, biased - 1075};
}

// Mantissa * 150, rounded to 64 significant bits, halves to even, as the
// extended multiplication rounds it.
Binary TimesPixelsPerUnit(Binary value) {
    static_assert(PixelsPerUnit == 150);
    // The 71-bit product in two words, from 32-bit halves: no 128-bit type.
    const std::uint64_t low32 = (value.Mantissa & 0xFFFFFFFFu) * PixelsPerUnit;
    const std::uint64_t high32 = (value.Mantissa >> 32) * PixelsPerUnit;
    const std::uint64_t lo = value.Mantissa * PixelsPerUnit;  // modulo 2^64
    const std::uint64_t hi = (high32 + (low32 >> 32)) >> 32;
    if (hi == 0) return {value.Negative, lo, value.Exponent};

    int shift = std::bit_width(hi);  // bits beyond the 64 kept
    const std::uint64_t dropped = lo & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    std::uint64_t kept = (lo >> shift) | (hi << (64 - shift));
    if (dropped > half || (dropped == half && (kept & 1) != 0)) {
        if (++kept == 0) {  // carried into a 65th bit
            kept = std::uint64_t{1} << 63;
            ++shift;
        }
    }
    return {value.Negative, kept, value.Exponent + shift};
}

// Rounds to an integer, halves to even.
std::int64_t RoundToInteger(Binary value) {
    std::uint64_t magnitude = 0;
    if (value.Exponent >= 0) {
        magnitude = value.Mantissa << value.Exponent;  // callers keep this below 2^48
    } else if (value.Exponent > -64) {
        const int shift = -value.Exponent;
        magnitude = value.Mantissa >> shift;
        const std::uint64_t rest = value.Mantissa & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (magnitude & 1) != 0)) ++magnitude;
    } else if (value.Exponent == -64) {
        magnitude = value.Mantissa > std::uint64_t{1} << 63 ? 1 : 0;  // below 1; a half goes to 0
    }
    const auto signedMagnitude = static_cast<std::int64_t>(magnitude);
    return value.Negative ? -signedMagnitude : signedMagnitude;
}

}  // namespace

std::int64_t ScaledOffsetExactly(double value, Origin origin) {
    if (std::isnan(value)) return 0;
    if (std::fabs(value) >= static_cast<double>(WideLimit)) {
        return value < 0 ? -WideLimit : WideLimit;
    }
    Binary offset = Decompose(value);
    static_assert(OriginX == 1 && OriginY == 0);
    if (origin == Origin::One) {
        // Below 2^-11 the offset lies within 2^-11 of -1, and its product
        // within 0.08 of -150, whatever the rounding on the way.
        if (std::fabs(value) < 1.0 / 2048) return -PixelsPerUnit;
        // Here the exponent lies in [-63, -13]: the difference is exact in 64
        // bits, as it is in the extended real.
        const std::uint64_t one = std::uint64_t{1} << -offset.Exponent;
        if (offset.Negative) {
            offset.Mantissa += one;
        } else if (offset.Mantissa >= one) {
            offset.Mantissa -= one;
        } else {
            offset.Mantissa = one - offset.Mantissa;
            offset.Negative = true;
        }
    }
    return std::clamp(RoundToInteger(TimesPixelsPerUnit(offset)), -WideLimit, WideLimit);
}

std::int32_t RoundToView(double value) {
    if (std::isnan(value)) return 0;
    // The default rounding mode is to nearest, ties to even.
    return ClampToView(static_cast<std::int64_t>(std::nearbyint(
        std::clamp(value, static_cast<double>(-WideLimit), static_cast<double>(WideLimit)))));
}

void ViewMapping::SetCenter(std::int32_t viewWidth, std::int32_t viewHeight) {
    CenterX = RoundToView(static_cast<double>(viewWidth) / 2);
    CenterY = RoundToView(static_cast<double>(viewHeight) / 2);
}

namespace {

// round((value - origin) * scale), halves to even, in doubles, within the
// zoomed reach.
std::int64_t ScaledBy(double value, double origin, double scale) {
    const double product = (value - origin) * scale;
    if (std::isnan(product)) return 0;
    if (std::fabs(product) < ViewMapping::NearProduct) {
        return static_cast<std::int64_t>(NearestWhole(product));
    }
    // Far out: doubles from 2^52 on are whole already.
    const double limit = static_cast<double>(ZoomedReach);
    return static_cast<std::int64_t>(std::nearbyint(std::clamp(product, -limit, limit)));
}

}  // namespace

WidePoint ViewMapping::ZoomedPointToView(double x, double y) const {
    return {ScaledBy(x, WorldX, Scale) + CenterX + PanX,
            CenterY + PanY - ScaledBy(y, WorldY, Scale)};
}

bool ViewMapping::WideSegmentToView(double x0, double y0, double x1, double y1, WidePoint& from,
                                    WidePoint& to) const {
    from = WidePointToView(x0, y0);
    to = WidePointToView(x1, y1);
    if (WithinReach(from) && WithinReach(to)) return true;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
        return true;  // clamped as they are
    }
    // Clipped to the world box whose offsets lie within half the reach
    // (Liang-Barsky), in halves of world units so that no difference
    // overflows.
    const double half = static_cast<double>(Reach()) / 4 / Scale;
    const double minU = WorldX / 2 - half, maxU = WorldX / 2 + half;
    const double minV = WorldY / 2 - half, maxV = WorldY / 2 + half;
    // From the end nearer the box's centre (the same whichever way the line
    // runs): the other's crossing then lies at a small parameter, which
    // keeps its digits, and is worked out along the slope from that end.
    const auto distance = [&](double x, double y) {
        return std::max(std::fabs(x / 2 - WorldX / 2), std::fabs(y / 2 - WorldY / 2));
    };
    const double d0 = distance(x0, y0), d1 = distance(x1, y1);
    const bool swapped = d1 < d0 || (d0 == d1 && (x1 < x0 || (x1 == x0 && y1 < y0)));
    if (swapped) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        std::swap(from, to);
    }
    const double u0 = x0 / 2, v0 = y0 / 2, u1 = x1 / 2, v1 = y1 / 2;
    const double du = u1 - u0, dv = v1 - v0;
    double t0 = 0, t1 = 1;
    // Which coordinate bounds each end, and at what value: 0 none, 1 u, 2 v.
    int axis0 = 0, axis1 = 0;
    double edge0 = 0, edge1 = 0;
    const auto clip = [&](double p, double q, int axis, double edge) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t0) t0 = t, axis0 = axis, edge0 = edge;
        } else if (t < t1) {
            t1 = t, axis1 = axis, edge1 = edge;
        }
        return t0 <= t1;
    };
    if (!(clip(-du, u0 - minU, 1, minU) && clip(du, maxU - u0, 1, maxU) &&
          clip(-dv, v0 - minV, 2, minV) && clip(dv, maxV - v0, 2, maxV))) {
        return false;
    }
    const auto at = [&](int axis, double edge) {
        const double u = axis == 1 ? edge : u0 + (edge - v0) * (du / dv);
        const double v = axis == 2 ? edge : v0 + (edge - u0) * (dv / du);
        return WidePointToView(std::clamp(u, minU, maxU) * 2, std::clamp(v, minV, maxV) * 2);
    };
    if (axis0 != 0) from = at(axis0, edge0);
    if (axis1 != 0) to = at(axis1, edge1);
    if (swapped) std::swap(from, to);
    return true;
}

std::int64_t ViewMapping::WideLengthToView(double length) const {
    if (DesignedScale()) return ScaledOffset(length, Origin::Zero);
    return ScaledBy(length, 0, Scale);
}

std::int32_t ViewMapping::LengthToView(double length) const {
    return ClampToView(WideLengthToView(length));
}

void WorldBox::Add(double x, double y, double halfSize) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    halfSize = std::isfinite(halfSize) ? std::fabs(halfSize) : 0;
    if (Empty()) {
        MinX = MaxX = x;
        MinY = MaxY = y;
    }
    // Near the largest doubles the sides are kept finite.
    MinX = std::min(MinX, std::max(x - halfSize, -Largest));
    MaxX = std::max(MaxX, std::min(x + halfSize, Largest));
    MinY = std::min(MinY, std::max(y - halfSize, -Largest));
    MaxY = std::max(MaxY, std::min(y + halfSize, Largest));
}

void ViewMapping::FitTo(const WorldBox& box, std::int32_t viewWidth, std::int32_t viewHeight,
                        double margin) {
    SetDesigned();
    if (box.Empty()) return;
    // A box with a side that is not finite (made by hand) keeps the finite
    // part of its extent.
    const auto finite = [](double v) { return std::clamp(v, -Largest, Largest); };
    const double minX = finite(box.MinX), maxX = finite(box.MaxX);
    const double minY = finite(box.MinY), maxY = finite(box.MaxY);
    if (std::isnan(minX + maxX + minY + maxY)) return;
    // Halves, so that nothing overflows even for the largest doubles.
    WorldX = minX / 2 + maxX / 2;
    WorldY = minY / 2 + maxY / 2;
    const double halfWidth = maxX / 2 - minX / 2, halfHeight = maxY / 2 - minY / 2;
    if (!(halfWidth > 0 || halfHeight > 0)) return;
    const double room = std::max(1.0, viewWidth - 2 * margin);
    const double roomHigh = std::max(1.0, viewHeight - 2 * margin);
    double scale = MaxScale;
    if (halfWidth > 0) scale = std::min(scale, room / 2 / halfWidth);
    if (halfHeight > 0) scale = std::min(scale, roomHigh / 2 / halfHeight);
    Scale = std::clamp(scale, MinScale, MaxScale);
}

void ViewMapping::ZoomAbout(double factor, double X, double Y) {
    const double x = ViewToWorldX(X), y = ViewToWorldY(Y);
    Scale = std::clamp(Scale * factor, MinScale, MaxScale);
    WorldX = x - (X - CenterX) / Scale;
    WorldY = y - (CenterY - Y) / Scale;
    PanX = PanY = 0;
}

void ViewMapping::Pan(std::int64_t dx, std::int64_t dy) {
    PanX += dx;
    PanY += dy;
}

double ViewMapping::ViewToWorldX(double X) const {
    return (X - static_cast<double>(CenterX + PanX)) / Scale + WorldX;
}

double ViewMapping::ViewToWorldY(double Y) const {
    return (static_cast<double>(CenterY + PanY) - Y) / Scale + WorldY;
}

std::string ReadoutText(double value, std::string_view decimalSeparator) {
    constexpr int Precision = 15;
    if (value == 0) return "0";  // no "-0"
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");

    // Fifteen significant digits, correctly rounded, and the decimal exponent
    // of the first of them after rounding: "d.ddddddddddddddde[+-]xx", written
    // the same whatever the C library's locale.
    char scientific[40];
    const char* const end =
        std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value),
                      std::chars_format::scientific, Precision - 1)
            .ptr;
    std::string digits;
    const char* p = scientific;
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    ++p;
    if (*p == '+') ++p;  // from_chars takes a minus sign only
    int exponent = 0;
    std::from_chars(p, end, exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text = value < 0 ? "-" : "";
    if (exponent >= Precision || exponent < -5) {
        text += digits[0];
        if (digits.size() > 1) {
            text += decimalSeparator;
            text.append(digits, 1);
        }
        text += 'E';
        text += std::to_string(exponent);
    } else if (exponent >= 0) {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            text += digits;
            text.append(whole - digits.size(), '0');
        } else {
            text.append(digits, 0, whole);
            text += decimalSeparator;
            text.append(digits, whole);
        }
    } else {
        text += '0';
        text += decimalSeparator;
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    }
    return text;
}

}  // namespace plotdata
