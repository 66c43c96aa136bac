#include "InputFile.h"

#include <cerrno>
#include <charconv>
#include <limits>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plotdata {

namespace {

constexpr char CtrlZ = 26;  // marks the end of a text file wherever it stands
constexpr char LineFeed = '\n';
constexpr std::size_t BufferSize = 1 << 16;

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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

std::string InputErrorMessage(int code) {
    switch (code) {
        case FileNotFound:
            return "File not found";
        case InvalidFilename:
            return "Invalid filename";
        case TooManyOpenFiles:
            return "Too many open files";
        case FileAccessDenied:
            return "File access denied";
        case InvalidNumericInput:
            return "Invalid numeric input";
        default:
            return "I/O error " + std::to_string(code);
    }
}

bool ParseInteger(const char* first, const char* last, std::int32_t& value) {
    const char* p = first;
    bool negative = false;
    if (p != last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == last) return false;

    bool hex = false;
    if (*p == '$' || *p == 'x' || *p == 'X') {
        hex = true;
        ++p;
    } else if (*p == '0' && last - p >= 2 && (p[1] == 'x' || p[1] == 'X')) {
        hex = true;
        p += 2;
    }
    if (p == last) return false;

    std::uint32_t magnitude = 0;
    if (hex) {
        int significant = 0;
        for (; p != last; ++p) {
            const int digit = HexValue(*p);
            if (digit < 0) return false;
            if (magnitude != 0 || digit != 0) ++significant;
            if (significant > 8) return false;
            magnitude = magnitude << 4 | static_cast<std::uint32_t>(digit);
        }
        // Eight-digit values above $7FFFFFFF wrap into the negative range.
        value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
        return true;
    }

    const std::uint32_t limit = negative ? 2147483648u : 2147483647u;
    for (; p != last; ++p) {
        if (!IsDigit(*p)) return false;
        const auto digit = static_cast<std::uint32_t>(*p - '0');
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

bool ParseReal(const char* first, const char* last, double& value) {
    const char* p = first;
    bool negative = false;
    if (p != last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* const number = p;

    // Checked by hand first: the form accepted here is narrower than what
    // from_chars takes (no "inf", "nan" or hexadecimal), and is the same in
    // every locale.
    const char* const intBegin = p;
    while (p != last && IsDigit(*p)) ++p;
    const char* const intEnd = p;
    const char* fracBegin = p;
    const char* fracEnd = p;
    if (p != last && *p == '.') {
        fracBegin = ++p;
        while (p != last && IsDigit(*p)) ++p;
        fracEnd = p;
    }
    if (intBegin == intEnd && fracBegin == fracEnd) return false;

    long long exponent = 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool expNegative = false;
        if (p != last && (*p == '+' || *p == '-')) {
            expNegative = *p == '-';
            ++p;
        }
        if (p == last || !IsDigit(*p)) return false;
        for (; p != last && IsDigit(*p); ++p) {
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        }
        if (expNegative) exponent = -exponent;
    }
    if (p != last) return false;

    double result = 0;
    const auto [end, ec] = std::from_chars(number, last, result, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too large for a double is an error; too small to tell from zero is zero.
        long long magnitude = 0;  // decimal exponent of the first non-zero digit
        bool found = false;
        for (const char* d = intBegin; d != intEnd && !found; ++d) {
            if (*d != '0') {
                magnitude = (intEnd - d - 1) + exponent;
                found = true;
            }
        }
        for (const char* d = fracBegin; d != fracEnd && !found; ++d) {
            if (*d != '0') {
                magnitude = -(d - fracBegin + 1) + exponent;
                found = true;
            }
        }
        if (found && magnitude > 0) return false;
        result = 0;
    } else if (ec != std::errc() || end != last) {
        return false;
    }
    value = negative ? -result : result;
    return true;
}

TextReader::TextReader() = default;

TextReader::~TextReader() { CloseInput(); }

void TextReader::OpenInput(const std::string& path) {
    CloseInput();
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
    fd_ = fd;
    fileSize_ = static_cast<std::uint64_t>(st.st_size);
    consumed_ = 0;
    buffer_.resize(BufferSize);
    pos_ = end_ = 0;
    atEnd_ = false;
    pendingError_ = 0;
}

void TextReader::CloseInput() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pos_ = end_ = 0;
    atEnd_ = false;
    pendingError_ = 0;
    std::vector<char>().swap(buffer_);
}

std::uint64_t TextReader::RemainingBytes() const {
    if (fd_ < 0 || atEnd_) return 0;
    const std::uint64_t unread = fileSize_ > consumed_ ? fileSize_ - consumed_ : 0;
    return unread + (end_ - pos_);
}

void TextReader::RequireOpen() {
    if (fd_ < 0) throw InputError(FileNotOpen);
}

bool TextReader::Fill() {
    if (atEnd_) return false;
    pos_ = end_ = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n > 0) {
            end_ = static_cast<std::size_t>(n);
            consumed_ += static_cast<std::uint64_t>(n);
            return true;
        }
        if (n == 0) {
            atEnd_ = true;
            return false;
        }
        if (errno == EINTR) continue;
        const int err = errno;
        atEnd_ = true;
        throw InputError::FromSystem(err);
    }
}

bool TextReader::SkipSeparators() {
    for (;;) {
        while (pos_ < end_) {
            const char c = buffer_[pos_];
            if (c == CtrlZ) {
                atEnd_ = true;
                pos_ = end_;
                return false;
            }
            if (!IsSeparator(c)) return true;
            ++pos_;
        }
        if (!Fill()) return false;
    }
}

std::size_t TextReader::TakeToken(char* out, std::size_t limit) {
    std::size_t length = 0;
    while (length < limit) {
        if (pos_ == end_ && !Fill()) break;
        const char c = buffer_[pos_];
        if (IsSeparator(c)) break;  // Ctrl-Z included: the next skip sees it
        out[length++] = c;
        ++pos_;
    }
    return length;
}

std::int32_t TextReader::ReadInteger() {
    RequireOpen();
    if (!SkipSeparators()) return 0;
    char token[IntegerTokenLimit];
    const std::size_t length = TakeToken(token, IntegerTokenLimit);
    std::int32_t value = 0;
    if (!ParseInteger(token, token + length, value)) {
        if (pendingError_ == 0) pendingError_ = InvalidNumericInput;
        return 0;
    }
    return value;
}

double TextReader::ReadReal() {
    RequireOpen();
    if (!SkipSeparators()) return 0;
    char token[RealTokenLimit];
    const std::size_t length = TakeToken(token, RealTokenLimit);
    double value = 0;
    if (!ParseReal(token, token + length, value)) {
        if (pendingError_ == 0) pendingError_ = InvalidNumericInput;
        return 0;
    }
    return value;
}

void TextReader::EndRecord() {
    RequireOpen();
    for (;;) {
        if (pos_ == end_ && !Fill()) break;
        const std::string_view rest(buffer_.data() + pos_, end_ - pos_);
        const auto stop = rest.find_first_of(std::string_view("\n\x1a", 2));
        if (stop == std::string_view::npos) {
            pos_ = end_;
            continue;
        }
        if (rest[stop] == CtrlZ) {
            atEnd_ = true;
            pos_ = end_;
        } else {
            pos_ += stop + 1;
        }
        break;
    }
    if (pendingError_ != 0) {
        const int code = pendingError_;
        pendingError_ = 0;
        throw InputError(code);
    }
}

}  // namespace plotdata
