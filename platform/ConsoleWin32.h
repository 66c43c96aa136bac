// The console of a Windows program of the desktop, which has none of its own.
#pragma once

#include <string>

namespace platform {

// Writes `output` to standard output and `errors` to standard error where
// they can be seen: where the program's output was sent (a file, a pipe), or
// the console of the program that started it. False when there is neither.
bool WriteToParentConsole(const std::string& output, const std::string& errors);

}  // namespace platform
