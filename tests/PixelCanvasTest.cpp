#include "plotting/PixelCanvas.h"

#include <gtest/gtest.h>

#include <random>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "PixelArt.h"
#include "plotdata/ViewMapping.h"
#include "plotting/FileRead.h"
#include "plotting/PlotRun.h"
#include "plotting/Redraw.h"
#include "plotting/Scene.h"

using plotting::clNone;
using plotting::clRed;
using plotting::clSkyBlue;
using plotting::clWhite;

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A canvas over white pixels in memory, with `scale` pixels a view pixel.
class Picture : public plotting::PixelCanvas {
public:
    Picture(int width, int height, double scale = 1)
        : plotting::PixelCanvas([this, scale] {
              return plotting::PixelRows{pixels_.data(), width_, width_, height_, scale};
          }),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFFFFFFFFu),
          width_(width),
          height_(height) {}

    std::uint32_t At(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y * width_ + x)] & 0xFFFFFF;
    }

private:
    std::vector<std::uint32_t> pixels_;
    std::int64_t width_, height_;
};

using testing_support::PixelChar;

// The picture as rows of characters: '.' white, '#' black, 'r' red, 'b' sky blue.
std::string Art(const Picture& canvas, int width, int height) {
    std::string art;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) art += PixelChar(canvas.At(x, y));
        art += '\n';
    }
    return art;
}

std::string Bounds(const plotting::PixelArea& area) {
    return std::to_string(area.Left) + "," + std::to_string(area.Top) + " " +
           std::to_string(area.Right) + "," + std::to_string(area.Bottom);
}

TEST(PixelCanvasTest, StartsWithABlackPenAndAWhiteSolidBrush) {
    Picture canvas(1, 1);
    EXPECT_EQ(canvas.PenColor(), 0u);
    EXPECT_EQ(canvas.BrushColor(), clWhite);
    EXPECT_EQ(canvas.GetBrushStyle(), plotting::BrushStyle::Solid);
    EXPECT_EQ(plotting::PixelOf(clSkyBlue), 0xFFA6CAF0u);
    EXPECT_EQ(plotting::PixelOf(clNone), 0xFF000000u);
}

TEST(PixelCanvasTest, RectangleOfThePictureSizeFramesAllFourEdges) {
    Picture canvas(7, 5);
    canvas.SetBrushColor(clRed);
    canvas.Rectangle(0, 0, 3, 3);
    canvas.SetBrushColor(clWhite);
    canvas.SetPenColor(clSkyBlue);
    canvas.Rectangle(0, 0, 7, 5);  // wipes, then frames
    canvas.MoveTo(1, 2);
    canvas.LineTo(7, 2);  // the axis: the end point is left out, so the frame stays
    EXPECT_EQ(Art(canvas, 7, 5),
              "bbbbbbb\n"
              "b.....b\n"
              "bbbbbbb\n"
              "b.....b\n"
              "bbbbbbb\n");
}

TEST(PixelCanvasTest, EllipsesFillInsideTheirRim) {
    Picture canvas(12, 9);
    canvas.SetPenColor(clNone);  // drawn black
    canvas.Ellipse(1, 1, 5, 5);  // a centre marker: radius 2 around (3, 3)
    canvas.SetPenColor(clRed);
    canvas.Ellipse(5, 0, 12, 7);
    canvas.Ellipse(3, 7, 3, 7);  // a box of no size draws nothing
    EXPECT_EQ(Art(canvas, 12, 9),
              ".......rrr..\n"
              "..##..r...r.\n"
              ".#..#r.....r\n"
              ".#..#r.....r\n"
              "..##.r.....r\n"
              "......r...r.\n"
              ".......rrr..\n"
              "............\n"
              "............\n");
}

TEST(PixelCanvasTest, LaterDiscsCoverEarlierOnes) {
    Picture canvas(9, 5);
    canvas.SetPenColor(clRed);
    canvas.Ellipse(0, 0, 5, 5);
    canvas.SetPenColor(clNone);
    canvas.Ellipse(3, 0, 8, 5);
    EXPECT_EQ(Art(canvas, 9, 5),
              ".rrr###..\n"
              "r..#...#.\n"
              "r..#...#.\n"
              "r..#...#.\n"
              ".rrr###..\n");
}

