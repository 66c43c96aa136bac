#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "plotting/VectorCanvas.h"

namespace {

using Line = std::array<std::int64_t, 4>;

// The lines of an SVG picture's paths, each with its ends in order.
std::multiset<Line> LinesOf(const std::string& svg) {
    std::multiset<Line> lines;
    for (std::size_t at = svg.find(" d=\""); at != std::string::npos;
         at = svg.find(" d=\"", at + 1)) {
        std::istringstream path(svg.substr(at + 4, svg.find('"', at + 4) - at - 4));
        char m = 0, l = 0;
        std::int64_t x = 0, y = 0, dx = 0, dy = 0;
        while (path >> m >> x >> y >> l >> dx >> dy) {
            EXPECT_EQ(m, 'M');
            EXPECT_EQ(l, 'l');
            lines.insert({x, y, x + dx, y + dy});
        }
    }
    return lines;
}

// Every line drawn is written exactly once, whichever way and however often
// it is drawn: short ones inside the view, crowded pixels with many lines,
// long ones, ones outside the view or beyond 16 bits.
TEST(VectorCanvasTest, WritesEachLineOnce) {
    constexpr std::int32_t Width = 50, Height = 40;
    std::mt19937_64 random(7);
    const auto pick = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    std::vector<Line> drawn;
    for (int i = 0; i < 100000; ++i) {  // enough to make the tables grow
        Line line{};
        switch (i % 5) {
            case 0:  // short, in the view
                line = {pick(0, Width - 1), pick(0, Height - 1), 0, 0};
                line[2] = line[0] + pick(-3, 3);
                line[3] = line[1] + pick(-3, 3);
                break;
            case 1:  // all from a few crowded pixels
                line = {pick(10, 11), 20, pick(0, 40), pick(0, 39)};
                break;
            case 2:  // long, or leaving the view
                line = {pick(-200, 200), pick(-200, 200), pick(-200, 200), pick(-200, 200)};
                break;
            case 3:  // far away
                line = {pick(-40000, 40000), pick(-5, 5), pick(-40000, 40000), pick(-5, 5)};
                break;
            default:  // one drawn before, maybe the other way round
                if (!drawn.empty()) {
                    line = drawn[static_cast<std::size_t>(pick(0, std::ssize(drawn) - 1))];
                    if (pick(0, 1) == 1) line = {line[2], line[3], line[0], line[1]};
                }
        }
        drawn.push_back(line);
    }
    std::string svg;
    const plotting::ByteSink write = [&](const char* data, std::size_t size) {
        svg.append(data, size);
    };
    plotting::VectorCanvas canvas(plotting::VectorCanvas::Format::Svg, Width, Height, write);
    std::set<Line> expected;
    for (const Line& line : drawn) {
        canvas.WideLine(line[0], line[1], line[2], line[3]);
        if (line[0] == line[2] && line[1] == line[3]) continue;  // a point draws nothing
        const bool backwards = std::make_pair(line[2], line[3]) < std::make_pair(line[0], line[1]);
        expected.insert(backwards ? Line{line[2], line[3], line[0], line[1]} : line);
    }
    canvas.Finish();
    const std::multiset<Line> written = LinesOf(svg);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.begin(), written.end()));
}

// Numbers are plain decimals, as PDF requires (it has no exponent form) and
// SVG readers take, with the digits the geometry needs, however far out a
// shape lies: a view zoomed out as far as it goes puts the rim of a huge
// circle some 10^10 units out.
TEST(VectorCanvasTest, NumbersArePlainDecimalsAtAnyDistance) {
    using Format = plotting::VectorCanvas::Format;
    for (const Format format : {Format::Svg, Format::Pdf}) {
        SCOPED_TRACE(format == Format::Svg ? "SVG" : "PDF");
        std::string document;
        const plotting::ByteSink write = [&](const char* data, std::size_t size) {
            document.append(data, size);
        };
        plotting::VectorCanvas canvas(format, 300, 200, write);
        canvas.SetPenColor(plotting::clRed);
        canvas.Ellipse(10, 20, 160, 170);  // radius 75: the rim at 74.5
        canvas.WideEllipse(-15000000000, -15000000000, 15000000301, 15000000201);
        const std::int64_t far = std::int64_t{1} << 40;
        canvas.WideEllipse(-far, -far, far + 7, far);
        canvas.Rectangle(-3, -3, 0, 0);
        canvas.Finish();
        // Every token that starts as a number is one, whole or with a fraction.
        const std::regex plain(R"(-?([0-9]+(\.[0-9]+)?|\.[0-9]+))");
        std::string token;
        std::istringstream words(document);
        while (words >> token) {
            for (std::string part : {token, token.substr(token.find('"') + 1)}) {
                part = part.substr(0, part.find_first_of("\"])"));
                const std::size_t digit = part.find_first_not_of("-.");
                if (digit > 1 || digit == std::string::npos || !std::isdigit(part[digit])) {
                    continue;
                }
                EXPECT_TRUE(std::regex_match(part, plain)) << part;
            }
        }
        if (format == Format::Svg) {
            EXPECT_NE(document.find(R"(rx="74.5" ry="74.5")"), std::string::npos);
            EXPECT_NE(document.find(R"(cx="150.5" cy="100.5" rx="15000000150" ry="15000000100")"),
                      std::string::npos);
            EXPECT_NE(document.find(R"(cx="3.5" cy="0" rx="1099511627779" ry="1099511627775.5")"),
                      std::string::npos);
        } else {
            // Each ellipse starts at its right end; red rims are red.
            EXPECT_NE(document.find("159.5 95 m "), std::string::npos);
            EXPECT_NE(document.find("15000000300.5 100.5 m "), std::string::npos);
            EXPECT_NE(document.find("1099511627782.5 0 m "), std::string::npos);
            EXPECT_NE(document.find("1.000000 0.000000 0.000000 RG"), std::string::npos);
        }
    }
}

}  // namespace
