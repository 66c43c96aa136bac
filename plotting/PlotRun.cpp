#include "PlotRun.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "BusyWhileReading.h"
#include "HeldBack.h"
#include "PixelCanvas.h"
#include "UnderPointer.h"
#include "plotdata/MeshParts.h"
#include "plotdata/SystemFile.h"

namespace plotting {

namespace {

// Shortest text a node record can take ("0 0" and a line end), and likewise a
// triangle record: bounds the rows the rest of a file can really hold.
constexpr std::uint64_t MinNodeRecordBytes = 4;
constexpr std::uint64_t MinTriangleRecordBytes = 6;

// "Line 12: ", or nothing when the line is not known.
std::string Line(std::uint64_t line) {
    return line == 0 ? std::string() : "Line " + std::to_string(line) + ": ";
}

// Where triangle t lies, once it has been read, from the line on which it
// ended: "Line 6: triangle 1", or "The file ends at line 7, before triangle 2"
// for a triangle the file no longer holds.
std::string TriangleLocation(std::uint64_t line, bool pastEnd, std::int64_t t) {
    if (line == 0) return {};
    const std::string triangle = "triangle " + std::to_string(t);
    if (pastEnd) return "The file ends at line " + std::to_string(line) + ", before " + triangle;
    return Line(line) + triangle;
}

[[noreturn]] void ThrowNodeNumber(std::int64_t t, std::int32_t node, std::int32_t n,
                                  const std::string& location) {
    throw plotdata::LocatedError("Triangle " + std::to_string(t) + " refers to node " +
                                     std::to_string(node) + ", but the mesh has " +
                                     std::to_string(n) + " nodes",
                                 location);
}

// The records of a file, as the error box names them.
struct RecordKind {
    const char* Name;
    bool Numbered;
    std::array<const char*, 3> Fields;
};
constexpr RecordKind CircleHeader{"circle header", false, {"count"}};
constexpr RecordKind CircleRecord{"circle", true, {"x", "y", "r"}};
constexpr RecordKind MeshHeader{"mesh header", false, {"n", "m"}};
constexpr RecordKind NodeRecord{"node", true, {"x", "y"}};
constexpr RecordKind TriangleRecord{"triangle", true, {"a", "b", "c"}};

// Names a bad field after its record: "(circle 11, field y)".
void NameRecord(plotdata::InputError& error, const RecordKind& kind, std::int64_t number) {
    std::string record = kind.Name;
    if (kind.Numbered) record += " " + std::to_string(number);
    const int field = error.Field();
    if (field >= 1 && field <= 3 && kind.Fields[static_cast<std::size_t>(field - 1)]) {
        record += ", field ";
        record += kind.Fields[static_cast<std::size_t>(field - 1)];
    }
    error.NameRecord(record);
}

// Ends a record; a bad field is named with its record.
void EndRecord(plotdata::TextReader& reader, const RecordKind& kind, std::int64_t number = 0) {
    try {
        reader.EndRecord();
    } catch (plotdata::InputError& error) {
        NameRecord(error, kind, number);
        throw;
    }
}

// The rows the rest of the file can hold, at most as many as announced.
std::size_t RowsBacked(std::int64_t announced, std::uint64_t remaining,
                       std::uint64_t minRecordBytes) {
    const std::uint64_t backed = remaining / minRecordBytes + 1;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(announced), backed));
}

// Whether the memory of the last mesh's table is about the size wanted (a
// file run again, or one like it): within a mebibyte above it.
template <typename Table>
bool FitsAgain(const Table& old, std::size_t wanted) {
    constexpr std::size_t Spare = (std::size_t{1} << 20) / sizeof(typename Table::value_type);
    return old.capacity() >= wanted && old.capacity() - wanted <= Spare;
}

