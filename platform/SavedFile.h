// A file written whole or not at all.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>

namespace platform {

using ByteWriter = std::function<void(const char* data, std::size_t size)>;

// `produce` hands the file's bytes, in order, to the writer it is given. They
// are written straight through, so that a write the disk cuts short is seen
// at once (a buffered one can be lost without a word), and the file replaces
// any of that name only when every byte is written. A failure throws, with
// "Cannot save the <what>: <the system's reason>" and the path to show below
// it; any file of that name is then left as it was.
void WriteWholeFile(const QString& path, const QString& what,
                    const std::function<void(const ByteWriter&)>& produce);

// True when `path` names a device or a pipe, which WriteWholeFile writes as
// the bytes come: what was written before a failure is then out already.
bool WrittenAsItComes(const QString& path);

}  // namespace platform
