// Reading a whole file without a window: as a run reads it (for --render and
// --export), or for the extent of what it holds (to fit a view to it ahead).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "MeshRows.h"
#include "PlotState.h"

namespace plotting {

// Reads the whole file at `path` as a run does, drawing nothing and waiting
// for nothing: the same records and the same errors (thrown as a run throws
// them). `state` then holds what it read, for views of width x height, which
// DrawAgain draws. A mesh read in parts is handed to `rows` as it is read.
void ReadAsARun(const std::string& path, PlotState& state, std::int32_t width = 0,
                std::int32_t height = 0, MeshRowsSink* rows = nullptr);
// The same, for a reading that may be given up (on a thread of its own):
// `goOn` is asked after every circle and between the parts of the mesh
// tables; once it says no, the reading ends there, without an error, and
// `state` holds what it had read.
void ReadAsARun(const std::string& path, PlotState& state, const std::function<bool()>& goOn);

// The extent of a whole file, as a run would draw it to its end, read ahead
// as far as it can be read, without a word about what is wrong with it; of
// the mesh, every node the file holds counts.
plotdata::WorldBox FileExtent(const std::string& path);
// The same, read as `reading` says, asking its Between every BetweenEvery
// (a window handles its events there); when that says no, the reading ends
// with nothing.
std::optional<plotdata::WorldBox> FileExtent(const std::string& path,
                                             const plotdata::TableOptions& reading);

// A file of another program's kind read ahead of its run, as far as it can
// be read (what is wrong with it is the run's to tell). None when `between`
// said stop.
std::optional<plotdata::ForeignMesh> ReadAhead(plotdata::FileKind kind, const std::string& path,
                                               const std::function<bool()>& between,
                                               unsigned workers);

}  // namespace plotting
