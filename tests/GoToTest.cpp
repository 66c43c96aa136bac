// Going to an element or a world point: what is read from the typed text,
// where the view goes and at what scale, what the user is told instead, and
// the outline of the mark at any mapping.
#include "plotting/GoTo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FakeHost.h"
#include "TempFiles.h"
#include "plotting/PlotRun.h"

namespace {

using plotting::Element;
using plotting::GoToMark;
using plotting::GoToRequest;
using Kind = plotting::Element::Kind;

GoToRequest Asked(Kind kind, std::int64_t number) { return {false, {kind, number}, 0, 0}; }
GoToRequest Point(double x, double y) { return {true, {}, x, y}; }

TEST(GoToTest, WhatIsTyped) {
    const struct {
        const char* text;
        int view;
        const char* separator;
        std::optional<GoToRequest> request;
    } cases[] = {
        {"circle 17", 0, ".", Asked(Kind::Circle, 17)},
        {"  CIRCLE   17 ", 2, ".", Asked(Kind::Circle, 17)},
        {"Node 7", 0, ".", Asked(Kind::Node, 7)},
        {"node7", 1, ".", Asked(Kind::Node, 7)},
        {"triangle 8", 0, ".", Asked(Kind::Triangle, 8)},
        {"tRiAnGlE\t8", 1, ",", Asked(Kind::Triangle, 8)},
        // a bare number: what the view shows
        {"17", 0, ".", Asked(Kind::Circle, 17)},
        {"17", 1, ".", Asked(Kind::Circle, 17)},
        {"17", 2, ".", Asked(Kind::Triangle, 17)},
        // out of range, answered later
        {"circle 0", 0, ".", Asked(Kind::Circle, 0)},
        {"-3", 0, ".", Asked(Kind::Circle, -3)},
        {"node 99999999999999999999999", 0, ".",
         Asked(Kind::Node, std::numeric_limits<std::int64_t>::max())},
        // digits in groups of three, as numbers are often written or copied
        {"circle 4,711", 0, ".", Asked(Kind::Circle, 4711)},
        {"Circle 4.711", 2, ",", Asked(Kind::Circle, 4711)},
        {"node 1'234'567", 0, ".", Asked(Kind::Node, 1234567)},
        {"triangle 4 711", 0, ".", Asked(Kind::Triangle, 4711)},
        {"circle 4\u00A0711", 0, ",", Asked(Kind::Circle, 4711)},  // a no-break space
        {"circle 4\u202F711", 0, ",", Asked(Kind::Circle, 4711)},  // a narrow one
        {"circle -1,000", 0, ".", Asked(Kind::Circle, -1000)},
        {"circle 1,5", 0, ".", std::nullopt},
        {"circle 4,7111", 0, ".", std::nullopt},
        {"circle 4711,000", 0, ".", std::nullopt},
        {"circle 1,234.567", 0, ".", std::nullopt},
        {"circle 4,711,", 0, ".", std::nullopt},
        {"circle ,711", 0, ".", std::nullopt},
        // bare, a grouped whole number is one number, not a point: a number
        // of an element in either locale
        {"4,711", 0, ".", Asked(Kind::Circle, 4711)},
        {"4,711", 2, ",", Asked(Kind::Triangle, 4711)},
        {"4.711", 1, ",", Asked(Kind::Circle, 4711)},
        {"4.711", 0, ".", Asked(Kind::Circle, 4711)},
        {"1,234,567", 0, ".", Asked(Kind::Circle, 1234567)},
        {"-4'711", 0, ".", Asked(Kind::Circle, -4711)},
        {"4\u00A0711", 0, ".", Asked(Kind::Circle, 4711)},
        {"4 711", 0, ".", Point(4, 711)},  // spaces keep coordinates apart
        {"1,234,56", 0, ".", std::nullopt},
        // world points
        {"1.5, 0.25", 0, ".", Point(1.5, 0.25)},
        {"1.5 0.25", 2, ".", Point(1.5, 0.25)},
        {"1.5,0.25", 0, ".", Point(1.5, 0.25)},
        {"1.5; 0.25", 0, ".", Point(1.5, 0.25)},
        {"(1.5, -0.25)", 0, ".", Point(1.5, -0.25)},  // as the tool tip writes it
        {"-1e3 +2E-2", 0, ".", Point(-1000, 0.02)},
        {"1,5", 0, ".", Point(1, 5)},
        {"1000 1010", 0, ".", Point(1000, 1010)},
        {"1,5; 0,25", 0, ",", Point(1.5, 0.25)},
        {"1,5 0,25", 0, ",", Point(1.5, 0.25)},
        {"(1,5; -0,25)", 0, ",", Point(1.5, -0.25)},
        {"1.5 0.25", 0, ",", Point(1.5, 0.25)},  // a point is taken too
        // a decimal point where the user's separator is a comma: the comma
        // keeps the coordinates apart
        {"1.5, 0.25", 0, ",", Point(1.5, 0.25)},
        {"(1.5, -0.25)", 0, ",", Point(1.5, -0.25)},
        {"1.5,0.25", 0, ",", Point(1.5, 0.25)},
        {"1.5 0,25", 0, ",", Point(1.5, 0.25)},
        {"1,5, 0.25", 0, ",", std::nullopt},
        {"1,5", 0, ",", std::nullopt},  // one number
        {"1,5, 0,25", 0, ".", std::nullopt},
        {"1 2 3", 0, ".", std::nullopt},
        {"1, 2; 3", 0, ".", std::nullopt},
        {"1.5", 0, ".", std::nullopt},
        {"circle", 0, ".", std::nullopt},
        {"circle 1.5", 0, ".", std::nullopt},
        {"circles 2", 0, ".", std::nullopt},
        {"square 2", 0, ".", std::nullopt},
        {"inf 0", 0, ".", std::nullopt},
        {"1e400 0", 0, ".", std::nullopt},
        {"nan, 1", 0, ".", std::nullopt},
        {"", 0, ".", std::nullopt},
        {"   ", 0, ".", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in view " + std::to_string(c.view) + " with '" +
                     c.separator + "'");
        EXPECT_EQ(plotting::ParseGoTo(c.text, c.view, c.separator), c.request);
    }
}

class GoToTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.Drawn = true;
        state.Width = 689;
        state.Height = 657;
        state.View.SetCenter(689, 657);
        state.CircleCount = 4;
        // a small circle, a big one, one of no size; the fourth not drawn yet
        for (const plotting::Circle c : {plotting::Circle{1, 0, 0.05}, plotting::Circle{5, 5, 10},
                                         plotting::Circle{2, 2, 0}}) {
            state.Circles.push_back(c);
        }
        // two triangles about node 2; node 5 in none; the third triangle not drawn yet
        for (const plotting::WorldNode n :
             {plotting::WorldNode{0, 0}, plotting::WorldNode{1, 0}, plotting::WorldNode{1, 1},
              plotting::WorldNode{2, -0.5}, plotting::WorldNode{9, 9}, plotting::WorldNode{3, 3}}) {
            state.Nodes.push_back(n);
        }
        for (const plotting::TriangleRow row :
             {plotting::TriangleRow{1, 2, 3}, plotting::TriangleRow{2, 4, 3},
              plotting::TriangleRow{3, 4, 6}}) {
            state.Triangles.push_back(row);
        }
        state.MeshBegun = true;
        state.TrianglesDrawn = 2;
    }
    plotting::GoToResult Find(const GoToRequest& request, int view = 0) {
        return plotting::FindGoToTarget(state, request, view, 689, 657, 12);
    }
    plotting::PlotState state;
};

