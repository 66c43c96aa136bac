// The numbers written on the views: where each goes, which fit, and that the
// redraw writes them over the shapes only when they are asked for.
#include "plotting/Labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plotting/Redraw.h"

using plotting::NumberText;
using plotting::PlotState;

namespace {

constexpr int W = 689, H = 657;

// A run's state that has drawn `circles` in views of W x H, at the designed mapping.
std::unique_ptr<PlotState> Drawn(const std::vector<plotting::Circle>& circles) {
    auto drawn = std::make_unique<PlotState>();
    PlotState& state = *drawn;
    state.Drawn = true;
    state.Width = W;
    state.Height = H;
    state.View.SetCenter(W, H);
    for (const auto& c : circles) state.Circles.push_back(c);
    return drawn;
}

// A square grid of n x n nodes `step` apart from (0, 0), two triangles to a
// square.
void AddGridMesh(PlotState& state, int n, double step) {
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) state.Nodes.push_back({i * step, j * step});
    }
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            const std::int32_t a = j * n + i + 1, b = a + 1, c = a + n, d = c + 1;
            state.Triangles.push_back({a, b, d});
            state.Triangles.push_back({a, d, c});
        }
    }
    state.MeshBegun = true;
    state.TrianglesDrawn = state.Triangles.size();
}

