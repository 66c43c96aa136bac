#include "Render.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <cstdio>
#include <memory>

#include "ViewZoom.h"
#include "platform/Console.h"
#include "platform/ImageCanvas.h"
#include "platform/FileNames.h"
#include "platform/Runtime.h"
#include "platform/SavedFile.h"
#include "plotting/VectorCanvas.h"

bool IsVectorPicture(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QStringLiteral("svg") || suffix == QStringLiteral("pdf");
}

void WriteVectorPicture(const plotting::PlotState& state, int view, const QString& path) {
    const auto format = QFileInfo(path).suffix().toLower() == QStringLiteral("pdf")
                            ? plotting::VectorCanvas::Format::Pdf
                            : plotting::VectorCanvas::Format::Svg;
    platform::WriteWholeFile(
        path, QStringLiteral("picture"), [&](const platform::ByteWriter& write) {
            plotting::VectorCanvas picture(format, state.Width, state.Height, write);
            plotting::NullCanvas none;
            const auto slot = [&](int i) -> plotting::Canvas& {
                if (i == view) return picture;
                return none;
            };
            plotting::DrawAgain(state, slot(0), slot(1), slot(2));
            picture.Finish();
        });
}

int RenderFromCommandLine(const CommandLine& command, int& argc, char** argv) {
    try {
        const int width = command.RenderWidth, height = command.RenderHeight;
        plotting::PlotState state;
        plotting::ReadAsARun(platform::SystemName(*command.File), state, width, height);
        if (command.Fit) {
            state.View.FitTo(plotting::DrawnExtent(state), width, height, ViewZoom::FitMargin);
        }
        const QString name = command.RenderView;
        const bool mesh = state.MeshBegun && !state.Triangles.empty();
        const int index = name == QStringLiteral("circles")   ? 0
                          : name == QStringLiteral("centers") ? 1
                          : name == QStringLiteral("mesh")    ? 2
                          : mesh                              ? 2
                                                              : 0;
        if (IsVectorPicture(command.ExportTo)) {
            WriteVectorPicture(state, index, command.ExportTo);
            return 0;
        }
        // The views as the window draws them, at the same density.
        std::vector<std::unique_ptr<platform::ImageCanvas>> views;
        for (int i = 0; i < 3; ++i) {
            views.push_back(std::make_unique<platform::ImageCanvas>(
                [=] { return QSize(width, height); }, [&] { return command.RenderScale; }));
        }
        plotting::DrawAgain(state, *views[0], *views[1], *views[2]);
        QImage picture = views[static_cast<std::size_t>(index)]->Picture();
        if (picture.isNull()) {  // nothing was drawn: an empty view, white
            picture = QImage(QSize(width, height) * command.RenderScale, QImage::Format_RGB32);
            picture.fill(Qt::white);
        }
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
            return 0;
        }
        platform::WritePicture(picture, command.ExportTo);
        return 0;
    } catch (const std::exception& error) {
        platform::PrintError(error, argc, argv);
    }
    return 1;
}
