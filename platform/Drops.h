// What a drag onto a window carries, as far as a viewer of files cares.
#pragma once

#include <QStringList>

class QMimeData;

namespace platform {

// The local files a drag carries, by their paths; empty when it carries
// anything else too (a web address, a piece of text).
QStringList DroppedFiles(const QMimeData* data);

}  // namespace platform
