#include "SavedFile.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "plotdata/LocatedError.h"
#endif

namespace platform {

#ifndef Q_OS_WIN

// The system's own calls, shared with the export that loads no Qt.
void WriteWholeFile(const QString& path, const QString& what,
                    const std::function<void(const ByteWriter&)>& produce) {
    WriteWholeFile(QFile::encodeName(path).toStdString(), what.toStdString(), produce);
}

bool WrittenAsItComes(const QString& path) {
    return WrittenAsItComes(QFile::encodeName(path).toStdString());
}

#else

bool WrittenAsItComes(const QString& path) {
    const QFileInfo target(path);
    return target.exists() && !target.isFile() && !target.isDir();
}

void WriteWholeFile(const QString& path, const QString& what,
                    const std::function<void(const ByteWriter&)>& produce) {
    const auto failed = [&](const QString& reason) {
        return plotdata::LocatedError(
            QStringLiteral("Cannot save the %1: %2").arg(what, reason).toStdString(),
            QStringLiteral("File: %1").arg(QDir::toNativeSeparators(path)).toStdString());
    };
    // A device or a pipe is written to as it is: a whole file renamed over
    // it would put a plain file in its place.
    if (WrittenAsItComes(path)) {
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
    // Opened with the first bytes, so that what fails before them (the
    // reading of an input file) is told first.
    QSaveFile file(path);
    const auto open = [&] {
        if (!file.isOpen() && !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            throw failed(file.errorString());
        }
    };
    const ByteWriter write = [&](const char* data, std::size_t size) {
        open();
        for (std::size_t done = 0; done < size;) {
            const qint64 n = file.write(data + done, static_cast<qint64>(size - done));
            if (n <= 0) {
                const QString reason = file.errorString();
                file.cancelWriting();
                throw failed(reason);
            }
            done += static_cast<std::size_t>(n);
        }
    };
    try {
        produce(write);
        open();
    } catch (...) {
        if (file.isOpen()) file.cancelWriting();
        throw;
    }
    if (!file.commit()) throw failed(file.errorString());
}

// The export's calls, as Qt writes files here.
void WriteWholeFile(const std::string& path, const std::string& what,
                    const std::function<void(const ByteWriter&)>& produce) {
    WriteWholeFile(QString::fromStdString(path), QString::fromStdString(what), produce);
}

bool WrittenAsItComes(const std::string& path) {
    return WrittenAsItComes(QString::fromStdString(path));
}

#endif

}  // namespace platform
