#include "Frames.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <array>
#include <cerrno>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>

#include "ViewZoom.h"
#include "platform/Console.h"
#include "platform/FileNames.h"
#include "platform/ImageCanvas.h"
#include "plotdata/LocatedError.h"
#include "plotting/FileRead.h"
#include "plotting/PlotRun.h"
#include "plotting/RunFile.h"

namespace {

constexpr std::int64_t MostMeshFrames = 600;

plotdata::LocatedError CannotSave(const QString& what, const QString& reason, const QString& path,
                                  const char* kind = "File: ") {
    return plotdata::LocatedError(
        QStringLiteral("Cannot save the %1: %2").arg(what, reason).toStdString(),
        kind + platform::SystemName(path));
}

QString SystemReason(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

// The folder the frames go into, made when missing.
void MakeFolder(const QString& folder) {
    const auto failed = [&](const QString& reason) {
        return CannotSave(QStringLiteral("frames"), reason, folder, "Folder: ");
    };
    if (!platform::QtCanName(folder)) throw failed(QStringLiteral("its name is not valid UTF-8"));
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        throw failed(SystemReason(static_cast<int>(std::errc::not_a_directory)));
    }
    errno = 0;
    if (!QDir().mkpath(folder)) throw failed(SystemReason(errno != 0 ? errno : EIO));
}

// The frames of an earlier film in `folder`, and only those: frame-, six
// digits or more, .png.
void RemoveEarlierFilm(const QString& folder) {
    static const QRegularExpression frame(QStringLiteral("^frame-[0-9]{6,}\\.png$"));
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("frame-*.png")}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        if (!frame.match(name).hasMatch()) continue;
        QFile old(dir.filePath(name));
        if (!old.remove()) {
            throw CannotSave(
                QStringLiteral("frames"),
                QStringLiteral("an earlier frame cannot be removed: %1").arg(old.errorString()),
                old.fileName());
        }
    }
}

// A host that draws the run onto pictures of the views filmed, never waits,
// and writes a frame at its pump points: after every `every` circles drawn
// and every so many triangles. The last circle is filmed once it has its
// final rim, the last triangle always, and a run that ends otherwise (an
// error) leaves its last picture as a frame when anything was drawn since
// the one before.
class FilmHost : public plotting::PlotHost {
public:
    FilmHost(const CommandLine& command, plotting::PlotState& state)
        : state_(state),
          folder_(command.ExportTo),
          width_(command.RenderWidth),
          height_(command.RenderHeight),
          every_(command.FramesEvery),
          circlesView_(command.RenderView == QStringLiteral("centers") ? 1
                       : command.RenderView == QStringLiteral("mesh")  ? -1
                                                                       : 0),
          filmsMesh_(command.RenderView.isEmpty() || command.RenderView == QStringLiteral("mesh")),
          circles_(Size(), Ratio(command)),
          centers_(Size(), Ratio(command)),
          mesh_(Size(), Ratio(command)) {}

    plotting::Canvas& CirclesCanvas() override { return Filmed(circlesView_ == 0, circles_); }
    plotting::Canvas& CentersCanvas() override { return Filmed(circlesView_ == 1, centers_); }
    plotting::Canvas& MeshCanvas() override { return Filmed(filmsMesh_, mesh_); }
    std::int32_t ViewWidth() override { return width_; }
    std::int32_t ViewHeight() override { return height_; }
    bool Running() override { return running_; }
    void SetRunning(bool running) override { running_ = running; }
    int SpeedPosition() override { return 0; }
    bool Closing() override { return false; }
    void Wait(int) override {}

    // Circle `count` is drawn. The last one waits for its rim.
    void ShowDrawnCount(std::int32_t count) override {
        if (circlesView_ < 0) return;
        drawnSince_ = true;
        if (count > 0 && count % CircleStep() == 0 && count != state_.CircleCount) {
            Write(CircleView());
        }
    }

    void Pump() override {
        if (state_.MeshBegun) {
            if (!filmsMesh_) return;
            // The mesh stage pumps once after each triangle drawn.
            const std::size_t drawn = state_.TrianglesDrawn;
            if (meshStep_ == 0) {
                meshStep_ = every_ > 0 ? every_ : MeshFrameStep(state_.Triangles.size());
            }
            drawnSince_ = true;
            if (drawn % static_cast<std::size_t>(meshStep_) == 0 ||
                drawn == state_.Triangles.size()) {
                Write(mesh_);
            }
        } else if (state_.LastCircleRedrawn && !circlesEnded_) {
            // The pump after the last circle got its final rim.
            circlesEnded_ = true;
            if (circlesView_ >= 0 && drawnSince_) Write(CircleView());
        }
    }

    // After the run: what was drawn since the last frame, or, for a run that
    // drew nothing, the empty view as a frame of its own.
    void End(bool failed) {
        if (drawnSince_) {
            Write(state_.MeshBegun && filmsMesh_ ? mesh_ : CircleView());
        } else if (!failed && written_ == 0) {
            Write(circlesView_ >= 0 ? CircleView() : mesh_);
        }
    }

    std::int64_t Written() const { return written_; }

private:
    std::function<QSize()> Size() const {
        return [w = width_, h = height_] { return QSize(w, h); };
    }
    static std::function<qreal()> Ratio(const CommandLine& command) {
        return [r = command.RenderScale] { return r; };
    }
    plotting::Canvas& Filmed(bool filmed, platform::ImageCanvas& canvas) {
        if (filmed) return canvas;
        return none_;
    }
    platform::ImageCanvas& CircleView() { return circlesView_ == 1 ? centers_ : circles_; }
    std::int64_t CircleStep() const { return every_ > 0 ? every_ : 1; }