// Room in an empty `table` for `wanted` rows. The memory of `old`, the last
// mesh's table, is used again when it fits: it is the program's already,
// while memory new from the system costs a page fault for every page as it
// is filled. Otherwise it is given back first.
template <typename Table>
void Reserve(Table& table, Table&& old, std::size_t wanted) {
    if (FitsAgain(old, wanted)) {
        old.clear();
        table = std::move(old);
        return;
    }
    old = {};
    table.reserve(wanted);
    plotdata::AdviseLargeTable(table.data(), table.capacity() * sizeof(*table.data()));
}

// The last mesh's triangle table is kept while the nodes are read only when
// it will likely be used again: otherwise it is given back at once.
void KeepIfLikelyToFit(plotdata::TriangleTable& old, std::int64_t announced,
                       std::uint64_t remaining) {
    if (!FitsAgain(old, RowsBacked(announced, remaining, MinTriangleRecordBytes))) old = {};
}

class Run {
public:
    Run(PlotState& state, PlotHost& host)
        : s_(state),
          host_(host),
          serial_(++state.RunSerial),
          draws_(host.Draws()),
          kind_(std::exchange(state.NextKind, plotdata::FileKind::Designed)),
          foreignFile_(std::exchange(state.NextFile, {})) {}

    void Execute() {
        s_.RunEnded = false;
        s_.Stopped = false;
        try {
            if (CircleStage()) MeshStage();
        } catch (...) {
            if (!Superseded()) {
                Finish();
                s_.RunEnded = true;
            }
            throw;
        }
        if (!Superseded()) s_.RunEnded = true;
    }

private:
    bool Superseded() const { return s_.RunSerial != serial_; }

    void Finish() {
        s_.InputFile.CloseInput();
        host_.SetRunning(false);
    }

    // After a pump: false when the run must leave at once, because a newer run
    // has taken over the file and the views, or the window is closing.
    bool MayGoOn() {
        if (Superseded()) return false;
        if (host_.Closing()) {
            Finish();
            return false;
        }
        return true;
    }

    // True when the mesh stage is to follow.
    bool CircleStage() {
        auto& reader = s_.InputFile;
        if (!host_.Running()) host_.SetRunning(true);

        const bool foreign = kind_ != plotdata::FileKind::Designed;
        if (foreign) {
            s_.CircleCount = 0;
        } else {
            s_.CircleCount = reader.ReadInteger();
            EndRecord(reader, CircleHeader);
        }
        s_.DrawnCount = 0;

        const std::int32_t width = host_.ViewWidth();
        const std::int32_t height = host_.ViewHeight();
        s_.View.SetCenter(width, height);

        Canvas& circles = host_.CirclesCanvas();
        Canvas& centers = host_.CentersCanvas();
        Canvas& mesh = host_.MeshCanvas();
        s_.Drawn = true;
        s_.Width = width;
        s_.Height = height;
        s_.Circles.clear();
        s_.LastCircleRedrawn = false;
        s_.MeshBegun = false;
        s_.NodeCount = 0;
        s_.TrianglesDrawn = 0;
        s_.CircleIndex.Clear();
        s_.TriangleIndex.Clear();
        // A run begun while another one's mesh is held back: the picture is
        // this run's now.
        if (HeldBackCanvas& holding = HoldingOf(mesh); holding.HoldingBack()) {
            holding.ShowHeldBack();
        }
        PrepareViews(circles, centers, mesh, s_.View, width, height);

        if (foreign) {
            // Read whole before anything of it is drawn, the views wiped
            // meanwhile as for a file of the program's own. There is nothing
            // to stop while it is read, as in a mesh stage.
            host_.SetRunning(false);
            if (!ReadForeignFile()) return false;
            // A mesh of another kind says it has no circles, or how many.
            host_.ShowDrawnCount(0);
            if (s_.CircleCount > 0) host_.SetRunning(true);
        }

        bool stopped = false;
        for (std::int64_t i = 1; i <= s_.CircleCount; ++i) {
            if (!host_.Running()) {
                stopped = true;
                break;
            }
            host_.Wait(CircleWait(host_.SpeedPosition()));
            if (kind_ != plotdata::FileKind::Designed) {
                const plotdata::WorldCircle& c = foreign_.Circles[static_cast<std::size_t>(i - 1)];
                s_.Circles.push_back({c.X, c.Y, c.R});
            } else {
                const double x = reader.ReadReal();
                const double y = reader.ReadReal();
                const double r = reader.ReadReal();
                EndRecord(reader, CircleRecord, i);
                s_.Circles.push_back({x, y, r});
            }
            s_.MarkerRadius = 2;
            if (draws_) {
                ColourCircle(s_, circles, centers, s_.Circles.size() - 1);
                DrawCircle(circles, centers, s_.View, s_.Circles.back(), s_.MarkerRadius,
                           s_.ShowTinyCircles);
            }
            host_.Pump();
            if (!MayGoOn()) return false;
            ++s_.DrawnCount;
            host_.ShowDrawnCount(s_.DrawnCount);
        }

        if (s_.DrawnCount > 0) {
            RedrawLastCircle(circles, s_.View, s_.Circles.back(), s_.ShowTinyCircles);
            s_.LastCircleRedrawn = true;
        }
        host_.Pump();
        if (!MayGoOn()) return false;
        host_.SetRunning(false);
        if (stopped) {
            s_.Stopped = true;
            s_.InputFile.CloseInput();
            return false;
        }
        return true;
    }

