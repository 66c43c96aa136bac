// Sizes and offsets of files beyond 2 GiB on 32-bit systems too.
#define _FILE_OFFSET_BITS 64

#include "WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "plotdata/LocatedError.h"

namespace platform {

namespace {

// How much is written before it is sent on to the disk. Flushes follow one
// another while the writing goes on (one asked for during another is done
// once it ends), so that little is left for the last.
constexpr std::uint64_t WrittenBack = std::uint64_t{1} << 20;

// The file that `path` names once its symbolic links are followed, which
// need not exist yet; `path` itself when the links go round in a circle.
std::string FollowLinks(const std::string& path) {
    std::string at = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1,
                           '\0');
        ssize_t length = 0;
        while ((length = ::readlink(at.c_str(), target.data(), target.size())) >= 0 &&
               static_cast<std::size_t>(length) == target.size()) {
            target.resize(2 * target.size());
        }
        if (length <= 0) return at;
        target.resize(static_cast<std::size_t>(length));
        const std::size_t slash = at.rfind('/');
        at = target.front() == '/' || slash == std::string::npos ? target
                                                                 : at.substr(0, slash + 1) + target;
    }
    return path;
}

// Calls `make` with names beside `target` that no file has, until it makes
// one (true, `name` is the one made) or fails otherwise (false, errno says
// why).
template <typename Make>
bool MakeBeside(const std::string& target, std::string& name, const Make& make) {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, sizeof Letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + '.';
        for (int i = 0; i < 6; ++i) name += Letters[letter(pick)];
        if (make(name)) return true;
        if (errno != EEXIST) break;
    }
    name.clear();
    return false;
}

// A file opened for writing in the folder of `target`, its mode `mode` less
// the process's umask. Where the system can, it has no name (`name` stays
// empty) until it is given one: one stopped on the way, by a crash or a
// kill, leaves nothing behind.
int OpenBeside(const std::string& target, mode_t mode, std::string& name) {
#if defined(__linux__) && defined(O_TMPFILE)
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : target.substr(0, slash);
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // Else the file system has no such files, or the kernel is older.
    if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return unnamed;
    }
#endif
    int fd = -1;
    MakeBeside(target, name, [&](const std::string& candidate) {
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        return fd >= 0;
    });
    return fd;
}

// Gives the file open as `fd` a name beside `target` if it has none yet.
bool NameBeside(int fd, const std::string& target, std::string& name) {
    if (!name.empty()) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return MakeBeside(target, name, [&](const std::string& candidate) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
               0;
    });
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int SyncData(int fd) {
#if defined(__APPLE__)
    return ::fsync(fd);
#else
    return ::fdatasync(fd);
#endif
}

// Sends a big file on to the disk while the rest of it is made, from a
// thread of its own: the disk takes time in proportion to the bytes it must
// make safe, and the final flush then waits only for the last of them.
class Flusher {
public:
    explicit Flusher(int fd) : fd_(fd) {}
    ~Flusher() { Stop(); }
    Flusher(const Flusher&) = delete;
    Flusher& operator=(const Flusher&) = delete;

    // Told after every write how many bytes the file has.
    void Written(std::uint64_t bytes) {
        if (bytes - asked_ < WrittenBack) return;
        asked_ = bytes;
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        {
            const std::lock_guard lock(mutex_);
            pending_ = true;
        }
        wake_.notify_one();
    }

    // Waits for a flush under way; the system's error of one that failed,
    // which the final flush may no longer report, or 0.
    int Stop() {
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            wake_.notify_one();
            thread_.join();
        }
        return error_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_ || stopping_; });
            if (stopping_) return;
            pending_ = false;
            lock.unlock();
            const int code = SyncData(fd_) == 0 ? 0 : errno;
            lock.lock();
            if (error_ == 0) error_ = code;
        }
    }

    const int fd_;
    std::uint64_t asked_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false, stopping_ = false;
    int error_ = 0;
};

}  // namespace

bool WrittenAsItComes(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

void WriteWholeFile(const std::string& path, const std::string& what,
                    const std::function<void(const ByteWriter&)>& produce) {
    const auto failed = [&](int code) {
        return plotdata::LocatedError(
            "Cannot save the " + what + ": " + std::generic_category().message(code),
            "File: " + path);
    };
    // A device or a pipe (/dev/null, /dev/stdout, a FIFO) is written to as
    // it is: a whole file renamed over it would put a plain file in its place.
    if (WrittenAsItComes(path)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) throw failed(errno);
        try {
            produce([&](const char* data, std::size_t size) {
                if (!WriteAll(fd, data, size)) throw failed(errno);
            });
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (::close(fd) != 0 && errno != EINTR) throw failed(errno);
        return;
    }

    const std::string target = FollowLinks(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw failed(EISDIR);
    // A file its owner made read-only stays as it is.
    if (exists && ::access(target.c_str(), W_OK) != 0) throw failed(errno);

    // Opened with the first bytes, so that what fails before them (the
    // reading of an input file) is told first. Until it has the permissions
    // of the file it replaces, nobody else may read it.
    std::string temporary;
    int fd = -1;
    const auto open = [&] {
        if (fd >= 0) return;
        fd = OpenBeside(target, exists ? 0600 : 0666, temporary);
        if (fd < 0) throw failed(errno);
        if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) throw failed(errno);
    };
    // What is written goes on to the disk while the rest is made, so that
    // the final flush, which waits until every byte is safe, waits little.
    std::optional<Flusher> flusher;
    std::uint64_t written = 0;
    const ByteWriter write = [&](const char* data, std::size_t size) {
        open();
        if (!WriteAll(fd, data, size)) throw failed(errno);
        written += size;
        if (!flusher) flusher.emplace(fd);
        flusher->Written(written);
    };
    try {
        produce(write);
        open();
        if (flusher) {
            if (const int code = flusher->Stop(); code != 0) throw failed(code);
        }
        if (SyncData(fd) != 0) throw failed(errno);
        if (!NameBeside(fd, target, temporary)) throw failed(errno);
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0 && errno != EINTR) throw failed(errno);
        if (::rename(temporary.c_str(), target.c_str()) != 0) throw failed(errno);
    } catch (...) {
        flusher.reset();
        if (fd >= 0) ::close(fd);
        if (!temporary.empty()) ::unlink(temporary.c_str());
        throw;
    }
}

}  // namespace platform
