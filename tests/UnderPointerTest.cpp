#include "plotting/UnderPointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "FakeHost.h"
#include "TempFiles.h"
#include "plotting/PlotRun.h"
#include "plotting/SpatialIndex.h"

using plotting::Element;
using plotting::ElementAt;
using plotting::PlainElementAt;
using plotting::PlotState;
using plotting::SpatialIndex;
using plotting::WorldBox;

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int CirclesView = 0, CentresView = 1, MeshView = 2;

Element Circle(std::int64_t n) { return {Element::Kind::Circle, n}; }
Element Node(std::int64_t n) { return {Element::Kind::Node, n}; }
Element Triangle(std::int64_t n) { return {Element::Kind::Triangle, n}; }

// ------------------------------------------------------------ the index

// Every item whose box meets the query is visited, once, and no other: on
// tables with what real files hold and what they should not.
TEST(SpatialIndexTest, VisitsExactlyTheItemsWhoseBoxesMeetTheQuery) {
    std::mt19937_64 random(28);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto box = [](double x, double y, double w, double h) {
        return WorldBox{x, y, x + w, y + h};
    };
    struct Case {
        const char* name;
        std::size_t count;
        std::function<WorldBox(std::size_t)> make;
        unsigned threads = 0;
    };
    const std::vector<Case> cases = {
        {"none", 0, {}},
        {"one", 1, [&](std::size_t) { return box(0.25, 0.5, 0.1, 0.1); }},
        {"small boxes, a few huge, points, inverted, infinite and not numbers", 5000,
         [&](std::size_t i) {
             switch (i % 397) {
                 case 0: return box(-1e300, -1e300, 2e300, 2e300);
                 case 1: return box(unit(random), unit(random), 0, 0);
                 case 2: return WorldBox{0.6, 0.6, 0.4, 0.4};
                 case 3: return WorldBox{-Inf, 0.5, 0.25, Inf};
                 case 4: return WorldBox{NaN, 0.5, 0.75, 0.75};
                 case 5: return WorldBox{0.2, 0.2, NaN, NaN};
                 case 6: return box(1e200, -1e200, 1, 1);  // far out
                 default: return box(unit(random), unit(random), 0.01, 0.01);
             }
         }},
        {"all at one point", 1000, [&](std::size_t) { return box(1000, 1000, 0, 0); }},
        {"a cluster near 1e6 and one far out", 3000,
         [&](std::size_t i) {
             if (i == 1500) return box(-1e300, 1e300, 1, 1);
             return box(1e6 + unit(random) * 1e-6, 1e6 + unit(random) * 1e-6, 1e-9, 1e-9);
         }},
        // Built on three threads: spread out, a dense cluster larger than a
        // thread's share, and odd boxes among them.
        {"many on three threads", 4 * SpatialIndex::ItemsAThread,
         [&](std::size_t i) {
             if (i % 1009 == 0) return WorldBox{NaN, 0.5, 0.75, 0.75};
             if (i % 1013 == 0) return box(-1e300, -1e300, 2e300, 2e300);
             if (i % 2 == 0) return box(0.5 + unit(random) * 1e-4, 0.5 + unit(random) * 1e-4, 0, 0);
             return box(unit(random), unit(random), 0.001, 0.001);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WorldBox> boxes;
        for (std::size_t i = 0; i < c.count; ++i) boxes.push_back(c.make(i));
        const auto boxOf = [&](std::size_t i) { return boxes[i]; };
        SpatialIndex index;
        index.Build(boxes.size(), boxOf, c.threads);
        ASSERT_EQ(index.Size(), boxes.size());
        EXPECT_LE(index.MemoryBytes(), 8 * boxes.size() + 64);
        // Queries at the boxes' own places, and anywhere.
        for (int q = 0; q < 300; ++q) {
            WorldBox query;
            if (!boxes.empty() && q % 2 == 0) {
                const WorldBox& b = boxes[random() % boxes.size()];
                query = {b.MinX, b.MinY, b.MinX + 1e-7 * unit(random), b.MinY};
            } else {
                const double x = unit(random), y = unit(random);
                query = box(x, y, unit(random) * 0.05, unit(random) * 0.05);
            }
            std::multiset<std::size_t> visited;
            index.Search(query, boxOf, [&](std::size_t i) { visited.insert(i); });
            std::multiset<std::size_t> expected;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                if (plotting::Meets(boxes[i], query)) expected.insert(i);
            }
            ASSERT_EQ(visited, expected) << "query " << q;
        }
    }
}

// ------------------------------------------------------------ a plain state

class UnderPointerTest : public ::testing::Test {
protected:
    UnderPointerTest() { Reset(); }
    // Nothing drawn yet, at the designed mapping of a 689 by 657 view.
    void Reset() {
        state.Drawn = true;
        state.View = {};
        state.View.SetCenter(689, 657);
        state.Circles.clear();
        state.Nodes.clear();
        state.Triangles.clear();
        state.MeshBegun = false;
        state.TrianglesDrawn = 0;
        state.CircleIndex.Clear();
        state.TriangleIndex.Clear();
    }
    void AddCircle(double x, double y, double r) { state.Circles.push_back({x, y, r}); }
    void SetMesh(std::vector<plotting::WorldNode> nodes,
                 std::vector<plotting::TriangleRow> triangles) {
        state.Nodes.assign(nodes.begin(), nodes.end());
        state.Triangles.assign(triangles.begin(), triangles.end());
        state.MeshBegun = true;
        state.TrianglesDrawn = state.Triangles.size();
    }
    void Index() {
        plotting::KeepCirclesIndexed(state, true);
        plotting::IndexTriangles(state);
    }
    // The view position of a world point.
    double ViewX(double x) const {
        return (x - state.View.WorldX) * state.View.Scale +
               static_cast<double>(state.View.CenterX + state.View.PanX);
    }
    double ViewY(double y) const {
        return static_cast<double>(state.View.CenterY + state.View.PanY) -
               (y - state.View.WorldY) * state.View.Scale;
    }
    // What the view shows at a world point (moved by dX, dY view pixels),
    // checked against the plain search.
    std::optional<Element> At(int view, double x, double y, double dX = 0, double dY = 0) const {
        const double X = ViewX(x) + dX, Y = ViewY(y) + dY;
        const auto found = ElementAt(state, view, X, Y);
        EXPECT_EQ(found, PlainElementAt(state, view, X, Y)) << "at " << x << ", " << y;
        return found;
    }

    PlotState state;
};

TEST_F(UnderPointerTest, TopmostCircleWinsAndItsRimCountsWithinHalfAPixel) {
    AddCircle(1, 0, 0.5);
    AddCircle(1.5, 0.25, 0.3);
    AddCircle(1.4, 0.2, 0.05);  // small, inside both
    Index();
    EXPECT_EQ(At(CirclesView, 1.4, 0.2), Circle(3));
    EXPECT_EQ(At(CirclesView, 1.3, 0.1), Circle(2));
    EXPECT_EQ(At(CirclesView, 0.7, 0), Circle(1));
    EXPECT_EQ(At(CirclesView, 2.5, 2), std::nullopt);
    // The rim of circle 1 at its left, x = 0.5: 0.4 view pixel outside still
    // counts, 0.6 does not.
    EXPECT_EQ(At(CirclesView, 0.5, 0, -0.4), Circle(1));
    EXPECT_EQ(At(CirclesView, 0.5, 0, -0.6), std::nullopt);

    // Centres: the nearest within 4 view pixels; the last drawn of two at
    // one place.
    AddCircle(1.5, 0.25, 0.1);
    Index();
    EXPECT_EQ(At(CentresView, 1.5, 0.25, 3, 2), Circle(4));
    EXPECT_EQ(At(CentresView, 1, 0, 0, -3.9), Circle(1));
    EXPECT_EQ(At(CentresView, 1, 0, 0, -4.1), std::nullopt);
    EXPECT_EQ(At(CentresView, 1.2, 0.1), std::nullopt);

    // A negative radius draws the disc of its size: it is found there too,
    // its rim within half a pixel.
    AddCircle(3, 0, -0.5);
    Index();
    EXPECT_EQ(At(CirclesView, 3.4, 0.1), Circle(5));
    EXPECT_EQ(At(CirclesView, 3.5, 0, 0.4), Circle(5));
    EXPECT_EQ(At(CirclesView, 3.5, 0, 0.6), std::nullopt);
}

// Two triangles sharing the side 1-3 of a unit square, and a third beside
// them that shares only node 3.
TEST_F(UnderPointerTest, MeshNodesAndTrianglesAtSharedSidesAndNodes) {
    SetMesh({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 1.5}}, {{1, 2, 3}, {1, 3, 4}, {3, 2, 5}});
    Index();
    EXPECT_EQ(At(MeshView, 0.7, 0.2), Triangle(1));
    EXPECT_EQ(At(MeshView, 0.2, 0.7), Triangle(2));
    // On the shared side: the one drawn last.
    EXPECT_EQ(At(MeshView, 0.5, 0.5), Triangle(2));
    EXPECT_EQ(At(MeshView, 1, 0.5), Triangle(3));
    // Near a node shared by all three: the node, not a triangle.
    EXPECT_EQ(At(MeshView, 1, 1, 2, 3), Node(3));
    EXPECT_EQ(At(MeshView, 0, 0, -2, 0), Node(1));
    EXPECT_EQ(At(MeshView, -0.5, 0.5), std::nullopt);

    // Only what is drawn counts: node 4 and triangle 2 not yet.
    state.TrianglesDrawn = 1;
    EXPECT_EQ(At(MeshView, 0, 1), std::nullopt);
    EXPECT_EQ(At(MeshView, 0.2, 0.7), std::nullopt);
    EXPECT_EQ(At(MeshView, 0.5, 0.5), Triangle(1));
    state.MeshBegun = false;
    EXPECT_EQ(At(MeshView, 0.7, 0.2), std::nullopt);
}

