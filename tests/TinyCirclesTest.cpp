// Show Tiny Circles: a circle under half a view pixel, which draws nothing,
// drawn as the pixel at its centre in its rim's colour, only when asked; in
// pixels at every density and in SVG and PDF.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "plotting/PixelCanvas.h"
#include "plotting/Redraw.h"
#include "plotting/VectorCanvas.h"

namespace {

using Pixel = std::pair<std::int64_t, std::int64_t>;

constexpr std::int32_t Width = 80, Height = 60;
constexpr double PixelWorld = 1.0 / plotdata::PixelsPerUnit;  // a view pixel in world units

// The circles view of what `state` holds, at `scale` pixels a view pixel.
std::vector<std::uint32_t> Drawn(const plotting::PlotState& state, double scale = 1) {
    const auto w = static_cast<std::int64_t>(std::ceil(Width * scale));
    const auto h = static_cast<std::int64_t>(std::ceil(Height * scale));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), 0xFFFFFFFFu);
    plotting::PixelCanvas canvas([&] {
        return plotting::PixelRows{pixels.data(), w, w, h, scale};
    });
    plotting::DrawAgain(state, 0, canvas);
    return pixels;
}

// The pixels where two pictures differ, with the colour of the second.
std::map<Pixel, std::uint32_t> Changes(const std::vector<std::uint32_t>& off,
                                       const std::vector<std::uint32_t>& on, std::int64_t width) {
    std::map<Pixel, std::uint32_t> changed;
    for (std::size_t i = 0; i < on.size(); ++i) {
        if (on[i] != off[i]) {
            changed[{static_cast<std::int64_t>(i) % width, static_cast<std::int64_t>(i) / width}] =
                on[i] & 0xFFFFFF;
        }
    }
    return changed;
}

// A circle centred on view pixel (px, py) at the designed mapping.
plotting::Circle At(int px, int py, double radiusInPixels) {
    return {1 + (px - Width / 2) * PixelWorld, (Height / 2 - py) * PixelWorld,
            radiusInPixels * PixelWorld};
}

// A packing of circles of radius 0.47 view pixels on every third pixel, a
// tiny one under a later larger circle, the smallest radii that draw and do
// not, and one of a radius that is not a number; the last circle is tiny.
struct TinyScene {
    plotting::PlotState State;
    std::map<Pixel, std::uint32_t> Dots;               // where the tiny ones show, in their colour
    static constexpr std::uint32_t None = 0xFFFFFFFF;  // a circle that shows no dot

    TinyScene() {
        State.View.SetCenter(Width, Height);
        State.Drawn = true;
        State.Width = Width;
        State.Height = Height;
        const auto add = [&](int px, int py, double r, std::uint32_t dot) {
            State.Circles.push_back(At(px, py, r));
            if (dot != None) Dots[{px, py}] = dot;
        };
        for (int y = 4; y < 30; y += 3) {
            for (int x = 4; x < 76; x += 3) add(x, y, 0.47, 0xFF0000);
        }
        add(40, 45, 0.47, None);       // hidden by the next one
        add(40, 45, 5, None);          // draws as ever
        add(10, 40, 0.499, 0xFF0000);  // just under half a pixel
        add(20, 40, 0.51, None);       // one pixel: a real disc
        add(30, 40, 0, 0xFF0000);      // no radius at all
        State.Circles.push_back(
            {At(50, 40, 1).X, At(50, 40, 1).Y, std::numeric_limits<double>::quiet_NaN()});
        add(70, 50, 0.47, 0x000000);  // the last, with its dark rim
        State.LastCircleRedrawn = true;
    }
};

