// Colour By in the core: the colour map against matplotlib's published
// viridis, the choice of a logarithmic or linear scale, the elements'
// values, the scale a run draws with (the whole file's, from its first
// element), and the colour bar's layout.
#include "plotting/ColourBy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "TempFiles.h"
#include "plotting/ColourBar.h"
#include "plotting/PixelCanvas.h"
#include "plotting/PlotRun.h"
#include "plotting/Redraw.h"

namespace {

using plotting::ColourScale;
using plotting::ColourValue;
using plotting::PlotState;
using plotting::TColor;
using plotting::ValueRange;

// A colour of matplotlib's table (channels from 0 to 1) as the program
// keeps it: each channel in 8 bits, rounded, red in the low byte.
TColor Published(double r, double g, double b) {
    const auto byte = [](double c) { return static_cast<TColor>(std::lround(c * 255)); };
    return byte(r) | byte(g) << 8 | byte(b) << 16;
}

ValueRange RangeOf(std::initializer_list<double> values) {
    ValueRange range;
    for (const double v : values) range.Add(v);
    return range;
}

// --- the colour map

TEST(ColourMapTest, ViridisIsThePublishedTableAtItsEndsAndMiddle) {
    // matplotlib's _viridis_data, entries 0, 128 and 255.
    const TColor first = Published(0.267004, 0.004874, 0.329415);
    const TColor middle = Published(0.127568, 0.566949, 0.550556);
    const TColor last = Published(0.993248, 0.906157, 0.143936);
    EXPECT_EQ(plotting::ViridisAt(0), first);
    EXPECT_EQ(plotting::ViridisAt(128), middle);
    EXPECT_EQ(plotting::ViridisAt(255), last);
    // Picked as matplotlib picks: floor(t * 256), the last entry at 1.
    const struct {
        double t;
        TColor colour;
    } picks[] = {{0, first},
                 {0.5, middle},
                 {1, last},
                 {-3, first},
                 {7, last},
                 {127.0 / 256, plotting::ViridisAt(127)},
                 {std::nan(""), plotting::NoValueColour}};
    for (const auto& p : picks) {
        SCOPED_TRACE(p.t);
        EXPECT_EQ(plotting::Viridis(p.t), p.colour);
    }
}

TEST(ColourMapTest, LogarithmicOnlyForPositiveValuesOverMoreThanTwoDecades) {
    constexpr double Inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        ValueRange range;
        bool log;
    } cases[] = {
        {"three decades", RangeOf({1, 1000, 20}), true},
        {"just over two", RangeOf({0.001, 0.1001}), true},
        {"exactly two", RangeOf({1, 100}), false},
        {"less than two", RangeOf({3, 200}), false},
        {"a zero", RangeOf({0, 1, 1000}), false},
        {"a negative value", RangeOf({-1, 1, 1e6}), false},
        {"one value", RangeOf({5, 5}), false},
        {"not finite left out", RangeOf({2, Inf, std::nan(""), 1e4}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ColourScale> scale = plotting::ScaleOf(c.range);
        ASSERT_TRUE(scale);
        EXPECT_EQ(scale->Log, c.log);
        EXPECT_EQ(scale->Min, c.range.Min);
        EXPECT_EQ(scale->Max, c.range.Max);
    }
    EXPECT_FALSE(plotting::ScaleOf(RangeOf({})));
    EXPECT_FALSE(plotting::ScaleOf(RangeOf({std::nan(""), -Inf})));

    // Values apart only by their rounding are one, in the middle colour; a
    // spread however narrow beyond it keeps its scale.
    const std::optional<ColourScale> equal =
        plotting::ScaleOf(RangeOf({60 - 1e-14, 60, 60 + 2e-14}));
    ASSERT_TRUE(equal);
    EXPECT_EQ(equal->Min, equal->Max);
    EXPECT_NEAR(equal->Min, 60, 1e-13);
    EXPECT_EQ(equal->ColourOf(60 + 2e-14), plotting::Viridis(0.5));
    const std::optional<ColourScale> zeros = plotting::ScaleOf(RangeOf({0, 0}));
    EXPECT_TRUE(zeros && zeros->Min == 0 && zeros->Max == 0);
    const std::optional<ColourScale> narrow = plotting::ScaleOf(RangeOf({1, 1 + 1e-9}));
    EXPECT_TRUE(narrow && narrow->Min == 1 && narrow->Max == 1 + 1e-9);
}

// A strip of equilateral triangles, its corners in full precision: their
// angles differ in the last digits only, and coloured by them they are all
// in one colour.
TEST(ColourByTest, EqualTrianglesAreOneColour) {
    plotting::PlotState state;
    const double height = std::sqrt(3.0) / 2;
    for (int k = 0; k <= 40; ++k) {
        state.Nodes.push_back({0.1 * 7 * k, 0.0});
        state.Nodes.push_back({0.1 * 7 * k + 0.35, 0.7 * height});
    }
    for (std::int32_t k = 0; k < 40; ++k) {
        state.Triangles.push_back({2 * k + 1, 2 * k + 3, 2 * k + 2});
        state.Triangles.push_back({2 * k + 2, 2 * k + 3, 2 * k + 4});
    }
    plotting::ValueRange angles;
    for (const auto& t : state.Triangles) {
        angles.Add(plotting::TriangleValue(
            ColourValue::SmallestAngle, plotting::MeshNode(state, t[0]),
            plotting::MeshNode(state, t[1]), plotting::MeshNode(state, t[2])));
    }
    ASSERT_LT(angles.Min, angles.Max);  // the rounding this is about
    EXPECT_NEAR(angles.Min, 60, 1e-11);
    EXPECT_NEAR(angles.Max, 60, 1e-11);
    state.Colours.Views[2].Value = ColourValue::SmallestAngle;
    plotting::SetColourScale(state, 2, plotting::ScaleOf(angles));
    ASSERT_EQ(state.Colours.Views[2].TriangleColours.size(), state.Triangles.size());
    for (const plotting::TColor colour : state.Colours.Views[2].TriangleColours)
        ASSERT_EQ(colour, plotting::Viridis(0.5));
}

TEST(ColourMapTest, PositionsOnEachScale) {
    const ColourScale linear{2, 6, false}, log{1, 10000, true}, single{3, 3, false};
    const struct {
        const char* name;
        ColourScale scale;
        double value, position;
    } cases[] = {
        {"linear start", linear, 2, 0},
        {"linear middle", linear, 4, 0.5},
        {"linear end", linear, 6, 1},
        {"below the start", linear, -5, 0},
        {"beyond the end", linear, 60, 1},
        {"log start", log, 1, 0},
        {"log: a decade of four", log, 10, 0.25},
        {"log: the geometric middle", log, 100, 0.5},
        {"log end", log, 10000, 1},
        {"log: 0 lies below", log, 0, 0},
        {"one value", single, 3, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.scale.Position(c.value), c.position, 1e-15);
    }
    EXPECT_TRUE(std::isnan(linear.Position(std::nan(""))));
    EXPECT_EQ(linear.ColourOf(std::nan("")), plotting::NoValueColour);
}

// --- values

TEST(ColourByTest, ValuesOfCirclesAndTriangles) {
    const plotting::Circle circle{1, 2, 0.25};
    EXPECT_EQ(plotting::CircleValue(ColourValue::Radius, circle, 6), 0.25);
    EXPECT_EQ(plotting::CircleValue(ColourValue::CircleNumber, circle, 6), 7);
    const plotting::WorldNode a{0, 0}, b{2, 0}, c{0, 3}, d{1, std::sqrt(3.0)};
    EXPECT_EQ(plotting::TriangleValue(ColourValue::Area, a, b, c), 3);
    EXPECT_EQ(plotting::TriangleValue(ColourValue::Area, a, c, b), 3);  // clockwise too
    EXPECT_NEAR(plotting::TriangleValue(ColourValue::SmallestAngle, a, b, d), 60, 1e-12);
    EXPECT_NEAR(plotting::TriangleValue(ColourValue::SmallestAngle, a, b, {0, 2}), 45, 1e-12);
    EXPECT_EQ(plotting::TriangleValue(ColourValue::SmallestAngle, a, b, {4, 0}), 0);

    // Names as the menu and the command line give them.
    const struct {
        ColourValue value;
        const char *name, *word;
        bool circles, mesh;
    } names[] = {{ColourValue::AsDesigned, "As Designed", "", true, true},
                 {ColourValue::Radius, "Radius", "radius", true, false},
                 {ColourValue::CircleNumber, "Circle Number", "number", true, false},
                 {ColourValue::SmallestAngle, "Smallest Angle", "angle", false, true},
                 {ColourValue::Area, "Area", "area", false, true}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(plotting::ColourValueName(n.value), n.name);
        EXPECT_EQ(plotting::ColourValueWord(n.value), n.word);
        if (*n.word) {
            EXPECT_EQ(plotting::ColourValueOfWord(n.word), n.value);
        }
        EXPECT_EQ(plotting::ColourFits(n.value, 0), n.circles);
        EXPECT_EQ(plotting::ColourFits(n.value, 1), n.circles);
        EXPECT_EQ(plotting::ColourFits(n.value, 2), n.mesh);
    }
    EXPECT_FALSE(plotting::ColourValueOfWord(""));
    EXPECT_FALSE(plotting::ColourValueOfWord("Radius"));
}

// A whole file read ahead of its run: as a run reads it, missing circles
// radius 0; a broken record ends it with what was read.
TEST(ColourByTest, TheWholeFilesRangeReadAhead) {
    testing_support::TempDir dir;
    const struct {
        const char* name;
        const char* text;
        ColourValue value;
        bool empty;
        double min, max;
    } cases[] = {
        {"radii", "3\n0 0 0.5\n1 1 4\n2 2 0.25\n", ColourValue::Radius, false, 0.25, 4},
        {"a file cut short", "4\n0 0 0.5\n1 1 4\n", ColourValue::Radius, false, 0, 4},
        {"a broken record", "3\n0 0 0.5\n1 x 4\n2 2 9\n", ColourValue::Radius, false, 0.5, 0.5},
        {"numbers from the header", "5\n0 0 0.5\n", ColourValue::CircleNumber, false, 1, 5},
        {"no circles", "0\n3 1\n", ColourValue::CircleNumber, true, 0, 0},
        {"a missing file", nullptr, ColourValue::Radius, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.text ? dir.Write("f.ini", c.text) : dir.Folder() + "/none.ini";
        const std::optional<ValueRange> range = plotting::FileCircleRange(path, c.value);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->Empty, c.empty);
        if (c.empty) continue;
        EXPECT_EQ(range->Min, c.min);
        EXPECT_EQ(range->Max, c.max);
    }
}

// --- the run

class ColourRunTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    PlotState state;
    testing_support::RecordedRun run;

    // The colours set on a canvas, in their order ("circles: Brush ...").
    std::vector<std::string> Set(const std::string& what) const {
        std::vector<std::string> set;
        for (const std::string& entry : run.log) {
            if (entry.rfind(what, 0) == 0) set.push_back(entry.substr(what.size()));
        }
        return set;
    }
};

// The circles' scale is the whole file's (read ahead), the mesh's every
// triangle's (it is read whole before any is drawn): the first element is
// drawn in the colour it keeps, and the colour bar says so from the start.
TEST_F(ColourRunTest, EveryElementIsDrawnAtTheScaleOfTheWholeFile) {
    const std::string path = dir.Write("f.ini",
                                       "3 circles\n1 0 0.1\n1.2 0 0.2\n1.4 0 0.4\n"
                                       "4 2\n0 0\n1 0\n0 1\n0.5 0.8660254037844386\n"
                                       "1 2 3\n1 2 4\n");
    state.Colours.Views[0].Value = ColourValue::Radius;
    state.Colours.Views[1].Value = ColourValue::CircleNumber;
    state.Colours.Views[2].Value = ColourValue::SmallestAngle;
    for (int view = 0; view < 2; ++view) {
        const ColourValue value = state.Colours.Views[static_cast<std::size_t>(view)].Value;
        plotting::SetColourScale(state, view,
                                 plotting::ScaleOf(*plotting::FileCircleRange(path, value)));
    }
    bool barAtFirst = false;
    run.host.OnPump = [&](int pump) {
        if (pump == 1) barAtFirst = plotting::LayOutColourBar(state, 0).has_value();
    };
    state.InputFile.OpenInput(path);
    plotting::ShowCircles(state, run.host);
    EXPECT_TRUE(barAtFirst);

    // Radii 0.1, 0.2, 0.4 on a linear scale: a third of the way, entry 85.
    const auto name = [](int entry) { return std::to_string(plotting::ViridisAt(entry)); };
    EXPECT_EQ(Set("circles: Brush "),
              (std::vector<std::string>{"clWhite", name(0), name(85), name(255)}));
    // The marks: numbers 1 to 3, pen and fill.
    EXPECT_EQ(Set("centers: Brush "), (std::vector<std::string>{name(0), name(128), name(255)}));
    // The mesh: 45 and 60 degrees, each triangle's sides once their colour is known.
    EXPECT_EQ(Set("mesh: Pen "),
              (std::vector<std::string>{"clSkyBlue", "clNone", name(0), name(255)}));
    ASSERT_TRUE(state.Colours.Views[2].Scale);
    EXPECT_NEAR(state.Colours.Views[2].Scale->Min, 45, 1e-12);
    EXPECT_FALSE(state.Colours.Views[2].Scale->Log);
}

// A coloured mesh of a big file is read in parts on the workers and drawn
// once its scale is known: the same pixels as read in order, and not those
// of the mesh as designed.
TEST_F(ColourRunTest, AColouredMeshReadInPartsIsDrawnAsReadInOrder) {
    constexpr int N = 30, Width = 200, Height = 160;
    std::string text =
        "0\n" + std::to_string(N * N) + " " + std::to_string(2 * (N - 1) * (N - 1)) + "\n";
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            // Rows that shear more and more: angles from 45 degrees down.
            text += std::to_string(0.3 + 0.02 * j + 0.0005 * i * j) + " " +
                    std::to_string(-0.4 + 0.025 * i) + "\n";
        }
    }
    for (int i = 0; i + 1 < N; ++i) {
        for (int j = 0; j + 1 < N; ++j) {
            const int a = i * N + j + 1, b = a + 1, c = a + N, d = c + 1;
            text += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + "\n";
            text += std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(c) + "\n";
        }
    }
    const std::string path = dir.Write("mesh.ini", text);
    const auto drawn = [&](bool inParts, ColourValue value) {
        std::vector<std::uint32_t> pixels(Width * Height, 0xFFFFFFFF);
        plotting::PixelCanvas mesh([&] {
            return plotting::PixelRows{pixels.data(), Width, Width, Height, 1};
        });
        plotting::NullCanvas none;
        testing_support::Log log;
        testing_support::ScriptedHost host(none, none, mesh, log);
        host.Width = Width;
        host.Height = Height;
        PlotState s;
        s.Colours.Views[2].Value = value;
        s.ParallelFrom = inParts ? 0 : std::numeric_limits<std::uint64_t>::max();
        s.Reading.PartBytes = 256;
        s.Reading.Workers = 2;
        s.InputFile.OpenInput(path);
        plotting::ShowCircles(s, host);
        EXPECT_EQ(s.TrianglesDrawn, s.Triangles.size());
        return pixels;
    };
    const std::vector<std::uint32_t> inOrder = drawn(false, ColourValue::SmallestAngle);
    EXPECT_TRUE(drawn(true, ColourValue::SmallestAngle) == inOrder);
    EXPECT_FALSE(drawn(false, ColourValue::AsDesigned) == inOrder);
}

