// The reader of circle-and-mesh input files.
//
// A file is a stream of numeric records. Each record is read as its fields
// (ReadInteger / ReadReal) followed by one EndRecord, which discards the rest
// of the line and reports any error that a field of the record met. Reading is
// buffered and streamed: memory does not depend on the size of the file, and
// the file is never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "LocatedError.h"
#include "SystemFile.h"

namespace plotdata {

// Error codes of the reader, with the messages the user sees.
enum InputErrorCode : int {
    FileNotFound = 2,
    InvalidFilename = 3,
    TooManyOpenFiles = 4,
    FileAccessDenied = 5,
    FileNotOpen = 103,
    InvalidNumericInput = 106,
};

// "File not found", "Invalid numeric input", ..., or "I/O error <code>".
std::string InputErrorMessage(int code);

class InputError : public LocatedError {
public:
    explicit InputError(int code) : LocatedError(InputErrorMessage(code)), code_(code) {}
    // A failure of the file layer: one of the four codes of their own, or
    // "I/O error <the system's code>".
    static InputError FromFile(const FileStatus& status);
    int code() const { return code_; }

    // For "Invalid numeric input": the field of the record, counted from 1,
    // that held the bad token (0 when unknown).
    int Field() const { return field_; }
    void SetField(int field) { field_ = field; }
    // Names the record of a bad field after its location:
    // "Line 3, column 5: "x" is not a number (circle 2, field y)".
    void NameRecord(const std::string& record) {
        if (!Where().empty()) SetWhere(Where() + " (" + record + ")");
    }

private:
    InputError(int code, const std::string& message) : LocatedError(message), code_(code) {}
    int code_;
    int field_ = 0;
};

// Where a reading of records stands in a file.
struct RecordPosition {
    static constexpr std::uint64_t NoCtrlZ = UINT64_MAX;
    std::uint64_t Offset = 0;       // the byte the next record starts at
    bool AtEnd = false;             // the file has ended: further fields read 0
    std::uint64_t CtrlZ = NoCtrlZ;  // where a Ctrl-Z ended the file
};

// The first bad token of a record: where it lies, what it says, what is wrong.
struct BadToken {
    std::uint64_t Offset = 0;  // in the file
    std::string Text;
    std::string Problem;  // "is not a number", ...
    int Field = 0;
};

// Line and column (from 1; columns count UTF-8 characters) of a byte of an
// open file, found by counting line feeds from its start. False when the
// file cannot be read that far.
bool LineAndColumn(const SystemFile& file, std::uint64_t offset, std::uint64_t& line,
                   std::uint64_t& column);

// "Invalid numeric input", located at its token: "Line 3, column 5: "x" is
// not a number", when the file tells where that is.
class InputError;
InputError LocatedBadToken(const SystemFile& file, const BadToken& bad);

class TextReader {
public:
    TextReader();
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Opens the file for reading, positioned at its first character; a file
    // the reader had open is closed once the new one has opened, and kept when
    // it fails. Only regular files are accepted: a folder, a device or a pipe
    // is refused with "File access denied" before anything is read from it, so
    // it can never block the program.
    void OpenInput(const std::string& path);

    // One field each. At the end of the file a field reads 0 without error. A
    // malformed field reads 0 and its error is held for the EndRecord of the
    // record, so the record's other fields are still read.
    std::int32_t ReadInteger();
    double ReadReal();

    // Discards the rest of the current line (up to and including the next line
    // feed), then throws the error met by a field of this record, if any.
    void EndRecord();

    // Reads the records of a file opened elsewhere, from `at` on (the start
    // of a record), without taking the file over: it must stay open while
    // this reader reads. A bad field is then not located in the file, which
    // would mean reading it from its start; LastBadToken() tells where it is.
    void ReadFrom(const SystemFile& file, const RecordPosition& at);

    // Hands the open file over, with nothing read ahead; the reader is closed.
    SystemFile ReleaseFile();

    void CloseInput();

    bool IsOpen() const { return source_->IsOpen(); }

    // Where the next record starts, and whether the file has ended before it.
    RecordPosition Position() const;
    // The bad token of the last record that had one.
    const BadToken& LastBadToken() const { return bad_; }
    // The byte after the last record: where a line of it is looked for.
    std::uint64_t LastRecordEnd() const;

    // True when the end of the file has been reached: every further field
    // reads 0 and every further EndRecord does nothing.
    bool AtEnd() const { return atEnd_; }

    // Bytes of the file not yet taken into the reader (an upper bound on what
    // the rest of the file can still hold), for sizing tables the file backs.
    std::uint64_t RemainingBytes() const;

    // For telling where a record lies, once it has gone wrong: the line (from
    // 1) on which the last record ended, found by counting the file's line
    // feeds up to there; 0 when that cannot be done. The reading goes on where
    // it was.
    std::uint64_t LineOfLastRecord();
    // True when every field of the last record read 0 because the file had
    // already ended.
    bool LastRecordPastEnd() const { return lastRecordPastEnd_; }

private:
    static constexpr std::size_t IntegerTokenLimit = 32;
    static constexpr std::size_t RealTokenLimit = 64;

    bool Fill();
    // Skips separators; false at the end of the file.
    bool SkipSeparators();
    // The next token of at most `limit` characters into `out`; returns its length.
    std::size_t TakeToken(char* out, std::size_t limit);
    template <std::size_t Limit, typename Value, typename Parse>
    Value ReadField(Parse parse);
    void RequireOpen();
    void ResetRecord();

    SystemFile file_;
    const SystemFile* source_ = &file_;  // the file read: this reader's own, or borrowed
    bool locate_ = true;                 // bad tokens are located in the file
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t fileSize_ = 0;
    std::uint64_t consumed_ = 0;  // bytes read from the file into the buffer so far
    bool atEnd_ = false;
    static constexpr std::uint64_t NoCtrlZ = RecordPosition::NoCtrlZ;
    std::uint64_t ctrlZ_ = NoCtrlZ;  // where a Ctrl-Z ended the file
    int pendingError_ = 0;

    // The record being read: its fields so far, those that met the end of the
    // file, and the first bad token (kept only when there is one).
    int field_ = 0;
    int fieldsPastEnd_ = 0;
    bool lastRecordPastEnd_ = false;
    BadToken bad_;
    void KeepBadToken(const char* first, const char* last, bool integer);
    void EndedAtFileEnd();
    [[noreturn]] void ThrowPendingError();
    // Ends the file at a Ctrl-Z at `at` in the buffer.
    void EndAtCtrlZ(std::size_t at);
};

// What is wrong with a token that is no number of its kind, as the error box
// says it: "is not a number", "is out of the integer range", ...
std::string TokenProblem(const char* first, const char* last, bool integerField);

// A token as the error box quotes it: cut after 40 characters, with an
// ellipsis. What a reader could not see is written out: characters that show
// as nothing or as a blank as "\uFEFF" (the byte-order mark), bytes that are
// no UTF-8 as "\xFF".
std::string QuotedToken(const std::string& token);

// Token parsers, exposed for tests and benchmarks: false when the whole token is
// not a valid number of that kind.
bool ParseInteger(const char* first, const char* last, std::int32_t& value);
bool ParseReal(const char* first, const char* last, double& value);

}  // namespace plotdata
