// The plot run: reads an open input file and animates it, first the circles
// and their centres, then the triangle mesh.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Canvas.h"
#include "ChunkedTable.h"
#include "Scene.h"
#include "plotdata/InputFile.h"
#include "plotdata/TableReader.h"
#include "plotdata/ViewMapping.h"

namespace plotting {

using TriangleRow = plotdata::NodeNumbers;  // node numbers, from 1

// Takes a mesh's rows while a run reads its tables in parts, in file order,
// as they come: to hand them on before the whole table has been read. A
// fault later in the file still ends the run with its error.
class MeshRowsSink {
public:
    virtual ~MeshRowsSink() = default;
    // The mesh header's counts; its rows follow, nodes first.
    virtual void MeshBegins(std::int32_t nodes, std::int32_t triangles) = 0;
    virtual void NodeRows(const WorldNode* rows, std::size_t count) = 0;
    virtual void TriangleRows(const TriangleRow* rows, std::size_t count) = 0;
    // Asked after MeshBegins: false when the rows are wanted only as they
    // come. The run then keeps no tables, and its state holds no rows of the
    // mesh it has read.
    virtual bool KeepRows() const { return true; }
};

// What the run needs of the window it draws in.
class PlotHost {
public:
    virtual ~PlotHost() = default;

    virtual Canvas& CirclesCanvas() = 0;
    virtual Canvas& CentersCanvas() = 0;
    virtual Canvas& MeshCanvas() = 0;
    virtual std::int32_t ViewWidth() = 0;  // of the circles view
    virtual std::int32_t ViewHeight() = 0;

    // The running flag: the enabled state of the Stop button.
    virtual bool Running() = 0;
    virtual void SetRunning(bool running) = 0;
    // Position of the speed slider, 0 (fast) to 10 (slow).
    virtual int SpeedPosition() = 0;
    virtual void ShowDrawnCount(std::int32_t count) = 0;

    // Lets the window handle its pending events; its handlers run in here.
    // A host may skip pumps that come quicker than anyone could act.
    virtual void Pump() = 0;
    // The same, skipping nothing: for a run that waits on something else.
    virtual void PumpNow() { Pump(); }
    // Blocks the whole window for the given time.
    virtual void Wait(int milliseconds) = 0;
    // True once the window has been asked to close: a run ends at its next
    // pump point instead of drawing on for a window nobody sees.
    virtual bool Closing() = 0;
    // False for a host that only wants the file read (an export): the run
    // then reads as always and draws nothing.
    virtual bool Draws() { return true; }
    // Shown while a read has gone on for a while: the program is busy, but
    // its window still answers.
    virtual void ShowBusy(bool /*busy*/) {}
    // Where the mesh's rows go as they are read in parts, if anywhere.
    virtual MeshRowsSink* MeshRows() { return nullptr; }
};

// Shows a host busy once a read has lasted 0.3 s (Check, at its pump
// points), and no longer when the read has ended, whatever way it ends.
class BusyWhileReading {
public:
    explicit BusyWhileReading(PlotHost& host) : host_(host), begun_(Clock::now()) {}
    ~BusyWhileReading();
    BusyWhileReading(const BusyWhileReading&) = delete;
    BusyWhileReading& operator=(const BusyWhileReading&) = delete;
    void Check();

private:
    using Clock = std::chrono::steady_clock;
    PlotHost& host_;
    Clock::time_point begun_;
    bool shown_ = false;
};

// The state a plot run shares with the window, owned by the window.
struct PlotState {
    plotdata::TextReader InputFile;
    plotdata::ViewMapping View;  // CenterX, CenterY, and the zoom and pan
    std::int32_t CircleCount = 0;
    std::int32_t MarkerRadius = 2;
    std::int32_t DrawnCount = 0;

    // The mesh in world units. When the file ends inside the node section,
    // the nodes it no longer holds all read as world (0, 0); they are not
    // stored, and MissingNode stands for every one of them.
    plotdata::NodeTable Nodes;
    plotdata::TriangleTable Triangles;
    static constexpr WorldNode MissingNode{};

    // What the latest run has drawn so far, to draw it again at another
    // mapping: the size of its views, its circles, whether the last one got
    // its dark rim, whether the mesh stage has begun drawing, and how many
    // triangles it drew.
    bool Drawn = false;
    std::int32_t Width = 0, Height = 0;
    ChunkedTable<Circle> Circles;
    bool LastCircleRedrawn = false;
    bool MeshBegun = false;
    std::size_t TrianglesDrawn = 0;

    // How the mesh tables of a file with more than ParallelFrom bytes left
    // are read: in parts, on every core, while the window goes on handling its
    // events. Smaller tables are read in order at once.
    plotdata::TableOptions Reading;
    std::uint64_t ParallelFrom = std::uint64_t{1} << 20;

    // Serial of the latest run. A run started from a pump point of another
    // supersedes it: the older run then leaves without touching the file or
    // the views again.
    std::uint64_t RunSerial = 0;
};

// What the latest run has drawn so far: its circles with their rims, their
// centres, and the nodes of the triangles drawn.
plotdata::WorldBox DrawnExtent(const PlotState& state);
// The same for a whole file, as a run would draw it to its end, read ahead
// as far as it can be read, without a word about what is wrong with it; of
// the mesh, every node the file holds counts.
plotdata::WorldBox FileExtent(const std::string& path);
// The same, read as `reading` says, asking its Between every BetweenEvery
// (a window handles its events there); when that says no, the reading ends
// with nothing.
std::optional<plotdata::WorldBox> FileExtent(const std::string& path,
                                             const plotdata::TableOptions& reading);

// Reads the whole file at `path` as a run does, drawing nothing and waiting
// for nothing: the same records and the same errors (thrown as a run throws
// them). `state` then holds what it read, for views of width x height, which
// DrawAgain draws. A mesh read in parts is handed to `rows` as it is read.
void ReadAsARun(const std::string& path, PlotState& state, std::int32_t width = 0,
                std::int32_t height = 0, MeshRowsSink* rows = nullptr);

// Draws on the three canvases what the latest run has drawn so far, at the
// current mapping: the same pixels as a run at that mapping. `goOn` is asked
// every thousand shapes or so; when it says no, the drawing ends there.
void DrawAgain(const PlotState& state, Canvas& circles, Canvas& centers, Canvas& mesh,
               const std::function<bool()>& goOn = {});

// One plot run on a file already opened in state.InputFile. Whatever way it
// ends (done, stopped, failed or closed), the file is closed and the running
// flag cleared, except by a run superseded by a newer one, which leaves both to
// that run. Errors are passed on as exceptions.
void ShowCircles(PlotState& state, PlotHost& host);

// The wait before each circle for a speed slider position.
inline int CircleWait(int speedPosition) { return speedPosition * 50 + 2; }

}  // namespace plotting