    void Write(platform::ImageCanvas& view) {
        drawnSince_ = false;
        // A picture that cannot be made is asked for again by every shape;
        // the first frame ends the run then.
        if (!view.HasPicture()) throw std::runtime_error("Out of memory");
        if (written_ == 0) RemoveEarlierFilm(folder_);
        const QString name = FrameName(folder_, written_ + 1);
        if (QString reason; !EncodeFrame(view.Picture(), encoded_, reason)) {
            throw CannotSave(QStringLiteral("frame"), reason, name);
        }
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(encoded_) != encoded_.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            file.remove();  // no part of a frame stays
            throw CannotSave(QStringLiteral("frame"), reason, name);
        }
        file.close();
        if (file.error() != QFileDevice::NoError) {
            const QString reason = file.errorString();
            file.remove();
            throw CannotSave(QStringLiteral("frame"), reason, name);
        }
        ++written_;
    }

    plotting::PlotState& state_;
    const QString folder_;
    const std::int32_t width_, height_;
    const std::int64_t every_;
    // The view filmed while the circles are drawn (0 circles, 1 centres, -1
    // none), and whether the mesh view is filmed while the mesh is.
    const int circlesView_;
    const bool filmsMesh_;
    platform::ImageCanvas circles_, centers_, mesh_;
    plotting::NullCanvas none_;
    bool running_ = false;
    bool drawnSince_ = false;  // in a view filmed, since the last frame
    bool circlesEnded_ = false;
    std::int64_t meshStep_ = 0;
    std::int64_t written_ = 0;
    QByteArray encoded_;
};

// The picture with a palette, exactly, when it has at most 256 colours (a
// view's picture at a density of 1 has five at most): Qt writes it as a PNG
// in a third of the time it takes for the colours themselves. Null for a
// picture of more colours.
QImage Paletted(const QImage& picture) {
    if (picture.format() != QImage::Format_RGB32) return {};
    QImage indexed(picture.size(), QImage::Format_Indexed8);
    if (indexed.isNull()) return {};
    QList<QRgb> colours;
    // Where each colour is in the palette, by a hash of it: 0 free, else
    // its index + 1.
    constexpr std::size_t Slots = 1024;
    std::array<QRgb, Slots> slotColour{};
    std::array<int, Slots> slotIndex{};
    const auto indexOf = [&](QRgb colour) {
        std::size_t slot = (colour * 2654435761u) % Slots;
        while (slotIndex[slot] != 0) {
            if (slotColour[slot] == colour) return slotIndex[slot] - 1;
            slot = (slot + 1) % Slots;
        }
        if (colours.size() == 256) return -1;
        colours.push_back(colour);
        slotColour[slot] = colour;
        slotIndex[slot] = static_cast<int>(colours.size());
        return static_cast<int>(colours.size()) - 1;
    };
    QRgb last = 0;
    int lastIndex = -1;
    const int width = picture.width(), height = picture.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < width; ++x) {
            if (row[x] != last || lastIndex < 0) {
                last = row[x];
                lastIndex = indexOf(last);
                if (lastIndex < 0) return {};
            }
            out[x] = static_cast<uchar>(lastIndex);
        }
    }
    indexed.setColorTable(colours);
    indexed.setDevicePixelRatio(picture.devicePixelRatio());
    return indexed;
}

}  // namespace

std::int64_t MeshFrameStep(std::size_t triangles) {
    const auto count = static_cast<std::int64_t>(triangles);
    return count <= MostMeshFrames ? 1 : (count + MostMeshFrames - 1) / MostMeshFrames;
}

bool EncodeFrame(const QImage& picture, QByteArray& encoded, QString& reason) {
    encoded.clear();
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    const QImage indexed = Paletted(picture);
    if (writer.write(indexed.isNull() ? picture : indexed)) return true;
    reason = writer.errorString();
    return false;
}

QString FrameName(const QString& folder, std::int64_t number) {
    return QDir(folder).filePath(QStringLiteral("frame-%1.png")
                                     .arg(static_cast<qlonglong>(number), 6, 10, QLatin1Char('0')));
}

int FramesFromCommandLine(const CommandLine& command, int& argc, char** argv) {
    try {
        MakeFolder(command.ExportTo);
        plotting::PlotState state;
        // The mesh is read in order: a frame is what the run has drawn at its
        // count, which a mesh read in parts would draw all at once.
        state.ParallelFrom = std::numeric_limits<std::uint64_t>::max();
        const std::string path = platform::SystemName(*command.File);
        if (command.Fit) {
            // As the window fits a new file: to the whole file, read ahead.
            plotdata::ViewMapping mapping = state.View;
            mapping.SetCenter(command.RenderWidth, command.RenderHeight);
            mapping.FitTo(plotting::FileExtent(path), command.RenderWidth, command.RenderHeight,
                          ViewZoom::FitMargin);
            state.View.Scale = mapping.Scale;
            state.View.WorldX = mapping.WorldX;
            state.View.WorldY = mapping.WorldY;
        }
        FilmHost film(command, state);
        try {
            plotting::OpenRunFile(state, path);
            plotting::ShowCircles(state, film);
        } catch (...) {
            // The frames up to the error; the run's own error is the one told.
            try {
                film.End(true);
            } catch (...) {
            }
            throw;
        }
        film.End(false);
        return 0;
    } catch (const std::bad_alloc&) {
        platform::PrintError(std::runtime_error("Out of memory"), argc, argv);
    } catch (const std::exception& error) {
        platform::PrintError(error, argc, argv);
    }
    return 1;
}
