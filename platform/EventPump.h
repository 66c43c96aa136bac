// The pump points of a long run on the user-interface thread.
//
// A run pumps after every circle and every triangle. Dispatching events and
// repainting at each of a million pump points would cost far more than the
// drawing itself, while nobody can see or do anything that fast. So a pump
// dispatches only when the last dispatch is at least a millisecond old (a
// click then waits at most that long; a pump that follows a wait always
// dispatches; the clock itself is read only at every sixteenth pump, since
// reading it costs more than a triangle), and the views are repainted at most once per display
// frame, each time only where something was drawn. The picture that ends up on the screen is the
// same.
#pragma once

#include <chrono>
#include <functional>

namespace platform {

class EventPump {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration DispatchInterval = std::chrono::milliseconds(1);
    static constexpr Clock::duration FrameInterval = std::chrono::milliseconds(16);
    static constexpr int PumpsPerClockReading = 16;

    // `showDrawings` schedules the repaint of what was drawn since it last ran.
    explicit EventPump(std::function<void()> showDrawings)
        : showDrawings_(std::move(showDrawings)) {}

    // The next pump dispatches whatever the time.
    void Waited() { waited_ = true; }
    void Pump();

private:
    std::function<void()> showDrawings_;
    Clock::time_point lastDispatch_{};
    Clock::time_point lastFrame_{};
    bool waited_ = false;
    int sinceClockRead_ = 0;
};

}  // namespace platform