TEST(PixelCanvasTest, LinesLeaveOutTheirEndPoint) {
    Picture canvas(6, 6);
    canvas.MoveTo(0, 0);
    canvas.LineTo(5, 2);
    canvas.LineTo(1, 5);
    canvas.LineTo(0, 0);
    EXPECT_EQ(Art(canvas, 6, 6),
              "##....\n"
              "#.##..\n"
              "#...##\n"
              ".#..#.\n"
              ".###..\n"
              ".#....\n");
}

TEST(PixelCanvasTest, ExtremeShapesAreClippedInBoundedTime) {
    Picture canvas(689, 657);
    const auto start = std::chrono::steady_clock::now();
    canvas.SetPenColor(clRed);
    canvas.Ellipse(kMin, kMin, kMax, kMax);  // a disc that covers the whole picture
    EXPECT_EQ(canvas.At(0, 0), 0xFFFFFFu);
    canvas.Ellipse(kMax, kMax, kMin, kMin);
    canvas.Ellipse(0, kMax, kMin, -2147483320);
    canvas.MoveTo(kMin, kMin);
    canvas.LineTo(kMax, kMax);  // the diagonal through the picture
    EXPECT_EQ(canvas.At(5, 5), 0xFF0000u);
    EXPECT_EQ(canvas.At(600, 600), 0xFF0000u);
    EXPECT_EQ(canvas.At(6, 5), 0xFFFFFFu);
    canvas.MoveTo(kMax, 3);
    canvas.LineTo(kMin, 3);
    EXPECT_EQ(canvas.At(100, 3), 0xFF0000u);
    canvas.Rectangle(kMin, kMin, kMax, kMax);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(PixelCanvasTest, LinesFromFarOutsideKeepTheirSlope) {
    // Slopes of exactly +-1/3 from a billion pixels away: inside the picture
    // the line must pass (x, round(x / 3)) as if drawn from nearby.
    constexpr std::int32_t kFar = 3 << 29;
    Picture canvas(31, 12);
    canvas.MoveTo(-kFar, -(1 << 29));
    canvas.LineTo(kFar + 30, (1 << 29) + 10);
    canvas.SetPenColor(clRed);
    canvas.MoveTo(-kFar, (1 << 29) + 11);
    canvas.LineTo(kFar + 30, -(1 << 29) + 1);
    for (int x = 0; x < 31; ++x) {
        SCOPED_TRACE(x);
        const int y = (x + 1) / 3;
        EXPECT_EQ(canvas.At(x, y), 0u);
        EXPECT_EQ(canvas.At(x, 11 - y), 0xFF0000u);
    }
}

// Zoomed a million times and more, positions leave the 32-bit range: a line
// that crosses the picture from 2^40 or 2^54 pixels away keeps its slope and
// position, at the designed density and a finer one, and a circle far larger
// than the picture draws its visible arc where the true circle runs, however
// far beyond what doubles hold to the pixel its centre lies.
TEST(PixelCanvasTest, ShapesFromBeyondTheThirtyTwoBitRange) {
    for (const std::int64_t kFar : {std::int64_t{3} << 40, std::int64_t{3} << 54}) {
        for (const double scale : {1.0, 2.0, 1.5}) {
            SCOPED_TRACE(scale);
            SCOPED_TRACE(kFar);
            const int size = static_cast<int>(60 * scale);
            Picture far(size, size, scale), near(size, size, scale);
            // y = x / 3 + 7, from kFar pixels to either side
            far.WideLine(-kFar, -(kFar / 3) + 7, kFar, kFar / 3 + 7);
            near.MoveTo(-30, -3);
            near.LineTo(90, 37);
            EXPECT_EQ(Art(far, size, size), Art(near, size, size));
        }
    }

    // Circles whose right-hand side runs down the picture, from 2^36 and
    // 2^55 pixels away: their centre lies between pixels, r - 1/2 to the
    // left of the last column inside them, and a column of the rim is as
    // good as straight over the picture's rows.
    for (const std::int64_t radius : {std::int64_t{1} << 36, std::int64_t{1} << 55}) {
        SCOPED_TRACE(radius);
        Picture side(20, 10);
        side.SetPenColor(clNone);
        const std::int64_t cx = 10 - radius, cy = 5;  // the last column inside: cx + r - 1
        side.WideEllipse(cx - radius, cy - radius, cx + radius, cy + radius);
        std::string straight;
        for (int y = 0; y < 10; ++y) straight += ".........#..........\n";
        EXPECT_EQ(Art(side, 20, 10), straight);
    }

    // A circle of radius 2^36 pixels whose top runs through the picture.
    constexpr std::int64_t kRadius = std::int64_t{1} << 36;
    Picture canvas(80, 40);
    canvas.SetPenColor(clNone);
    const std::int64_t cx = 40, cy = 20 + kRadius;
    canvas.WideEllipse(cx - kRadius, cy - kRadius, cx + kRadius, cy + kRadius);
    for (int x = 0; x < 80; ++x) {
        SCOPED_TRACE(x);
        // The first row whose centre lies inside the true circle, in exact
        // arithmetic: (y - cy)^2 <= r^2 - (x - cx)^2, with d = cy - y.
        const long double dx = x - (cx - 0.5L);  // the box's centre lies between pixels
        const long double d = std::sqrt(static_cast<long double>(kRadius) * kRadius - dx * dx);
        const int top = static_cast<int>(std::ceil(static_cast<long double>(cy) - 0.5L - d));
        EXPECT_EQ(canvas.At(x, top), 0u);
        if (top > 0) {
            EXPECT_EQ(canvas.At(x, top - 1), 0xFFFFFFu);
        }
    }
}

TEST(PixelCanvasTest, ReportsWhatWasDrawn) {
    Picture canvas(100, 100);
    EXPECT_TRUE(canvas.TakeDirty().Empty());
    canvas.Ellipse(10, 20, 15, 30);
    canvas.MoveTo(50, 50);
    canvas.LineTo(200, 60);
    // the line is cut at the picture's edge, at y = 53
    EXPECT_EQ(Bounds(canvas.TakeDirty()), "10,20 99,53");
    EXPECT_TRUE(canvas.TakeDirty().Empty());
    canvas.Ellipse(-50, -50, -10, -10);  // wholly outside
    EXPECT_TRUE(canvas.TakeDirty().Empty());
}

// A line to a neighbouring pixel (a fine mesh's usual edge) draws its start
// alone, and nothing when the start lies outside, even where the end is in;
// the area drawn is that pixel. From every pixel of a 3 by 3 picture and its
// rim to each of the eight neighbours, and Triangle as its three lines.
TEST(PixelCanvasTest, StepsToANeighbourDrawTheStartAlone) {
    for (int y = -1; y <= 3; ++y) {
        for (int x = -1; x <= 3; ++x) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y) + " by " +
                                 std::to_string(dx) + "," + std::to_string(dy));
                    Picture canvas(3, 3);
                    canvas.MoveTo(x, y);
                    canvas.LineTo(x + dx, y + dy);
                    const bool inside = x >= 0 && x < 3 && y >= 0 && y < 3;
                    std::string expected = "...\n...\n...\n";
                    if (inside) expected[static_cast<std::size_t>(y * 4 + x)] = '#';
                    EXPECT_EQ(Art(canvas, 3, 3), expected);
                    const plotting::PixelArea drawn = canvas.TakeDirty();
                    EXPECT_EQ(drawn.Empty(), !inside);
                    if (inside) {
                        EXPECT_EQ(Bounds(drawn), Bounds({x, y, x, y}));
                    }
                }
            }
        }
    }
    Picture lines(4, 4), triangle(4, 4);
    lines.MoveTo(1, 1);
    lines.LineTo(2, 1);
    lines.LineTo(3, 3);
    lines.LineTo(1, 1);
    triangle.Triangle(1, 1, 2, 1, 3, 3);
    EXPECT_EQ(Art(triangle, 4, 4), Art(lines, 4, 4));
}