// Zoomed and panned, also a million times the designed scale on data far
// from the origin: the element under a view position is the one drawn there.
TEST_F(UnderPointerTest, RightAtEveryZoomAndPan) {
    struct Case {
        const char* name;
        double origin;  // where the data lies
        double size;    // a triangle's side
        double zoom;    // over the designed scale
        std::int64_t pan;
    };
    for (const Case& c : {Case{"designed", 0, 0.1, 1, 0}, Case{"zoomed and panned", 0, 0.1, 3.7, 123},
                          Case{"packing at 1000", 1000, 0.01, 40, -50},
                          Case{"10^6 zoom near 1e6", 1e6, 1e-6, 1e6, 7},
                          Case{"10^6 zoom near 1000", 1000, 1e-6, 1e6, -3}}) {
        SCOPED_TRACE(c.name);
        Reset();
        // A strip of 20 squares, each two triangles, and a circle per square.
        std::vector<plotting::WorldNode> nodes;
        std::vector<plotting::TriangleRow> triangles;
        for (int i = 0; i <= 20; ++i) {
            nodes.push_back({c.origin + i * c.size, c.origin});
            nodes.push_back({c.origin + i * c.size, c.origin + c.size});
        }
        for (int i = 0; i < 20; ++i) {
            const std::int32_t a = 2 * i + 1;  // bottom left, then top left
            triangles.push_back({a, a + 2, a + 3});
            triangles.push_back({a, a + 3, a + 1});
            AddCircle(c.origin + (i + 0.5) * c.size, c.origin + 0.5 * c.size, 0.3 * c.size);
        }
        SetMesh(nodes, triangles);
        Index();
        state.View.ZoomAbout(c.zoom, state.View.CenterX, state.View.CenterY);
        // The strip's middle at the view centre, then moved.
        state.View.WorldX = c.origin + 10 * c.size;
        state.View.WorldY = c.origin;
        state.View.Pan(c.pan, -c.pan);
        for (int i = 0; i < 20; i += 3) {
            SCOPED_TRACE(i);
            const double left = c.origin + i * c.size, bottom = c.origin;
            EXPECT_EQ(At(MeshView, left + 0.7 * c.size, bottom + 0.2 * c.size), Triangle(2 * i + 1));
            EXPECT_EQ(At(MeshView, left + 0.2 * c.size, bottom + 0.7 * c.size), Triangle(2 * i + 2));
            EXPECT_EQ(At(MeshView, left, bottom + c.size, 1.5, -2), Node(2 * i + 2));
            EXPECT_EQ(At(CirclesView, left + 0.5 * c.size, bottom + 0.6 * c.size), Circle(i + 1));
            EXPECT_EQ(At(CentresView, left + 0.5 * c.size, bottom + 0.5 * c.size, -2, 2),
                      Circle(i + 1));
        }
    }
}

