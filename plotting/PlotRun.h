// The plot run: reads an open input file and animates it, first the circles
// and their centres, then the triangle mesh. The window is its host.
#pragma once

#include <cstdint>

#include "Canvas.h"
#include "MeshRows.h"
#include "PlotState.h"

namespace plotting {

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

// One plot run on a file already opened in state.InputFile. Whatever way it
// ends (done, stopped, failed or closed), the file is closed and the running
// flag cleared, except by a run superseded by a newer one, which leaves both to
// that run. Errors are passed on as exceptions.
void ShowCircles(PlotState& state, PlotHost& host);

// The wait before each circle for a speed slider position.
inline int CircleWait(int speedPosition) { return speedPosition * 50 + 2; }

}  // namespace plotting
