#include "SavedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "plotdata/LocatedError.h"

namespace platform {

void WriteWholeFile(const QString& path, const QString& what,
                    const std::function<void(const ByteWriter&)>& produce) {
    const auto failed = [&](const QString& reason) {
        return plotdata::LocatedError(
            QStringLiteral("Cannot save the %1: %2").arg(what, reason).toStdString(),
            QStringLiteral("File: %1").arg(QDir::toNativeSeparators(path)).toStdString());
    };
    // A device or a pipe (/dev/null, /dev/stdout, a FIFO) is written to as
    // it is: a whole file renamed over it would put a plain file in its place.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            throw failed(device.errorString());
        }
        produce([&](const char* data, std::size_t size) {
            if (device.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
                throw failed(device.errorString());
            }
        });
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw failed(file.errorString());
    const ByteWriter write = [&](const char* data, std::size_t size) {
        for (std::size_t written = 0; written < size;) {
            const qint64 n = file.write(data + written, static_cast<qint64>(size - written));
            if (n <= 0) {
                const QString reason = file.errorString();
                file.cancelWriting();
                throw failed(reason);
            }
            written += static_cast<std::size_t>(n);
        }
    };
    try {
        produce(write);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit()) throw failed(file.errorString());
}

}  // namespace platform