// ---------------------------------------------------------------- finer pixels

// A view of 100 by 80 pixels at 200% and 150%: frame on the picture's edge,
// lines and rims the pen's width thick (2 at both), circles smooth.
TEST(PixelCanvasTest, DrawsAtTheScreensDensity) {
    for (const double scale : {2.0, 1.5}) {
        SCOPED_TRACE(scale);
        const int width = static_cast<int>(std::ceil(100 * scale));
        const int height = static_cast<int>(std::ceil(80 * scale));
        Picture canvas(width, height, scale);
        canvas.SetPenColor(clSkyBlue);
        canvas.Rectangle(0, 0, 100, 80);
        for (const int y : {0, 1, height - 2, height - 1}) EXPECT_EQ(canvas.At(50, y), 0xA6CAF0u);
        for (const int x : {0, 1, width - 2, width - 1}) EXPECT_EQ(canvas.At(x, 50), 0xA6CAF0u);
        EXPECT_EQ(canvas.At(2, 50), 0xFFFFFFu);
        EXPECT_EQ(canvas.At(width - 3, 50), 0xFFFFFFu);
        EXPECT_EQ(canvas.At(50, 2), 0xFFFFFFu);

        // the axis: two rows, on the view pixels' places, the end left out
        canvas.MoveTo(1, 40);
        canvas.LineTo(100, 40);
        const int axis = static_cast<int>(std::floor(40.5 * scale - 1 + 0.5));
        EXPECT_EQ(canvas.At(50, axis), 0xA6CAF0u);
        EXPECT_EQ(canvas.At(50, axis + 1), 0xA6CAF0u);
        EXPECT_EQ(canvas.At(50, axis - 1), 0xFFFFFFu);
        EXPECT_EQ(canvas.At(50, axis + 2), 0xFFFFFFu);

        // A disc of view radius 30 around view (50, 40): a black rim two
        // pixels wide around a red inside, following the true circle.
        canvas.SetPenColor(clNone);
        canvas.SetBrushColor(clRed);
        canvas.Ellipse(20, 10, 80, 70);
        const double cx = 50 * scale, cy = 40 * scale, radius = 30 * scale;
        for (int degrees = 0; degrees < 360; degrees += 10) {
            SCOPED_TRACE(degrees);
            const double c = std::cos(degrees * 3.14159265358979 / 180);
            const double s = std::sin(degrees * 3.14159265358979 / 180);
            const auto at = [&](double r) {
                return canvas.At(static_cast<int>(std::floor(cx + r * c)),
                                 static_cast<int>(std::floor(cy + r * s)));
            };
            EXPECT_EQ(at(radius - 1), 0u);
            EXPECT_EQ(at(radius - 3.5), 0xFF0000u);
            if (degrees % 180 != 0) {  // not on the axis
                EXPECT_EQ(at(radius + 1.5), 0xFFFFFFu);
            }
        }
        // No staircase of 2 x 2 blocks: the rim's left edge steps by single pixels.
        int oddEdges = 0;
        for (int y = static_cast<int>(cy - radius) + 1; y < static_cast<int>(cy); ++y) {
            int x = 0;
            while (x < width && canvas.At(x, y) != 0u) ++x;
            if (x % 2 == 1) ++oddEdges;
        }
        EXPECT_GT(oddEdges, 5);
    }
}

