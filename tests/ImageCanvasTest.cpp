#include "platform/ImageCanvas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

#include <cmath>
#include "FakeHost.h"
#include "Packing.h"
#include "TempFiles.h"

using platform::ImageCanvas;
using plotting::clNone;
using plotting::clRed;
using plotting::clSkyBlue;
using plotting::clWhite;

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

char PixelChar(QRgb p) {
    switch (p & 0xFFFFFF) {
        case 0xFFFFFF:
            return '.';
        case 0x000000:
            return '#';
        case 0xFF0000:
            return 'r';
        case 0xA6CAF0:
            return 'b';
        default:
            return '?';
    }
}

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

TEST(ImageCanvasTest, StartsBlackOnWhiteAndMakesItsPictureOnFirstUse) {
    QSize size(0, 0);
    ImageCanvas canvas([&] { return size; });
    EXPECT_EQ(canvas.PenColor(), 0u);
    EXPECT_EQ(canvas.BrushColor(), clWhite);
    EXPECT_EQ(canvas.GetBrushStyle(), plotting::BrushStyle::Solid);
    EXPECT_FALSE(canvas.HasPicture());
    size = QSize(7, 5);  // the size at the first drawing counts
    canvas.MoveTo(0, 0);
    canvas.LineTo(3, 0);
    size = QSize(50, 50);
    ASSERT_TRUE(canvas.HasPicture());
    EXPECT_EQ(canvas.Picture().size(), QSize(7, 5));
    EXPECT_EQ(Art(canvas),
              "###....\n"
              ".......\n"
              ".......\n"
              ".......\n"
              ".......\n");
}

TEST(ImageCanvasTest, RectangleOfThePictureSizeFramesAllFourEdges) {
    ImageCanvas canvas([] { return QSize(7, 5); });
    canvas.SetBrushColor(clRed);
    canvas.Rectangle(0, 0, 3, 3);
    canvas.SetBrushColor(clWhite);
    canvas.SetPenColor(clSkyBlue);
    canvas.Rectangle(0, 0, 7, 5);  // wipes, then frames
    canvas.MoveTo(1, 2);
    canvas.LineTo(7, 2);  // the axis: the end point is left out, so the frame stays
    EXPECT_EQ(Art(canvas),
              "bbbbbbb\n"
              "b.....b\n"
              "bbbbbbb\n"
              "b.....b\n"
              "bbbbbbb\n");
}

TEST(ImageCanvasTest, EllipsesFillInsideTheirRim) {
    ImageCanvas canvas([] { return QSize(12, 9); });
    canvas.SetPenColor(clNone);  // drawn black
    canvas.Ellipse(1, 1, 5, 5);  // a centre marker: radius 2 around (3, 3)
    canvas.SetPenColor(clRed);
    canvas.Ellipse(5, 0, 12, 7);
    canvas.Ellipse(3, 7, 3, 7);  // a box of no size draws nothing
    EXPECT_EQ(Art(canvas),
              ".......rrr..\n"
              "..##..r...r.\n"
              ".#..#r.....r\n"
              ".#..#r.....r\n"
              "..##.r.....r\n"
              "......r...r.\n"
              ".......rrr..\n"
              "............\n"
              "............\n");
}

TEST(ImageCanvasTest, LaterDiscsCoverEarlierOnes) {
    ImageCanvas canvas([] { return QSize(9, 5); });
    canvas.SetPenColor(clRed);
    canvas.Ellipse(0, 0, 5, 5);
    canvas.SetPenColor(clNone);
    canvas.Ellipse(3, 0, 8, 5);
    EXPECT_EQ(Art(canvas),
              ".rrr###..\n"
              "r..#...#.\n"
              "r..#...#.\n"
              "r..#...#.\n"
              ".rrr###..\n");
}

TEST(ImageCanvasTest, LinesLeaveOutTheirEndPoint) {
    ImageCanvas canvas([] { return QSize(6, 6); });
    canvas.MoveTo(0, 0);
    canvas.LineTo(5, 2);
    canvas.LineTo(1, 5);
    canvas.LineTo(0, 0);
    EXPECT_EQ(Art(canvas),
              "##....\n"
              "#.##..\n"
              "#...##\n"
              ".#..#.\n"
              ".###..\n"
              ".#....\n");
}

TEST(ImageCanvasTest, ExtremeShapesAreClippedInBoundedTime) {
    ImageCanvas canvas([] { return QSize(689, 657); });
    const auto start = std::chrono::steady_clock::now();
    canvas.SetPenColor(clRed);
    canvas.Ellipse(kMin, kMin, kMax, kMax);  // a disc that covers the whole picture
    EXPECT_EQ(At(canvas, 0, 0), 0xFFFFFFu);
    canvas.Ellipse(kMax, kMax, kMin, kMin);
    canvas.Ellipse(0, kMax, kMin, -2147483320);
    canvas.MoveTo(kMin, kMin);
    canvas.LineTo(kMax, kMax);  // the diagonal through the picture
    EXPECT_EQ(At(canvas, 5, 5), 0xFF0000u);
    EXPECT_EQ(At(canvas, 600, 600), 0xFF0000u);
    EXPECT_EQ(At(canvas, 6, 5), 0xFFFFFFu);
    canvas.MoveTo(kMax, 3);
    canvas.LineTo(kMin, 3);
    EXPECT_EQ(At(canvas, 100, 3), 0xFF0000u);
    canvas.Rectangle(kMin, kMin, kMax, kMax);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(ImageCanvasTest, ReportsWhatWasDrawn) {
    ImageCanvas canvas([] { return QSize(100, 100); });
    EXPECT_TRUE(canvas.TakeDirty().isEmpty());
    canvas.Ellipse(10, 20, 15, 30);
    canvas.MoveTo(50, 50);
    canvas.LineTo(200, 60);
    // the line is cut at the picture's edge, at y = 53
    EXPECT_EQ(canvas.TakeDirty(), QRect(QPoint(10, 20), QPoint(99, 53)));
    EXPECT_TRUE(canvas.TakeDirty().isEmpty());
    canvas.Ellipse(-50, -50, -10, -10);  // wholly outside
    EXPECT_TRUE(canvas.TakeDirty().isEmpty());
}

TEST(ImageCanvasTest, DrawingNeverChangesACopyTakenEarlier) {
    ImageCanvas canvas([] { return QSize(4, 4); });
    canvas.Rectangle(0, 0, 4, 4);
    const QImage copy = canvas.Picture();
    canvas.MoveTo(1, 1);
    canvas.LineTo(3, 1);
    EXPECT_EQ(copy.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(At(canvas, 1, 1), 0u);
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