// The indexes answer as the plain search does, on random tables with huge,
// degenerate and not-a-number elements, partly drawn, at random mappings.
TEST_F(UnderPointerTest, IndexedAnswersAreThePlainSearchs) {
    std::mt19937_64 random(4711);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        Reset();
        const double origin = round % 3 == 0 ? 0 : round % 3 == 1 ? 1000 : 1e6;
        const double spread = round < 3 ? 4 : 1e-4;
        const auto coordinate = [&] { return origin + unit(random) * spread; };
        // Nodes in threes near each other: small triangles.
        std::vector<plotting::WorldNode> nodes;
        for (int k = 0; k < 3000; ++k) {
            if (k % 3 == 0) {
                nodes.push_back({coordinate(), coordinate()});
            } else {
                const plotting::WorldNode& first = nodes[nodes.size() - k % 3];
                nodes.push_back({first.X + unit(random) * spread / 100,
                                 first.Y + unit(random) * spread / 100});
            }
        }
        nodes[7] = {NaN, 1};
        nodes[8] = {Inf, -Inf};
        nodes[9] = {1e300, -1e300};
        std::vector<plotting::TriangleRow> triangles;
        const auto node = [&] { return static_cast<std::int32_t>(1 + random() % nodes.size()); };
        for (int t = 0; t < 6000; ++t) {
            const std::int32_t a = node();
            switch (t % 500) {
                case 0: triangles.push_back({8, a, node()}); break;      // not a number
                case 1: triangles.push_back({9, 10, a}); break;          // huge
                case 2: triangles.push_back({a, a, a}); break;           // a point
                case 3: triangles.push_back({a, node(), a}); break;      // a line
                default: {
                    const auto first = static_cast<std::int32_t>(1 + 3 * (random() % 1000));
                    triangles.push_back({first, first + 1, first + 2});
                }
            }
        }
        for (int i = 0; i < 5000; ++i) {
            const double r = i % 300 == 0   ? spread * 10   // huge
                             : i % 300 == 1 ? 0             // a point
                             : i % 300 == 2 ? -spread / 50  // negative
                             : i % 300 == 3 ? NaN
                                            : unit(random) * spread / 30;
            AddCircle(i % 300 == 4 ? Inf : coordinate(), coordinate(), r);
            plotting::KeepCirclesIndexed(state);  // as the run does
        }
        SetMesh(nodes, triangles);
        plotting::IndexTriangles(state);
        ASSERT_LT(state.CircleIndex.Size(), state.Circles.size());  // a rest searched plainly
        state.TrianglesDrawn = round % 2 == 0 ? triangles.size() : random() % triangles.size();
        // Fitted, and zoomed far in about a random place.
        state.View.FitTo(WorldBox{origin, origin, origin + spread, origin + spread}, 689, 657, 0);
        if (round >= 2) {
            state.View.ZoomAbout(std::pow(10, 1 + unit(random) * 5), 689 * unit(random),
                                 657 * unit(random));
        }
        for (int p = 0; p < 1000; ++p) {
            // Anywhere in the view, or right at a node.
            double X = 689 * unit(random), Y = 657 * unit(random);
            if (p % 3 == 0) {
                const plotting::WorldNode& n = nodes[random() % nodes.size()];
                X = ViewX(n.X) + unit(random) * 8 - 4;
                Y = ViewY(n.Y) + unit(random) * 8 - 4;
            }
            for (const int view : {CirclesView, CentresView, MeshView}) {
                ASSERT_EQ(ElementAt(state, view, X, Y), PlainElementAt(state, view, X, Y))
                    << "view " << view << " at " << X << ", " << Y;
            }
        }
    }
}

