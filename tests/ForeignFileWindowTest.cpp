// Meshes of other programs in the window: run as a file of the program's own
// runs (no circles, the mesh drawn to the same pixels), broken ones shown in
// the error box with where they are broken, the window usable at once.
#include <QLineEdit>
#include <QSlider>
#include <charconv>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "WindowFixture.h"
#include "plotting/FileRead.h"
#include "ui/ColourByAction.h"

namespace {

using testing_support::WindowTest;

const std::string Meshes = VELMORA_TEST_DATA "/meshes/";

// A mesh of the program's own as gmsh 2.2 text.
std::string AsGmsh(const std::string& designed) {
    plotting::PlotState state;
    plotting::ReadAsARun(designed, state);
    std::string out = "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n" +
                      std::to_string(state.Nodes.size()) + "\n";
    for (std::size_t k = 0; k < state.Nodes.size(); ++k) {
        char x[32], y[32];
        *std::to_chars(x, x + 31, state.Nodes[k].X).ptr = 0;
        *std::to_chars(y, y + 31, state.Nodes[k].Y).ptr = 0;
        out += std::to_string(k + 1) + " " + x + " " + y + " 0\n";
    }
    out += "$EndNodes\n$Elements\n" + std::to_string(state.Triangles.size()) + "\n";
    for (std::size_t t = 0; t < state.Triangles.size(); ++t) {
        const auto& row = state.Triangles[t];
        out += std::to_string(t + 1) + " 2 2 0 1 " + std::to_string(row[0]) + " " +
               std::to_string(row[1]) + " " + std::to_string(row[2]) + "\n";
    }
    return out + "$EndElements\n";
}

TEST_F(WindowTest, MeshesOfOtherProgramsRunAsTheProgramsOwnFiles) {
    form->TrackBar1->setValue(0);
    form->SetItemIndex(2);
    // A small one, read in order, and one big enough to be read and drawn on
    // every core.
    const std::string big = Packing(190, 190, true, "big.ini", false);
    const std::string bigMsh = dir.Write("big.txt", AsGmsh(big));  // told by its content
    const struct {
        std::string designed, other;
    } cases[] = {{Meshes + "square.ini", Meshes + "square-41.msh"},
                 {Meshes + "square.ini", Meshes + "square.ele"},
                 {big, bigMsh}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        Choose(VELMORA_EXAMPLES "/two-circles.ini");
        Choose(c.designed);
        const QImage designed = form->Image3->Canvas().Picture();
        Choose(VELMORA_EXAMPLES "/two-circles.ini");
        ASSERT_EQ(form->Edit1->text(), "2");
        Choose(c.other);
        EXPECT_EQ(form->Edit1->text(), "0");
        EXPECT_TRUE(form->State().MeshBegun);
        EXPECT_EQ(form->State().TrianglesDrawn, form->State().Triangles.size());
        EXPECT_TRUE(form->Image3->Canvas().Picture() == designed);
    }
    EXPECT_GT(form->State().Triangles.size(), 65536u);
    EXPECT_TRUE(boxes.empty());
}

// Coloured, a big mesh of another kind is drawn as the program's own file of
// it is: every side in its triangle's colour, not in the designed one first.
TEST_F(WindowTest, ABigMeshOfAnotherKindIsDrawnInItsColours) {
    form->TrackBar1->setValue(0);
    form->SetItemIndex(2);
    const std::string big = Packing(190, 190, true, "big.ini", false);
    const std::string bigMsh = dir.Write("big.msh", AsGmsh(big));
    for (const auto value : {plotting::ColourValue::SmallestAngle, plotting::ColourValue::Area}) {
        form->Colours->Choose(2, value);
        Choose(big);
        const QImage designed = form->Image3->Canvas().Picture();
        Choose(VELMORA_EXAMPLES "/two-circles.ini");
        Choose(bigMsh);
        EXPECT_TRUE(form->Image3->Canvas().Picture() == designed);
    }
    form->Colours->Choose(2, plotting::ColourValue::AsDesigned);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, BrokenMeshesOfOtherProgramsSayWhereInTheErrorBox) {
    form->TrackBar1->setValue(0);
    const std::string broken = dir.Write(
        "broken.msh", "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n2\n1 0 0 0\n2 1,25 0 0\n");
    Choose(broken);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Invalid numeric input.");
    EXPECT_EQ(boxes[0].where, "Line 7, column 3: \"1,25\" is not a number (node 2, field x)");
    EXPECT_FALSE(form->Button2->isEnabled());

    Choose(Meshes + "square.off");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(form->State().Triangles.size(), 96u);
}

// While a big mesh is read, the window shows what it shows while a file of
// the program's own is read: the views wiped (nothing of the file before to
// copy, save, export or point at) and Stop off, as in a mesh stage.
TEST_F(WindowTest, WhileABigMeshOfAnotherKindIsReadTheViewsAreWipedAndStopIsOff) {
    form->TrackBar1->setValue(0);
    const std::string big = Packing(400, 400, true, "big.ini", false);
    const std::string bigMsh = dir.Write("big.msh", AsGmsh(big));
    // One worker, so that the reading lasts past the first time it asks the
    // window (8 ms in) however many cores the machine has.
    form->State().Reading.Workers = 1;
    form->State().Reading.BetweenEvery = std::chrono::milliseconds(0);
    for (const std::string& file : {big, bigMsh}) {
        SCOPED_TRACE(file);
        Choose(VELMORA_EXAMPLES "/two-circles.ini");
        const QImage before = form->Image1->Canvas().Picture();
        bool seen = false, stopOn = true, circlesKept = true, pictureKept = true;
        UntilDone([&] {
            if (form->State().RunEnded || !form->State().Triangles.empty()) return seen;
            if (!form->State().Drawn || form->State().MeshBegun) return false;
            seen = true;
            stopOn = form->Button2->isEnabled();
            circlesKept = !form->State().Circles.empty();
            pictureKept = form->Image1->Canvas().Picture() == before;
            return true;
        });
        Choose(file);
        EXPECT_TRUE(seen);
        EXPECT_FALSE(stopOn);
        EXPECT_FALSE(circlesKept);
        EXPECT_FALSE(pictureKept);
        EXPECT_GT(form->State().Triangles.size(), 300000u);
    }
    EXPECT_TRUE(boxes.empty());
}

// While a big mesh of another kind is read, the window handles its events:
// a file chosen then takes over, and a close ends the reading.
TEST_F(WindowTest, MeshOfAnotherKindBeingReadGivesWayToANewFile) {
    form->TrackBar1->setValue(0);
    const std::string big = dir.Write("big.msh", AsGmsh(Packing(400, 400, true, "big.ini", false)));
    for (const bool inParts : {false, true}) {
        SCOPED_TRACE(inParts);
        form->State().ParallelFrom = inParts ? 0 : UINT64_MAX;
        // One worker, so that the reading in parts lasts past the first time
        // it asks the window (8 ms in) however many cores the machine has.
        form->State().Reading.Workers = 1;
        Choose(VELMORA_EXAMPLES "/two-circles.ini");
        bool started = false, whileReading = false;
        std::function<void()> startNewer = [&] {
            if (started) return;
            started = true;
            // The big mesh is not read yet: its tables, in the memory of the
            // last run's one triangle, are the reading's until it ends.
            whileReading = form->State().Triangles.empty() && !form->State().MeshBegun;
            Choose(VELMORA_EXAMPLES "/two-circles.ini");
        };
        Soon(startNewer, 1);
        Choose(big);
        EXPECT_TRUE(whileReading);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(form->Edit1->text(), "2");
        EXPECT_EQ(form->State().Circles.size(), 2u);
        EXPECT_FALSE(form->Button2->isEnabled());
    }
}

}  // namespace
