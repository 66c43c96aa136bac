#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "plotting/FileRead.h"
#include "plotting/Redraw.h"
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

// What a picture of true geometry holds, read back: its circles (centre and
// radius), the lines of its paths and its views' fills (a disc round the
// whole view), in order.
struct TrueShapes {
    std::vector<std::array<double, 3>> Circles;
    std::vector<std::array<double, 4>> Lines;
    int Fills = 0;
};

// A plain decimal, the whole token: no exponent, no locale.
double PlainNumber(const std::string& token) {
    static const std::regex plain(R"(-?[0-9]+(\.[0-9]+)?)");
    EXPECT_TRUE(std::regex_match(token, plain)) << token;
    double v = 0;
    std::from_chars(token.data(), token.data() + token.size(), v);
    return v;
}

// The value of an attribute of the element that starts at `at`.
std::string Attribute(const std::string& svg, std::size_t at, const std::string& name) {
    const std::size_t from = svg.find(" " + name + "=\"", at) + name.size() + 3;
    return svg.substr(from, svg.find('"', from) - from);
}

// (Read by hand: a regular expression over a whole document recurses deep
// enough to overflow the stack of a Windows thread.)
TrueShapes ReadSvg(const std::string& svg) {
    TrueShapes shapes;
    for (std::size_t at = svg.find("<ellipse "); at != std::string::npos;
         at = svg.find("<ellipse ", at + 1)) {
        EXPECT_EQ(Attribute(svg, at, "rx"), Attribute(svg, at, "ry"));
        shapes.Circles.push_back({PlainNumber(Attribute(svg, at, "cx")),
                                  PlainNumber(Attribute(svg, at, "cy")),
                                  PlainNumber(Attribute(svg, at, "rx")) + 0.5});
    }
    // The paths' lines: the axis from pixel to pixel ('l', relative), the
    // true lines from point to point ('L', absolute).
    const std::string lines = "<path transform=\"translate(.5 .5)\"";
    for (std::size_t at = svg.find(lines); at != std::string::npos; at = svg.find(lines, at + 1)) {
        std::string d;
        for (const char c : Attribute(svg, at, "d")) {
            if (c == 'M' || c == 'L' || c == 'l') {
                d += ' ';
                d += c;
                d += ' ';
            } else {
                d += c;
            }
        }
        std::istringstream steps(d);
        std::string command, u, v;
        double x = 0, y = 0;
        while (steps >> command >> u >> v) {
            const double toX = command == "l" ? x + PlainNumber(u) : PlainNumber(u);
            const double toY = command == "l" ? y + PlainNumber(v) : PlainNumber(v);
            if (command != "M") shapes.Lines.push_back({x, y, toX, toY});
            x = toX;
            y = toY;
        }
    }
    const std::string fill = R"(<rect x="0" y="0" width=")";
    for (std::size_t at = svg.find(fill); at != std::string::npos; at = svg.find(fill, at + 1)) {
        ++shapes.Fills;
    }
    return shapes;
}

// The page's own content stream, uncompressed, token by token: a circle is
// "x y m" and four "c", whose first end is (cx, cy + r); a fill of the view
// "0 0 W H re f".
TrueShapes ReadPdf(const std::string& pdf) {
    TrueShapes shapes;
    std::istringstream content(pdf.substr(pdf.find("stream\n") + 7));
    std::vector<std::string> operands;
    std::vector<double> path;
    std::string token;
    while (content >> token && token != "endstream") {
        if (std::isdigit(static_cast<unsigned char>(token.back())) != 0) {
            operands.push_back(token);
            continue;
        }
        if (token == "m" || token == "l" || token == "c") {
            if (token == "m") path.clear();
            for (const std::string& o : operands) path.push_back(PlainNumber(o));
            if (token == "l" && path.size() >= 4) {
                const std::size_t n = path.size();
                shapes.Lines.push_back({path[n - 4], path[n - 3], path[n - 2], path[n - 1]});
            }
            if (token == "c" && path.size() == 8) {
                shapes.Circles.push_back({path[6], path[1], path[0] - path[6] + 0.5});
            }
        } else if (token == "re") {
            const bool whole = operands.size() == 4 && operands[0] == "0" && operands[1] == "0";
            if (content >> token && token == "f" && whole) ++shapes.Fills;
        }
        operands.clear();
    }
    return shapes;
}

