// The one place where the reader meets the operating system: a file opened
// for reading, read and closed with the system's own calls (POSIX, or Win32
// on Windows). Nothing else of the core touches the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plotdata {

// What a call to the system came to. The four failures that a reader names
// have kinds of their own; every other one keeps the system's own code.
struct FileStatus {
    enum class Kind { Done, NotFound, InvalidName, TooManyOpen, AccessDenied, Other };
    Kind What = Kind::Done;
    int SystemCode = 0;  // for Other: errno, or the Win32 error

    bool Done() const { return What == Kind::Done; }
    static FileStatus Failed(Kind what, int systemCode = 0) { return {what, systemCode}; }
};

class SystemFile {
public:
    SystemFile() = default;
    ~SystemFile() { Close(); }
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;
    SystemFile(SystemFile&& other) noexcept;
    SystemFile& operator=(SystemFile&& other) noexcept;

    // Opens the file at `path` (UTF-8) for reading only, never locking it
    // against other readers or writers. Only regular files are accepted: a
    // folder, a device or a pipe is refused with "File access denied" at once,
    // so it can never block the program. On failure `file` stays closed.
    static FileStatus Open(const std::string& path, SystemFile& file);

    bool IsOpen() const { return handle_ != Closed; }
    // The size the file had when it was opened.
    std::uint64_t Size() const { return size_; }

    // Reads up to `size` bytes from byte `offset` on into `buffer`; `read` is
    // the number read, 0 at the end of the file. The file has no position of
    // its own: several threads may read one file at once, each where it likes.
    FileStatus ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                      std::size_t& read) const;

    void Close();

private:
    static constexpr std::intptr_t Closed = -1;
    std::intptr_t handle_ = Closed;  // a descriptor, or a Win32 handle
    std::uint64_t size_ = 0;
};

// Tells the system that a large table is about to be filled. Where it can
// (Linux), it backs the memory with large pages, each of which is faulted in
// once instead of 512 small ones: filling the table of a big mesh then takes
// a fraction of the time. Only a hint; the memory stays as it was.
void AdviseLargeTable(void* data, std::size_t bytes);

// Lends the pages of memory kept for later to the system, which may take
// them when it runs short (their contents then read as zeros): Linux's
// MADV_FREE. False where the system takes no such loan.
bool LendToSystem(void* data, std::size_t bytes);

}  // namespace plotdata