// A mesh big enough to be worked out in parts, on several cores: every
// triangle gets the colour of its own value, and the range is every one's.
TEST(ColourByTest, EveryTriangleOfABigMeshGetsTheColourOfItsValue) {
    PlotState state;
    constexpr int Triangles = 300'001;
    for (int i = 0; i < Triangles + 2; ++i) state.Nodes.push_back({i * 0.5, (i % 7) * 0.3});
    for (int i = 1; i <= Triangles; ++i) state.Triangles.push_back({i, i + 1, i + 2});
    state.MeshBegun = true;
    state.TrianglesDrawn = state.Triangles.size();
    state.Colours.Views[2].Value = ColourValue::Area;
    plotting::MeshRead(state);
    const plotting::ViewColouring& mesh = state.Colours.Views[2];
    ASSERT_TRUE(mesh.Scale);
    ASSERT_EQ(mesh.TriangleColours.size(), state.Triangles.size());
    ValueRange range;
    bool same = true;
    for (std::size_t t = 0; t < state.Triangles.size(); ++t) {
        const auto& row = state.Triangles[t];
        const double area = plotting::TriangleValue(
            ColourValue::Area, state.Nodes[static_cast<std::size_t>(row[0] - 1)],
            state.Nodes[static_cast<std::size_t>(row[1] - 1)],
            state.Nodes[static_cast<std::size_t>(row[2] - 1)]);
        range.Add(area);
        same = same && mesh.TriangleColours[t] == mesh.Scale->ColourOf(area);
    }
    EXPECT_TRUE(same);
    EXPECT_EQ(mesh.Scale->Min, range.Min);
    EXPECT_EQ(mesh.Scale->Max, range.Max);
}

