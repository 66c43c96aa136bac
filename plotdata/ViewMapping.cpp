#include "ViewMapping.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace plotdata {

namespace {

constexpr std::int64_t WideLimit = std::int64_t{1} << 40;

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

// round((value - origin) * scale), halves to even, in doubles, within +-2^40.
std::int64_t ScaledBy(double value, double origin, double scale) {
    const double product = (value - origin) * scale;
    if (std::isnan(product)) return 0;
    const double limit = static_cast<double>(WideLimit);
    return static_cast<std::int64_t>(NearestWhole(std::clamp(product, -limit, limit)));
}

}  // namespace

WidePoint ViewMapping::ZoomedPointToView(double x, double y) const {
    return {ScaledBy(x, WorldX, Scale) + CenterX + PanX,
            CenterY + PanY - ScaledBy(y, WorldY, Scale)};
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
    MinX = std::min(MinX, x - halfSize);
    MaxX = std::max(MaxX, x + halfSize);
    MinY = std::min(MinY, y - halfSize);
    MaxY = std::max(MaxY, y + halfSize);
}

void ViewMapping::FitTo(const WorldBox& box, std::int32_t viewWidth, std::int32_t viewHeight,
                        double margin) {
    SetDesigned();
    if (box.Empty()) return;
    WorldX = box.MinX / 2 + box.MaxX / 2;
    WorldY = box.MinY / 2 + box.MaxY / 2;
    const double width = box.MaxX - box.MinX, height = box.MaxY - box.MinY;
    if (!(width > 0 || height > 0) || !std::isfinite(width) || !std::isfinite(height)) return;
    const double room = std::max(1.0, viewWidth - 2 * margin);
    const double roomHigh = std::max(1.0, viewHeight - 2 * margin);
    double scale = MaxScale;
    if (width > 0) scale = std::min(scale, room / width);
    if (height > 0) scale = std::min(scale, roomHigh / height);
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
