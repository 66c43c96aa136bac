// Files that belong together, as a .pvtu index and its pieces: written all
// or none.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>

#include "SavedFile.h"

namespace platform {

// Writes the files `paths`, the last of them last: `produce(i, write)`
// hands file i's bytes to `write`. Each is written whole (WriteWholeFile)
// under a name of its own beside it (its name and ".new"); once every one is
// on the disk, they take their names in order, the last one (an index that
// names the others) last. A folder that a name asks for and that is not
// there is made. A failure before then throws as WriteWholeFile does and
// removes what this call wrote, and any folder it made: files of those names
// are then left as they were. A symbolic link keeps pointing where it did.
void WriteFileSet(const QStringList& paths, const QString& what,
                  const std::function<void(std::size_t file, const ByteWriter&)>& produce);

}  // namespace platform
