#include "FileRead.h"

#include <chrono>
#include <exception>
#include <utility>

#include "PlotRun.h"
#include "RunFile.h"

namespace plotting {

namespace {

// A host that draws nothing and never waits: the run only reads.
class ReadingHost : public PlotHost {
public:
    ReadingHost(std::int32_t width, std::int32_t height, MeshRowsSink* rows,
                std::function<bool()> goOn = {})
        : width_(width), height_(height), rows_(rows), goOn_(std::move(goOn)) {}
    Canvas& CirclesCanvas() override { return none_; }
    Canvas& CentersCanvas() override { return none_; }
    Canvas& MeshCanvas() override { return none_; }
    std::int32_t ViewWidth() override { return width_; }
    std::int32_t ViewHeight() override { return height_; }
    bool Running() override { return running_; }
    void SetRunning(bool running) override { running_ = running; }
    int SpeedPosition() override { return 0; }
    void ShowDrawnCount(std::int32_t) override {}
    void Pump() override {}
    void Wait(int) override {}
    // Given up: the run ends at its next pump point, as for a window closed.
    bool Closing() override { return goOn_ && !goOn_(); }
    bool Draws() override { return false; }
    MeshRowsSink* MeshRows() override { return rows_; }

private:
    NullCanvas none_;
    std::int32_t width_, height_;
    MeshRowsSink* rows_;
    std::function<bool()> goOn_;
    bool running_ = false;
};

}  // namespace

void ReadAsARun(const std::string& path, PlotState& state, std::int32_t width, std::int32_t height,
                MeshRowsSink* rows) {
    ReadingHost host(width, height, rows);
    OpenRunFile(state, path);
    ShowCircles(state, host);
}

void ReadAsARun(const std::string& path, PlotState& state, const std::function<bool()>& goOn) {
    ReadingHost host(0, 0, nullptr, goOn);
    state.Reading.Between = goOn;
    OpenRunFile(state, path);
    ShowCircles(state, host);
}

std::optional<plotdata::ForeignMesh> ReadAhead(plotdata::FileKind kind, const std::string& path,
                                               const std::function<bool()>& between,
                                               unsigned workers) {
    plotdata::ForeignMesh mesh;
    try {
        plotdata::ForeignReading options;
        options.Between = between;
        options.Workers = workers;
        if (!plotdata::ReadForeignMesh(kind, path, mesh, options)) return std::nullopt;
    } catch (const std::exception&) {
        // What could be read counts.
    }
    return mesh;
}

plotdata::WorldBox FileExtent(const std::string& path) { return *FileExtent(path, {}); }

std::optional<plotdata::WorldBox> FileExtent(const std::string& path,
                                             const plotdata::TableOptions& reading) {
    using Clock = std::chrono::steady_clock;
    plotdata::WorldBox box;
    auto asked = Clock::now();
    const auto goOn = [&] {
        if (!reading.Between || Clock::now() - asked < reading.BetweenEvery) return true;
        const bool go = reading.Between();
        asked = Clock::now();
        return go;
    };
    if (const plotdata::FileKind kind = plotdata::KindOfFile(path);
        kind != plotdata::FileKind::Designed) {
        const std::optional<plotdata::ForeignMesh> mesh =
            ReadAhead(kind, path, goOn, reading.Workers);
        if (!mesh) return std::nullopt;
        for (const plotdata::WorldCircle& c : mesh->Circles) box.Add(c.X, c.Y, c.R);
        box.AddPoints(mesh->Nodes.data(), mesh->Nodes.size());
        return box;
    }
    try {
        plotdata::TextReader reader;
        reader.OpenInput(path);
        const std::int32_t count = reader.ReadInteger();
        reader.EndRecord();
        std::int32_t i = 0;
        for (; i < count && !reader.AtEnd(); ++i) {
            const double x = reader.ReadReal(), y = reader.ReadReal(), r = reader.ReadReal();
            reader.EndRecord();
            box.Add(x, y, r);
            if ((i & 1023) == 1023 && !goOn()) return std::nullopt;
        }
        if (i < count) box.Add(0, 0);  // the rest read as world (0, 0)
        const std::int32_t n = reader.ReadInteger(), m = reader.ReadInteger();
        reader.EndRecord();
        if (n <= 0 || m <= 0) return box;
        // The nodes, without the triangles that use them: a second read of a
        // whole mesh would cost as much again, and a node no triangle uses
        // is rare. Read in parts on every core, and not kept.
        plotdata::RecordPosition at = reader.Position();
        plotdata::TableReader nodes(reader.ReleaseFile(), reading);
        const auto outcome =
            nodes.ReadNodes(n, at, [&](const plotdata::WorldPoint* rows, std::size_t rowCount) {
                box.AddPoints(rows, rowCount);
            });
        if (outcome == plotdata::TableReader::Outcome::Stopped) return std::nullopt;
    } catch (const std::exception&) {
        // What could be read counts; the run itself will say what is wrong.
    }
    return box;
}

}  // namespace plotting
