#include "PlotRun.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace plotting {

namespace {

using plotdata::ViewPoint;

// Shortest text a node record can take ("0 0" and a line end), and likewise a
// triangle record: bounds the rows the rest of a file can really hold.
constexpr std::uint64_t MinNodeRecordBytes = 4;
constexpr std::uint64_t MinTriangleRecordBytes = 6;

// "Line 12: ", or nothing when the line is not known.
std::string Line(std::uint64_t line) {
    return line == 0 ? std::string() : "Line " + std::to_string(line) + ": ";
}

// Where triangle t lies, once it has been read: "Line 6: triangle 1", or
// "The file ends at line 7, before triangle 2" for a triangle the file no
// longer holds.
std::string TriangleLocation(plotdata::TextReader& reader, std::int32_t t) {
    const std::uint64_t line = reader.LineOfLastRecord();
    if (line == 0) return {};
    const std::string triangle = "triangle " + std::to_string(t);
    if (reader.LastRecordPastEnd()) {
        return "The file ends at line " + std::to_string(line) + ", before " + triangle;
    }
    return Line(line) + triangle;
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

// Ends a record; a bad field is named with its record: "(circle 11, field y)".
void EndRecord(plotdata::TextReader& reader, const RecordKind& kind, std::int64_t number = 0) {
    try {
        reader.EndRecord();
    } catch (plotdata::InputError& error) {
        std::string record = kind.Name;
        if (kind.Numbered) record += " " + std::to_string(number);
        const int field = error.Field();
        if (field >= 1 && field <= 3 && kind.Fields[static_cast<std::size_t>(field - 1)]) {
            record += ", field ";
            record += kind.Fields[static_cast<std::size_t>(field - 1)];
        }
        error.NameRecord(record);
        throw;
    }
}

void ReserveBacked(auto& table, std::int64_t announced, std::uint64_t remaining,
                   std::uint64_t minRecordBytes) {
    const std::uint64_t backed = remaining / minRecordBytes + 1;
    table.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(announced), backed)));
}

class Run {
public:
    Run(PlotState& state, PlotHost& host) : s_(state), host_(host), serial_(++state.RunSerial) {}

    void Execute() {
        try {
            if (CircleStage()) MeshStage();
        } catch (...) {
            if (!Superseded()) Finish();
            throw;
        }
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

        s_.CircleCount = reader.ReadInteger();
        EndRecord(reader, CircleHeader);
        s_.DrawnCount = 0;

        const std::int32_t width = host_.ViewWidth();
        const std::int32_t height = host_.ViewHeight();
        s_.View.SetCenter(width, height);

        Canvas& circles = host_.CirclesCanvas();
        Canvas& centers = host_.CentersCanvas();
        Canvas& mesh = host_.MeshCanvas();
        circles.SetBrushStyle(BrushStyle::Solid);
        circles.SetBrushColor(clWhite);
        circles.SetPenColor(clSkyBlue);
        centers.SetPenColor(clSkyBlue);
        mesh.SetPenColor(clSkyBlue);
        circles.Rectangle(0, 0, width, height);
        centers.Rectangle(0, 0, width, height);
        mesh.Rectangle(0, 0, width, height);
        circles.MoveTo(1, s_.View.CenterY);
        circles.LineTo(width, s_.View.CenterY);
        circles.SetPenColor(clRed);
        centers.SetPenColor(clNone);

        bool stopped = false;
        ViewPoint last;
        std::int32_t lastRadius = 0;
        for (std::int64_t i = 1; i <= s_.CircleCount; ++i) {
            if (!host_.Running()) {
                stopped = true;
                break;
            }
            host_.Wait(CircleWait(host_.SpeedPosition()));
            const double x = reader.ReadReal();
            const double y = reader.ReadReal();
            const double r = reader.ReadReal();
            EndRecord(reader, CircleRecord, i);

            last = s_.View.PointToView(x, y);
            lastRadius = s_.View.LengthToView(r);
            s_.MarkerRadius = 2;
            EllipseAround(centers, last, s_.MarkerRadius);
            EllipseAround(circles, last, lastRadius);
            host_.Pump();
            if (!MayGoOn()) return false;
            ++s_.DrawnCount;
            host_.ShowDrawnCount(s_.DrawnCount);
        }

        if (s_.DrawnCount > 0) {
            circles.SetPenColor(clNone);
            EllipseAround(circles, last, lastRadius);
        }
        host_.Pump();
        if (!MayGoOn()) return false;
        host_.SetRunning(false);
        if (stopped) {
            s_.InputFile.CloseInput();
            return false;
        }
        return true;
    }