// Off, a tiny circle draws nothing, as designed; on, the pixel at its centre
// takes its rim's colour, and nothing else changes: the larger circles, the
// frame and the axis are as they were, one drawn later still covers it.
TEST(TinyCirclesTest, ShowOnlyWhenAskedAsOnePixelOfTheirRim) {
    TinyScene scene;
    const auto off = Drawn(scene.State);
    for (const auto& [at, colour] : scene.Dots) {
        EXPECT_EQ(off[static_cast<std::size_t>(at.second * Width + at.first)] & 0xFFFFFF,
                  0xFFFFFFu);
    }
    scene.State.ShowTinyCircles = true;
    EXPECT_EQ(Changes(off, Drawn(scene.State), Width), scene.Dots);

    // At a higher density, the view pixel's square of finer pixels.
    for (const double scale : {1.5, 2.0}) {
        SCOPED_TRACE(scale);
        scene.State.ShowTinyCircles = false;
        const auto scaledOff = Drawn(scene.State, scale);
        scene.State.ShowTinyCircles = true;
        const auto w = static_cast<std::int64_t>(std::ceil(Width * scale));
        std::map<Pixel, std::uint32_t> expected;
        const auto toPicture = [scale](std::int64_t v) {
            return static_cast<std::int64_t>(std::floor(static_cast<double>(v) * scale + 0.5));
        };
        for (const auto& [at, colour] : scene.Dots) {
            for (std::int64_t y = toPicture(at.second); y < toPicture(at.second + 1); ++y) {
                for (std::int64_t x = toPicture(at.first); x < toPicture(at.first + 1); ++x) {
                    expected[{x, y}] = colour;
                }
            }
        }
        EXPECT_EQ(Changes(scaledOff, Drawn(scene.State, scale), w), expected);
    }
}

// In SVG and PDF, each tiny circle in the view is a filled square of one
// unit at its pixel, in its rim's colour; off, the documents are those of
// the same scene without them.
TEST(TinyCirclesTest, VectorPicturesHoldThemAsSquaresOfOneUnit) {
    using Format = plotting::VectorCanvas::Format;
    const auto document = [](const plotting::PlotState& state, Format format) {
        std::string text;
        const plotting::ByteSink write = [&](const char* data, std::size_t size) {
            text.append(data, size);
        };
        plotting::VectorCanvas canvas(format, Width, Height, write);
        plotting::DrawAgain(state, 0, canvas);
        canvas.Finish();
        return text;
    };
    TinyScene scene;
    scene.State.Circles.push_back(At(-5, 10, 0.2));  // outside: nothing written
    scene.State.LastCircleRedrawn = false;
    scene.Dots[{70, 50}] = 0xFF0000;
    const std::string svgOff = document(scene.State, Format::Svg);
    const std::string pdfOff = document(scene.State, Format::Pdf);
    scene.State.ShowTinyCircles = true;
    const std::string svg = document(scene.State, Format::Svg);
    const std::string pdf = document(scene.State, Format::Pdf);

    // The squares, and without them the document as it was.
    std::map<Pixel, std::uint32_t> squares;
    const std::regex svgSquare(
        R"re(<rect x="(\d+)" y="(\d+)" width="1" height="1" fill="#([0-9a-f]{6})"/>\n)re");
    for (std::sregex_iterator i(svg.begin(), svg.end(), svgSquare), end; i != end; ++i) {
        squares[{std::stoll((*i)[1]), std::stoll((*i)[2])}] =
            static_cast<std::uint32_t>(std::stoul((*i)[3], nullptr, 16));
    }
    // The hidden one is written too, and covered by the disc after it.
    std::map<Pixel, std::uint32_t> expected = scene.Dots;
    expected[{40, 45}] = 0xFF0000;
    EXPECT_EQ(squares, expected);
    EXPECT_EQ(std::regex_replace(svg, svgSquare, ""), svgOff);

    const std::regex pdfSquare(R"(1\.000000 0\.000000 0\.000000 rg (\d+) (\d+) 1 1 re f\n)");
    std::map<Pixel, std::uint32_t> pdfSquares;
    for (std::sregex_iterator k(pdf.begin(), pdf.end(), pdfSquare), last; k != last; ++k) {
        pdfSquares[{std::stoll((*k)[1]), std::stoll((*k)[2])}] = 0xFF0000;
    }
    EXPECT_EQ(pdfSquares, expected);
    // The page's content grows by the squares; what else it says is the same.
    EXPECT_EQ(std::regex_replace(pdf.substr(0, pdf.find("endstream")), pdfSquare, ""),
              pdfOff.substr(0, pdfOff.find("endstream")));
}

}  // namespace
