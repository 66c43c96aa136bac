/*
 * Turns a text file into a stream of numbers, with errors held back until the record they belong
 * to is finished. Bytes come in through Fill, and `consumed_`, `pos_` and `end_` together give the
 * file offset of whatever is being read. ReadField finds a token, hands it to ParseInteger or
 * ParseReal and notes the first bad one; EndRecord then drops the rest of the line and throws.
 * Finding the line and column of a bad token means reading the file again from its start, so that
 * work is left until an error is reported.
 */
#include "InputFile.h"
#include "Utf8.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>

namespace plotdata {

namespace {

constexpr char CtrlZ = 26;  // marks the end of a text file wherever it stands
constexpr char LineFeed = '\n';
constexpr std::size_t BufferSize = 1 << 16;

// Ctrl-Z and the line feed count as separators here. The cast matters where char is signed: bytes
// from 128 up would be negative and pass for blanks.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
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

// The fallback passes its own message because a system code may share its number with a reader's
// code: a system code 5 sent through InputErrorMessage would read "File access denied".
InputError InputError::FromFile(const FileStatus& status) {
    using Kind = FileStatus::Kind;
    switch (status.What) {
        case Kind::NotFound:
            return InputError(FileNotFound);
        case Kind::InvalidName:
            return InputError(InvalidFilename);
        case Kind::TooManyOpen:
            return InputError(TooManyOpenFiles);
        case Kind::AccessDenied:
            return InputError(FileAccessDenied);
        case Kind::Done:
        case Kind::Other:
            break;
    }
    return InputError(status.SystemCode, "I/O error " + std::to_string(status.SystemCode));
}

// Takes an optional sign, then decimal digits, or hexadecimal ones after "$", "x" or "0x". The
// whole token must fit that form, and `value` is written only on success.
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
    // A prefix without digits, such as "$" or "0x", is refused.
    if (p == last) return false;

    std::uint32_t magnitude = 0;
    if (hex) {
        int significant = 0;
        for (; p != last; ++p) {
            const int digit = HexValue(*p);
            if (digit < 0) return false;
            // Leading zeros do not count towards the eight digits, so "$000000001A" is 26 while
            // "$123456789" is refused.
            if (magnitude != 0 || digit != 0) ++significant;
            if (significant > 8) return false;
            magnitude = magnitude << 4 | static_cast<std::uint32_t>(digit);
        }
        // Eight-digit values above $7FFFFFFF wrap into the negative range.
        value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
        return true;
    }