// --- the colour bar

TEST(ColourBarTest, ItNamesTheScaleAndEndsAndLiesWhereLeastIsDrawn) {
    PlotState state;
    state.Drawn = true;
    state.Width = 400;
    state.Height = 300;
    state.View.SetCenter(state.Width, state.Height);
    // Circles in the top right quarter only (world (1, 0) is the view's middle).
    for (int i = 0; i < 20; ++i)
        state.Circles.push_back({1.5 + 0.03 * i, 0.6, 0.001 * (i + 1) * (i + 1)});
    EXPECT_FALSE(plotting::LayOutColourBar(state, 0));  // as designed: none
    state.Colours.Views[0].Value = ColourValue::Radius;
    EXPECT_FALSE(plotting::LayOutColourBar(state, 0));  // its scale not known yet: none
    plotting::SetColourScale(
        state, 0, plotting::ScaleOf(plotting::DrawnRange(state, 0, ColourValue::Radius)));

    EXPECT_EQ(plotting::LeastCoveredCorner(state, 0), plotting::Corner::TopLeft);
    state.Colours.Views[0].BarCorner = plotting::Corner::TopLeft;
    const std::optional<plotting::ColourBar> bar = plotting::LayOutColourBar(state, 0, ",");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->Left, 6);
    EXPECT_EQ(bar->Top, 6);
    ASSERT_EQ(bar->Texts.size(), 3u);
    EXPECT_EQ(bar->Texts[0].Text, "Radius (log)");  // 0.001 to 0.4
    EXPECT_EQ(bar->Texts[1].Text, "0,001");
    EXPECT_EQ(bar->Texts[2].Text, "0,4");
    // The colours from the smallest value's to the largest's, side by side
    // across the box; the smallest value under the bar's left end, the
    // largest ending at its right end.
    ASSERT_FALSE(bar->Swatches.empty());
    const plotting::BarSwatch &first = bar->Swatches.front(), &last = bar->Swatches.back();
    EXPECT_EQ(first.Colour, plotting::ViridisAt(0));
    EXPECT_EQ(last.Colour, plotting::ViridisAt(255));
    for (std::size_t k = 1; k < bar->Swatches.size(); ++k) {
        EXPECT_EQ(bar->Swatches[k].Left, bar->Swatches[k - 1].Left + bar->Swatches[k - 1].Width);
    }
    EXPECT_EQ(bar->Texts[1].Left, first.Left);
    EXPECT_EQ(bar->Texts[2].Left + plotting::TextWidth("0,4"), last.Left + last.Width);
    EXPECT_GT(first.Left, bar->Left);
    EXPECT_LT(last.Left + last.Width, bar->Left + bar->Width);
    EXPECT_GT(bar->Texts[1].Baseline, first.Top + first.Height);
    EXPECT_LT(bar->Texts[1].Baseline, bar->Top + bar->Height);
    // A width for every text, wider for wider letters.
    EXPECT_EQ(plotting::TextWidth("10"), 13);  // two digits of 556 thousandths of 11 pixels
    EXPECT_GT(plotting::TextWidth("MM"), plotting::TextWidth("ll"));
}

}  // namespace
