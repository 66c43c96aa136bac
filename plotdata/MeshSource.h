// The file of a mesh written by another program, as its readers take it: line
// by line where it is text, value by value where it is binary, from the same
// buffer, so that a format may switch between the two (gmsh's binary
// sections sit between text lines). Every failure says where it lies, in the
// words of the file: "Line 12, column 7: ..." or "Byte 4,096: ...".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "InputFile.h"
#include "LocatedError.h"
#include "SystemFile.h"

namespace plotdata {

// Thrown by a reader when its Between said stop.
struct ReadingStopped {};

// The value of type T in the bytes at `bytes`, of the file's byte order
// (`swap`: the other one than this machine's).
template <typename T>
T LoadValue(const void* bytes, bool swap) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, bytes, sizeof(T));
    if (swap) {
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    }
    T value;
    std::memcpy(&value, b, sizeof(T));
    return value;
}

// 4096 as "4,096": a byte's place, in the error's own words whatever the locale.
std::string GroupedDigits(std::uint64_t value);

class MeshSource {
public:
    // Opens `path` as the designed reader opens its file, with the same
    // failures ("File not found", ...). `between` is asked every few
    // milliseconds as the reading goes on (Pace); when it says no, the
    // reading throws ReadingStopped.
    MeshSource(const std::string& path, std::function<bool()> between = {});

    // The next line, without its line feed and a carriage return before it;
    // false at the end of the file.
    bool NextLine(std::string_view& line);
    // The next line that holds more than blanks once a comment (from
    // `comment` on, when given) is cut off.
    bool NextContentLine(std::string_view& line, char comment = 0);
    // The line NextLine gave last: its number, from 1.
    std::uint64_t LineNumber() const { return line_; }

    // `size` bytes at the reading's place; a file that ends before them
    // throws "The file ends early", at the byte where they began, naming
    // `what` (and its `number`, when there is one) as what it ends inside.
    void Read(void* out, std::size_t size, const char* what, std::int64_t number = -1);
    // One value of the file's byte order (`swap`: the other one than this
    // machine's).
    template <typename T>
    T ReadValue(bool swap, const char* what, std::int64_t number = -1) {
        unsigned char bytes[sizeof(T)];
        Read(bytes, sizeof(T), what, number);
        return LoadValue<T>(bytes, swap);
    }
    // The byte the reading stands at.
    std::uint64_t Offset() const { return consumed_ - (end_ - pos_); }
    std::uint64_t Size() const { return file_.Size(); }
    // Bytes left: a bound on the records the rest of the file can hold.
    std::uint64_t Remaining() const { return Size() > Offset() ? Size() - Offset() : 0; }

    // Asks Between once enough time has passed; cheap enough for every record.
    void Pace() {
        if (!between_ || (++paced_ & 1023) != 0) return;
        AskBetween();
    }

    // "Line 12, column 7: " for a token of the last line; "Line 12: " for the
    // line itself (token empty).
    std::string At(std::string_view line, std::string_view token = {}) const;
    // "Byte 4,096: "
    static std::string AtByte(std::uint64_t offset) {
        return "Byte " + GroupedDigits(offset) + ": ";
    }

private:
    bool Fill();
    void AskBetween();

    SystemFile file_;
    std::function<bool()> between_;
    std::chrono::steady_clock::time_point asked_;
    std::uint64_t paced_ = 0;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, end_ = 0;
    std::uint64_t consumed_ = 0;  // bytes of the file taken into the buffer
    std::uint64_t line_ = 0;
};

// The blank-separated fields of a line of text, each read as a number with
// the record it belongs to named when it is none: "Line 12, column 7: "1,25"
// is not a number (node 11, field y)".
class LineFields {
public:
    // `record` and `number` name the record ("node", 11), for the messages.
    LineFields(const MeshSource& source, std::string_view line, const char* record,
               std::int64_t number = -1)
        : source_(source), line_(line), record_(record), number_(number) {}

    // The next field, or empty at the end of the line.
    std::string_view Next();
    bool AtEnd();
    // The next field as a number; a missing one is "Incomplete record".
    double Real(const char* field);
    std::int64_t Integer(const char* field);
    // The same, within 0 .. limit.
    std::int64_t Count(const char* field, std::int64_t limit = INT32_MAX);

    // The field Next, Real, Integer or Count read last.
    std::string_view Last() const { return last_; }
    // "node 11"
    std::string Record() const;

    [[noreturn]] void Fail(const std::string& message, std::string_view token,
                           const std::string& what) const;

private:
    std::string_view Required(const char* field);
    [[noreturn]] void NotANumber(std::string_view token, const char* field, bool integer) const;

    const MeshSource& source_;
    std::string_view line_;
    std::size_t pos_ = 0;
    std::string_view last_;
    const char* record_;
    std::int64_t number_;
};

// "element 12", or "element" without a number.
std::string Numbered(const char* what, std::int64_t number);

// A whole number of a text field: decimal digits with an optional sign.
bool ParseWhole(std::string_view token, std::int64_t& value);

// The row of a triangle's node given by its tag in the file, for formats whose
// nodes carry numbers of their own: a table when the tags are compact, a
// search in sorted tags otherwise. 0 when no node has the tag.
class NodeTags {
public:
    // Tags in the order of the nodes.
    void Add(std::int64_t tag) { tags_.push_back(tag); }
    void Assign(std::vector<std::int64_t> tags) { tags_ = std::move(tags); }
    void Reserve(std::size_t count) { tags_.reserve(count); }
    std::size_t Size() const { return tags_.size(); }
    // Builds the look-up; the tag given twice, if any, is returned (else -1).
    std::int64_t Build();
    std::int32_t RowOf(std::int64_t tag) const;

private:
    std::vector<std::int64_t> tags_;
    std::int64_t first_ = 0;
    std::vector<std::int32_t> dense_;                            // tag - first_ -> row + 1
    std::vector<std::pair<std::int64_t, std::int32_t>> sorted_;  // otherwise
};

}  // namespace plotdata
