// The console of a Windows program of the desktop, which has none of its own.
#pragma once

#include <string>

namespace platform {

// Writes `output` to standard output and `errors` to standard error where
// they can be seen: where the program's output was sent (a file, a pipe), or
// the console of the program that started it. False when there is neither.
bool WriteToParentConsole(const std::string& output, const std::string& errors);

// Standard output and error as they are on other systems: the bytes written
// are the bytes sent, with no carriage return put before a line feed (which
// would break a picture or data written to standard output).
void UnchangedStandardStreams();

}  // namespace platform