    void MeshStage() {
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

        try {
            ReadTables(n, m);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("Out of memory");
        }
        reader.CloseInput();

        Canvas& mesh = host_.MeshCanvas();
        mesh.SetPenColor(clNone);
        for (const TriangleRow& t : s_.Triangles) {
            const NodeRow& a = Node(t[0]);
            const NodeRow& b = Node(t[1]);
            const NodeRow& c = Node(t[2]);
            mesh.MoveTo(a[0], a[1]);
            mesh.LineTo(b[0], b[1]);
            mesh.LineTo(c[0], c[1]);
            mesh.LineTo(a[0], a[1]);
            host_.Pump();
            if (!MayGoOn()) return;
        }
    }

    void ReadTables(std::int32_t n, std::int32_t m) {
        auto& reader = s_.InputFile;
        // Fresh tables for every mesh; they grow only as far as the file
        // really holds rows, whatever the header announces.
        s_.Nodes = {};
        s_.Triangles = {};
        const ViewPoint origin = s_.View.PointToView(0, 0);
        s_.MissingNode = {origin.X, origin.Y};
        ReserveBacked(s_.Nodes, n, reader.RemainingBytes(), MinNodeRecordBytes);
        for (std::int32_t k = 1; k <= n; ++k) {
            if (reader.AtEnd()) break;  // the rest are all world (0, 0): MissingNode
            const double x = reader.ReadReal();
            const double y = reader.ReadReal();
            EndRecord(reader, NodeRecord, k);
            const ViewPoint p = s_.View.PointToView(x, y);
            s_.Nodes.push_back({p.X, p.Y});
        }

        ReserveBacked(s_.Triangles, m, reader.RemainingBytes(), MinTriangleRecordBytes);
        for (std::int32_t t = 1; t <= m; ++t) {
            TriangleRow row;
            for (auto& node : row) node = reader.ReadInteger();
            EndRecord(reader, TriangleRecord, t);
            // Checked here, before anything is drawn: a triangle may only join
            // nodes of the table. Past the end of the file every triangle reads
            // as 0 0 0, so this also ends a list the file cut short.
            for (const std::int32_t node : row) {
                if (node < 1 || node > n) {
                    throw plotdata::LocatedError("Triangle " + std::to_string(t) +
                                                     " refers to node " + std::to_string(node) +
                                                     ", but the mesh has " + std::to_string(n) +
                                                     " nodes",
                                                 TriangleLocation(reader, t));
                }
            }
            s_.Triangles.push_back(row);
        }
    }

    const NodeRow& Node(std::int32_t number) const {
        const auto row = static_cast<std::size_t>(number - 1);
        return row < s_.Nodes.size() ? s_.Nodes[row] : s_.MissingNode;
    }

    static void EllipseAround(Canvas& canvas, ViewPoint centre, std::int32_t radius) {
        // In 64 bits: a clamped centre plus a clamped radius may leave the
        // 32-bit range; the box is then clamped back into it.
        const auto clamp = [](std::int64_t v) {
            return static_cast<std::int32_t>(
                std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max()));
        };
        const std::int64_t x = centre.X, y = centre.Y, r = radius;
        canvas.Ellipse(clamp(x - r), clamp(y - r), clamp(x + r), clamp(y + r));
    }

    PlotState& s_;
    PlotHost& host_;
    const std::uint64_t serial_;
};

}  // namespace

void ShowCircles(PlotState& state, PlotHost& host) { Run(state, host).Execute(); }

}  // namespace plotting
