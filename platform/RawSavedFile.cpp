/*
 * Replaces a file by writing a new one beside it and renaming that over the old name, so the old
 * contents stay until commit succeeds. The order is open, write, commit; a failed open or commit,
 * cancelWriting and the destructor all remove the unfinished file. A member that holds the
 * temporary name is empty whenever there is nothing to remove. Names are plain bytes given
 * straight to the system, and links are followed first, so that a link stays a link and its target
 * is replaced. Devices and pipes cannot be replaced this way and are opened directly instead.
 */
#include "RawSavedFile.h"

#ifndef Q_OS_WIN

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace platform {

namespace {

// As many links as Linux follows, as the Qt side counts them.
constexpr int MostLinks = 40;

QString Reason(int error) { return QString::fromStdString(std::generic_category().message(error)); }

// "plot.png" gives ".", "/plot.png" gives "/" and "out/plot.png" gives "out".
std::string FolderOf(const std::string& name) {
    const auto slash = name.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// A name that ends in a slash gives an empty leaf, which open refuses as a folder.
std::string LeafOf(const std::string& name) {
    const auto slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Six letters or digits that differ from one call to the next and from one
// process to another; a name already there is simply tried again.
std::string UniqueSuffix() {
    // Atomic, so that two threads calling at the same clock reading still get different values.
    static std::atomic<std::uint64_t> calls{0};
    std::uint64_t value =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32) ^ (calls++ * 0x9E3779B97F4A7C15ull);
    value ^= value >> 29;
    value *= 0xBF58476D1CE4E5B9ull;
    value ^= value >> 32;
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += Letters[value % 62];
        value /= 62;
    }
    return suffix;
}

}  // namespace

// Follows links by hand to the name they end at, which need not exist: a dangling link gives the
// name of the file to create. If plots/now.png links to old/a.png, the result is plots/old/a.png,
// since a relative target counts from the link's folder. A circle of links uses up the count and
// throws.
std::string SavedTarget(const std::string& name) {
    std::string at = name;
    for (int depth = 0; depth < MostLinks; ++depth) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        // Some file systems give a link's size as 0, hence the 255. readlink writes no ending
        // zero, so the string is cut to the length it returns.
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1,
                           '\0');
        const ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
        if (length < 0) return at;
        target.resize(static_cast<std::size_t>(length));
        if (target.empty() || target.front() == '/') {
            at = target;
        } else {
            at = at.find('/') == std::string::npos ? target : FolderOf(at) + "/" + target;
        }
    }
    throw std::system_error(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

// stat follows links, so a link to a pipe counts as the pipe. A name that does not exist gives
// false.
bool RawWrittenAsItComes(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool OpenRawDevice(const std::string& name, QFile& device, QString& reason) {
    // Without O_CREAT a missing name fails instead of becoming a file; O_NOCTTY keeps a terminal
    // from becoming the program's controlling one.
    const int handle = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (handle < 0) {
        reason = Reason(errno);
        return false;
    }
    if (!device.open(handle, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        reason = device.errorString();
        ::close(handle);
        return false;
    }
    return true;
}

RawSavedFile::~RawSavedFile() {
    // Before the folder is closed, because the removal goes through its handle.
    Discard();
    if (folder_ >= 0) ::close(folder_);
}

bool RawSavedFile::Fail(int error) {
    // The error comes in as a value, so the system calls in Discard cannot change it.
    reason_ = Reason(error);
    Discard();
    return false;
}

void RawSavedFile::Discard() {
    file_.close();
    // After a successful commit the name is empty and nothing is removed, so this may be called at
    // any time.
    if (!written_.empty()) ::unlinkat(folder_, written_.c_str(), 0);
    written_.clear();
}

bool RawSavedFile::open(QIODevice::OpenMode mode) {
    if (isOpen() || !written_.empty()) return false;
    std::string target;
    try {
        target = SavedTarget(name_);
    } catch (const std::system_error& error) {
        return Fail(error.code().value());
    }
    target_ = LeafOf(target);
    // The calls below name files relative to this handle, so they stay in the same folder even if
    // it is renamed meanwhile.
    if (folder_ < 0) folder_ = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return Fail(errno);
    if (target_.empty()) return Fail(EISDIR);

    // An old file is replaced only where it could be written to, and the new
    // one takes its permissions.
    struct stat old {};
    const bool replaces = ::fstatat(folder_, target_.c_str(), &old, 0) == 0;
    if (!replaces && errno != ENOENT) return Fail(errno);
    if (replaces && S_ISDIR(old.st_mode)) return Fail(EISDIR);
    // Renaming needs only the right to write to the folder, so without this check a read-only file
    // would be replaced.
    if (replaces && ::faccessat(folder_, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        return Fail(errno);
    }

    // The new file's name stays within the longest a folder takes.
    const std::string stem = target_.substr(0, 200) + ".";
    int handle = -1;
    for (int attempt = 0; handle < 0 && attempt < 100; ++attempt) {
        written_ = stem + UniqueSuffix();
        // O_EXCL makes an existing name fail rather than be opened. The process's mask narrows
        // 0666, which is what a file with no predecessor keeps.
        handle = ::openat(folder_, written_.c_str(), O_CREAT | O_EXCL | O_CLOEXEC | O_WRONLY, 0666);
        if (handle < 0) {
            const int error = errno;
            // The name belongs to someone else's file or to none; left set, it would make Discard
            // remove that file.
            written_.clear();
            if (error != EEXIST) return Fail(error);
        }
    }
    if (handle < 0) return Fail(EEXIST);
    // A file system without permissions keeps none, as with QSaveFile.
    if (replaces) (void)::fchmod(handle, old.st_mode & 07777);
    if (!file_.open(handle, mode, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        reason_ = file_.errorString();
        Discard();
        return false;
    }
    return true;
}

qint64 RawSavedFile::write(const char* data, qint64 size) {
    const qint64 written = file_.write(data, size);
    // With buffering, a full disk may show only at the flush in commit, so a good result here is
    // not yet a saved file.
    if (written < 0) reason_ = file_.errorString();
    return written;
}

void RawSavedFile::cancelWriting() { Discard(); }

bool RawSavedFile::commit() {
    if (!isOpen()) return false;
    if (!file_.flush()) {
        reason_ = file_.errorString();
        Discard();
        return false;
    }
    // The contents must be on the disk before the rename; otherwise a crash could leave the name
    // on an empty or partial file.
    if (::fsync(file_.handle()) != 0) return Fail(errno);
    file_.close();
    // Within one folder the rename is a single step: others see either the old file or the whole
    // new one.
    if (::renameat(folder_, written_.c_str(), folder_, target_.c_str()) != 0) return Fail(errno);
    written_.clear();
    return true;
}

}  // namespace platform

#endif