    // The negative side reaches one further, so that -2147483648 can be read.
    const std::uint32_t limit = negative ? 2147483648u : 2147483647u;
    for (; p != last; ++p) {
        if (!IsDigit(*p)) return false;
        const auto digit = static_cast<std::uint32_t>(*p - '0');
        // Tested before multiplying, so the sum cannot wrap. With 214748364 read so far and a
        // positive limit, a 7 gives (2147483647 - 7) / 10 = 214748364 and is taken; an 8 gives
        // 214748363 and is refused.
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // Negated while unsigned: 2147483648 has no positive counterpart in 32 signed bits.
    value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

namespace {

// For a real that from_chars finds out of range: true when it is too large
// (an error), false when it is too small to tell from zero.
bool Overflows(const char* number, const char* last) {
    const char* const mantissaEnd =
        std::find_if(number, last, [](char c) { return c == 'e' || c == 'E'; });
    // Without a point this is `mantissaEnd`, so the whole mantissa counts as the integer part.
    const char* const point = std::find(number, mantissaEnd, '.');

    // Decimal exponent of the first non-zero digit of the mantissa.
    long long magnitude = point - number - 1;  // of the first digit
    const char* digit = number;
    // Each zero passed moves the first significant digit one place down: "0.001" starts at 0,
    // passes three zeros and ends at -3.
    for (; digit != mantissaEnd && (*digit == '0' || *digit == '.'); ++digit) {
        if (*digit == '0') --magnitude;
    }
    if (digit == mantissaEnd) return false;  // all zeros

    long long exponent = 0;
    if (mantissaEnd != last) {
        // from_chars has already matched the token to its end, so at least one digit follows the
        // "e" and any sign.
        const char* p = mantissaEnd + 1;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        for (; p != last; ++p) {
            // Stops growing at six digits, so a long exponent cannot overflow; the remaining
            // digits are passed over.
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    // The number is known to be out of range, hence very large or very small, and the sign of its
    // exponent is enough to tell which. "0.001e400" gives -3 + 400 = 397: too large.
    return magnitude + exponent > 0;
}

}  // namespace

// The sign is taken off here because from_chars accepts no leading "+". `value` is left alone on
// failure.
bool ParseReal(const char* first, const char* last, double& value) {
    const char* number = first;
    bool negative = false;
    if (number != last && (*number == '+' || *number == '-')) {
        negative = *number == '-';
        ++number;
    }
    // Digits or a point must come first: from_chars would also take "inf",
    // "nan" and their kin, which are no numbers here. Otherwise its form (no
    // hexadecimal with this format, '.' in every locale) is the one accepted.
    if (number == last || !(IsDigit(*number) || *number == '.')) return false;
    double result = 0;
    const auto [end, ec] = std::from_chars(number, last, result, std::chars_format::general);
    // Text after the number spoils the token: "1.5x" is refused, not read as 1.5.
    if (end != last) return false;
    if (ec == std::errc::result_out_of_range) {
        // Too large for a double is an error; too small to tell from zero is zero.
        if (Overflows(number, last)) return false;
        result = 0;
    } else if (ec != std::errc()) {
        return false;
    }
    value = negative ? -result : result;
    return true;
}

TextReader::TextReader() = default;

TextReader::~TextReader() { CloseInput(); }

void TextReader::OpenInput(const std::string& path) {
    SystemFile file;
    const FileStatus opened = SystemFile::Open(path, file);
    if (!opened.Done()) {
        InputError error = InputError::FromFile(opened);
        error.SetWhere("File: " + path);
        throw error;
    }
    // Only a file that did open replaces the one being read.
    CloseInput();
    file_ = std::move(file);
    fileSize_ = file_.Size();
    consumed_ = 0;
    buffer_.resize(BufferSize);
    pos_ = end_ = 0;
    atEnd_ = false;
    // CloseInput leaves this as it was; a Ctrl-Z found in the previous file would otherwise make
    // LastRecordEnd answer for that file.
    ctrlZ_ = NoCtrlZ;
    ResetRecord();
}

// `file` must not be this reader's own, which CloseInput closes first. The buffer is empty
// afterwards, so setting `consumed_` is all it takes to start at the record.
void TextReader::ReadFrom(const SystemFile& file, const RecordPosition& at) {
    CloseInput();
    source_ = &file;
    locate_ = false;
    fileSize_ = file.Size();
    consumed_ = at.Offset;
    buffer_.resize(BufferSize);
    atEnd_ = at.AtEnd;
    ctrlZ_ = at.CtrlZ;
}

// Moved out before CloseInput, which would close it. A caller that means to read on needs
// Position() beforehand, as the unread part of the buffer is forgotten here. After ReadFrom this
// does not return the borrowed file.
SystemFile TextReader::ReleaseFile() {
    SystemFile file = std::move(file_);
    CloseInput();
    return file;
}

// `consumed_` runs ahead by what still lies unread in the buffer: with 65536 bytes taken in and
// 100 of them used, the next record starts at 100.
RecordPosition TextReader::Position() const { return {consumed_ - (end_ - pos_), atEnd_, ctrlZ_}; }

std::uint64_t TextReader::LastRecordEnd() const {
    // A Ctrl-Z ends the file where it stands, whatever follows it.
    return ctrlZ_ != NoCtrlZ ? ctrlZ_ + 1 : consumed_ - (end_ - pos_);
}

// A borrowed file is let go without being closed. `bad_` survives, so LastBadToken still answers
// afterwards.
void TextReader::CloseInput() {
    file_.Close();
    source_ = &file_;
    locate_ = true;
    pos_ = end_ = 0;
    atEnd_ = false;
    ResetRecord();
    // Swapping with an empty vector gives the memory back; clear() would keep it.
    std::vector<char>().swap(buffer_);
}

// An error held for a record that was never ended must not be thrown by the first record of the
// next file.
void TextReader::ResetRecord() {
    pendingError_ = 0;
    field_ = fieldsPastEnd_ = 0;
    lastRecordPastEnd_ = false;
}

std::uint64_t TextReader::RemainingBytes() const {
    if (!source_->IsOpen() || atEnd_) return 0;
    // The size was taken at opening. If the file has grown and been read beyond it, the plain
    // difference would wrap to a huge number.
    const std::uint64_t unread = fileSize_ > consumed_ ? fileSize_ - consumed_ : 0;
    return unread + (end_ - pos_);
}

void TextReader::RequireOpen() {
    if (!source_->IsOpen()) throw InputError(FileNotOpen);
}

// Overwrites the buffer, so it may be called only once every byte in it is used. A short read is
// not the end; a read of no bytes is.
bool TextReader::Fill() {
    if (atEnd_) return false;
    pos_ = end_ = 0;
    std::size_t n = 0;
    const FileStatus read = source_->ReadAt(consumed_, buffer_.data(), buffer_.size(), n);
    if (!read.Done()) {
        // Set before the throw, so that later reads do not try the file again but find it ended.
        atEnd_ = true;
        throw InputError::FromFile(read);
    }
    if (n == 0) {
        atEnd_ = true;
        return false;
    }
    end_ = n;
    consumed_ += n;
    return true;
}

void TextReader::EndAtCtrlZ(std::size_t at) {
    // `consumed_ - end_` is the file offset of the buffer's first byte: with 131072 consumed and
    // 65536 in the buffer, index 10 lies at 65546.
    ctrlZ_ = consumed_ - end_ + at;
    atEnd_ = true;
    pos_ = end_;
}

// Line feeds are skipped like blanks, so the fields of one record may spread over several lines.
// On success `pos_` stands on the token's first character.
bool TextReader::SkipSeparators() {
    for (;;) {
        while (pos_ < end_) {
            const char c = buffer_[pos_];
            // Must come before the separator test, which Ctrl-Z would pass as a blank.
            if (c == CtrlZ) {
                EndAtCtrlZ(pos_);
                return false;
            }
            if (!IsSeparator(c)) return true;
            ++pos_;
        }
        if (!Fill()) return false;
    }
}

// Copies the token out because Fill overwrites the buffer in which its first part may lie.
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

// `Limit` is the longest token taken; characters beyond it are left for the next read. Integers
// and reals share this path and differ in limit, type and parser.
template <std::size_t Limit, typename Value, typename Parse>
Value TextReader::ReadField(Parse parse) {
    RequireOpen();
    // Counted before the end of the file is looked for, so that EndRecord can compare all fields
    // with those past the end.
    ++field_;
    if (!SkipSeparators()) {
        ++fieldsPastEnd_;
        return 0;
    }
    Value value = 0;
    bool valid;
    // With more than `Limit` bytes left, the scan needs no check for the buffer's end. An integer
    // with 33 bytes left is parsed in place; with 32 it goes through TakeToken.
    if (end_ - pos_ > Limit) {
        // The whole token is in the buffer: parsed where it stands.
        const char* const first = buffer_.data() + pos_;
        const char* last = first;
        const char* const stop = first + Limit;
        while (last != stop && !IsSeparator(*last)) ++last;
        // Moved on before parsing, since KeepBadToken works out the token's offset from its end.
        pos_ += static_cast<std::size_t>(last - first);
        valid = parse(first, last, value);
        if (!valid) [[unlikely]]
            KeepBadToken(first, last, std::is_same_v<Value, std::int32_t>);
    } else {
        char token[Limit];
        const std::size_t length = TakeToken(token, Limit);
        valid = parse(token, token + length, value);
        if (!valid) [[unlikely]] {
            KeepBadToken(token, token + length, std::is_same_v<Value, std::int32_t>);
        }
    }
    return valid ? value : 0;
}

// The offset also holds for a token cut by a refill: with 65636 bytes consumed, 100 in the buffer
// and `pos_` at 2, a five-byte token began at 65533.
void TextReader::KeepBadToken(const char* first, const char* last, bool integer) {
    if (pendingError_ != 0) return;  // a record reports its first bad field
    pendingError_ = InvalidNumericInput;
    // The token ends where the reading stands; its bytes lie together in the
    // file, even when they came in two buffers.
    bad_.Offset = consumed_ - end_ + pos_ - static_cast<std::uint64_t>(last - first);
    bad_.Text.assign(first, last);
    bad_.Problem = TokenProblem(first, last, integer);
    // Quoted, the mark shows as "\uFEFF"; said in words, the user knows
    // where it comes from: an editor that saved the file with it.
    if (bad_.Offset == 0 && bad_.Text.starts_with("\xEF\xBB\xBF")) {
        // The mark's bytes are above 32, so they are no separators and cling to the first number,
        // which then fails to parse.
        bad_.Problem += ": the file starts with a byte-order mark";
    }
    bad_.Field = field_;
}

std::int32_t TextReader::ReadInteger() {
    return ReadField<IntegerTokenLimit, std::int32_t>(ParseInteger);
}

double TextReader::ReadReal() { return ReadField<RealTokenLimit, double>(ParseReal); }

// Throws after the line is used up, so a caller that catches the error can go on with the next
// record.
void TextReader::EndRecord() {
    RequireOpen();
    for (;;) {
        if (pos_ == end_ && !Fill()) {
            EndedAtFileEnd();
            break;
        }
        const char* const rest = buffer_.data() + pos_;
        const std::size_t size = end_ - pos_;
        const auto* lineFeed = static_cast<const char*>(std::memchr(rest, LineFeed, size));
        const std::size_t scanned =
            lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - rest) : size;
        // Searched only up to the line feed: a Ctrl-Z beyond it belongs to a later record.
        if (const auto* z = static_cast<const char*>(std::memchr(rest, CtrlZ, scanned))) {
            EndAtCtrlZ(pos_ + static_cast<std::size_t>(z - rest));
            EndedAtFileEnd();
            break;
        }
        if (lineFeed == nullptr) {
            // The line goes on past this buffer, so all of it is dropped and the next one
            // searched.
            pos_ = end_;
            continue;
        }
        pos_ += scanned + 1;
        break;
    }
    // Reset before the throw, so that the next record counts its fields from 1 even after an
    // error.
    field_ = 0;
    if (pendingError_ != 0) [[unlikely]]
        ThrowPendingError();
}

// Only a record that ends at the end of the file can have met it: records
// ended by a line feed leave the flag as it was, false.
void TextReader::EndedAtFileEnd() {
    // A record with no fields would otherwise match as 0 == 0. One cut short, with one of its
    // three fields past the end, gives false.
    lastRecordPastEnd_ = field_ > 0 && fieldsPastEnd_ == field_;
    fieldsPastEnd_ = 0;
}

void TextReader::ThrowPendingError() {
    const int code = pendingError_;
    // Cleared first, so that an error is thrown once and not again by the next record.
    pendingError_ = 0;
    if (code == InvalidNumericInput && locate_) throw LocatedBadToken(*source_, bad_);
    InputError error(code);
    if (code == InvalidNumericInput) error.SetField(bad_.Field);
    throw error;
}

// If the place cannot be found, the error still carries the field number but no location.
InputError LocatedBadToken(const SystemFile& file, const BadToken& bad) {
    InputError error(InvalidNumericInput);
    error.SetField(bad.Field);
    std::uint64_t line = 0, column = 0;
    if (LineAndColumn(file, bad.Offset, line, column)) {
        error.SetWhere("Line " + std::to_string(line) + ", column " + std::to_string(column) +
                       ": \"" + QuotedToken(bad.Text) + "\" " + bad.Problem);
    }
    return error;
}

bool LineAndColumn(const SystemFile& file, std::uint64_t offset, std::uint64_t& line,
                   std::uint64_t& column) {
    if (!file.IsOpen()) return false;
    std::vector<char> chunk(BufferSize);
    std::uint64_t at = 0;
    line = 1;
    column = 1;
    while (at < offset) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), offset - at));
        std::size_t n = 0;
        if (!file.ReadAt(at, chunk.data(), wanted, n).Done()) return false;
        // The file ends before `offset`; the comparison at the end then gives false.
        if (n == 0) break;
        // Line feeds found with memchr, which is quick on a long file; the
        // characters counted only after the last of them.
        const char* rest = chunk.data();
        const char* const end = rest + n;
        while (const auto* lineFeed = static_cast<const char*>(
                   std::memchr(rest, LineFeed, static_cast<std::size_t>(end - rest)))) {
            ++line;
            column = 1;
            rest = lineFeed + 1;
        }
        for (; rest != end; ++rest) {
            if ((static_cast<unsigned char>(*rest) & 0xC0) != 0x80)
                ++column;  // a UTF-8 character counts once
        }
        at += n;
    }
    return at == offset;
}

