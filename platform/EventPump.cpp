/*
 * Runs three tests, cheapest first: the pump counter, the dispatch interval, then the frame
 * interval.
 */
#include "EventPump.h"

#include "Runtime.h"

namespace platform {

void EventPump::Pump() {
    if (!waited_ && ++sinceClockRead_ < PumpsPerClockReading) return;
    sinceClockRead_ = 0;
    const Clock::time_point now = Clock::now();
    if (!waited_ && now - lastDispatch_ < DispatchInterval) return;
    waited_ = false;
    if (now - lastFrame_ >= FrameInterval) {
        showDrawings_();
        lastFrame_ = now;
    }
    ProcessMessages();
    // Read afresh, so that time spent dispatching doesn't count towards the interval.
    lastDispatch_ = Clock::now();
}

}  // namespace platform
