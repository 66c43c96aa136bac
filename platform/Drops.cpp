#include "Drops.h"

#include <QMimeData>
#include <QUrl>

namespace platform {

QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        files << url.toLocalFile();
    }
    return files;
}

}  // namespace platform
