// The busy pointer of a long read.
#pragma once

#include <chrono>

#include "PlotRun.h"

namespace plotting {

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

}  // namespace plotting
