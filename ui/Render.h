// velmora --render FILE -o OUT: the picture that a view of the window shows
// once a run of FILE has ended, written without a window or a display.
#pragma once

#include "CommandLine.h"

// 0 once the picture is written; 1, with the error box's two lines (the
// message and where) on standard error and nothing written, for a broken
// file or a failed write.
int RenderFromCommandLine(const CommandLine& command, int& argc, char** argv);