// At a finer density a line covers the same pixels whichever way it is
// drawn, so a mesh edge shared by two triangles (drawn once each way) is no
// thicker at its ends than one drawn once.
// At whole densities a step to a neighbouring view pixel covers the pixels
// whose centres lie in the pen's band (its width across, half of it beyond
// either end) along the segment between the two view pixels' centres: the
// rule worked out here directly, for every step in and around a small view.
TEST(PixelCanvasTest, StepsToANeighbourAtWholeDensities) {
    for (const int scale : {2, 3}) {
        const int size = 4 * scale;
        for (int y = -1; y <= 4; ++y) {
            for (int x = -1; x <= 4; ++x) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (dx == 0 && dy == 0) continue;
                        SCOPED_TRACE(testing::Message() << scale << ": " << x << "," << y << " by "
                                                        << dx << "," << dy);
                        Picture canvas(size, size, scale);
                        canvas.MoveTo(x, y);
                        canvas.LineTo(x + dx, y + dy);
                        const double half = scale / 2.0;
                        const auto centre = [scale](int v) { return (v + 0.5) * scale; };
                        // along the x axis unless the step is steep; from
                        // the end with the smaller coordinate along it
                        const bool steep = dx == 0;
                        int a0 = steep ? y : x, b0 = steep ? x : y;
                        int a1 = steep ? y + dy : x + dx, b1 = steep ? x + dx : y + dy;
                        if (a1 < a0) {
                            std::swap(a0, a1);
                            std::swap(b0, b1);
                        }
                        std::string expected;
                        for (int py = 0; py < size; ++py) {
                            for (int px = 0; px < size; ++px) {
                                const double a = (steep ? py : px) + 0.5;
                                const double b = (steep ? px : py) + 0.5;
                                const double at = std::clamp(a, centre(a0), centre(a1));
                                const double line =
                                    centre(b0) + (at - centre(a0)) * (b1 - b0) / (a1 - a0);
                                const bool in = a >= centre(a0) - half && a < centre(a1) + half &&
                                                b >= line - half && b < line + half;
                                expected += in ? '#' : '.';
                            }
                            expected += '\n';
                        }
                        EXPECT_EQ(Art(canvas, size, size), expected);
                    }
                }
            }
        }
    }
}

