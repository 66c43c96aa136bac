#include "ViewMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace plotdata {

namespace {

constexpr long double Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr long double Int32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t ClampToView(std::int64_t value) {
    using Limits = std::numeric_limits<std::int32_t>;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, Limits::min(), Limits::max()));
}

// Rounded like RoundToView, but kept in a range wide enough that adding a
// 32-bit centre and clamping afterwards gives the clamped true position.
std::int64_t RoundWide(long double value) {
    constexpr long double Limit = 1LL << 40;
    if (std::isnan(value)) return 0;
    return static_cast<std::int64_t>(std::nearbyintl(std::clamp(value, -Limit, Limit)));
}

}  // namespace

std::int32_t RoundToView(long double value) {
    if (std::isnan(value)) return 0;
    // The default rounding mode is to nearest, ties to even.
    const long double rounded = std::nearbyintl(value);
    if (rounded <= Int32Min) return std::numeric_limits<std::int32_t>::min();
    if (rounded >= Int32Max) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

void ViewMapping::SetCenter(std::int32_t viewWidth, std::int32_t viewHeight) {
    CenterX = RoundToView(static_cast<long double>(viewWidth) / 2);
    CenterY = RoundToView(static_cast<long double>(viewHeight) / 2);
}

ViewPoint ViewMapping::PointToView(double x, double y) const {
    // The scaled offset is formed in extended precision and rounded once,
    // before the (integer) centre is added.
    const std::int64_t dx = RoundWide((static_cast<long double>(x) - OriginX) * PixelsPerUnit);
    const std::int64_t dy = RoundWide((static_cast<long double>(y) - OriginY) * PixelsPerUnit);
    return {ClampToView(dx + CenterX), ClampToView(CenterY - dy)};
}

std::int32_t ViewMapping::LengthToView(double length) const {
    return RoundToView(static_cast<long double>(length) * PixelsPerUnit);
}

double ViewMapping::ViewToWorldX(std::int32_t X) const {
    return (static_cast<double>(X) - CenterX) / PixelsPerUnit + OriginX;
}

double ViewMapping::ViewToWorldY(std::int32_t Y) const {
    return (static_cast<double>(CenterY) - Y) / PixelsPerUnit + OriginY;
}

std::string ReadoutText(double value, std::string_view decimalSeparator) {
    constexpr int Precision = 15;
    if (value == 0) return "0";  // no "-0"
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");

    // Fifteen significant digits, correctly rounded, and the decimal exponent
    // of the first of them after rounding.
    char scientific[40];
    std::snprintf(scientific, sizeof scientific, "%.*e", Precision - 1, std::fabs(value));
    std::string digits;
    const char* p = scientific;
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    const int exponent = std::atoi(p + 1);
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
