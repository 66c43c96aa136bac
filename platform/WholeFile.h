// A file written whole or not at all, named by its path in the system's own
// encoding: what the windows' saving and the export from the command line,
// which loads no part of Qt, share.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

using ByteWriter = std::function<void(const char* data, std::size_t size)>;

// `produce` hands the file's bytes, in order, to the writer it is given. They
// are written straight through, so that a write the disk cuts short is seen
// at once (a buffered one can be lost without a word), and the file replaces
// any of that name only when every byte is on the disk. A failure throws a
// LocatedError, with "Cannot save the <what>: <the system's reason>" and
// "File: <path>" to show below it; any file of that name is then left as it
// was. A symbolic link keeps pointing where it did: the file it names is the
// one replaced, with the permissions that file had.
void WriteWholeFile(const std::string& path, const std::string& what,
                    const std::function<void(const ByteWriter&)>& produce);

// True when `path` names a device or a pipe, which WriteWholeFile writes as
// the bytes come: what was written before a failure is then out already.
bool WrittenAsItComes(const std::string& path);

}  // namespace platform