    // A file of another program's kind, read whole before anything is
    // drawn, the window handling its events meanwhile; false when the run
    // is to end (superseded, or the window closing).
    bool ReadForeignFile() {
        s_.InputFile.CloseInput();
        // The file's tables are read into the memory of the last mesh's, as
        // a file of the program's own is: memory new from the system costs a
        // page fault for every page. The views hold no mesh meanwhile.
        foreign_.Nodes = std::exchange(s_.Nodes, {});
        foreign_.Triangles = std::exchange(s_.Triangles, {});
        std::function<bool()> between = s_.Reading.Between;
        std::optional<BusyWhileReading> busy;
        if (draws_ && !between) {
            busy.emplace(host_);
            between = [&] {
                busy->Check();
                host_.PumpNow();
                return !Superseded() && !host_.Closing();
            };
        }
        bool read = false;
        try {
            plotdata::ForeignReading reading;
            reading.Between = between;
            reading.Workers = s_.Reading.Workers;
            reading.InPartsFrom = s_.ParallelFrom;
            read = plotdata::ReadForeignMesh(kind_, foreignFile_, foreign_, reading);
            plotdata::SystemFile file;
            if (plotdata::SystemFile::Open(foreignFile_, file).Done()) foreignBytes_ = file.Size();
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("Out of memory");
        }
        if (!read) {
            MayGoOn();
            return false;
        }
        s_.CircleCount = static_cast<std::int32_t>(std::min<std::size_t>(
            foreign_.Circles.size(), std::numeric_limits<std::int32_t>::max()));
        return true;
    }

    // The tables of a file of another kind, read with its circles. A big
    // mesh is drawn at once on every core, into the mesh view's picture held
    // back until the stage shows it, as a mesh read in parts is.
    bool TakeForeignTables() {
        s_.NodeCount = static_cast<std::int32_t>(foreign_.Nodes.size());
        s_.Nodes = std::move(foreign_.Nodes);
        s_.Triangles = std::move(foreign_.Triangles);
        constexpr std::size_t TrianglesAJob = std::size_t{1} << 14;
        HeldBackCanvas& holding = HoldingOf(host_.MeshCanvas());
        // A coloured mesh is drawn in order, each side in its triangle's
        // colour; so is the mesh of a file that a file of the program's own
        // of its size would read in order (a film reads every file so).
        if (!draws_ || s_.Triangles.size() < 4 * TrianglesAJob ||
            foreignBytes_ < s_.ParallelFrom ||
            s_.Colours.Views[2].Value != ColourValue::AsDesigned || !holding.HoldBack()) {
            return true;
        }
        const PixelRows held = holding.HeldBackPixels();
        if (held.Bits == nullptr) {
            holding.DropHeldBack();
            return true;
        }
        plotdata::ForeignReading workers;
        workers.Workers = s_.Reading.Workers;
        const std::size_t count = s_.Triangles.size();
        plotdata::RunJobs((count + TrianglesAJob - 1) / TrianglesAJob,
                          [&](std::size_t job) {
                              // repainted whole
                              PixelCanvas lines([&held] { return held; }, false);
                              lines.SetPenColor(clNone);
                              const std::size_t end = std::min(count, (job + 1) * TrianglesAJob);
                              for (std::size_t t = job * TrianglesAJob; t < end; ++t) {
                                  const TriangleRow& row = s_.Triangles[t];
                                  DrawTriangle(lines, s_.View, MeshNode(s_, row[0]),
                                               MeshNode(s_, row[1]), MeshNode(s_, row[2]));
                              }
                          },
                          workers);
        drawnAhead_ = count;
        return true;
    }

