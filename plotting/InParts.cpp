/*
 * Cuts a range into near-equal runs, works the last on the calling thread, and rethrows a failure
 * only once all have ended.
 */
#include "InParts.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace plotting {

unsigned PartsFor(std::size_t count, unsigned threads, std::size_t least) {
    constexpr unsigned MostThreads = 16;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // Rounded down, so 2500 items at `least` 1000 make 2 parts; too few items still make one.
    const std::size_t most = std::max<std::size_t>(1, count / std::max<std::size_t>(1, least));
    return static_cast<unsigned>(std::min<std::size_t>({threads, MostThreads, most}));
}

void InParts(std::size_t count, unsigned parts, const PartRun& run) {
    if (parts <= 1) {
        run(0, 0, count);
        return;
    }
    // Neighbours share a bound, leaving no gap: 10 items in 3 parts split at 0, 3, 6, 10.
    const auto from = [&](unsigned part) { return count * part / parts; };
    std::vector<std::exception_ptr> failures(parts);
    const auto runPart = [&](unsigned part) {
        try {
            run(part, from(part), from(part + 1));
        } catch (...) {
            // An exception escaping a thread would end the program; each part writes only its own
            // slot, so no lock is needed.
            failures[part] = std::current_exception();
        }
    };
    {
        // Leaving this block joins the threads, before `failures` is read.
        std::vector<std::jthread> threads;
        threads.reserve(parts - 1);
        for (unsigned part = 0; part + 1 < parts; ++part) threads.emplace_back(runPart, part);
        runPart(parts - 1);
    }
    // The lowest-numbered failed part wins; other exceptions are dropped.
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace plotting
