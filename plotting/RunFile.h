// Opening a file for the next run, whatever program wrote it.
#pragma once

#include <string>

#include "PlotState.h"

namespace plotting {

// Opens the file at `path` for the next ShowCircles: a file of the program's
// own in state.InputFile, exactly as before; a mesh of another kind
// (MeshFormats.h) is only checked to open here and is read by the run. The
// failures are the designed reader's ("File not found", ...).
void OpenRunFile(PlotState& state, const std::string& path);

// Forgets a file opened for a run that is not to come.
void CloseRunFile(PlotState& state);

}  // namespace plotting