    // The mesh header and the tables of a file of the program's own; false
    // when the run is to end meanwhile.
    bool ReadMeshSection() {
        auto& reader = s_.InputFile;
        const std::int32_t n = reader.ReadInteger();
        const std::int32_t m = reader.ReadInteger();
        EndRecord(reader, MeshHeader);
        if (n < 0 || m < 0) {
            const bool nodes = n < 0;
            throw plotdata::LocatedError(
                "Range check error", Line(reader.LineOfLastRecord()) + "the mesh header gives " +
                                         std::to_string(nodes ? n : m) +
                                         (nodes ? " nodes" : " triangles"));
        }
        s_.NodeCount = n;

        try {
            if (reader.RemainingBytes() < s_.ParallelFrom) {
                ReadTables(n, m);
            } else if (!ReadTablesInParallel(n, m)) {
                MayGoOn();
                return false;
            }
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("Out of memory");
        }
        return true;
    }

    void MeshStage() {
        const bool foreign = kind_ != plotdata::FileKind::Designed;
        if (foreign ? !TakeForeignTables() : !ReadMeshSection()) return;
        s_.InputFile.CloseInput();

        Canvas& mesh = host_.MeshCanvas();
        mesh.SetPenColor(clNone);
        s_.MeshBegun = true;
        MeshRead(s_);
        if (!draws_) {
            s_.TrianglesDrawn = s_.Triangles.size();
            return;
        }
        // Triangles drawn while the tables were read, held back until now.
        s_.TrianglesDrawn = drawnAhead_;
        if (HeldBackCanvas& holding = HoldingOf(mesh); holding.HoldingBack()) {
            holding.ShowHeldBack();
        }
        for (std::size_t t = drawnAhead_; t < s_.Triangles.size(); ++t) {
            const TriangleRow& row = s_.Triangles[t];
            if (Coloured(s_, 2)) ColourTriangle(s_.Colours.Views[2], mesh, t);
            DrawTriangle(mesh, s_.View, MeshNode(s_, row[0]), MeshNode(s_, row[1]), MeshNode(s_, row[2]));
            ++s_.TrianglesDrawn;
            host_.Pump();
            if (!MayGoOn()) return;
        }
    }

