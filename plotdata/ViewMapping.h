// The fixed mapping between world units (those of the input file, y upwards)
// and the pixels of the views (origin top left, y downwards).
#pragma once

#include <cstdint>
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

// round((value - origin) * PixelsPerUnit) as an x87 extended real with its
// 64-bit mantissa gives it: the difference and the product each rounded to 64
// significant bits, then to an integer, halves to even. Computed in integers,
// so every compiler and processor gives the same pixel. The result is clamped
// to +-2^40, wide enough that adding a 32-bit centre and clamping afterwards
// gives the clamped true position. NaN maps to 0.
enum class Origin { Zero, One };  // OriginY and lengths; OriginX
std::int64_t ScaledOffset(double value, Origin origin);

struct ViewMapping {
    // View position of the world point (OriginX, OriginY); (0, 0) until the
    // first plot run sets it.
    std::int32_t CenterX = 0;
    std::int32_t CenterY = 0;

    void SetCenter(std::int32_t viewWidth, std::int32_t viewHeight);

    ViewPoint PointToView(double x, double y) const;
    std::int32_t LengthToView(double length) const;

    double ViewToWorldX(std::int32_t X) const;
    double ViewToWorldY(std::int32_t Y) const;
};

// A world value as the pointer read-out shows it: the general number format,
// at most 15 significant digits, trailing zeros removed, no point for whole
// values, scientific form only for very large or very small magnitudes.
std::string ReadoutText(double value, std::string_view decimalSeparator = ".");

}  // namespace plotdata