// The same for lines of the true geometry, at any position between pixels:
// short ones, many from one crowded pixel (beyond what is kept beside it),
// and ones drawn again, either way round; each is written once, exactly.
TEST(VectorCanvasTest, WritesEachTrueLineOnce) {
    constexpr std::int32_t Width = 50, Height = 40;
    std::mt19937_64 random(11);
    const auto pick = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    using TrueLine = std::array<double, 4>;
    std::vector<TrueLine> drawn;
    for (int i = 0; i < 60000; ++i) {
        TrueLine line{};
        switch (i % 3) {
            case 0:  // short, within the view
                line = {pick(0, Width), pick(0, Height), 0, 0};
                line[2] = std::clamp(line[0] + pick(-3, 3), 0.0, double{Width});
                line[3] = std::clamp(line[1] + pick(-3, 3), 0.0, double{Height});
                break;
            case 1:  // from one pixel
                line = {pick(10, 11), pick(20, 21), pick(0, Width), pick(0, Height)};
                break;
            default:  // again
                line = drawn[static_cast<std::size_t>(pick(0, static_cast<double>(drawn.size())))];
                if (i % 2 == 0) line = {line[2], line[3], line[0], line[1]};
        }
        drawn.push_back(line);
    }
    std::string svg;
    const plotting::ByteSink write = [&](const char* data, std::size_t size) {
        svg.append(data, size);
    };
    plotting::VectorCanvas canvas(plotting::VectorCanvas::Format::Svg, Width, Height, write, false,
                                  plotting::VectorCanvas::Geometry::True);
    std::set<TrueLine> expected;
    const auto inOrder = [](TrueLine l) {
        return std::make_pair(l[2], l[3]) < std::make_pair(l[0], l[1])
                   ? TrueLine{l[2], l[3], l[0], l[1]}
                   : l;
    };
    for (const TrueLine& line : drawn) {
        canvas.TrueLine(line[0], line[1], line[2], line[3]);
        if (line[0] != line[2] || line[1] != line[3]) expected.insert(inOrder(line));
    }
    canvas.Finish();
    std::multiset<TrueLine> written;
    for (const TrueLine& line : ReadSvg(svg).Lines) written.insert(inOrder(line));
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.begin(), written.end()));
}

// Within 1e-9 of the value's size (or of a unit near 0).
void ExpectNear(double written, double expected) {
    EXPECT_LE(std::fabs(written - expected), 1e-9 * std::max(1.0, std::fabs(expected)))
        << written << " against " << expected;
}

