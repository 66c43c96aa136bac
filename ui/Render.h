// velmora --render FILE -o OUT: the picture that a view of the window shows
// once a run of FILE has ended, written without a window or a display.
#pragma once

#include <QString>

#include "CommandLine.h"


// 0 once the picture is written, with a note on standard error when none of
// the data of its view lies in the view; 1, with the error box's two lines
// (the message and where) on standard error and nothing written, for a
// broken file, a failed write or a picture there is no memory for; 2 for a
// raster picture of more pixels than it can have (--size and --scale), before
// the file is read. Only the view written is drawn.
int RenderFromCommandLine(const CommandLine& command, int& argc, char** argv);