TEST_F(GoToTargetTest, ElementsAreCentredAtLeastFortyPixelsAcross) {
    const struct {
        const char* what;
        GoToRequest request;
        int from;
        double x, y, scale;
        int view;
    } cases[] = {
        // 0.1 across is 15 pixels at the designed scale: up to 40
        {"small circle", Asked(Kind::Circle, 1), 0, 1, 0, 400, 0},
        {"from the centres view", Asked(Kind::Circle, 1), 1, 1, 0, 400, 1},
        {"from the mesh view", Asked(Kind::Circle, 1), 2, 1, 0, 400, 0},
        // 20 across, 3000 pixels: down until it fits within the margins
        {"big circle", Asked(Kind::Circle, 2), 0, 5, 5, (657 - 24) / 20.0, 0},
        {"circle of no size", Asked(Kind::Circle, 3), 0, 2, 2, 150, 0},
        // 1 across is 150 pixels, and fits: the scale stays
        {"triangle", Asked(Kind::Triangle, 1), 0, 0.5, 0.5, 150, 2},
        {"its neighbourhood", Asked(Kind::Node, 3), 1, 1, 1, 150, 2},
        {"node at the mesh's corner", Asked(Kind::Node, 1), 2, 0, 0, 150, 2},
        {"world point", Point(-7.5, 1e6), 1, -7.5, 1e6, 150, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const plotting::GoToResult result = Find(c.request, c.from);
        ASSERT_TRUE(result.Target) << result.Message;
        EXPECT_EQ(result.Message, "");
        EXPECT_DOUBLE_EQ(result.Target->X, c.x);
        EXPECT_DOUBLE_EQ(result.Target->Y, c.y);
        EXPECT_DOUBLE_EQ(result.Target->Scale, c.scale);
        EXPECT_EQ(result.Target->View, c.view);
    }

    // Zoomed far out, a node is shown by its neighbourhood: it reaches 1
    // unit from node 2 on either side, 2 across.
    state.View.Scale = 1e-3;
    EXPECT_DOUBLE_EQ(Find(Asked(Kind::Node, 2)).Target->Scale, 20);
    EXPECT_DOUBLE_EQ(Find(Asked(Kind::Triangle, 2)).Target->Scale, 40 / 1.5);
    // zoomed far in, the view shows the triangle whole again
    state.View.Scale = 1e9;
    EXPECT_DOUBLE_EQ(Find(Asked(Kind::Triangle, 2)).Target->Scale, 633 / 1.5);
    // within the limits of the zoom
    state.Circles.clear();
    state.Circles.push_back({1, 0, 1e-20});
    EXPECT_DOUBLE_EQ(Find(Asked(Kind::Circle, 1)).Target->Scale, plotdata::MaxScale);
    // a negative radius is drawn as the disc of its size, and marked so
    state.Circles.clear();
    state.Circles.push_back({1, 0, -0.05});
    state.View.Scale = 150;
    const plotting::GoToResult negative = Find(Asked(Kind::Circle, 1));
    ASSERT_TRUE(negative.Target);
    EXPECT_DOUBLE_EQ(negative.Target->Scale, 400);
    EXPECT_DOUBLE_EQ(negative.Target->Mark.R, 0.05);
}

TEST_F(GoToTargetTest, WhatIsNotThereOrNotDrawnYetIsSaid) {
    const struct {
        GoToRequest request;
        const char* message;
    } cases[] = {
        {Asked(Kind::Circle, 0), "The file has 4 circles."},
        {Asked(Kind::Circle, 5), "The file has 4 circles."},
        {Asked(Kind::Circle, -1), "The file has 4 circles."},
        {Asked(Kind::Circle, 4), "Circle 4 is not drawn yet: 3 of 4 circles are drawn so far."},
        {Asked(Kind::Triangle, 4), "The file has 3 triangles."},
        {Asked(Kind::Triangle, 3),
         "Triangle 3 is not drawn yet: 2 of 3 triangles are drawn so far."},
        {Asked(Kind::Node, 7), "The file has 6 nodes."},
        {Asked(Kind::Node, 6), "Node 6 is not drawn yet: 2 of 3 triangles are drawn so far."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const plotting::GoToResult result = Find(c.request);
        EXPECT_FALSE(result.Target);
        EXPECT_EQ(result.Message, c.message);
    }
    // once every triangle is drawn, a node in none is still found, where it lies
    state.TrianglesDrawn = 3;
    ASSERT_TRUE(Find(Asked(Kind::Node, 5)).Target);
    EXPECT_DOUBLE_EQ(Find(Asked(Kind::Node, 5)).Target->X, 9);

    state.Circles.clear();
    state.CircleCount = 1;
    EXPECT_EQ(Find(Asked(Kind::Circle, 1)).Message,
              "Circle 1 is not drawn yet: 0 of 1 circle is drawn so far.");
    state.CircleCount = 0;
    EXPECT_EQ(Find(Asked(Kind::Circle, 1)).Message, "The file has no circles.");
    state.MeshBegun = false;  // still drawing the circles
    EXPECT_EQ(Find(Asked(Kind::Node, 1)).Message,
              "Node 1 is not drawn yet: no triangles are drawn so far.");
    EXPECT_EQ(Find(Asked(Kind::Triangle, 1)).Message,
              "Triangle 1 is not drawn yet: no triangles are drawn so far.");
    state.Drawn = false;
    EXPECT_EQ(Find(Asked(Kind::Circle, 1)).Message, "No file is drawn yet.");
    EXPECT_EQ(Find(Point(1, 2)).Message, "No file is drawn yet.");  // nor is a point
    EXPECT_FALSE(Find(Point(1, 2)).Target);
}

// Once the run has ended (stopped, or failed), what it left undrawn stays
// so: the message says what it drew, not what is still to come.
TEST_F(GoToTargetTest, AfterTheRunWhatItDrewIsSaid) {
    state.RunEnded = true;
    const struct {
        GoToRequest request;
        const char* message;
    } cases[] = {
        {Asked(Kind::Circle, 5), "The file has 4 circles."},
        {Asked(Kind::Circle, 4), "The run stopped after 3 of 4 circles: circle 4 is not drawn."},
        {Asked(Kind::Triangle, 3),
         "The run stopped after 2 of 3 triangles: triangle 3 is not drawn."},
        {Asked(Kind::Node, 6), "The run stopped after 2 of 3 triangles: node 6 is not drawn."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const plotting::GoToResult result = Find(c.request);
        EXPECT_FALSE(result.Target);
        EXPECT_EQ(result.Message, c.message);
    }
    state.MeshBegun = false;  // stopped in the circles
    EXPECT_EQ(Find(Asked(Kind::Triangle, 1)).Message,
              "The run stopped before the mesh: triangle 1 is not drawn.");
    EXPECT_EQ(Find(Asked(Kind::Node, 1)).Message,
              "The run stopped before the mesh: node 1 is not drawn.");
}

// The run tells whether it is going on: during it, what is not drawn is
// still to come; once it is stopped, it is not.
TEST(GoToRunTest, TheMessageFollowsTheRun) {
    testing_support::TempDir dir;
    const std::string path =
        dir.Write("run.ini", "3\n1 0 0.5\n2 0 0.5\n3 0 0.5\n3 1\n0 0\n1 0\n0 1\n1 2 3\n");
    testing_support::RecordedRun run;
    run.host.Speed = 0;
    plotting::PlotState state;
    const auto circle3 = [&] {
        return plotting::FindGoToTarget(state, Asked(Kind::Circle, 3), 0, 689, 657, 12).Message;
    };
    std::vector<std::string> during;
    run.host.OnPump = [&](int pump) {
        if (pump == 1) {
            during.push_back(circle3());
            run.host.RunningFlag = false;  // Stop
        }
    };
    state.InputFile.OpenInput(path);
    plotting::ShowCircles(state, run.host);
    EXPECT_EQ(during, std::vector<std::string>{
                          "Circle 3 is not drawn yet: 1 of 3 circles is drawn so far."});
    EXPECT_EQ(circle3(), "The run stopped after 1 of 3 circles: circle 3 is not drawn.");

    // The next run, going on, and done.
    during.clear();
    run.host.OnPump = [&](int) { during.push_back(circle3()); };
    state.InputFile.OpenInput(path);
    plotting::ShowCircles(state, run.host);
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during.front(), "Circle 3 is not drawn yet: 1 of 3 circles is drawn so far.");
    EXPECT_EQ(circle3(), "");
}

// Every point of every line of the outline, and how far it lies from `where`.
template <typename Distance>
void ExpectAllWithin(const std::vector<std::vector<plotting::ViewXY>>& lines, Distance distance,
                     double tolerance) {
    for (const auto& line : lines) {
        for (const plotting::ViewXY& p : line) {
            EXPECT_NEAR(distance(p), 0, tolerance) << p.X << "," << p.Y;
            EXPECT_GE(p.X, -4);
            EXPECT_LE(p.X, 104);
            EXPECT_GE(p.Y, -4);
            EXPECT_LE(p.Y, 84);
        }
    }
}

TEST(MarkOutlineTest, FollowsTheMappingAndStaysNearTheView) {
    plotdata::ViewMapping view;
    view.SetCenter(100, 80);  // (50, 40)
    GoToMark ring;
    ring.X[0] = 1;
    ring.Y[0] = 0;
    auto lines = plotting::MarkOutline(ring, view, 100, 80);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].front(), lines[0].back());  // closed
    ExpectAllWithin(
        lines, [](auto p) { return std::hypot(p.X - 50, p.Y - 40) - plotting::RingRadius; }, 1e-9);

    // A circle a little outside its rim, after a zoom and a pan.
    GoToMark circle;
    circle.Type = GoToMark::Shape::Circle;
    circle.X[0] = 1.1;
    circle.Y[0] = 0.1;
    circle.R = 0.1;
    view.ZoomAbout(2, 50, 40);
    view.Pan(-5, 3);
    lines = plotting::MarkOutline(circle, view, 100, 80);
    ExpectAllWithin(
        lines, [](auto p) { return std::hypot(p.X - 75, p.Y - 13) - 33; }, 0.2);
    circle.R = -0.1;  // drawn as the disc of its size
    EXPECT_EQ(plotting::MarkOutline(circle, view, 100, 80), lines);
    circle.R = 0.1;
    // its roundness: no chord strays a fifth of a pixel from the arc
    for (const auto& line : lines) {
        for (std::size_t i = 1; i < line.size(); ++i) {
            const double mx = (line[i].X + line[i - 1].X) / 2, my = (line[i].Y + line[i - 1].Y) / 2;
            EXPECT_LT(33 - std::hypot(mx - 75, my - 13), 0.2);
        }
    }

    // A triangle's sides through the middles of its corner pixels, cut at
    // the edges, one line from one cut to the other.
    GoToMark triangle;
    triangle.Type = GoToMark::Shape::Triangle;
    const double xs[3] = {1, 1.18, 1}, ys[3] = {0, 0, 100};
    std::copy(xs, xs + 3, triangle.X);
    std::copy(ys, ys + 3, triangle.Y);
    lines = plotting::MarkOutline(triangle, view, 100, 80);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 4u);
    const double expected[4][2] = {
        {45.5, -4}, {45.5, 43.5}, {99.5, 43.5}, {99.5 - 54 * 47.5 / 30000, -4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(lines[0][i].X, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(lines[0][i].Y, expected[i][1], 1e-6) << i;
    }
}

TEST(MarkOutlineTest, AnyZoomGivesAFewPointsNearTheView) {
    // A circle of a unit at 10^12 times the designed scale: its rim crosses
    // the view as a line, a polygon of at most some thousands of points.
    plotdata::ViewMapping view;
    view.SetCenter(100, 80);
    view.Scale = plotdata::MaxScale;
    GoToMark circle;
    circle.Type = GoToMark::Shape::Circle;
    circle.X[0] = 1;
    circle.Y[0] = 0;
    circle.R = 1;
    view.WorldX =
        2 + (plotting::MarkGap - 20) / view.Scale;  // the rim 20 pixels right of the centre
    view.WorldY = 0;
    const auto lines = plotting::MarkOutline(circle, view, 100, 80);
    std::size_t points = 0;
    for (const auto& line : lines) points += line.size();
    EXPECT_GT(points, 1u);
    EXPECT_LE(points, 4097u);
    ExpectAllWithin(
        lines, [](auto p) { return p.X - 70; }, 0.25);

    // The view wholly inside a huge circle, or far from one: nothing.
    view.WorldX = 1.5;
    EXPECT_TRUE(plotting::MarkOutline(circle, view, 100, 80).empty());
    view.WorldX = 1e6;
    EXPECT_TRUE(plotting::MarkOutline(circle, view, 100, 80).empty());
    GoToMark triangle;
    triangle.Type = GoToMark::Shape::Triangle;
    triangle.X[1] = 1e300;
    EXPECT_TRUE(plotting::MarkOutline(triangle, view, 100, 80).empty());
}

}  // namespace