// A number's box: its digits' grown by the margin, as [x0, x1) x [y0, y1).
struct Box {
    std::int64_t x0, y0, x1, y1;
};
Box BoxOf(const NumberText& t) {
    const int digits = plotting::DigitCount(t.Number);
    return {t.Left - 1, t.Top - 1, t.Left + digits * plotting::LabelDigitAdvance + 1,
            t.Top + plotting::LabelDigitHeight + 1};
}
bool Overlap(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
bool Inside(const Box& b) { return b.x0 >= 0 && b.y0 >= 0 && b.x1 <= W && b.y1 <= H; }

TEST(LabelsTest, WhereEachNumberGoes) {
    // Circles: centred on the centre; centres: above and to the right of
    // the mark; nodes likewise; triangles centred on the centroid.
    const auto stateDrawn = Drawn({{1, 0, 0.5}, {2, 1, 0.3}});
    PlotState& state = *stateDrawn;
    const plotdata::ViewPoint c1 = state.View.PointToView(1, 0), c2 = state.View.PointToView(2, 1);
    EXPECT_EQ(plotting::LayOutNumbers(state, 0),
              (std::vector<NumberText>{{c1.X - 3, c1.Y - 4, 1}, {c2.X - 3, c2.Y - 4, 2}}));
    EXPECT_EQ(plotting::LayOutNumbers(state, 1),
              (std::vector<NumberText>{{c1.X + 3, c1.Y - 11, 1}, {c2.X + 3, c2.Y - 11, 2}}));
    EXPECT_TRUE(plotting::LayOutNumbers(state, 2).empty());  // no mesh begun

    // Two triangles of a 2 x 2 grid, only the first drawn: its three nodes
    // and itself; a node no drawn triangle joins has no number.
    AddGridMesh(state, 2, 1.0);
    state.TrianglesDrawn = 1;
    const auto at = [&](double x, double y) { return state.View.PointToView(x, y); };
    const plotdata::ViewPoint n1 = at(0, 0), n2 = at(1, 0), n4 = at(1, 1);
    const plotdata::ViewPoint centroid = at(2.0 / 3, 1.0 / 3);
    EXPECT_EQ(plotting::LayOutNumbers(state, 2),
              (std::vector<NumberText>{{n1.X + 3, n1.Y - 11, 1},
                                       {n2.X + 3, n2.Y - 11, 2},
                                       {n4.X + 3, n4.Y - 11, 4},
                                       {centroid.X - 3, centroid.Y - 4, 1, true}}));
    // Wider numbers are centred by their width.
    const auto manyDrawn = Drawn({});
    PlotState& many = *manyDrawn;
    for (int i = 0; i < 12; ++i) many.Circles.push_back({1 + i * 0.5, 0, 0.1});
    const std::vector<NumberText> laid = plotting::LayOutNumbers(many, 0);
    ASSERT_EQ(laid.size(), 5u);  // 75 pixels apart: 6 and on are out of view
    EXPECT_EQ(laid[3], (NumberText{many.View.PointToView(2.5, 0).X - 3, laid[3].Top, 4}));
    many.View.Scale = 30;
    const std::vector<NumberText> small = plotting::LayOutNumbers(many, 0);
    ASSERT_EQ(small.size(), 12u);
    EXPECT_EQ(small[11].Left, many.View.PointToView(6.5, 0).X - 6);  // "12", 12 pixels wide
}

TEST(LabelsTest, ANumberFitsOnlyInsideTheViewAndClearOfEveryOther) {
    const struct {
        const char* name;
        std::vector<plotting::Circle> circles;
        std::vector<std::int64_t> shown;
    } cases[] = {
        {"apart", {{1, 0, 1}, {1.2, 0, 1}, {1, 0.2, 1}}, {1, 2, 3}},
        // 6 pixels apart: the boxes (8 wide) share two columns
        {"side by side", {{1, 0, 1}, {1.04, 0, 1}, {1, 0.5, 1}}, {3}},
        // 10 pixels apart up and down: clear; 9: not
        {"above and below", {{1, 0, 1}, {1, 10.0 / 150, 1}, {2, 0, 1}, {2, 9.0 / 150, 1}}, {1, 2}},
        {"one place", {{1, 0, 1}, {1, 0, 1}}, {}},
        // the left edge: the box's margin on the view's first column
        {"at the edge", {{1 - (344 - 4) / 150.0, 0, 1}, {1 - (344 - 3) / 150.0, 1, 1}}, {1}},
        {"far out", {{1e300, 0, 1}, {-1e300, -1e300, 1}, {1, 0, 1}}, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> shown;
        for (const NumberText& t : plotting::LayOutNumbers(*Drawn(c.circles), 0)) {
            shown.push_back(t.Number);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

// Many numbers of all widths crowded at random, zoomed in and out: the grid
// chooses exactly what comparing every pair chooses.
TEST(LabelsTest, TheSameAsComparingEveryPair) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-1.5, 3.5), y(-2.3, 2.3);
    std::vector<plotting::Circle> circles;
    for (int i = 0; i < 3000; ++i) circles.push_back({x(random), y(random), 0.01});
    const auto stateDrawn = Drawn(circles);
    PlotState& state = *stateDrawn;
    for (const double scale : {150.0, 250.0, 400.0}) {
        SCOPED_TRACE(scale);
        state.View.Scale = scale;
        for (const int view : {0, 1}) {
            // Every candidate's box, as placed.
            std::vector<NumberText> all;
            for (std::size_t i = 0; i < state.Circles.size(); ++i) {
                const auto& c = state.Circles[i];
                const plotdata::ViewPoint p = state.View.PointToView(c.X, c.Y);
                const auto n = static_cast<std::int64_t>(i + 1);
                const int w = plotting::DigitCount(n) * plotting::LabelDigitAdvance;
                all.push_back(view == 0 ? NumberText{p.X - w / 2, p.Y - 4, n}
                                        : NumberText{p.X + 3, p.Y - 11, n});
            }
            std::vector<NumberText> expected;
            for (std::size_t i = 0; i < all.size(); ++i) {
                const Box b = BoxOf(all[i]);
                bool alone = Inside(b);
                for (std::size_t j = 0; j < all.size() && alone; ++j) {
                    alone = j == i || !Overlap(b, BoxOf(all[j]));
                }
                if (alone) expected.push_back(all[i]);
            }
            const std::vector<NumberText> laid = plotting::LayOutNumbers(state, view);
            EXPECT_EQ(laid, expected);
            EXPECT_GT(laid.size(), 10u);
            EXPECT_LT(laid.size(), all.size());
        }
    }
}

// A big mesh fitted whole shows no number; zoomed in, every one whose box
// lies in the view; zoomed in to the limit, where the others lie far beyond
// the 32-bit range, the one there.
TEST(LabelsTest, ACrowdShowsNoneAndAZoomShowsThemAll) {
    const auto stateDrawn = Drawn({});
    PlotState& state = *stateDrawn;
    constexpr int n = 300;  // 90,000 nodes, 178,802 triangles
    AddGridMesh(state, n, 0.01);
    plotdata::WorldBox box;
    box.Add(0, 0);
    box.Add((n - 1) * 0.01, (n - 1) * 0.01);
    state.View.FitTo(box, W, H, 12);
    EXPECT_TRUE(plotting::LayOutNumbers(state, 2).empty());

    // Every candidate whose box lies in the view: nodes, then triangles.
    const auto everyOneInView = [&] {
        std::vector<NumberText> all;
        for (std::size_t i = 0; i < state.Nodes.size(); ++i) {
            const plotdata::ViewPoint p = state.View.PointToView(state.Nodes[i].X, state.Nodes[i].Y);
            all.push_back({p.X + 3, p.Y - 11, static_cast<std::int64_t>(i + 1)});
        }
        for (std::size_t t = 0; t < state.Triangles.size(); ++t) {
            const auto& row = state.Triangles[t];
            double x = 0, y = 0;
            for (const std::int32_t node : row) {
                x += state.Nodes[node - 1].X / 3;
                y += state.Nodes[node - 1].Y / 3;
            }
            const plotdata::ViewPoint p = state.View.PointToView(x, y);
            const auto number = static_cast<std::int64_t>(t + 1);
            all.push_back({p.X - plotting::DigitCount(number) * 3, p.Y - 4, number, true});
        }
        std::erase_if(all, [](const NumberText& t) { return !Inside(BoxOf(t)); });
        return all;
    };
    // 80 pixels a grid step about node 12,345 (row 41, column 44).
    state.View.Scale = 8000;
    state.View.WorldX = 0.44;
    state.View.WorldY = 0.41;
    const std::vector<NumberText> near = plotting::LayOutNumbers(state, 2);
    EXPECT_EQ(near, everyOneInView());
    EXPECT_GT(near.size(), 150u);

    // The same, with a far triangle beyond the 32-bit range at this scale.
    for (const double x : {0.0, 1.0}) state.Nodes.push_back({1e9 + x, -1e9});
    state.Nodes.push_back({1e9, -1e9 + 1});
    state.Triangles.push_back({n * n + 1, n * n + 2, n * n + 3});
    state.TrianglesDrawn = state.Triangles.size();
    EXPECT_EQ(plotting::LayOutNumbers(state, 2), near);

    // At the largest scale, centred on node 12,345: its number alone.
    state.View.Scale = plotdata::MaxScale;
    const plotting::WorldNode& node = state.Nodes[12344];
    state.View.WorldX = node.X;
    state.View.WorldY = node.Y;
    const plotdata::WidePoint p = state.View.WidePointToView(node.X, node.Y);
    EXPECT_EQ(plotting::LayOutNumbers(state, 2),
              (std::vector<NumberText>{{static_cast<std::int32_t>(p.X) + 3,
                                        static_cast<std::int32_t>(p.Y) - 11, 12345}}));
}

// The redraw writes the numbers of each view over its shapes, only when
// they are asked for: nodes' and circles' in one colour, triangles' in
// another.
class Recording : public plotting::NullCanvas {
public:
    void Ellipse(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { ++shapes; }
    void WideEllipse(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override { ++shapes; }
    void Triangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                  std::int32_t) override {
        ++shapes;
    }
    void Numbers(std::span<const NumberText> numbers, plotting::TColor color) override {
        written.push_back({shapes, color, std::vector<NumberText>(numbers.begin(), numbers.end())});
    }
    struct Written {
        int afterShapes;
        plotting::TColor color;
        std::vector<NumberText> numbers;
        friend bool operator==(const Written&, const Written&) = default;
    };
    int shapes = 0;
    std::vector<Written> written;
};

TEST(LabelsTest, TheRedrawWritesThemOverTheShapesWhenAsked) {
    const auto stateDrawn = Drawn({{1, 0, 0.5}, {2, 1, 0.3}});
    PlotState& state = *stateDrawn;
    AddGridMesh(state, 3, 0.5);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        state.ShowNumbers = on;
        Recording views[3];
        plotting::DrawAgain(state, views[0], views[1], views[2]);
        Recording one;
        plotting::DrawAgain(state, 2, one);
        for (int v = 0; v < 3; ++v) {
            if (!on) {
                EXPECT_TRUE(views[v].written.empty());
                continue;
            }
            const std::vector<NumberText> laid = plotting::LayOutNumbers(state, v);
            std::vector<Recording::Written> expected;
            if (v < 2) {
                expected.push_back({views[v].shapes, plotting::clNumbers, laid});
            } else {
                // The grid's 9 nodes, then its 8 triangles; the same numbers
                // 1 to 8 in both, told apart by their colour.
                ASSERT_EQ(laid.size(), 17u);
                const std::vector<NumberText> nodes(laid.begin(), laid.begin() + 9);
                const std::vector<NumberText> triangles(laid.begin() + 9, laid.end());
                for (const NumberText& t : nodes) EXPECT_FALSE(t.Triangle);
                for (const NumberText& t : triangles) EXPECT_TRUE(t.Triangle);
                expected.push_back({views[v].shapes, plotting::clNumbers, nodes});
                expected.push_back({views[v].shapes, plotting::clTriangleNumbers, triangles});
            }
            EXPECT_EQ(views[v].written, expected);  // over every shape
        }
        EXPECT_EQ(one.written, views[2].written);
    }
    EXPECT_NE(plotting::clTriangleNumbers, plotting::clNumbers);
    // A redraw cut short writes none, even when it was asked only after the
    // last shape.
    Recording cut[3], cutOne;
    plotting::DrawAgain(state, cut[0], cut[1], cut[2], [] { return false; });
    plotting::DrawAgain(state, 0, cutOne, [] { return false; });
    for (const Recording& v : cut) EXPECT_TRUE(v.written.empty());
    EXPECT_TRUE(cutOne.written.empty());
    EXPECT_GT(cutOne.shapes, 0);
    // The shapes alone, as the judgement of what is in view draws them:
    // the same shapes, never a number.
    for (int v = 0; v < 3; ++v) {
        Recording withNumbers, shapes;
        plotting::DrawAgain(state, v, withNumbers);
        EXPECT_TRUE(plotting::DrawShapesAgain(state, v, shapes));
        EXPECT_FALSE(withNumbers.written.empty());
        EXPECT_EQ(shapes.shapes, withNumbers.shapes);
        EXPECT_TRUE(shapes.written.empty());
    }
}

}  // namespace