TEST(PixelCanvasTest, LinesAtADensityCoverTheSamePixelsEitherWay) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> near(-5, 45), far(-3000000, 3000000);
    for (const double scale : {1.25, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const int size = static_cast<int>(std::ceil(40 * scale));
        const auto pixels = [&](int x0, int y0, int x1, int y1) {
            Picture canvas(size, size, scale);
            canvas.MoveTo(x0, y0);
            canvas.LineTo(x1, y1);
            return Art(canvas, size, size);
        };
        // the row of the example, and whole blocks of view pixels at 200%
        EXPECT_EQ(pixels(6, 1, 2, 1), pixels(2, 1, 6, 1));
        if (scale == 2) {
            EXPECT_EQ(pixels(2, 1, 6, 1).substr(0, 2 * 81),
                      std::string(80, '.') + "\n" + std::string(80, '.') + "\n");
            EXPECT_EQ(pixels(2, 1, 6, 1).substr(2 * 81, 81),
                      std::string(4, '.') + std::string(10, '#') + std::string(66, '.') + "\n");
        }
        for (int i = 0; i < 300; ++i) {
            auto& coordinate = i % 3 == 0 ? far : near;
            const int x0 = coordinate(random), y0 = coordinate(random);
            const int x1 = near(random), y1 = near(random);
            SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " " << x1 << "," << y1);
            EXPECT_EQ(pixels(x0, y0, x1, y1), pixels(x1, y1, x0, y0));
        }
    }
}


// ---------------------------------------------------------------- zoomed far in

// What a pixel of a view must show: one colour, or either of two where the
// true shape passes too close to the pixel's centre to tell.
struct Expected {
    std::uint32_t One = 0xFFFFFF, Other = 0xFFFFFF;
    bool Allows(std::uint32_t pixel) const { return pixel == One || pixel == Other; }
};

// Where the mapping puts a world point, rounded from the double product as
// it does, but without any limit: exact below 2^53.
struct TruePoint {
    double X = 0, Y = 0;
};
TruePoint TrueView(const plotdata::ViewMapping& view, double x, double y) {
    return {view.CenterX + view.PanX + std::nearbyint((x - view.WorldX) * view.Scale),
            view.CenterY + view.PanY - std::nearbyint((y - view.WorldY) * view.Scale)};
}

