/*
 * Reads a file as a run would, settles the view and its colours in one PlotState, and writes a
 * single picture of it. The state has to be complete before drawing, since the vector writer, the
 * raster canvas and the colour bar all take their settings from it. SVG and PDF names leave early
 * through the vector writer; other names are drawn on a canvas in memory and then encoded to a
 * file or to standard output. Errors end in the handlers at the bottom, which print them and give
 * exit code 1.
 */
#include "Render.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "ColourByAction.h"
#include "PictureActions.h"
#include "ViewZoom.h"
#include "platform/Console.h"
#include "platform/FileNames.h"
#include "platform/Fonts.h"
#include "platform/ImageCanvas.h"
#include "platform/Runtime.h"
#include "platform/SavedFile.h"
#include "plotdata/LocatedError.h"
#include "plotting/ColourBar.h"
#include "plotting/FileRead.h"
#include "plotting/InView.h"
#include "plotting/Redraw.h"
#include "plotting/VectorCanvas.h"

namespace {

// Counts four bytes a pixel and a million bytes to the MB: 2000x1000 pixels take 8 MB. Starting
// from 4.0 keeps the product in floating point, where a huge size cannot overflow an int.
plotdata::LocatedError OutOfMemory(QSize pixels) {
    const double megabytes = 4.0 * pixels.width() * pixels.height() / 1e6;
    return plotdata::LocatedError("Out of memory",
                                  QStringLiteral("The picture of %1x%2 pixels takes %3 MB")
                                      .arg(pixels.width())
                                      .arg(pixels.height())
                                      .arg(megabytes, 0, 'f', 0)
                                      .toStdString());
}

}  // namespace

// Needs command.File to be set, as it is dereferenced unasked.
int RenderFromCommandLine(const CommandLine& command, int& argc, char** argv) {
    try {
        const int width = command.RenderWidth, height = command.RenderHeight;
        plotting::PlotState state;
        plotting::ReadAsARun(platform::SystemName(*command.File), state, width, height);
        // The extent is that of the data, so the fit waits for the read; it changes the view, so
        // it precedes the drawing and the check of what lies in view.
        if (command.Fit) {
            state.View.FitTo(plotting::DrawnExtent(state), width, height, ViewZoom::FitMargin);
        }
        state.ShowNumbers = command.RenderNumbers;
        state.ShowTinyCircles = command.RenderTiny;
        const QString name = command.RenderView;
        const bool mesh = state.MeshBegun && !state.Triangles.empty();
        const std::optional<plotting::ColourValue> colour =
            plotting::ColourValueOfWord(command.RenderColour.toStdString());
        // Coloured by a value, the view it colours.
        const int index = name == QStringLiteral("circles")   ? 0
                          : name == QStringLiteral("centers") ? 1
                          : name == QStringLiteral("mesh")    ? 2
                          : colour                            ? (plotting::ColourFits(*colour, 2) ? 2 : 0)
                          : mesh                              ? 2
                                                              : 0;
        // The value goes in first, then the scale taken from the range drawn for it, then the
        // corner for the bar, all into the state, where the layout of the bar finds them.
        if (colour) {
            state.Colours.Views[static_cast<std::size_t>(index)].Value = *colour;
            plotting::SetColourScale(state, index,
                                     plotting::ScaleOf(plotting::DrawnRange(state, index, *colour)));
            state.Colours.Views[static_cast<std::size_t>(index)].BarCorner =
                plotting::LeastCoveredCorner(state, index);
        }
        // Written all the same: it is the view asked for.
        const auto noteWhatItShows = [&] {
            // Called only after the picture is written, so a failed write prints its error without
            // this note.
            if (plotting::DataInView(state, index) != plotting::InView::Outside) return;
            const QString views[] = {QStringLiteral("circles"), QStringLiteral("centers"),
                                     QStringLiteral("mesh")};
            QString note = QStringLiteral("velmora: nothing of %1 lies in the %2 view")
                               .arg(*command.File, views[index]);
            note += command.Fit ? QStringLiteral(".\n") : QStringLiteral("; --fit shows it all.\n");
            platform::PrintAnswer(QString(), note, argc, argv);
        };
        // The scale plays no part here: a vector picture is given only the choice of geometry.
        if (IsVectorPicture(command.ExportTo)) {
            WriteVectorPicture(state, index, command.ExportTo,
                               command.RenderPixelGeometry
                                   ? plotting::VectorCanvas::Geometry::Pixels
                                   : plotting::VectorCanvas::Geometry::True);
            noteWhatItShows();
            return 0;
        }
        // Numbers and a colour bar are written in a font, which takes an application of the
        // screen; one of no screen at all does, so no display is needed.
        std::unique_ptr<QGuiApplication> fonts;
        int fontsArgc = 3;
        char offscreen[] = "offscreen", platformOption[] = "-platform";
        char* fontsArgv[] = {argv[0], platformOption, offscreen, nullptr};
        // A QGuiApplication that already runs is used as it is. One made here is held by `fonts`,
        // outside this block, so that it is still there when the numbers and the bar are drawn.
        if ((state.ShowNumbers || colour) &&
            qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
            // Quietly: what it says of its session is no concern here.
            const QtMessageHandler previous =
                qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
            platform::FontsWithoutAScreen();
            fonts = std::make_unique<QGuiApplication>(fontsArgc, fontsArgv);
            // A message handler holds for the whole process, so the previous one returns as soon
            // as the application is made.
            qInstallMessageHandler(previous);
        }
        // The view as the window draws it, at the same density; the others
        // are not made.
        platform::ImageCanvas view([=] { return QSize(width, height); },
                                   [&] { return command.RenderScale; });
        // A picture that cannot be made is asked for again by every shape
        // until the drawing ends here.
        plotting::DrawAgain(state, index, view, [&] { return view.HasPicture(); });
        // The drawing reports no failure itself: it just stops early, and the missing picture
        // tells of it here.
        if (!view.HasPicture())
            throw OutOfMemory(RenderPixels(command));
        QImage picture = view.Picture();
        // The bar is laid over the finished picture. The painter ends with this block, before the
        // image is encoded.
        if (const auto bar = plotting::LayOutColourBar(state, index)) {
            QPainter painter(&picture);
            PaintColourBar(painter, *bar);
        }
        // Encoded whole in memory first, so a failure of the encoder sends no part of a picture
        // down the pipe. "-" has no extension to tell the format, hence the fixed "png".
        if (command.ExportTo == QStringLiteral("-")) {
            QByteArray encoded;
            QBuffer buffer(&encoded);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            if (!writer.write(picture))
                throw std::runtime_error(writer.errorString().toStdString());
            platform::WriteStandardOutput(QStringLiteral("picture"),
                                          [&](const platform::ByteWriter& write) {
                                              write(encoded.constData(),
                                                    static_cast<std::size_t>(encoded.size()));
                                          });
        } else {
            platform::WritePicture(picture, command.ExportTo);
        }
        noteWhatItShows();
        return 0;
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, to print a plain message in place of the
        // library's own text.
        platform::PrintError(std::runtime_error("Out of memory"), argc, argv);
    } catch (const std::exception& error) {
        platform::PrintError(error, argc, argv);
    }
    // Reached only from the handlers: both ways of writing return 0 above.
    return 1;
}
