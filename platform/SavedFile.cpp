#include "SavedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdint>

#include "plotdata/LocatedError.h"

#if defined(__linux__)
#include <fcntl.h>
#endif

namespace platform {

namespace {

// How much is written before it is sent on to the disk.
[[maybe_unused]] constexpr std::uint64_t WrittenBack = std::uint64_t{4} << 20;

}  // namespace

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
    // A device or a pipe (/dev/null, /dev/stdout, a FIFO) is written to as
    // it is: a whole file renamed over it would put a plain file in its place.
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
    // What is written goes on to the disk while the rest is made, so that
    // the commit, which waits until every byte is on the disk, waits little.
    [[maybe_unused]] std::uint64_t written = 0, sent = 0;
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
#if defined(__linux__)
        written += size;
        if (written - sent >= WrittenBack) {
            ::sync_file_range(file.handle(), static_cast<off64_t>(sent),
                              static_cast<off64_t>(written - sent), SYNC_FILE_RANGE_WRITE);
            sent = written;
        }
#endif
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

}  // namespace platform