    void ReadTables(std::int32_t n, std::int32_t m) {
        auto& reader = s_.InputFile;
        // New tables for every mesh; they grow only as far as the file
        // really holds rows, whatever the header announces.
        plotdata::NodeTable oldNodes = std::exchange(s_.Nodes, {});
        plotdata::TriangleTable oldTriangles = std::exchange(s_.Triangles, {});
        KeepIfLikelyToFit(oldTriangles, m, reader.RemainingBytes());
        Reserve(s_.Nodes, std::move(oldNodes),
                RowsBacked(n, reader.RemainingBytes(), MinNodeRecordBytes));
        for (std::int32_t k = 1; k <= n; ++k) {
            if (reader.AtEnd()) break;  // the rest are all world (0, 0): MissingNode
            const double x = reader.ReadReal();
            const double y = reader.ReadReal();
            EndRecord(reader, NodeRecord, k);
            s_.Nodes.push_back({x, y});
        }

        Reserve(s_.Triangles, std::move(oldTriangles),
                RowsBacked(m, reader.RemainingBytes(), MinTriangleRecordBytes));
        for (std::int32_t t = 1; t <= m; ++t) {
            TriangleRow row;
            for (auto& node : row) node = reader.ReadInteger();
            EndRecord(reader, TriangleRecord, t);
            // Checked here, before anything is drawn: a triangle may only join
            // nodes of the table. Past the end of the file every triangle reads
            // as 0 0 0, so this also ends a list the file cut short.
            for (const std::int32_t node : row) {
                if (node < 1 || node > n) {
                    ThrowNodeNumber(
                        t, node, n,
                        TriangleLocation(reader.LineOfLastRecord(), reader.LastRecordPastEnd(), t));
                }
            }
            s_.Triangles.push_back(row);
        }
    }

