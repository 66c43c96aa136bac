// Sizes and offsets of files beyond 2 GiB on 32-bit systems too.
#define _FILE_OFFSET_BITS 64

#include "SystemFile.h"

#include <limits>
#include <utility>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace plotdata {

// The other object is left Closed, so its destructor cannot close the handle that now belongs
// here. Its size stays as it was.
SystemFile::SystemFile(SystemFile&& other) noexcept
    : handle_(std::exchange(other.handle_, Closed)), size_(other.size_) {}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
    // Moving an object onto itself must not reach Close, which would lose the open file.
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, Closed);
        size_ = other.size_;
    }
    return *this;
}

#ifdef _WIN32

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Names the system finds malformed are invalid filenames too.
FileStatus OpenFailure(DWORD error) {
    using Kind = FileStatus::Kind;
    // A missing file in an existing folder is NotFound; a missing folder or drive makes the whole
    // name invalid. Codes without a kind of their own are kept as they are for the message.
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return FileStatus::Failed(Kind::NotFound);
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_DRIVE:
            return FileStatus::Failed(Kind::InvalidName);
        case ERROR_TOO_MANY_OPEN_FILES:
            return FileStatus::Failed(Kind::TooManyOpen);
        case ERROR_ACCESS_DENIED:
            return FileStatus::Failed(Kind::AccessDenied);
        default:
            return FileStatus::Failed(Kind::Other, static_cast<int>(error));
    }
}

// Converts in two calls: the first only measures, the second fills the buffer. Malformed UTF-8
// fails rather than being replaced, which could name a different file. An empty text is handled
// first, because the system call refuses a length of 0.
bool ToWide(const std::string& utf8, std::wstring& wide) {
    if (utf8.empty()) return true;
    if (utf8.size() > 0x7FFFFFFF) return false;
    const int size = static_cast<int>(utf8.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                               length) == length;
}

}  // namespace

FileStatus SystemFile::Open(const std::string& path, SystemFile& file) {
    // Whatever `file` held is closed first, even if the new file then cannot be opened.
    file.Close();
    std::wstring wide;
    // A zero character inside the path would end it early for the system, and a file of a shorter
    // name would be opened.
    if (!ToWide(path, wide) || wide.find(L'\0') != std::wstring::npos) {
        return FileStatus::Failed(FileStatus::Kind::InvalidName);
    }
    // Shared for reading, writing and deleting: an open input never gets in
    // the way of another program.
    const HANDLE handle = CreateFileW(
        wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return OpenFailure(GetLastError());
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        // `file` does not own the handle yet, so nothing else would close it.
        CloseHandle(handle);
        return FileStatus::Failed(FileStatus::Kind::AccessDenied);
    }
    file.handle_ = reinterpret_cast<std::intptr_t>(handle);
    file.size_ = static_cast<std::uint64_t>(size.QuadPart);
    return {};
}

FileStatus SystemFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                              std::size_t& read) const {
    read = 0;
    DWORD n = 0;
    // ReadFile takes a 32-bit count, so one call reads at most 1 GiB. A caller that wants more
    // must go on from where `read` ends.
    const auto wanted = static_cast<DWORD>(size < 0x40000000 ? size : 0x40000000);
    // The handle is synchronous: the offset comes with the call, and calls
    // from several threads do not disturb each other.
    OVERLAPPED at{};
    // The offset travels in two halves: 5 GiB, 0x140000000, becomes Offset 0x40000000 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (!ReadFile(AsHandle(handle_), buffer, wanted, &n, &at)) {
        const DWORD error = GetLastError();
        // With an offset given this way, a read at or past the end fails with this error; it is
        // passed on as success with `read` 0.
        if (error == ERROR_HANDLE_EOF) return {};
        return FileStatus::Failed(FileStatus::Kind::Other, static_cast<int>(error));
    }
    read = n;
    return {};
}

// May be called repeatedly: the handle is marked Closed, so the destructor does not close it a
// second time.
void SystemFile::Close() {
    if (handle_ != Closed) CloseHandle(AsHandle(handle_));
    handle_ = Closed;
}

#else

namespace {

// Looks at the part before the last slash: "data/a.off" asks for "data", and "/a.off" for the root
// itself.
bool FolderExists(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return true;  // relative to the current folder
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileStatus OpenFailure(int err, const std::string& path) {
    using Kind = FileStatus::Kind;
    switch (err) {
        case ENOENT:
            // ENOENT stands for a missing file and a missing folder alike; looking for the folder
            // tells them apart, as the Windows codes do.
            return FileStatus::Failed(FolderExists(path) ? Kind::NotFound : Kind::InvalidName);
        case ENOTDIR:
        case ENAMETOOLONG:
            return FileStatus::Failed(Kind::InvalidName);
        case EMFILE:
        case ENFILE:
            return FileStatus::Failed(Kind::TooManyOpen);
        case EACCES:
        case EPERM:
        case EISDIR:
        case ENXIO:  // a FIFO with no writer, or a device that is not there
            return FileStatus::Failed(Kind::AccessDenied);
        default:
            return FileStatus::Failed(Kind::Other, err);
    }
}

}  // namespace

FileStatus SystemFile::Open(const std::string& path, SystemFile& file) {
    file.Close();
    if (path.find('\0') != std::string::npos) {
        return FileStatus::Failed(FileStatus::Kind::InvalidName);
    }
    // Non-blocking, so that opening a FIFO cannot wait for a writer; only
    // regular files get past the check below, and for those the flag is moot.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return OpenFailure(errno, path);
    struct stat st {};
    // The check is made on the open descriptor, not the path, so it concerns the very file that
    // will be read. A folder can be opened for reading and is refused only here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileStatus::Failed(FileStatus::Kind::AccessDenied);
    }
    file.handle_ = fd;
    file.size_ = static_cast<std::uint64_t>(st.st_size);
    return {};
}

FileStatus SystemFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                              std::size_t& read) const {
    read = 0;
    // off_t is signed: a larger offset would turn negative in the cast. No file reaches that far,
    // so it counts as the end.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return {};
    for (;;) {
        const ssize_t n =
            ::pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(offset));
        if (n >= 0) {
            read = static_cast<std::size_t>(n);
            return {};
        }
        // A signal that interrupts the call before any data is read is no failure; the same read
        // is tried again.
        if (errno != EINTR) return FileStatus::Failed(FileStatus::Kind::Other, errno);
    }
}

void SystemFile::Close() {
    if (handle_ != Closed) ::close(static_cast<int>(handle_));
    handle_ = Closed;
}

#endif

void AdviseLargeTable([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t LargePage = std::uintptr_t{1} << 21;
    // Large pages are 2 MiB and must be aligned. From 4 MiB on, a block holds at least one whole
    // large page wherever it begins.
    if (bytes < 2 * LargePage) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // The start is rounded up and the end down, to stay inside the block: 8 MiB beginning at 3 MiB
    // gives 4 to 10 MiB, three large pages.
    const std::uintptr_t from = (begin + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t to = (begin + bytes) & ~(LargePage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// The contents may be lost, so the caller must need none of them any more.
bool LendToSystem([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_FREE)
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Rounding inwards is essential here, since a page shared with a neighbouring block would lose
    // the neighbour's data too. With 4096-byte pages, 10000 bytes from address 4100 lend only 8192
    // to 12288.
    const std::uintptr_t from = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t to = (begin + bytes) & ~(page - 1);
    // A block without a whole page counts as lent, though nothing is handed over.
    return to <= from || ::madvise(reinterpret_cast<void*>(from), to - from, MADV_FREE) == 0;
#else
    return false;
#endif
}

}  // namespace plotdata
