// A file's statistics on the command line (velmora --stats [--json] FILE).
#pragma once

#include <QString>

// velmora --stats FILE, with no window: the file read as a run reads it,
// its statistics printed on standard output (as lines of text, or as one
// JSON object with `json`), 0; or 1 with the error box's two lines (the
// message and where) on standard error and nothing on standard output.
int StatisticsFromCommandLine(const QString& file, bool json, int& argc, char** argv);
