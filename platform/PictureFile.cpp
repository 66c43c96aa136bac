#include "PictureFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include "plotdata/LocatedError.h"

namespace platform {

void WritePicture(const QImage& picture, const QString& path) {
    const auto failed = [&path](const QString& reason) {
        return plotdata::LocatedError(
            QStringLiteral("Cannot save the picture: %1").arg(reason).toStdString(),
            QStringLiteral("File: %1").arg(QDir::toNativeSeparators(path)).toStdString());
    };
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty()) format = "png";
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture)) throw failed(writer.errorString());

    // Written straight through, so that a write the disk cuts short is seen
    // here (a buffered one can be lost without a word), and committed only
    // when every byte is written: until then any file of that name is kept.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw failed(file.errorString());
    for (qint64 written = 0; written < encoded.size();) {
        const qint64 n = file.write(encoded.constData() + written, encoded.size() - written);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw failed(reason);
        }
        written += n;
    }
    if (!file.commit()) throw failed(file.errorString());
}

}  // namespace platform
