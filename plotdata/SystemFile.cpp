// Sizes and offsets of files beyond 2 GiB on 32-bit systems too.
#define _FILE_OFFSET_BITS 64

#include "SystemFile.h"

#include <utility>

#include "InputFile.h"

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
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace plotdata {

SystemFile::SystemFile(SystemFile&& other) noexcept
    : handle_(std::exchange(other.handle_, Closed)), size_(other.size_) {}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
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

// The reader's codes are the system's own here, but for names the system
// finds malformed, which are invalid filenames too.
int OpenErrorCode(DWORD error) {
    switch (error) {
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_DRIVE:
            return InvalidFilename;
        default:
            return static_cast<int>(error);
    }
}

[[noreturn]] void ThrowOpenError(DWORD error) {
    const int code = OpenErrorCode(error);
    switch (code) {
        case FileNotFound:
        case InvalidFilename:
        case TooManyOpenFiles:
        case FileAccessDenied:
            throw InputError(code);
        default:
            throw InputError::FromSystem(code);
    }
}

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

SystemFile SystemFile::Open(const std::string& path) {
    std::wstring wide;
    if (!ToWide(path, wide) || wide.find(L'\0') != std::wstring::npos) {
        throw InputError(InvalidFilename);
    }
    // Shared for reading, writing and deleting: an open input never gets in
    // the way of another program.
    const HANDLE handle = CreateFileW(
        wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowOpenError(GetLastError());
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        throw InputError(FileAccessDenied);
    }
    SystemFile file;
    file.handle_ = reinterpret_cast<std::intptr_t>(handle);
    file.size_ = static_cast<std::uint64_t>(size.QuadPart);
    return file;
}

std::size_t SystemFile::Read(char* buffer, std::size_t size) {
    DWORD read = 0;
    const auto wanted = static_cast<DWORD>(size < 0x40000000 ? size : 0x40000000);
    if (!ReadFile(AsHandle(handle_), buffer, wanted, &read, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) return 0;
        throw InputError::FromSystem(static_cast<int>(error));
    }
    return read;
}

bool SystemFile::Seek(std::uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(AsHandle(handle_), to, nullptr, FILE_BEGIN) != 0;
}

void SystemFile::Close() {
    if (handle_ != Closed) CloseHandle(AsHandle(handle_));
    handle_ = Closed;
}

#else

namespace {

bool FolderExists(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return true;  // relative to the current folder
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int OpenErrorCode(int err, const std::string& path) {
    switch (err) {
        case ENOENT:
            return FolderExists(path) ? FileNotFound : InvalidFilename;
        case ENOTDIR:
        case ENAMETOOLONG:
            return InvalidFilename;
        case EMFILE:
        case ENFILE:
            return TooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ENXIO:  // a FIFO with no writer, or a device that is not there
            return FileAccessDenied;
        default:
            return 0;
    }
}

}  // namespace

SystemFile SystemFile::Open(const std::string& path) {
    if (path.find('\0') != std::string::npos) throw InputError(InvalidFilename);
    // Non-blocking, so that opening a FIFO cannot wait for a writer; only
    // regular files get past the check below, and for those the flag is moot.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        const int code = OpenErrorCode(err, path);
        if (code == 0) throw InputError::FromSystem(err);
        throw InputError(code);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw InputError(FileAccessDenied);
    }
    SystemFile file;
    file.handle_ = fd;
    file.size_ = static_cast<std::uint64_t>(st.st_size);
    return file;
}

std::size_t SystemFile::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw InputError::FromSystem(errno);
    }
}

bool SystemFile::Seek(std::uint64_t offset) {
    return ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

void SystemFile::Close() {
    if (handle_ != Closed) ::close(static_cast<int>(handle_));
    handle_ = Closed;
}

#endif

}  // namespace plotdata