// The true disc of a circle drawn into a box of radius r around c: the
// pixels whose centres lie within r of the box's centre, the rim those with
// a neighbour outside. Returns false where the pixel is not in the disc.
bool DiscPixel(TruePoint c, double r, std::uint32_t rim, int x, int y, Expected& expected) {
    constexpr double Tie = 0.05;  // the test's own doubles are this exact
    const auto margin = [&](int px, int py) {
        const double dx = px - c.X + 0.5, dy = py - c.Y + 0.5;
        return r - std::sqrt(dx * dx + dy * dy);
    };
    if (std::fabs(x - c.X + 0.5) > r + 1 || std::fabs(y - c.Y + 0.5) > r + 1) return false;
    const double here = margin(x, y);
    if (here < -Tie) return false;
    if (here <= Tie) {
        expected = {rim, expected.One};  // the rim, or what lies below
        return true;
    }
    if (here > 1 + Tie) {  // the neighbours are inside too
        expected = {};
        return true;
    }
    bool edge = false, near = false;
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const double m = margin(x + dx, y + dy);
        edge = edge || m < -Tie;
        near = near || std::fabs(m) <= Tie;
    }
    expected = edge ? Expected{rim, rim} : near ? Expected{rim, 0xFFFFFF} : Expected{};
    return true;
}

// The three lines of a triangle, as drawn from their true end points: the
// pixel across at each step along is the true position rounded, halves
// upwards, and the end point left out.
void TrueLine(TruePoint p, TruePoint q, int width, int height, std::vector<Expected>& picture) {
    const bool steep = std::fabs(q.Y - p.Y) > std::fabs(q.X - p.X);
    const double a0 = steep ? p.Y : p.X, b0 = steep ? p.X : p.Y;
    const double a1 = steep ? q.Y : q.X, b1 = steep ? q.X : q.Y;
    const double slope = (b1 - b0) / (a1 - a0);
    const double step = a1 > a0 ? 1 : -1;
    const int along = steep ? height : width;
    for (int a = 0; a < along; ++a) {
        if ((a - a0) * step < 0 || (a1 - a) * step <= 0) continue;
        // from the nearer end, which keeps the digits
        const double b = (std::fabs(a - a0) <= std::fabs(a - a1) ? b0 + (a - a0) * slope
                                                                  : b1 + (a - a1) * slope) +
                         0.5;
        const double rounded = std::floor(b);
        const bool tie = b - rounded < 0.03 || b - rounded > 0.97;
        for (const double n : {rounded, tie ? (b - rounded < 0.5 ? rounded - 1 : rounded + 1)
                                            : rounded}) {
            if (n < 0 || n >= (steep ? width : height)) continue;
            const int x = steep ? static_cast<int>(n) : a, y = steep ? a : static_cast<int>(n);
            Expected& e = picture[static_cast<std::size_t>(y * width + x)];
            e = tie ? Expected{0, e.One} : Expected{0, 0};
        }
    }
}

