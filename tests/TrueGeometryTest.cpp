// SVG and PDF pictures in their true geometry and in the screen's pixels:
// the pixel form as it always was, the true one drawn by other programs at
// any zoom, and the save dialog's choice between them.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSlider>

#include "WindowFixture.h"
#include "platform/ImageCanvas.h"
#include "plotting/FileRead.h"
#include "plotting/Redraw.h"

namespace {

using testing_support::WindowTest;

QByteArray Read(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Runs a program without a display; false, with a failure, when it fails.
bool RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// --pixel-geometry writes the bytes the program wrote before pictures had a
// true geometry (their SHA-256).
TEST(PixelGeometryTest, IsTheScreensPictureAsBefore) {
    testing_support::TempDir dir;
    const QString two = VELMORA_EXAMPLES "/two-circles.ini";
    const QString hexagonal = VELMORA_EXAMPLES "/hexagonal-packing.ini";
    const struct {
        QString file;
        QStringList arguments;
        const char* suffix;
        const char* sha256;
    } cases[] = {
        {two, {"--view", "circles"}, "svg",
         "fa9e6bd450509ff3bc3f6b11c400493928484ba0a189d3b4cba9643f9b6c5de8"},
        {two, {"--view", "circles"}, "pdf",
         "cc474460354ae8060c71c6d9dd615c867588bc9eb47590cfd5539ab015550039"},
        {two, {"--view", "mesh"}, "svg",
         "fd9150cca10acecad16a922d98c131912a1595213639e85365c6c1359f0efdb3"},
        {hexagonal, {"--view", "circles"}, "pdf",
         "b72789a9c82673524ce1059e53cdced17660190ca0c5b2c71c329e1a24c2d57e"},
        {hexagonal, {"--view", "centers", "--fit"}, "svg",
         "574685deeb3b0a5cd67aa9bffc3dd9f970978e92309e129926a8e889472e92c1"},
        {hexagonal, {"--view", "mesh", "--fit"}, "pdf",
         "2a657b6b38da2877986f4bf191fc92676faa242e9a597407dc0eacca60b36d15"},
        {hexagonal, {"--view", "mesh", "--fit"}, "svg",
         "af6c1f68ef8dd1d6026169261438c414883e22e852d84ca4b049d1a6e79d1cee"},
        {hexagonal, {"--view", "mesh", "--fit", "--numbers"}, "svg",
         "4a31b4778941f5630dc584f249dfe774b827f394570c058142c75969b03b2f6c"},
        {hexagonal, {"--view", "mesh", "--fit", "--numbers"}, "pdf",
         "43fe3e7388769772e50351f243fe254eb70989e0e194bc29d96df2e319a34adc"},
        {hexagonal, {"--view", "circles", "--fit", "--numbers"}, "svg",
         "7d7eb2b25fb920f75545b507ade237d6ca055bef4b0ffd3760ff011edcd77733"},
    };
    for (const auto& c : cases) {
        const QString out = QString::fromStdString(dir.Folder()) + "/picture." + c.suffix;
        SCOPED_TRACE((c.file + " " + c.arguments.join(' ') + " " + out).toStdString());
        ASSERT_TRUE(RunProgram(VELMORA_PROGRAM, QStringList{"--render", c.file, "--pixel-geometry"} +
                                             c.arguments + QStringList{"-o", out}));
        EXPECT_EQ(QCryptographicHash::hash(Read(out), QCryptographicHash::Sha256).toHex(),
                  c.sha256);
    }
}

// As far in as the views go on the hexagonal example: about a node, inside a
// circle, with the node's sides running out of the view; and about the
// rightmost point of a circle's rim, nearly straight there. The files stay
// small and valid, and librsvg and poppler draw what the raster shows (the
// disc's white, the sides from the node, the rim): every inked pixel of
// either lies within two pixels of an inked pixel of the other.
TEST(TrueGeometryTest, OtherProgramsDrawItAsFarInAsTheViewsGo) {
#ifdef _WIN32
    GTEST_SKIP() << "the renderers (rsvg-convert, pdftoppm) are Linux programs; the Windows "
                    "build's SVG and PDF files are checked to be the Linux build's bytes";
#endif
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.Folder());
    for (const bool aboutANode : {true, false}) {
    SCOPED_TRACE(aboutANode ? "about a node" : "about a rim");
    plotting::PlotState state;
    plotting::ReadAsARun(VELMORA_EXAMPLES "/hexagonal-packing.ini", state, 689, 657);
    const plotting::WorldNode node = state.Nodes[state.Nodes.size() / 2];
    const plotting::Circle circle = state.Circles[7];
    const plotdata::TruePoint at = aboutANode
                                       ? state.View.TruePointToView(node.X, node.Y)
                                       : state.View.TruePointToView(circle.X + circle.R, circle.Y);
    state.View.ZoomAbout(1e13, at.X, at.Y);
    ASSERT_EQ(state.View.Scale, plotdata::MaxScale);
    for (const int view : aboutANode ? std::vector<int>{0, 2} : std::vector<int>{0}) {
        platform::ImageCanvas canvas([] { return QSize(689, 657); });
        plotting::DrawAgain(state, view, canvas);
        const QImage raster = canvas.Picture().convertToFormat(QImage::Format_RGB32);
        for (const char* suffix : {".svg", ".pdf"}) {
            const QString base = folder + "/view" + QString::number(view);
            SCOPED_TRACE((base + suffix).toStdString());
            WriteVectorPicture(state, view, base + suffix);
            EXPECT_LT(QFile(base + suffix).size(), 4000);
            const QString drawn = base + (suffix[1] == 's' ? "-svg" : "-pdf");
            const bool rendered =
                suffix[1] == 's'
                    ? RunProgram("rsvg-convert", {"-w", "689", "-h", "657", base + suffix, "-o",
                                           drawn + ".png"})
                    : RunProgram("qpdf", {"--check", base + suffix}) &&
                          RunProgram("pdftoppm", {"-r", "72", "-png", "-singlefile", base + suffix, drawn});
            ASSERT_TRUE(rendered);
            const QImage picture = QImage(drawn + ".png").convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(picture.size(), QSize(689, 657));
            const auto inked = [](QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) < 3 * 255 - 96; };
            const auto strays = [&](const QImage& from, const QImage& to) {
                int count = 0;
                for (int y = 0; y < from.height(); ++y) {
                    for (int x = 0; x < from.width(); ++x) {
                        if (!inked(from.pixel(x, y))) continue;
                        bool near = false;
                        for (int dy = -2; dy <= 2 && !near; ++dy) {
                            for (int dx = -2; dx <= 2 && !near; ++dx) {
                                const QPoint p(x + dx, y + dy);
                                near = to.rect().contains(p) && inked(to.pixel(p));
                            }
                        }
                        count += near ? 0 : 1;
                    }
                }
                return count;
            };
            int inkedPixels = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) inkedPixels += inked(picture.pixel(x, y));
            }
            // The sides; the circles' view is the disc's white alone, over its
            // frame and axis.
            if (!aboutANode) {
                EXPECT_GT(inkedPixels, 600);
            } else if (view == 2) {
                EXPECT_GT(inkedPixels, 2000);
            } else {
                EXPECT_EQ(inkedPixels, 0);
            }
            EXPECT_EQ(strays(picture, raster), 0);
            EXPECT_EQ(strays(raster, picture), 0);
        }
    }
    }
}