std::uint64_t TextReader::LineOfLastRecord() {
    const std::uint64_t next = LastRecordEnd();
    std::uint64_t line = 0, column = 0;
    // Nothing has been read yet, and `next - 1` would wrap.
    if (next == 0) return 1;
    return LineAndColumn(*source_, next - 1, line, column) ? line : 0;
}

// Meant for tokens the parser has already refused: one in the right form for an integer can then
// only have failed on its range.
std::string TokenProblem(const char* first, const char* last, bool integerField) {
    const char* number = first;
    if (number != last && (*number == '+' || *number == '-')) ++number;
    if (integerField) {
        // all_of is true for an empty range, so a lone sign has to be excluded first.
        const bool decimal = number != last && std::all_of(number, last, IsDigit);
        const char* digits = number;
        if (digits != last && (*digits == '$' || *digits == 'x' || *digits == 'X')) {
            ++digits;
        } else if (last - digits > 2 && digits[0] == '0' &&
                   (digits[1] == 'x' || digits[1] == 'X')) {
            digits += 2;
        }
        // `digits != number` says that a prefix was found; "12AB" without one is no hexadecimal
        // number.
        const bool hex = digits != number && digits != last &&
                         std::all_of(digits, last, [](char c) { return HexValue(c) >= 0; });
        if (decimal || hex) return "is out of the integer range";
        double real = 0;
        if (ParseReal(first, last, real)) return "is a real number, not an integer";
        return "is not a number";
    }
    if (number != last && (IsDigit(*number) || *number == '.')) {
        double value = 0;
        const auto [end, ec] = std::from_chars(number, last, value, std::chars_format::general);
        // Too large is the one case left, since ParseReal accepts a number too small to tell from
        // zero.
        if (end == last && ec == std::errc::result_out_of_range) {
            return "is too large for a real number";
        }
    }
    return "is not a number";
}

std::string QuotedToken(const std::string& token) {
    constexpr std::size_t Shown = 40;
    std::string quoted;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < token.size();) {
        // Counts characters, not bytes, and before adding: a token of exactly 40 is shown whole,
        // and the 41st becomes the ellipsis. The loop has no step of its own and relies on
        // AppendShown to move `i`.
        if (++characters > Shown) return quoted + "\xE2\x80\xA6";  // an ellipsis
        AppendShown(quoted, token, i, true);
    }
    return quoted;
}

}  // namespace plotdata
