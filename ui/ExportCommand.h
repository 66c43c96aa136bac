// velmora --export FILE -o OUT without a window: FILE's data written to OUT,
// a .vtu file for ParaView. Nothing here uses Qt, so that an export needs
// none of it loaded (see Front.cpp).
#pragma once

#include <exception>
#include <string>

// Reads `file` as a run does and writes its data to `out` (paths in the
// system's encoding). Throws what the run or the saving threw; a file named
// `out` is then left as it was.
void ExportData(const std::string& file, const std::string& out);

// The error box's two lines for a failure, each ended by a newline: the
// message, and where it lies when it can say.
std::string ErrorLines(const std::exception& error);

// True when the arguments (the program's name first) are an export and
// nothing else: --export, FILE and -o OUT (or --output OUT) in any order,
// neither name empty or beginning with a dash. The command line reads them
// the same way; every other command line is left to it.
bool PlainExport(int argc, const char* const* argv, std::string& file, std::string& out);
