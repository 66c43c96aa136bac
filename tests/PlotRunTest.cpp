#include "plotting/PlotRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>

#include "FakeHost.h"
#include "TempFiles.h"
#include "plotting/FileRead.h"
#include "plotting/HeldBack.h"
#include "plotting/InView.h"
#include "plotting/PixelCanvas.h"
#include "plotting/Redraw.h"

using plotting::PlotState;
using plotting::ShowCircles;
using testing_support::Log;
using testing_support::RecordedRun;

namespace {

const char* const kExample =
    "2 circles\n"
    "1.0 0.0 0.5\n"
    "1.5 0.25 0.3\n"
    "3 1\n"
    "1.0 0.0\n"
    "1.5 0.25\n"
    "1.2 -0.4\n"
    "1 2 3\n";

// The preparation of the views for a 689 by 657 circles view.
const Log kPrepare = {
    "host: running",
    "circles: BrushSolid",
    "circles: Brush clWhite",
    "circles: Pen clSkyBlue",
    "centers: Pen clSkyBlue",
    "mesh: Pen clSkyBlue",
    "circles: Rectangle 0,0 689,657",
    "centers: Rectangle 0,0 689,657",
    "mesh: Rectangle 0,0 689,657",
    "circles: MoveTo 1,328",
    "circles: LineTo 689,328",
    "circles: Pen clRed",
    "centers: Pen clNone",
};

Log Concat(std::initializer_list<Log> parts) {
    Log all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class PlotRunTest : public ::testing::Test {
protected:
    // Opens `content` as the input file of `state`.
    void Open(const std::string& content, const std::string& name = "input.ini") {
        state.InputFile.OpenInput(dir.Write(name, content));
    }
    // Runs and returns the error message, or "" when the run ended normally.
    std::string Run() {
        try {
            ShowCircles(state, run.host);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    bool Contains(const std::string& entry) const {
        return std::find(run.log.begin(), run.log.end(), entry) != run.log.end();
    }
    // However a run ends, its file is closed and the running flag cleared.
    void ExpectEnded() const {
        EXPECT_FALSE(state.InputFile.IsOpen());
        EXPECT_FALSE(run.host.RunningFlag);
    }
    bool MeshDrawn() const {
        return std::any_of(run.log.begin(), run.log.end(),
                           [](const std::string& e) { return e.rfind("mesh: LineTo", 0) == 0; });
    }

    testing_support::TempDir dir;
    PlotState state;
    RecordedRun run;
};

TEST_F(PlotRunTest, DrawsTheExampleStepByStep) {
    Open(kExample);
    EXPECT_EQ(Run(), "");
    const Log expected = Concat({
        kPrepare,
        {
            // circle 1: (1, 0) radius 0.5
            "host: wait 252",
            "centers: Ellipse 342,326 346,330",
            "circles: Ellipse 269,253 419,403",
            "host: pump",
            "host: count 1",
            // circle 2: (1.5, 0.25) radius 0.3; 37.5 pixels up rounds to 38
            "host: wait 252",
            "centers: Ellipse 417,288 421,292",
            "circles: Ellipse 374,245 464,335",
            "host: pump",
            "host: count 2",
            // the last circle ends with a dark rim
            "circles: Pen clNone",
            "circles: Ellipse 374,245 464,335",
            "host: pump",
            "host: idle",
            // the mesh: triangle 1 2 3 joins the first three nodes
            "mesh: Pen clNone",
            "mesh: MoveTo 344,328",
            "mesh: LineTo 419,290",
            "mesh: LineTo 374,388",
            "mesh: LineTo 344,328",
            "host: pump",
        },
    });
    EXPECT_EQ(run.log, expected);
    EXPECT_FALSE(state.InputFile.IsOpen());
    EXPECT_EQ(state.CircleCount, 2);
    EXPECT_EQ(state.View.CenterX, 344);
    EXPECT_EQ(state.View.CenterY, 328);
    EXPECT_EQ(state.Nodes.size(), 3u);
    EXPECT_EQ(state.Triangles.size(), 1u);
}

TEST_F(PlotRunTest, WaitFollowsTheSpeedSlider) {
    Open("3\n1 0 0.1\n1 0 0.1\n1 0 0.1\n");
    // The slider is moved at the pumps: each wait uses the position of the moment.
    run.host.Speed = 0;
    run.host.OnPump = [&](int pump) { run.host.Speed = pump * 5; };
    EXPECT_EQ(Run(), "");
    Log waits;
    std::copy_if(run.log.begin(), run.log.end(), std::back_inserter(waits),
                 [](const std::string& e) { return e.rfind("host: wait", 0) == 0; });
    EXPECT_EQ(waits, (Log{"host: wait 2", "host: wait 252", "host: wait 502"}));
}

TEST_F(PlotRunTest, StopDuringAWaitStillDrawsThatCircle) {
    Open("3\n1 0 0.1\n1.2 0 0.1\n1.4 0 0.1\n1 1\n1 1\n");
    run.host.OnWait = [&](int wait) {
        if (wait == 2) run.host.RunningFlag = false;  // Stop pressed while circle 2 waits
    };
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(run.host.CountText, "2");
    EXPECT_EQ(run.host.Waits, 2);
    const Log tail(run.log.end() - 7, run.log.end());
    EXPECT_EQ(tail, (Log{
                        "circles: Ellipse 359,313 389,343",
                        "host: pump",
                        "host: count 2",
                        "circles: Pen clNone",
                        "circles: Ellipse 359,313 389,343",
                        "host: pump",
                        "host: idle",
                    }));
    ExpectEnded();
}

TEST_F(PlotRunTest, BadRecordEndsTheRunWhereItStands) {
    Open("3\n1 0 0.1\n1,2 0 0.1\n1.4 0 0.1\n1 1\n1 1\n1 1 1\n");
    EXPECT_EQ(Run(), "Invalid numeric input");
    EXPECT_EQ(run.host.CountText, "1");
    EXPECT_EQ(run.log.back(), "host: idle");
    EXPECT_FALSE(Contains("circles: Pen clNone"));  // no redraw of the last circle
    EXPECT_FALSE(Contains("mesh: Pen clNone"));
    ExpectEnded();
}

TEST_F(PlotRunTest, TruncatedFileDrawsZerosWithoutError) {
    Open("3\n1 0 0.5\n");
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(run.host.CountText, "3");
    // the missing circles are at world (0, 0) with radius 0: an empty box
    EXPECT_TRUE(Contains("circles: Ellipse 194,328 194,328"));
    EXPECT_TRUE(Contains("centers: Ellipse 192,326 196,330"));
    EXPECT_TRUE(Contains("mesh: Pen clNone"));  // the mesh stage ran, on an empty mesh
    EXPECT_FALSE(MeshDrawn());
    EXPECT_FALSE(state.InputFile.IsOpen());
}

TEST_F(PlotRunTest, SecondRunOnTheSameFileDrawsTheSame) {
    const std::string path = dir.Write("again.ini", kExample);
    state.InputFile.OpenInput(path);
    EXPECT_EQ(Run(), "");
    const Log first = run.log;
    run.log.clear();
    state.InputFile.OpenInput(path);
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(run.log, first);
}

TEST_F(PlotRunTest, NoCirclesGoesStraightToTheMesh) {
    for (const char* header : {"0", "-5"}) {
        SCOPED_TRACE(header);
        run.log.clear();
        run.host.CountText = "old";
        Open(std::string(header) + "\n3 1\n1 0\n2 0\n1 1\n1 2 3\n");
        EXPECT_EQ(Run(), "");
        EXPECT_EQ(run.host.CountText, "old");
        EXPECT_EQ(run.host.Waits, 0);
        EXPECT_FALSE(Contains("circles: Pen clNone"));
        EXPECT_TRUE(MeshDrawn());
    }
}

struct MeshCase {
    const char* name;
    std::string mesh;  // what follows a circle section of one circle
    const char* error;
    int triangles;  // drawn
};

const MeshCase kMeshCases[] = {
    {"empty mesh", "0 0\n", "", 0},
    {"file ends after the circles", "", "", 0},
    {"nodes but no triangles", "2 0\n1 0\n2 0\n", "", 0},
    {"two triangles", "4 2\n1 0\n2 0\n1 1\n2 1\n1 2 3\n2 4 3\n", "", 2},
    {"bad last triangle", "3 2\n1 0\n2 0\n1 1\n1 2 3\n1 2 x\n", "Invalid numeric input", 0},
    {"bad node", "3 1\n1 0\n2 zero\n1 1\n1 2 3\n", "Invalid numeric input", 0},
    {"negative node count", "-1 0\n", "Range check error", 0},
    {"negative triangle count", "0 -1\n", "Range check error", 0},
    {"node 0", "3 1\n1 0\n2 0\n1 1\n0 2 3\n",
     "Triangle 1 refers to node 0, but the mesh has 3 nodes", 0},
    {"node n + 1", "3 2\n1 0\n2 0\n1 1\n1 2 3\n1 2 4\n",
     "Triangle 2 refers to node 4, but the mesh has 3 nodes", 0},
    {"triangles cut short", "3 2\n1 0\n2 0\n1 1\n1 2 3\n",
     "Triangle 2 refers to node 0, but the mesh has 3 nodes", 0},
    {"nodes cut short", "3 1\n1 0\n", "Triangle 1 refers to node 0, but the mesh has 3 nodes", 0},
    {"huge counts on a tiny file", "2000000000 2000000000\n",
     "Triangle 1 refers to node 0, but the mesh has 2000000000 nodes", 0},
    {"huge node count, no triangles", "2000000000 0\n1 0\n", "", 0},
};

TEST_F(PlotRunTest, MeshStage) {
    for (const auto& c : kMeshCases) {
        SCOPED_TRACE(c.name);
        run.log.clear();
        Open("1\n1 0 0.1\n" + c.mesh);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(), c.error);
        // Headers that announce far more than the file holds cost nothing.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(
            std::count_if(run.log.begin(), run.log.end(),
                          [](const std::string& e) { return e.rfind("mesh: MoveTo", 0) == 0; }),
            c.triangles);
        ExpectEnded();
        EXPECT_LE(state.Nodes.capacity(), 16u);
    }
}

TEST_F(PlotRunTest, StoppedRunNeverReadsTheMesh) {
    Open("2\n1 0 0.1\n1 0 0.1\n3 1\n1 0\n2 0\n1 1\n1 2 3\n");
    run.host.OnWait = [&](int) { run.host.RunningFlag = false; };
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(run.host.CountText, "1");
    EXPECT_FALSE(Contains("mesh: Pen clNone"));
    EXPECT_TRUE(state.Nodes.empty());
}

TEST_F(PlotRunTest, ClosingTheWindowEndsTheRunAtItsNextPump) {
    for (const int pumpOfClose : {1, 3, 4}) {  // circle stage, after the redraw, mesh stage
        SCOPED_TRACE(pumpOfClose);
        run.log.clear();
        run.host.Pumps = 0;
        run.host.ClosingFlag = false;
        Open("2\n1 0 0.1\n1 0 0.1\n3 2\n1 0\n2 0\n1 1\n1 2 3\n1 2 3\n");
        run.host.OnPump = [&](int pump) {
            if (pump == pumpOfClose) run.host.ClosingFlag = true;
        };
        EXPECT_EQ(Run(), "");
        EXPECT_EQ(run.host.Pumps, pumpOfClose);  // nothing pumps, draws or reads after
        EXPECT_EQ(run.log.back(), "host: idle");
        ExpectEnded();
    }
}

TEST_F(PlotRunTest, NewerRunStartedFromAPumpTakesOver) {
    const std::string newer = dir.Write("newer.ini", kExample);
    for (const int pumpOfNewRun : {1, 4}) {  // in the circle stage, in the mesh stage
        SCOPED_TRACE(pumpOfNewRun);
        run.log.clear();
        run.host.Pumps = 0;
        Open("2\n1 0 0.1\n1 0 0.1\n3 2\n1 0\n2 0\n1 1\n1 2 3\n1 2 3\n");
        std::size_t newerEnd = 0;
        run.host.OnPump = [&](int pump) {
            if (pump != pumpOfNewRun) return;
            state.InputFile.OpenInput(newer);
            ShowCircles(state, run.host);
            newerEnd = run.log.size();
        };
        EXPECT_EQ(Run(), "");
        // The interrupted run leaves at once: the newer run's picture stays.
        EXPECT_EQ(run.log.size(), newerEnd);
        ExpectEnded();
        EXPECT_EQ(state.CircleCount, 2);
        EXPECT_EQ(state.Triangles.size(), 1u);  // the newer file's mesh
    }
}

// ---------------------------------------------------------------- other mappings

// What a canvas was asked to draw, without the host's part.
Log CanvasCalls(const Log& log) {
    Log calls;
    std::copy_if(log.begin(), log.end(), std::back_inserter(calls),
                 [](const std::string& e) { return e.rfind("host: ", 0) != 0; });
    return calls;
}

// Drawn again at another mapping, a run's pictures get exactly the calls of a
// run at that mapping: whole, stopped in the circles, or cut in the mesh.
TEST_F(PlotRunTest, DrawnAgainAsARunAtThatMappingDraws) {
    const std::string file =
        "3\n1 0 0.5\n1.5 0.25 0.3\n9e3 -4e3 2\n4 2\n1 0\n1.5 0.25\n1.2 -0.4\n"
        "5e5 2\n1 2 3\n1 4 2\n";
    plotdata::ViewMapping zoomed;
    zoomed.Scale = 150 * 1e6 / 3;  // a circle edge and mesh lines far beyond 32 bits
    zoomed.WorldX = 1.2;
    zoomed.WorldY = 0.1;
    const struct {
        const char* name;
        int stopAtPump;  // 0: never
    } cases[] = {{"whole", 0}, {"stopped", 2}, {"cut in the mesh", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto runAt = [&](const plotdata::ViewMapping& mapping, RecordedRun& recorded,
                               PlotState& s) {
            s.View.Scale = mapping.Scale;
            s.View.WorldX = mapping.WorldX;
            s.View.WorldY = mapping.WorldY;
            s.InputFile.OpenInput(dir.Write("input.ini", file));
            recorded.host.Speed = 0;
            recorded.host.OnPump = [&](int pump) {
                if (pump != c.stopAtPump) return;
                recorded.host.RunningFlag = false;     // Stop, in the circles
                recorded.host.ClosingFlag = pump > 3;  // the window closes, in the mesh
            };
            ShowCircles(s, recorded.host);
        };
        PlotState atZoom, designed;
        RecordedRun direct, again;
        runAt(zoomed, direct, atZoom);
        runAt(plotdata::ViewMapping{}, again, designed);
        designed.View.Scale = zoomed.Scale;
        designed.View.WorldX = zoomed.WorldX;
        designed.View.WorldY = zoomed.WorldY;
        again.log.clear();
        plotting::DrawAgain(designed, again.circles, again.centers, again.mesh);
        EXPECT_EQ(CanvasCalls(again.log), CanvasCalls(direct.log));
    }
}

TEST_F(PlotRunTest, ExtentOfWhatWasDrawnAndOfAWholeFile) {
    const std::string file = "2\n1 0 0.5\n-3 2 0.25\n3 1\n5 5\n6 -7\n100 100\n1 2 1\n";
    Open(file);
    run.host.Speed = 0;
    EXPECT_EQ(Run(), "");
    const plotdata::WorldBox drawn = plotting::DrawnExtent(state);
    // circles with their rims, and the nodes the triangle uses (not node 3)
    EXPECT_EQ(drawn.MinX, -3.25);
    EXPECT_EQ(drawn.MaxX, 6);
    EXPECT_EQ(drawn.MinY, -7);
    EXPECT_EQ(drawn.MaxY, 5);
    // read ahead: every node the file holds, node 3 too
    const plotdata::WorldBox whole = plotting::FileExtent(dir.Write("whole.ini", file));
    EXPECT_EQ(whole.MinX, drawn.MinX);
    EXPECT_EQ(whole.MaxX, 100);
    EXPECT_EQ(whole.MinY, drawn.MinY);
    EXPECT_EQ(whole.MaxY, 100);
    // a broken file: what can be read before the fault
    const plotdata::WorldBox broken =
        plotting::FileExtent(dir.Write("broken.ini", "2\n4 4 1\n1 y 0\n"));
    EXPECT_EQ(broken.MinX, 3);
    EXPECT_EQ(broken.MaxY, 5);
    EXPECT_TRUE(plotting::FileExtent(dir.Write("empty.ini", "")).Empty());
    EXPECT_TRUE(plotting::FileExtent(dir.Folder() + "/missing.ini").Empty());
}

// What a view's picture shows of the data, at the designed mapping in views
// of 100 x 80: world (1, 0) at pixel (50, 40), 15 pixels a tenth of a unit;
// the view's bottom right pixel (99, 79) is world (1.327, -0.26).
TEST_F(PlotRunTest, DataInTheViewOrOutsideIt) {
    using plotting::InView;
    constexpr InView Shown = InView::Shown, Outside = InView::Outside, NoData = InView::NoData;
    const struct {
        const char* name;
        const char* file;
        InView circles, centers, mesh;
    } cases[] = {
        {"all in view", "1\n1 0 0.1\n3 1\n1 0\n1.1 0\n1 0.1\n1 2 3\n", Shown, Shown, Shown},
        {"all far away", "1\n10 10 1\n3 1\n10 10\n11 10\n10 11\n1 2 3\n", Outside, Outside,
         Outside},
        // a disc holding the whole view, its centre outside; a triangle
        // round the view draws only its sides, all outside
        {"around the view", "1\n1 3 5\n3 1\n-10 -10\n10 -10\n0 10\n1 2 3\n", Shown, Outside,
         Outside},
        // a side through the view between corners outside it
        {"a side across", "0\n3 1\n-5 0\n5 0\n0 5\n1 2 3\n", NoData, NoData, Shown},
        // centre (185, 175), 128 pixels from the corner: a radius of 112
        // reaches the corner with its box only, one of 135 with its rim
        {"a box reaching a corner", "1\n1.9 -0.9 0.75\n0 0\n", Outside, Outside, NoData},
        {"a rim reaching a corner", "1\n1.9 -0.9 0.9\n0 0\n", Shown, Outside, NoData},
        // shapes that draw no pixel anywhere are no data
        {"a circle of no radius, a triangle of one point", "1\n1 0 0\n1 1\n1 0\n1 1 1\n", NoData,
         Shown, NoData},
        {"nothing", "0\n0 0\n", NoData, NoData, NoData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotState s;
        plotting::ReadAsARun(dir.Write("view.ini", c.file), s, 100, 80);
        // Numbers written on the pictures are no data.
        for (const bool numbers : {false, true}) {
            SCOPED_TRACE(numbers);
            s.ShowNumbers = numbers;
            EXPECT_EQ(plotting::DataInView(s, 0), c.circles);
            EXPECT_EQ(plotting::DataInView(s, 1), c.centers);
            EXPECT_EQ(plotting::DataInView(s, 2), c.mesh);
        }
    }
    // Zoomed far in, a side to a corner beyond reach is drawn as a line of
    // its own: through the view, or far from it.
    const struct {
        const char* file;
        InView mesh;
    } far[] = {{"0\n3 1\n1 0\n1000 0\n1 1000\n1 2 3\n", Shown},
               {"0\n3 1\n1 5\n1000 5\n1 1000\n1 2 3\n", Outside}};
    for (const auto& c : far) {
        SCOPED_TRACE(c.file);
        PlotState s;
        plotting::ReadAsARun(dir.Write("far.ini", c.file), s, 100, 80);
        s.View.ZoomAbout(1e12, 50, 40);
        EXPECT_EQ(plotting::DataInView(s, 2), c.mesh);
    }
}

// A read of the tables that lasts shows the host busy once 0.3 s have gone,
// until it ends, and pumps all along; a quick one shows nothing.
TEST_F(PlotRunTest, ALongReadShowsTheHostBusyUntilItEnds) {
    std::string text = "0\n3000 1\n";
    for (int k = 0; k < 3000; ++k) text += "0.125 0.25\n";
    text += "1 2 3\n";
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "slow" : "quick");
        run.log.clear();
        run.host.Pumps = 0;
        Open(text);
        state.ParallelFrom = 0;
        state.Reading.PartBytes = 1024;
        state.Reading.BetweenEvery = std::chrono::milliseconds(0);
        // The file in the mesh is read in 33 parts, and each pump in there
        // takes a while when slow: well past 0.3 s in all.
        run.host.OnPump = [&](int) {
            if (slow && !state.InputFile.IsOpen() && !state.MeshBegun) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        };
        EXPECT_EQ(Run(), "");
        ExpectEnded();
        EXPECT_GT(run.host.Pumps, 30);
        const auto busy = std::find(run.log.begin(), run.log.end(), "host: busy");
        const auto notBusy = std::find(run.log.begin(), run.log.end(), "host: not busy");
        const auto drawn = std::find_if(run.log.begin(), run.log.end(), [](const std::string& e) {
            return e.rfind("mesh: MoveTo", 0) == 0;
        });
        if (!slow) {
            EXPECT_EQ(busy, run.log.end());
            EXPECT_EQ(notBusy, run.log.end());
        } else {
            EXPECT_EQ(std::count(run.log.begin(), run.log.end(), "host: busy"), 1);
            EXPECT_EQ(std::count(run.log.begin(), run.log.end(), "host: not busy"), 1);
            EXPECT_LT(busy, notBusy);
            EXPECT_LT(notBusy, drawn);
        }
        EXPECT_NE(drawn, run.log.end());
    }
}

// A picture in memory that can hold back, as a view on screen does.
class HeldPicture : public plotting::PixelCanvas, public plotting::HeldBackCanvas {
public:
    HeldPicture() : PixelCanvas([this] { return Rows(); }), pixels_(Width * Height, 0xFFFFFFFF) {}
    bool HoldBack() override { return holding_ = true; }
    bool HoldingBack() const override { return holding_; }
    void ShowHeldBack() override { holding_ = false; }
    void DropHeldBack() override { holding_ = false; }
    plotting::PixelRows HeldBackPixels() override {
        return holding_ ? Rows() : plotting::PixelRows{};
    }
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
    static constexpr std::int64_t Width = 300, Height = 200;

private:
    plotting::PixelRows Rows() { return {pixels_.data(), Width, Width, Height, 1}; }
    std::vector<std::uint32_t> pixels_;
    bool holding_ = false;
};

// Triangles drawn on the workers as their parts join the table give the
// mesh view of a mesh read in order, pixel for pixel; a window that takes
// the picture over meanwhile (a zoom, here a pump that ends the holding
// back) has the rest drawn after the reading.
TEST_F(PlotRunTest, TrianglesDrawnOnTheWorkersAsInOrder) {
    constexpr int N = 40;  // nodes a side, in a square of 1.6 units
    // Six places with a point, as "%f" writes them in the C locale only.
    const auto real = [](double v) {
        char digits[32];
        return std::string(
            digits,
            std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 6).ptr);
    };
    std::string text =
        "0\n" + std::to_string(N * N) + " " + std::to_string(2 * (N - 1) * (N - 1)) + "\n";
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            text += real(0.2 + 1.6 * j / (N - 1)) + " " + real(-0.6 + 1.2 * i / (N - 1)) + "\n";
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
    plotting::NullCanvas none;
    const auto drawn = [&](bool inParts, bool takenOver) {
        HeldPicture mesh;
        Log log;
        testing_support::ScriptedHost host(none, none, mesh, log);
        host.Width = HeldPicture::Width;
        host.Height = HeldPicture::Height;
        host.LogPumps = false;
        PlotState s;
        if (inParts) {
            s.ParallelFrom = 0;
            s.Reading.PartBytes = 256;
            s.Reading.Workers = 2;
            s.Reading.BetweenEvery = std::chrono::milliseconds(0);
        } else {
            s.ParallelFrom = std::numeric_limits<std::uint64_t>::max();
        }
        int heldPumps = 0;
        if (takenOver) {
            host.OnPump = [&](int) {
                if (mesh.HoldingBack() && ++heldPumps == 5) mesh.ShowHeldBack();
            };
        }
        s.InputFile.OpenInput(path);
        ShowCircles(s, host);
        EXPECT_EQ(s.TrianglesDrawn, s.Triangles.size());
        return mesh.Pixels();
    };
    const std::vector<std::uint32_t> inOrder = drawn(false, false);
    EXPECT_NE(std::count(inOrder.begin(), inOrder.end(), 0xFF000000u), 0);
    EXPECT_TRUE(drawn(true, false) == inOrder);
    EXPECT_TRUE(drawn(true, true) == inOrder);
}

}  // namespace
