// Work on many items split into parts run at once, one on each core.
#pragma once

#include <cstddef>
#include <functional>

namespace plotting {

// Calls run(part, from, to) for `parts` consecutive parts of [0, count), at
// once, each but the last on a thread of its own, and returns when all have
// returned; what one throws is thrown again here.
using PartRun = std::function<void(unsigned part, std::size_t from, std::size_t to)>;
void InParts(std::size_t count, unsigned parts, const PartRun& run);

// The parts to split `count` items into on `threads` threads (0: one for each
// core), each of `least` items at least.
unsigned PartsFor(std::size_t count, unsigned threads, std::size_t least);

}  // namespace plotting
