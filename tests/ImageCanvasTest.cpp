#include "platform/ImageCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include <cmath>
#include "FakeHost.h"
#include "Packing.h"
#include "PixelArt.h"
#include "TempFiles.h"

using platform::ImageCanvas;

namespace {

using testing_support::PixelChar;

// The picture as rows of characters: '.' white, '#' black, 'r' red, 'b' sky blue.
std::string Art(const ImageCanvas& canvas) {
    std::string art;
    const QImage& image = canvas.Picture();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) art += PixelChar(image.pixel(x, y));
        art += '\n';
    }
    return art;
}

QRgb At(const ImageCanvas& canvas, int x, int y) { return canvas.Picture().pixel(x, y) & 0xFFFFFF; }

// A line from (0, 0) to (3, 0) in a picture of 7 by 5.
constexpr const char* kShortLineOnTop =
    "###....\n"
    ".......\n"
    ".......\n"
    ".......\n"
    ".......\n";

TEST(ImageCanvasTest, MakesItsPictureOnFirstUse) {
    QSize size(0, 0);
    ImageCanvas canvas([&] { return size; });
    EXPECT_FALSE(canvas.HasPicture());
    size = QSize(7, 5);  // the size at the first drawing counts
    canvas.MoveTo(0, 0);
    canvas.LineTo(3, 0);
    size = QSize(50, 50);
    ASSERT_TRUE(canvas.HasPicture());
    EXPECT_EQ(canvas.Picture().size(), QSize(7, 5));
    EXPECT_EQ(Art(canvas), kShortLineOnTop);
}

// A picture made ahead is no picture yet, and the first drawing takes it
// when the view has the size it was made for (a blank one, drawn as a new
// picture would be); at another size the drawing makes its own.
TEST(ImageCanvasTest, TakesThePictureMadeAheadWhenItFits) {
    for (const QSize ahead : {QSize(7, 5), QSize(6, 5)}) {
        ImageCanvas canvas([] { return QSize(7, 5); });
        canvas.PrepareAhead(ahead);
        EXPECT_FALSE(canvas.HasPicture());
        canvas.MoveTo(0, 0);
        canvas.LineTo(3, 0);
        EXPECT_EQ(canvas.Picture().size(), QSize(7, 5));
        EXPECT_EQ(Art(canvas), kShortLineOnTop);
    }
}

// A copy of a canvas would draw into the original's pixels.
static_assert(!std::is_copy_constructible_v<ImageCanvas> &&
              !std::is_copy_assignable_v<ImageCanvas>);

TEST(ImageCanvasTest, DrawingNeverChangesACopyTakenEarlier) {
    ImageCanvas canvas([] { return QSize(4, 4); });
    canvas.Rectangle(0, 0, 4, 4);
    const QImage copy = canvas.Picture();
    canvas.MoveTo(1, 1);
    canvas.LineTo(3, 1);
    EXPECT_EQ(copy.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(At(canvas, 1, 1), 0u);
}

TEST(ImageCanvasTest, PictureAtTheScreensDensity) {
    qreal ratio = 2;
    ImageCanvas canvas([] { return QSize(10, 8); }, [&] { return ratio; });
    canvas.Rectangle(0, 0, 10, 8);
    EXPECT_EQ(canvas.Picture().size(), QSize(20, 16));
    EXPECT_EQ(canvas.Picture().devicePixelRatio(), 2);
    EXPECT_EQ(canvas.ViewSize(), QSize(10, 8));
    EXPECT_EQ(canvas.TakeDirty(), QRect(0, 0, 10, 8));  // in view pixels

    ratio = 1;  // the window moved to another screen: nothing is redrawn
    canvas.MoveTo(0, 2);
    canvas.LineTo(5, 2);
    EXPECT_EQ(canvas.Picture().devicePixelRatio(), 2);
    canvas.FollowScreen();  // a new run, which has not drawn yet
    EXPECT_EQ(canvas.Picture().devicePixelRatio(), 2);
    canvas.Rectangle(0, 0, 10, 8);  // it draws at the new density
    EXPECT_EQ(canvas.Picture().size(), QSize(10, 8));
    EXPECT_EQ(canvas.Picture().devicePixelRatio(), 1);
}

// A whole run of a small packing on real pictures, checked where it matters.
TEST(RenderingTest, WholeRunOnRealPictures) {
    testing_support::TempDir dir;
    const std::string path = dir.path().string() + "/packing.ini";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    tools::PackingOptions options;
    options.Rows = 3;
    options.Cols = 3;
    options.Radius = 0.5;
    ASSERT_TRUE(tools::WritePacking(options, file));
    std::fclose(file);

    const auto viewSize = [] { return QSize(689, 657); };
    ImageCanvas circles(viewSize), centers(viewSize), mesh(viewSize);
    testing_support::Log log;
    testing_support::ScriptedHost host(circles, centers, mesh, log);
    host.Speed = 0;
    plotting::PlotState state;
    state.InputFile.OpenInput(path);
    plotting::ShowCircles(state, host);

    // Packing: rows 0..2 at y = -0.866..0.866, radius 75 pixels; circle 1 is
    // at world (-0.25, -0.866), the last (row 2, col 2) at (1.75, 0.866).
    for (const ImageCanvas* view : {&circles, &centers, &mesh}) {
        for (const auto& [x, y] : {std::pair{0, 300}, {688, 300}, {300, 0}, {300, 656}}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(At(*view, x, y), 0xA6CAF0u);  // sky-blue frame
        }
    }
    const plotdata::ViewPoint first = state.View.PointToView(-0.25, -std::sqrt(3.0) / 2);
    const plotdata::ViewPoint last = state.View.PointToView(1.75, std::sqrt(3.0) / 2);
    EXPECT_EQ(At(circles, first.X - 75, first.Y), 0xFF0000u);  // red rim, left of circle 1
    EXPECT_EQ(At(circles, first.X - 40, first.Y), 0xFFFFFFu);  // white inside
    EXPECT_EQ(At(circles, last.X + 74, last.Y), 0u);           // the last circle's dark rim
    EXPECT_EQ(At(centers, last.X - 2, last.Y), 0u);            // its centre marker
    EXPECT_EQ(At(centers, last.X, last.Y), 0xFFFFFFu);
    // a mesh edge: from circle 1's centre towards its right neighbour
    EXPECT_EQ(At(mesh, first.X + 30, first.Y), 0u);
    EXPECT_EQ(At(mesh, first.X + 30, first.Y + 5), 0xFFFFFFu);
}

}  // namespace