// The save dialog's type box offers SVG and PDF in the screen's pixels too:
// chosen there, a picture is saved as --pixel-geometry writes it; the plain
// SVG and PDF types save the true geometry.
TEST_F(WindowTest, TheSaveDialogOffersTheScreensPixels) {
    form->TrackBar1->setValue(0);
    Choose(VELMORA_EXAMPLES "/hexagonal-packing.ini");
    form->SetItemIndex(0);
    const QString folder = QString::fromStdString(dir.Folder());
    form->Pictures->SetNameChooser(nullptr);
    const struct {
        const char* filter;  // empty: by the type's MIME name
        const char* mime;
        const char* name;
        plotting::VectorCanvas::Geometry geometry;
    } cases[] = {
        {"SVG, screen pixels (*.svg)", "", "screen", plotting::VectorCanvas::Geometry::Pixels},
        {"PDF, screen pixels (*.pdf)", "", "screen", plotting::VectorCanvas::Geometry::Pixels},
        {"", "image/svg+xml", "true", plotting::VectorCanvas::Geometry::True},
        {"", "application/pdf", "true", plotting::VectorCanvas::Geometry::True},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + c.mime);
        QString suffix;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (*c.filter != '\0') {
                EXPECT_TRUE(dialog->nameFilters().contains(c.filter));
                dialog->selectNameFilter(c.filter);
            } else {
                dialog->selectMimeTypeFilter(c.mime);
            }
            emit dialog->filterSelected(dialog->selectedNameFilter());  // as the type box does
            suffix = dialog->defaultSuffix();
            dialog->selectFile(folder + "/" + c.name);
            static_cast<QDialog*>(dialog)->accept();  // as the Save button does
        });
        form->Pictures->SaveAction()->trigger();
        ASSERT_TRUE(suffix == "svg" || suffix == "pdf") << suffix.toStdString();
        const QString saved = folder + "/" + c.name + "." + suffix;
        const QString expected = folder + "/expected." + suffix;
        WriteVectorPicture(form->State(), 0, expected, c.geometry);
        EXPECT_EQ(Read(saved), Read(expected));
    }
    EXPECT_TRUE(boxes.empty());
    for (const char* suffix : {".svg", ".pdf"}) {
        EXPECT_NE(Read(folder + "/screen" + suffix), Read(folder + "/true" + suffix)) << suffix;
    }
}

}  // namespace
