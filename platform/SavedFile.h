// Files the program writes (pictures, vector pictures, exported data): each
// written whole or not at all.
#pragma once

#include <QImage>
#include <QString>
#include <cstddef>
#include <functional>

namespace platform {

using ByteWriter = std::function<void(const char* data, std::size_t size)>;

// `produce` hands the file's bytes, in order, to the writer it is given. The
// file replaces any of that name only once every byte is on the disk, and it
// shows in its folder only then. A failure throws a LocatedError, with "Cannot
// save the <what>: <the system's reason>" and "File: <path>" to show below
// it; any file of that name is then left as it was. A symbolic link keeps
// pointing where it did: the file it names is the one replaced, with the
// permissions that file had; a link that goes round in a circle is refused.
// A device or a pipe (see WrittenAsItComes) is written as the bytes come. A
// name Qt's classes cannot reach (see FileNames.h) is written all the same,
// with the system's own calls (RawSavedFile.h).
void WriteWholeFile(const QString& path, const QString& what,
                    const std::function<void(const ByteWriter&)>& produce);

// True when `path` names a device or a pipe, which WriteWholeFile writes as
// the bytes come: what was written before a failure is then out already.
bool WrittenAsItComes(const QString& path);

// Hands the bytes `produce` makes on to standard output as they come; a
// failure throws "Cannot write the <what> to standard output".
void WriteStandardOutput(const QString& what,
                         const std::function<void(const ByteWriter&)>& produce);

// Writes the picture in the format its name's extension asks for (PNG for a
// name without one), through WriteWholeFile.
void WritePicture(const QImage& picture, const QString& path);

}  // namespace platform