    // The same tables, read in parts on every core while the window handles
    // its events (a window may be told to close, or another file be chosen,
    // meanwhile: then false). The rows go into tables of the run's own and
    // become the state's once read, so that a run begun meanwhile finds the
    // state as it left it.
    bool ReadTablesInParallel(std::int32_t n, std::int32_t m) {
        auto& reader = s_.InputFile;
        plotdata::NodeTable oldNodes = std::exchange(s_.Nodes, {});
        plotdata::TriangleTable oldTriangles = std::exchange(s_.Triangles, {});
        const std::uint64_t remaining = reader.RemainingBytes();
        plotdata::RecordPosition at = reader.Position();
        const std::uint64_t from = at.Offset;
        BusyWhileReading busy(host_);
        // Triangles drawn while the table is read (below): on the workers, as
        // their parts join it, where the canvas lets them draw into its
        // picture; otherwise here.
        Canvas& mesh = host_.MeshCanvas();
        HeldBackCanvas& holding = HoldingOf(mesh);
        bool ahead = false, onWorkers = false;
        PixelRows held;
        plotdata::TableOptions options = s_.Reading;
        if (draws_ && !options.Between) {
            options.Between = [&] {
                busy.Check();
                host_.PumpNow();
                // The workers draw nothing meanwhile; the window may have
                // taken the picture over (a zoom).
                if (onWorkers && !holding.HoldingBack()) onWorkers = ahead = false;
                if (onWorkers) held = holding.HeldBackPixels();
                return !Superseded() && !host_.Closing();
            };
        }
        plotdata::TableReader tables(reader.ReleaseFile(), std::move(options));
        plotdata::NodeTable nodes;
        plotdata::TriangleTable triangles;
        const auto keep = [&] {
            s_.Nodes = std::move(nodes);
            s_.Triangles = std::move(triangles);
        };

        MeshRowsSink* const handOn = host_.MeshRows();
        if (handOn != nullptr) handOn->MeshBegins(n, m);
        const bool keepRows = handOn == nullptr || handOn->KeepRows();
        KeepIfLikelyToFit(oldTriangles, keepRows ? m : 0, remaining);
        if (keepRows) {
            Reserve(nodes, std::move(oldNodes), RowsBacked(n, remaining, MinNodeRecordBytes));
        } else {
            oldNodes = {};
        }
        using Outcome = plotdata::TableReader::Outcome;
        plotdata::RowsJoined<WorldNode> nodesJoined;
        if (handOn != nullptr) {
            nodesJoined = [handOn](const WorldNode* rows, std::size_t count) {
                handOn->NodeRows(rows, count);
            };
        }
        Outcome outcome = keepRows ? tables.ReadNodes(n, at, nodes, nodesJoined)
                                   : tables.ReadNodes(n, at, nodesJoined);
        if (outcome == Outcome::Stopped) return false;
        if (outcome == Outcome::Fault) {
            keep();
            ThrowFault(tables.Fault(), NodeRecord, n);
        }
        const std::uint64_t read = at.Offset - from;
        if (keepRows) {
            Reserve(triangles, std::move(oldTriangles),
                    RowsBacked(m, read < remaining ? remaining - read : 0, MinTriangleRecordBytes));
        }

        // The nodes are all there: triangles are drawn as they are read, on a
        // mesh view that keeps showing what it showed until the whole table
        // has been read. A fault drops them; a redraw of the views (a zoom)
        // meanwhile takes the picture over, and they are drawn after the
        // reading instead.
        // A coloured mesh waits for its scale, which takes every triangle.
        ahead = draws_ && s_.Colours.Views[2].Value == ColourValue::AsDesigned &&
                holding.HoldBack();
        if (ahead) {
            mesh.SetPenColor(clNone);
            held = holding.HeldBackPixels();
            onWorkers = held.Bits != nullptr;
        }
        const auto draw = [&](Canvas& canvas, const TriangleRow* rows, std::size_t count) {
            for (std::size_t t = 0; t < count; ++t) {
                const TriangleRow& row = rows[t];
                DrawTriangle(canvas, s_.View, nodes[static_cast<std::size_t>(row[0] - 1)],
                             nodes[static_cast<std::size_t>(row[1] - 1)],
                             nodes[static_cast<std::size_t>(row[2] - 1)]);
            }
        };
        const auto drawOnWorker = [&](const TriangleRow* rows, std::size_t count) {
            if (!onWorkers) return;
            PixelCanvas lines([&held] { return held; }, false);  // repainted whole
            lines.SetPenColor(clNone);
            draw(lines, rows, count);
        };
        const auto drawAhead = [&](const TriangleRow* rows, std::size_t count) {
            if (handOn != nullptr) handOn->TriangleRows(rows, count);
            if (!ahead) return;
            if (onWorkers) {
                drawnAhead_ += count;
                return;
            }
            if (!holding.HoldingBack()) {
                ahead = false;
                drawnAhead_ = 0;
                return;
            }
            draw(mesh, rows, count);
            drawnAhead_ += count;
        };
        try {
            plotdata::RowsJoinedOnWorkers<TriangleRow> joinedOnWorkers;
            if (onWorkers) joinedOnWorkers = drawOnWorker;
            outcome = keepRows
                          ? tables.ReadTriangles(m, n, at, triangles, drawAhead, joinedOnWorkers)
                          : tables.ReadTriangles(m, n, at, drawAhead);
        } catch (...) {
            if (holding.HoldingBack() && !Superseded()) holding.DropHeldBack();
            throw;
        }
        if (outcome != Outcome::Done && holding.HoldingBack() && !Superseded()) holding.DropHeldBack();
        if (outcome == Outcome::Stopped) return false;
        if (!ahead) drawnAhead_ = 0;
        keep();
        if (outcome == Outcome::Fault) ThrowFault(tables.Fault(), TriangleRecord, n);
        return true;
    }

    [[noreturn]] static void ThrowFault(const plotdata::TableFault& fault, const RecordKind& kind,
                                        std::int32_t n) {
        if (fault.Input) {
            plotdata::InputError error = *fault.Input;
            NameRecord(error, kind, fault.Record);
            throw error;
        }
        ThrowNodeNumber(fault.Record, fault.Node, n,
                        TriangleLocation(fault.Line, fault.PastEnd, fault.Record));
    }

    PlotState& s_;
    PlotHost& host_;
    const std::uint64_t serial_;
    const bool draws_;
    std::size_t drawnAhead_ = 0;  // triangles drawn while the tables were read
    std::uint64_t foreignBytes_ = 0;  // the size of a file of another kind, once read
    // A file of another kind: what it is and, once read, what it holds.
    const plotdata::FileKind kind_;
    const std::string foreignFile_;
    plotdata::ForeignMesh foreign_;
};

}  // namespace

void ShowCircles(PlotState& state, PlotHost& host) { Run(state, host).Execute(); }

}  // namespace plotting