TEST_F(UnderPointerTest, NothingWhereNothingIsDrawnAndNoCrashOnOddPositions) {
    EXPECT_EQ(At(CirclesView, 1, 0), std::nullopt);
    EXPECT_EQ(At(MeshView, 1, 0), std::nullopt);
    AddCircle(1, 0, 0.5);
    SetMesh({{0, 0}, {2, 0}, {1, 1}}, {{1, 2, 3}});
    Index();
    for (const double odd : {NaN, Inf, -Inf, 1e300}) {
        for (const int view : {CirclesView, CentresView, MeshView}) {
            EXPECT_EQ(ElementAt(state, view, odd, 300), std::nullopt);
            EXPECT_EQ(ElementAt(state, view, 300, odd), std::nullopt);
        }
    }
    state.Drawn = false;
    EXPECT_EQ(At(CirclesView, 1, 0), std::nullopt);
}

// ------------------------------------------------------------ during a run

// During a run only what has been drawn counts, read in order or in parts;
// the look-up keeps the indexes it uses up to date.
TEST(UnderPointerRunTest, OnlyWhatIsDrawnCountsDuringARun) {
    std::string text = "3\n1 0 0.5\n1.5 0.25 0.3\n1.4 0.2 0.05\n";
    text += "5 3\n0 0\n1 0\n1 1\n0 1\n2 1.5\n1 2 3\n1 3 4\n3 2 5\n";
    testing_support::TempDir dir;
    const std::string path = dir.Write("run.ini", text);
    for (const bool inParts : {false, true}) {
        SCOPED_TRACE(inParts ? "read in parts" : "read in order");
        testing_support::RecordedRun run;
        run.host.Speed = 0;
        PlotState state;
        if (inParts) {
            state.ParallelFrom = 0;
            state.Reading.PartBytes = 16;
            state.Reading.BetweenEvery = std::chrono::milliseconds(0);
        }
        const auto at = [&](int view, double x, double y) {
            const double X = state.View.CenterX + (x - state.View.WorldX) * state.View.Scale;
            const double Y = state.View.CenterY - (y - state.View.WorldY) * state.View.Scale;
            return ElementAt(state, view, X, Y);
        };
        std::vector<std::optional<Element>> smallCircle, corner, secondTriangle;
        run.host.OnPump = [&](int) {
            plotting::KeepIndexed(state);  // as the tool tip does
            smallCircle.push_back(at(CirclesView, 1.4, 0.2));
            corner.push_back(at(MeshView, 0, 1));
            secondTriangle.push_back(at(MeshView, 0.2, 0.7));
        };
        state.InputFile.OpenInput(path);
        plotting::ShowCircles(state, run.host);
        // The mesh's index was built at the first look-up once it was read;
        // three circles are few enough to be searched one by one.
        EXPECT_EQ(state.TriangleIndex.Size(), 3u);
        // Circle 3 is drawn before the third pump: circle 2 there until then.
        ASSERT_GE(smallCircle.size(), 4u);
        EXPECT_EQ(smallCircle[0], Circle(1));
        EXPECT_EQ(smallCircle[1], Circle(2));
        EXPECT_EQ(smallCircle[2], Circle(3));
        // The mesh: nothing until triangle 2 is drawn (the pumps after each
        // triangle are the last three).
        const std::size_t pumps = corner.size();
        for (std::size_t p = 0; p + 3 < pumps; ++p) {
            EXPECT_EQ(corner[p], std::nullopt) << p;
            EXPECT_EQ(secondTriangle[p], std::nullopt) << p;
        }
        EXPECT_EQ(corner[pumps - 3], std::nullopt);
        EXPECT_EQ(secondTriangle[pumps - 3], std::nullopt);
        EXPECT_EQ(corner[pumps - 2], Node(4));
        EXPECT_EQ(secondTriangle[pumps - 2], Triangle(2));
        EXPECT_EQ(secondTriangle.back(), Triangle(2));
    }
}

// ------------------------------------------------------------ the texts

TEST_F(UnderPointerTest, DescribesElementsAsTheReadOutWritesNumbers) {
    AddCircle(1, 0, 0.5);
    AddCircle(1.5, 0.25, 0.3);
    SetMesh({{1, 0}, {1.5, 0.25}, {1.2, -0.4}}, {{1, 2, 3}});
    using plotting::DescribeElement;
    EXPECT_EQ(DescribeElement(state, Circle(2)), "Circle 2: centre (1.5, 0.25), radius 0.3");
    EXPECT_EQ(DescribeElement(state, Node(3)), "Node 3: (1.2, -0.4)");
    EXPECT_EQ(DescribeElement(state, Triangle(1)), "Triangle 1: nodes 1, 2, 3");
    EXPECT_EQ(DescribeElement(state, Circle(2), ","), "Circle 2: centre (1,5; 0,25), radius 0,3");
    EXPECT_EQ(DescribeElement(state, Node(3), ","), "Node 3: (1,2; -0,4)");
    EXPECT_EQ(DescribeElement(state, Triangle(1), ","), "Triangle 1: nodes 1, 2, 3");
}

}  // namespace
