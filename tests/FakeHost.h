// A window stand-in for the plot run: canvases that record what is drawn on
// them, and a host whose pumps and waits run scripted user actions instead of
// dispatching events or sleeping.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "plotting/PlotRun.h"

namespace testing_support {

using Log = std::vector<std::string>;

// The four colours named here are logged by name; any other value falls through to its decimal
// number, so an unlisted colour still gives a distinct log entry.
inline std::string ColorName(plotting::TColor c) {
    switch (c) {
        case plotting::clWhite:
            return "clWhite";
        case plotting::clRed:
            return "clRed";
        case plotting::clSkyBlue:
            return "clSkyBlue";
        case plotting::clNone:
            return "clNone";
        default:
            return std::to_string(c);
    }
}

// Canvases given the same log append to it in call order, so a test can check how drawing on one
// interleaves with drawing on another. The name in front of each entry tells them apart.
class RecordingCanvas : public plotting::Canvas {
public:
    RecordingCanvas(Log& log, std::string name) : log_(log), name_(std::move(name)) {}

    void SetPenColor(plotting::TColor c) override { Add("Pen " + ColorName(c)); }
    void SetBrushColor(plotting::TColor c) override { Add("Brush " + ColorName(c)); }
    // Any style other than Solid is logged as BrushClear.
    void SetBrushStyle(plotting::BrushStyle s) override {
        Add(s == plotting::BrushStyle::Solid ? "BrushSolid" : "BrushClear");
    }
    // The four numbers are logged in the order received, without sorting or clipping: Rectangle(0,
    // 0, 689, 657) on "mesh" gives "mesh: Rectangle 0,0 689,657".
    void Rectangle(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) override {
        Add("Rectangle" + Box(a, b, c, d));
    }
    void Ellipse(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) override {
        Add("Ellipse" + Box(a, b, c, d));
    }
    void MoveTo(std::int32_t x, std::int32_t y) override { Add("MoveTo" + Point(x, y)); }
    void LineTo(std::int32_t x, std::int32_t y) override { Add("LineTo" + Point(x, y)); }

private:
    // The leading space lets callers join the result straight onto an operation's name or another
    // point.
    static std::string Point(std::int32_t x, std::int32_t y) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
        // the chain of + once it is inlined.
        std::string text = " ";
        text += std::to_string(x);
        text += ',';
        text += std::to_string(y);
        return text;
    }
    static std::string Box(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
        return Point(a, b) + Point(c, d);
    }
    void Add(const std::string& op) { log_.push_back(name_ + ": " + op); }
    // Held by reference, so the log must outlive the canvas.
    Log& log_;
    std::string name_;
};

class ScriptedHost : public plotting::PlotHost {
public:
    ScriptedHost(plotting::Canvas& circles, plotting::Canvas& centers, plotting::Canvas& mesh,
                 Log& log)
        : circles_(circles), centers_(centers), mesh_(mesh), log_(log) {}

    std::int32_t Width = 689;
    std::int32_t Height = 657;
    int Speed = 5;
    // A script may set this directly, which leaves no log entry; SetRunning changes it and logs.
    bool RunningFlag = false;
    bool ClosingFlag = false;
    std::string CountText;
    int Pumps = 0;
    int Waits = 0;
    // False keeps pumps out of the log only: they are still counted and OnPump still runs.
    bool LogPumps = true;
    // Called with the number of the pump or wait, from 1: the user's actions.
    std::function<void(int)> OnPump;
    std::function<void(int)> OnWait;

    plotting::Canvas& CirclesCanvas() override { return circles_; }
    plotting::Canvas& CentersCanvas() override { return centers_; }
    plotting::Canvas& MeshCanvas() override { return mesh_; }
    std::int32_t ViewWidth() override { return Width; }
    std::int32_t ViewHeight() override { return Height; }
    bool Running() override { return RunningFlag; }
    void SetRunning(bool running) override {
        RunningFlag = running;
        log_.push_back(running ? "host: running" : "host: idle");
    }
    int SpeedPosition() override { return Speed; }
    void ShowDrawnCount(std::int32_t count) override {
        CountText = std::to_string(count);
        log_.push_back("host: count " + CountText);
    }
    // The count rises and the entry is written before the callback, so whatever the script logs
    // comes after its pump.
    void Pump() override {
        ++Pumps;
        if (LogPumps) log_.push_back("host: pump");
        if (OnPump) OnPump(Pumps);
    }
    // Returns without sleeping, so the requested time shows only in the log.
    void Wait(int milliseconds) override {
        ++Waits;
        log_.push_back("host: wait " + std::to_string(milliseconds));
        if (OnWait) OnWait(Waits);
    }
    // Nothing in the host sets this flag; a script does, for example from OnPump or OnWait.
    bool Closing() override { return ClosingFlag; }
    void ShowBusy(bool busy) override { log_.push_back(busy ? "host: busy" : "host: not busy"); }

private:
    plotting::Canvas& circles_;
    plotting::Canvas& centers_;
    plotting::Canvas& mesh_;
    Log& log_;
};

// A recording host with its three canvases.
struct RecordedRun {
    // Must stay the first member: the canvases and host below bind references to it, and members
    // are initialised in declaration order. A copy of the struct would still write to the
    // original's log.
    Log log;
    RecordingCanvas circles{log, "circles"};
    RecordingCanvas centers{log, "centers"};
    RecordingCanvas mesh{log, "mesh"};
    ScriptedHost host{circles, centers, mesh, log};
};

}  // namespace testing_support
