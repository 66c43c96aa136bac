/*
 * Encodes the picture in memory first and only then hands the bytes to WriteWholeFile, so a format
 * that can't be written fails before the file is touched.
 */
#include "PictureFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

#include "SavedFile.h"
#include "plotdata/LocatedError.h"

namespace platform {

void WritePicture(const QImage& picture, const QString& path) {
    const auto failed = [&path](const QString& reason) {
        return plotdata::LocatedError(
            QStringLiteral("Cannot save the picture: %1").arg(reason).toStdString(),
            QStringLiteral("File: %1").arg(QDir::toNativeSeparators(path)).toStdString());
    };
    // "Shot.PNG" gives "png", and only the last extension counts: "a.b.jpg" gives "jpg".
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty()) format = "png";
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // An extension that Qt has no writer for ends here too.
    if (!writer.write(picture)) throw failed(writer.errorString());

    WriteWholeFile(path, QStringLiteral("picture"),
                   [&](const ByteWriter& write) { write(encoded.constData(), encoded.size()); });
}

}  // namespace platform