// Zoomed by the wheel about a point of the example, notch by notch up to the
// limit, the views show the true picture at every step: the lines through
// the pixels the true ones pass, the circles' rims where the true circles
// run, and nothing else. (Points far out were once clamped, which bent the
// lines to 45 degrees and drew rims across the view.)
TEST(PixelCanvasTest, ZoomedInToTheLimitTheExampleDrawsTheTruePicture) {
    constexpr int Width = 320, Height = 240;
    plotting::PlotState state;
    plotting::ReadAsARun(VELMORA_EXAMPLES "/two-circles.ini", state, Width, Height);
    ASSERT_EQ(state.Circles.size(), 2u);
    ASSERT_EQ(state.TrianglesDrawn, 1u);
    const auto& nodes = state.Nodes;
    for (const auto& [px, py] : {std::pair{1.0, 0.0}, {1.0, 0.3}, {1.5, 0.0}}) {
        SCOPED_TRACE(std::to_string(px) + ", " + std::to_string(py));
        state.View.SetDesigned();
        const plotdata::ViewPoint at = state.View.PointToView(px, py);
        for (int step = 1; state.View.Scale < plotdata::MaxScale; ++step) {
            SCOPED_TRACE(step);
            state.View.ZoomAbout(1.25, at.X, at.Y);
            Picture circles(Width, Height), centers(Width, Height), mesh(Width, Height);
            plotting::DrawAgain(state, circles, centers, mesh);

            const plotdata::ViewMapping& view = state.View;
            std::vector<Expected> lines(static_cast<std::size_t>(Width * Height));
            const auto node = [&](std::size_t i) {
                return TrueView(view, nodes[i].X, nodes[i].Y);
            };
            for (std::size_t i = 0; i < 3; ++i) {
                TrueLine(node(i), node((i + 1) % 3), Width, Height, lines);
            }
            const int axis = view.PointToView(view.WorldX, 0).Y;
            int wrong = 0;
            for (int y = 1; y + 1 < Height && wrong < 5; ++y) {
                for (int x = 1; x + 1 < Width && wrong < 5; ++x) {
                    Expected disc, marker;
                    if (y == axis) disc = {0xA6CAF0, 0xA6CAF0};
                    for (std::size_t i = 0; i < state.Circles.size(); ++i) {
                        const plotting::Circle& c = state.Circles[i];
                        const TruePoint centre = TrueView(view, c.X, c.Y);
                        Expected e = disc;
                        if (DiscPixel(centre, std::nearbyint(c.R * view.Scale),
                                      i + 1 == state.Circles.size() ? 0 : 0xFF0000, x, y, e)) {
                            disc = e;
                        }
                        e = marker;
                        if (DiscPixel(centre, state.MarkerRadius, 0, x, y, e)) marker = e;
                    }
                    const struct {
                        const char* view;
                        const Picture& picture;
                        Expected expected;
                    } checks[] = {{"circles", circles, disc},
                                  {"centres", centers, marker},
                                  {"mesh", mesh, lines[static_cast<std::size_t>(y * Width + x)]}};
                    for (const auto& check : checks) {
                        if (!check.expected.Allows(check.picture.At(x, y))) {
                            ADD_FAILURE() << check.view << " view at " << x << "," << y << ": "
                                          << std::hex << check.picture.At(x, y);
                            ++wrong;
                        }
                    }
                }
            }
            if (wrong > 0) break;
        }
        EXPECT_EQ(state.View.Scale, plotdata::MaxScale);
    }
}

// At the zoom limit a triangle with corners far out (a side of slope 2.7, the
// others of 0.37 and -0.5): its sides keep their slopes through the view
// rather than bending to where their far ends are clamped.
TEST(PixelCanvasTest, SidesToCornersFarOutKeepTheirSlopes) {
    constexpr int Width = 120, Height = 100;
    plotdata::ViewMapping view;
    view.SetCenter(Width, Height);
    view.ZoomAbout(1e300, 40, 60);
    ASSERT_EQ(view.Scale, plotdata::MaxScale);
    const plotdata::WorldPoint corner{view.ViewToWorldX(40), view.ViewToWorldY(60)};
    const plotdata::WorldPoint far1{corner.X + 1e200, corner.Y + 2.7e200};
    const plotdata::WorldPoint far2{corner.X - 1e200, corner.Y + 0.37e200};
    Picture mesh(Width, Height);
    mesh.SetPenColor(clNone);
    plotting::DrawTriangle(mesh, view, corner, far1, far2);
    std::vector<Expected> lines(static_cast<std::size_t>(Width * Height));
    const TruePoint a = TrueView(view, corner.X, corner.Y), b = TrueView(view, far1.X, far1.Y),
                    c = TrueView(view, far2.X, far2.Y);
    TrueLine(a, b, Width, Height, lines);
    TrueLine(b, c, Width, Height, lines);
    TrueLine(c, a, Width, Height, lines);
    int wrong = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (!lines[static_cast<std::size_t>(y * Width + x)].Allows(mesh.At(x, y)) &&
                ++wrong < 5) {
                ADD_FAILURE() << x << "," << y << " " << mesh.At(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