// SVG and PDF pictures in their true geometry: every circle and every mesh
// line at the world values mapped by the view in doubles (the same scaled
// offset and whole centre the pixels round), read back from the files, at
// the designed view, zoomed in eight times about a node, fitted and panned,
// and as far in as the views go; each mesh edge once; nothing wholly outside
// the view. Centres and ends in the view read back exactly; a line leaving
// it is cut on its way, at the edge of the view's box.
TEST(VectorCanvasTest, TrueGeometryIsTheMappingUnrounded) {
    using Format = plotting::VectorCanvas::Format;
    constexpr std::int32_t Width = 689, Height = 657;
    const std::string two = VELMORA_EXAMPLES "/two-circles.ini";
    const std::string hexagonal = VELMORA_EXAMPLES "/hexagonal-packing.ini";
    enum class Mapping { Designed, EightAboutANode, FittedAndPanned, Deepest };
    const struct {
        const char* name;
        std::string file;
        Mapping mapping;
    } cases[] = {
        {"two circles, designed", two, Mapping::Designed},
        {"hexagonal, designed", hexagonal, Mapping::Designed},
        {"hexagonal, 8x about a node", hexagonal, Mapping::EightAboutANode},
        {"hexagonal, fitted and panned", hexagonal, Mapping::FittedAndPanned},
        {"hexagonal, as far in as it goes", hexagonal, Mapping::Deepest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plotting::PlotState state;
        plotting::ReadAsARun(c.file, state, Width, Height);
        plotdata::ViewMapping& view = state.View;
        const plotting::WorldNode node = state.Nodes[state.Nodes.size() / 2];
        // About the node, which stays where it lies, between pixels.
        const auto zoomAbout = [&](double factor) {
            const plotdata::TruePoint at = view.TruePointToView(node.X, node.Y);
            view.ZoomAbout(factor, at.X, at.Y);
        };
        switch (c.mapping) {
            case Mapping::Designed:
                break;
            case Mapping::EightAboutANode:
                zoomAbout(8);
                break;
            case Mapping::FittedAndPanned:
                view.FitTo(plotting::DrawnExtent(state), Width, Height, 10);
                view.Pan(13, -7);
                break;
            case Mapping::Deepest:
                zoomAbout(1e13);
                ASSERT_EQ(view.Scale, plotdata::MaxScale);
                break;
        }
        const auto mapX = [&](double x) {
            return (x - view.WorldX) * view.Scale + static_cast<double>(view.CenterX + view.PanX);
        };
        const auto mapY = [&](double y) {
            return static_cast<double>(view.CenterY + view.PanY) - (y - view.WorldY) * view.Scale;
        };
        // A box round the view that a shape reaches.
        const auto reaches = [&](double left, double top, double right, double bottom) {
            return right > -1 && left < Width + 1 && bottom > -1 && top < Height + 1;
        };
        for (const Format format : {Format::Svg, Format::Pdf}) {
            SCOPED_TRACE(format == Format::Svg ? "SVG" : "PDF");
            std::string document;
            const plotting::ByteSink write = [&](const char* data, std::size_t size) {
                document.append(data, size);
            };
            std::array<TrueShapes, 3> read;
            for (int v = 0; v < 3; ++v) {
                document.clear();
                plotting::VectorCanvas canvas(format, Width, Height, write, false,
                                              plotting::VectorCanvas::Geometry::True);
                plotting::DrawAgain(state, v, canvas);
                canvas.Finish();
                read[static_cast<std::size_t>(v)] =
                    format == Format::Svg ? ReadSvg(document) : ReadPdf(document);
            }
            // Circles, and their centres' marks, in the order drawn; the
            // last one again with its dark rim.
            std::vector<std::array<double, 3>> circles, marks;
            int fills = 0;
            bool lastWritten = false;
            for (std::size_t i = 0; i < state.Circles.size(); ++i) {
                const plotting::Circle& circle = state.Circles[i];
                const double x = mapX(circle.X), y = mapY(circle.Y), r = circle.R * view.Scale;
                if (reaches(x - 2, y - 2, x + 2, y + 2)) marks.push_back({x, y, 2});
                lastWritten = false;
                if (std::hypot(std::max(x, Width - x), std::max(y, Height - y)) < r - 2) {
                    ++fills;
                } else if (reaches(x - r, y - r, x + r, y + r)) {
                    circles.push_back({x, y, r});
                    lastWritten = true;
                }
            }
            if (lastWritten) circles.push_back(circles.back());
            const auto expectCircles = [](const std::vector<std::array<double, 3>>& written,
                                          const std::vector<std::array<double, 3>>& expected) {
                ASSERT_EQ(written.size(), expected.size());
                for (std::size_t i = 0; i < written.size(); ++i) {
                    // The centre read back exactly; the radius from the
                    // rim's offset, as near as that difference keeps it.
                    EXPECT_EQ(written[i][0], expected[i][0]);
                    EXPECT_EQ(written[i][1], expected[i][1]);
                    ExpectNear(written[i][2], expected[i][2]);
                }
            };
            expectCircles(read[0].Circles, circles);
            expectCircles(read[1].Circles, marks);
            EXPECT_EQ(read[0].Fills, fills);
            // The axis alone, on whole pixels, among the circles' lines.
            ASSERT_EQ(read[0].Lines.size(), 1u);
            EXPECT_EQ(read[0].Lines[0][1], view.PointToView(view.WorldX, 0).Y);
            // The mesh's edges that reach the view, each once.
            std::set<std::array<double, 4>> edges;
            for (std::size_t i = 0; i < state.TrianglesDrawn; ++i) {
                const plotting::TriangleRow& t = state.Triangles[i];
                for (int k = 0; k < 3; ++k) {
                    const plotting::WorldNode& a = state.Nodes[t[k] - 1];
                    const plotting::WorldNode& b = state.Nodes[t[(k + 1) % 3] - 1];
                    std::array<double, 4> e{mapX(a.X), mapY(a.Y), mapX(b.X), mapY(b.Y)};
                    if (std::make_pair(e[2], e[3]) < std::make_pair(e[0], e[1])) {
                        e = {e[2], e[3], e[0], e[1]};
                    }
                    // Reaches the view's box when its box does and the box's
                    // corners lie on both sides of it.
                    const double box[4] = {-2, -2, Width + 2.0, Height + 2.0};
                    if (std::max(e[0], e[2]) < box[0] || std::min(e[0], e[2]) > box[2] ||
                        std::max(e[1], e[3]) < box[1] || std::min(e[1], e[3]) > box[3]) {
                        continue;
                    }
                    int sides = 0;
                    for (const double cx : {box[0], box[2]}) {
                        for (const double cy : {box[1], box[3]}) {
                            const double cross =
                                (e[2] - e[0]) * (cy - e[1]) - (e[3] - e[1]) * (cx - e[0]);
                            sides |= cross > 0 ? 1 : cross < 0 ? 2 : 3;
                        }
                    }
                    if (sides == 3) edges.insert(e);
                }
            }
            const std::vector<std::array<double, 4>>& lines = read[2].Lines;
            EXPECT_EQ(lines.size(), edges.size());
            std::set<std::array<double, 4>> found;
            const auto onBox = [&](double x, double y) {
                return std::fabs(x + 2) < 1e-6 || std::fabs(x - Width - 2) < 1e-6 ||
                       std::fabs(y + 2) < 1e-6 || std::fabs(y - Height - 2) < 1e-6;
            };
            for (std::array<double, 4> line : lines) {
                if (std::make_pair(line[2], line[3]) < std::make_pair(line[0], line[1])) {
                    line = {line[2], line[3], line[0], line[1]};
                }
                // Its edge: the one whose ends it has, or along which it runs.
                const auto along = [&](const std::array<double, 4>& e) {
                    const double length = std::hypot(e[2] - e[0], e[3] - e[1]);
                    for (const int k : {0, 2}) {
                        const double x = line[static_cast<std::size_t>(k)];
                        const double y = line[static_cast<std::size_t>(k) + 1];
                        const double off =
                            ((e[2] - e[0]) * (y - e[1]) - (e[3] - e[1]) * (x - e[0])) / length;
                        if (std::fabs(off) > 1e-6) return false;
                        const bool end = x == e[static_cast<std::size_t>(k)] &&
                                         y == e[static_cast<std::size_t>(k) + 1];
                        if (!end && !onBox(x, y)) return false;
                    }
                    return true;
                };
                const auto edge = std::find_if(edges.begin(), edges.end(), along);
                ASSERT_NE(edge, edges.end())
                    << line[0] << " " << line[1] << " " << line[2] << " " << line[3];
                EXPECT_TRUE(found.insert(*edge).second) << "written twice";
            }
        }
    }
}

}  // namespace
