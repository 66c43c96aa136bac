#include "SavedFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "FileNames.h"
#include "RawSavedFile.h"
#include "plotdata/LocatedError.h"

#ifdef Q_OS_WIN
#include "ConsoleWin32.h"
#endif

namespace platform {

namespace {

// True when `path` is a symbolic link whose chain of links comes back on
// itself, or is longer than the system follows (40 on Linux): the system
// opens no file through it. A link to nothing yet is not one of them: the
// file it names is made.
bool LinksGoRound(const QString& path) {
    QFileInfo at(path);
    for (int depth = 0; depth < 40; ++depth) {
        if (!at.isSymLink()) return false;
        at.setFile(at.symLinkTarget());
    }
    return true;
}

}  // namespace

bool WrittenAsItComes(const QString& path) {
#ifndef Q_OS_WIN
    if (!QtCanName(path)) return RawWrittenAsItComes(SystemName(path));
#endif
    const QFileInfo target(path);
    return target.exists() && !target.isFile() && !target.isDir();
}

namespace {

// Opened with the first bytes, so that what fails before them (the reading of
// an input file) is told first. Unbuffered: a write the disk cuts short is
// seen at once. `File` is a QSaveFile or a RawSavedFile.
template <typename File, typename Failed>
void WriteThrough(File& file, const Failed& failed,
                  const std::function<void(const ByteWriter&)>& produce) {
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

}  // namespace

void WriteWholeFile(const QString& path, const QString& what,
                    const std::function<void(const ByteWriter&)>& produce) {
    const auto failed = [&](const QString& reason) {
        return plotdata::LocatedError(
            QStringLiteral("Cannot save the %1: %2").arg(what, reason).toStdString(),
            "File: " + SystemName(path));
    };
    const bool qtNames = QtCanName(path);
#ifdef Q_OS_WIN
    // Qt's file classes would write a file of another name.
    if (!qtNames) throw failed(QStringLiteral("its name is not valid UTF-8"));
#endif
    // Qt would put a file in place of such a link.
    if (qtNames && LinksGoRound(path)) {
        throw failed(QString::fromStdString(
            std::make_error_code(std::errc::too_many_symbolic_link_levels).message()));
    }
    // A device or a pipe is written to as it is: a whole file renamed over
    // it would put a plain file in its place.
    if (WrittenAsItComes(path)) {
        QFile device;
        if (qtNames) {
            device.setFileName(path);
            if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                throw failed(device.errorString());
            }
        } else {
#ifndef Q_OS_WIN
            QString reason;
            if (!OpenRawDevice(SystemName(path), device, reason)) throw failed(reason);
#endif
        }
        produce([&](const char* data, std::size_t size) {
            if (device.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
                throw failed(device.errorString());
            }
        });
        return;
    }
#ifndef Q_OS_WIN
    // Qt's file classes would write a file of another name.
    if (!qtNames) {
        RawSavedFile file(SystemName(path));
        WriteThrough(file, failed, produce);
        return;
    }
#endif
    QSaveFile file(path);
    WriteThrough(file, failed, produce);
}

void WriteStandardOutput(const QString& what,
                         const std::function<void(const ByteWriter&)>& produce) {
    const auto failed = [&] {
        const std::string reason = std::generic_category().message(errno);
        return std::runtime_error(QStringLiteral("Cannot write the %1 to standard output: %2")
                                      .arg(what, QString::fromStdString(reason))
                                      .toStdString());
    };
#ifdef Q_OS_WIN
    UnchangedStandardStreams();
#endif
    produce([&](const char* data, std::size_t size) {
        if (std::fwrite(data, 1, size, stdout) != size) throw failed();
    });
    if (std::fflush(stdout) != 0) throw failed();
}

void WritePicture(const QImage& picture, const QString& path) {
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty()) format = "png";
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture)) {
        throw plotdata::LocatedError(
            QStringLiteral("Cannot save the picture: %1").arg(writer.errorString()).toStdString(),
            "File: " + SystemName(path));
    }
    WriteWholeFile(path, QStringLiteral("picture"),
                   [&](const ByteWriter& write) { write(encoded.constData(), encoded.size()); });
}

}  // namespace platform
