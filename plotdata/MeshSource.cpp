/*
 * Serves a mesh file from one growing buffer, as text lines or as raw bytes, turns the fields of a
 * line into numbers, and maps node tags to rows. NextLine and Read both take bytes at pos_ and
 * call Fill when the buffer runs short, so text and binary sections can alternate without losing
 * the place. LineFields walks a view into that buffer and asks its MeshSource for the position in
 * an error, so a line has to be finished with before the next one is read. NodeTags stands apart:
 * tags are added first, Build is called once, and RowOf answers after that.
 */
#include "MeshSource.h"

#include <algorithm>
#include <charconv>

namespace plotdata {

namespace {

// The starting size, which Fill doubles for a long line: six doublings lead from 1 MiB to the 64
// MiB at which it gives up.
constexpr std::size_t BufferSize = std::size_t{1} << 20;
// A line longer than this is no line of a mesh: binary data read as text, or
// a file of another kind.
constexpr std::size_t LongestLine = std::size_t{64} << 20;

// Control characters count as blanks too. Without the cast, bytes of UTF-8 characters would be
// negative where char is signed, and pass as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string GroupedDigits(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 4096, at i =
        // 1 three are left, which gives "4,096".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

MeshSource::MeshSource(const std::string& path, std::function<bool()> between)
    : between_(std::move(between)), asked_(std::chrono::steady_clock::now()) {
    const FileStatus opened = SystemFile::Open(path, file_);
    if (!opened.Done()) {
        InputError error = InputError::FromFile(opened);
        error.SetWhere("File: " + path);
        throw error;
    }
    buffer_.resize(BufferSize);
}

// Returns false when the file gives no more bytes. Moving or resizing the buffer invalidates the
// views handed out earlier.
bool MeshSource::Fill() {
    // What is left moves to the front; a line longer than the buffer grows it.
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    // Still full after the move means that the unread bytes fill the whole buffer without a line
    // feed. Read calls in with an empty buffer, so binary data does not make it grow.
    if (end_ == buffer_.size()) {
        if (buffer_.size() >= LongestLine) {
            throw LocatedError("The file holds no mesh of its kind",
                               "Line " + std::to_string(line_ + 1) + ": the line is longer than " +
                                   GroupedDigits(LongestLine) + " bytes");
        }
        buffer_.resize(buffer_.size() * 2);
    }
    std::size_t n = 0;
    const FileStatus read =
        file_.ReadAt(consumed_, buffer_.data() + end_, buffer_.size() - end_, n);
    if (!read.Done()) throw InputError::FromFile(read);
    end_ += n;
    consumed_ += n;
    return n > 0;
}

bool MeshSource::NextLine(std::string_view& line) {
    // Counted from pos_ and not from the buffer's start, so it stays right when Fill moves the
    // bytes, and a long line is not searched again from its beginning.
    std::size_t scanned = 0;
    for (;;) {
        // Taken anew on each round, since Fill may have moved or reallocated the buffer.
        const char* const rest = buffer_.data() + pos_;
        const auto* lineFeed =
            static_cast<const char*>(std::memchr(rest + scanned, '\n', end_ - pos_ - scanned));
        if (lineFeed != nullptr) {
            std::size_t length = static_cast<std::size_t>(lineFeed - rest);
            pos_ += length + 1;
            if (length > 0 && rest[length - 1] == '\r') --length;
            line = std::string_view(rest, length);
            ++line_;
            return true;
        }
        scanned = end_ - pos_;
        if (!Fill()) {
            // Nothing left over: the file was empty or its last line ended in a line feed, so no
            // extra empty line is reported.
            if (pos_ == end_) return false;
            // The last line, without a line feed.
            std::size_t length = end_ - pos_;
            line = std::string_view(buffer_.data() + pos_, length);
            pos_ = end_;
            if (length > 0 && line.back() == '\r') line.remove_suffix(1);
            ++line_;
            return true;
        }
    }
}

// Skipped lines still count in line_, so error positions match the file. With `comment` 0 nothing
// is cut off.
bool MeshSource::NextContentLine(std::string_view& line, char comment) {
    while (NextLine(line)) {
        if (comment != 0) {
            if (const std::size_t at = line.find(comment); at != std::string_view::npos) {
                line = line.substr(0, at);
            }
        }
        if (std::any_of(line.begin(), line.end(), [](char c) { return !IsBlank(c); })) return true;
    }
    return false;
}

std::string Numbered(const char* what, std::int64_t number) {
    return number < 0 ? std::string(what) : std::string(what) + " " + std::to_string(number);
}

void MeshSource::Read(void* out, std::size_t size, const char* what, std::int64_t number) {
    // Kept from before the loop, because Offset moves on with each piece copied and the error
    // names the start of the value.
    const std::uint64_t begin = Offset();
    auto* to = static_cast<char*>(out);
    while (size > 0) {
        if (pos_ == end_) {
            pos_ = end_ = 0;
            if (!Fill()) {
                throw LocatedError("The file ends early", AtByte(begin) + "the file ends inside " +
                                                              Numbered(what, number));
            }
        }
        // A value may straddle two fills or be larger than the buffer, so it is copied in pieces.
        const std::size_t n = std::min(size, end_ - pos_);
        std::memcpy(to, buffer_.data() + pos_, n);
        pos_ += n;
        to += n;
        size -= n;
    }
}

void MeshSource::AskBetween() {
    const auto now = std::chrono::steady_clock::now();
    if (now - asked_ < std::chrono::milliseconds(8)) return;
    if (!between_()) throw ReadingStopped{};
    // The clock is read again so that the time spent inside between_ does not count towards the
    // next 8 milliseconds.
    asked_ = std::chrono::steady_clock::now();
}

std::string MeshSource::At(std::string_view line, std::string_view token) const {
    std::string at = "Line " + std::to_string(line_);
    if (token.data() != nullptr && token.data() >= line.data() &&
        token.data() <= line.data() + line.size()) {
        // Columns count UTF-8 characters, as the designed reader's do.
        std::uint64_t column = 1;
        // Continuation bytes (10xxxxxx) add no column: in "é 7" the 7 is the fourth byte but
        // stands in column 3.
        for (const char* c = line.data(); c != token.data(); ++c) {
            if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++column;
        }
        at += ", column " + std::to_string(column);
    }
    return at + ": ";
}

std::string_view LineFields::Next() {
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    const std::size_t begin = pos_;
    while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
    last_ = line_.substr(begin, pos_ - begin);
    return last_;
}

std::string LineFields::Record() const { return Numbered(record_, number_); }

// Skips blanks for good but leaves last_ alone, so Last still gives the field read before.
bool LineFields::AtEnd() {
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    return pos_ == line_.size();
}

std::string_view LineFields::Required(const char* field) {
    const std::string_view token = Next();
    if (token.empty()) {
        throw LocatedError("Incomplete record", source_.At(line_) + "the line ends before field " +
                                                    field + " (" + Record() + ")");
    }
    return token;
}

void LineFields::NotANumber(std::string_view token, const char* field, bool integer) const {
    InputError error(InvalidNumericInput);
    error.SetWhere(source_.At(line_, token) + "\"" + QuotedToken(std::string(token)) + "\" " +
                   TokenProblem(token.data(), token.data() + token.size(), integer) + " (" +
                   Record() + ", field " + field + ")");
    throw error;
}

double LineFields::Real(const char* field) {
    const std::string_view token = Required(field);
    double value = 0;
    if (!ParseReal(token.data(), token.data() + token.size(), value))
        NotANumber(token, field, false);
    return value;
}

std::int64_t LineFields::Integer(const char* field) {
    const std::string_view token = Required(field);
    std::int64_t value = 0;
    if (!ParseWhole(token, value)) NotANumber(token, field, true);
    return value;
}

std::int64_t LineFields::Count(const char* field, std::int64_t limit) {
    const std::string_view token = Required(field);
    std::int64_t value = 0;
    if (!ParseWhole(token, value)) NotANumber(token, field, true);
    // A negative number such as -3 parses well and is refused here, as a range error and not as a
    // malformed number.
    if (value < 0 || value > limit) {
        std::string what(1, '"');
        what += token;
        what += "\" is not a count from 0 to " + std::to_string(limit) + " (" + Record() +
                ", field " + field + ")";
        Fail("Range check error", token, what);
    }
    return value;
}

void LineFields::Fail(const std::string& message, std::string_view token,
                      const std::string& what) const {
    throw LocatedError(message, source_.At(line_, token) + what);
}

bool ParseWhole(std::string_view token, std::int64_t& value) {
    const char* first = token.data();
    const char* const last = first + token.size();
    // from_chars accepts a minus but no plus, so the plus is stepped over.
    if (first != last && *first == '+') ++first;
    if (first == last || (*first == '-' && last - first == 1)) return false;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Demanding that the whole token was used refuses "12a" and "3.0"; a number beyond 64 bits
    // fails through ec.
    return ec == std::errc() && end == last;
}

std::int64_t NodeTags::Build() {
    dense_.clear();
    sorted_.clear();
    if (tags_.empty()) return -1;
    const auto [low, high] = std::minmax_element(tags_.begin(), tags_.end());
    first_ = *low;
    // Compact tags (gmsh numbers its nodes 1, 2, 3, ...) are looked up in a
    // table; scattered ones by a search.
    const auto span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
    // With 1,000 nodes the table is used while the span is below 3,024, so its size stays in
    // proportion to the number of nodes.
    if (span < 2 * static_cast<std::uint64_t>(tags_.size()) + 1024) {
        dense_.assign(static_cast<std::size_t>(span) + 1, 0);
        for (std::size_t row = 0; row < tags_.size(); ++row) {
            std::int32_t& slot = dense_[static_cast<std::size_t>(tags_[row] - first_)];
            // Slots hold row + 1, which leaves 0 free to mean "no node"; a slot already filled is
            // a tag given twice.
            if (slot != 0) return tags_[row];
            slot = static_cast<std::int32_t>(row + 1);
        }
    } else {
        sorted_.reserve(tags_.size());
        for (std::size_t row = 0; row < tags_.size(); ++row) {
            sorted_.emplace_back(tags_[row], static_cast<std::int32_t>(row + 1));
        }
        std::sort(sorted_.begin(), sorted_.end());
        const auto twice =
            std::adjacent_find(sorted_.begin(), sorted_.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; });
        if (twice != sorted_.end()) return twice->first;
    }
    // Swapping frees the memory, which clear would keep. Size gives 0 from here on, so the number
    // of nodes has to be taken before Build.
    std::vector<std::int64_t>().swap(tags_);
    return -1;
}

std::int32_t NodeTags::RowOf(std::int64_t tag) const {
    if (!dense_.empty()) {
        // Checked before the unsigned subtraction. For tags 10, 12, 11 the table is {1, 3, 2}, and
        // tag 12 finds row 2.
        if (tag < first_) return 0;
        const auto at = static_cast<std::uint64_t>(tag) - static_cast<std::uint64_t>(first_);
        return at < dense_.size() ? dense_[static_cast<std::size_t>(at)] : 0;
    }
    // Stored rows start at 1, so a pair with INT32_MIN sorts before the entry of the same tag and
    // the search lands on it.
    const auto found =
        std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(tag, INT32_MIN));
    return found != sorted_.end() && found->first == tag ? found->second : 0;
}

}  // namespace plotdata
