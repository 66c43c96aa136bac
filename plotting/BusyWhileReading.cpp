/*
 * shown_ pairs the calls: ShowBusy(false) follows only an earlier ShowBusy(true), so a quick read
 * makes neither.
 */
#include "BusyWhileReading.h"

namespace plotting {

BusyWhileReading::~BusyWhileReading() {
    if (shown_) host_.ShowBusy(false);
}

void BusyWhileReading::Check() {
    if (!shown_ && Clock::now() - begun_ > std::chrono::milliseconds(300)) {
        shown_ = true;
        host_.ShowBusy(true);
    }
}

}  // namespace plotting
