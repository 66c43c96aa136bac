// Saving under a name Qt cannot hold. On Linux and macOS a name is any string
// of bytes, and Qt's file classes reach only those that are UTF-8 (see
// FileNames.h). A file of another name is written here with the system's own
// calls, the way QSaveFile writes one: into a new file beside it, which takes
// its place once every byte is on the disk. Windows names are UTF-16, which Qt
// holds whole: there is nothing of this there.
#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>
#include <string>

#ifndef Q_OS_WIN

namespace platform {

// The file a save under `name` replaces: `name` itself, or the file its chain
// of symbolic links ends at (which the save makes when it is not there), so
// that a link keeps pointing where it did. Throws std::system_error for a
// chain that goes round in a circle.
std::string SavedTarget(const std::string& name);

// True when `name` names a device or a pipe, which is written as it is.
bool RawWrittenAsItComes(const std::string& name);

// Opens the device or pipe `name` for writing as the bytes come; false with
// the system's reason in `reason`.
bool OpenRawDevice(const std::string& name, QFile& device, QString& reason);

// A file written whole or not at all under the name `name` (bytes), with the
// calls of QSaveFile, so that one writer writes through either. The new file
// gets the permissions of the file it replaces (for a new name, those the
// umask leaves of read and write for all). Whatever fails, or is never
// committed, leaves the old file as it was and no new one beside it.
class RawSavedFile {
public:
    explicit RawSavedFile(std::string name) : name_(std::move(name)) {}
    ~RawSavedFile();
    RawSavedFile(const RawSavedFile&) = delete;
    RawSavedFile& operator=(const RawSavedFile&) = delete;

    bool open(QIODevice::OpenMode mode);
    bool isOpen() const { return file_.isOpen(); }
    qint64 write(const char* data, qint64 size);
    void cancelWriting();
    bool commit();
    QString errorString() const { return reason_; }

private:
    bool Fail(int error);
    void Discard();

    std::string name_;
    int folder_ = -1;      // the target's folder, opened by its bytes
    std::string target_;   // the target's name in that folder
    std::string written_;  // the new file's name there, until it is renamed or removed
    QFile file_;
    QString reason_;
};

}  // namespace platform

#endif
