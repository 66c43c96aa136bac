#include "Drops.h"

#include <QMimeData>
#include <QUrl>

#include "FileNames.h"

namespace platform {

QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
#ifndef Q_OS_WIN
        // The name's own bytes, also where they are not UTF-8, which Qt's
        // reading of the address would turn into other characters.
        if (url.host().isEmpty()) {
            files << DecodeName(
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                    .toStdString());
            continue;
        }
#endif
        files << url.toLocalFile();
    }
    return files;
}

}  // namespace platform
