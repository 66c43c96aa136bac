#include "EventPump.h"

#include "Runtime.h"

namespace platform {

void EventPump::Pump() {
    const Clock::time_point now = Clock::now();
    if (!waited_ && now - lastDispatch_ < DispatchInterval) return;
    waited_ = false;
    if (now - lastFrame_ >= FrameInterval) {
        showDrawings_();
        lastFrame_ = now;
    }
    ProcessMessages();
    lastDispatch_ = Clock::now();
}

}  // namespace platform
