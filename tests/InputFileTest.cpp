/*
 * Checks how numeric text is turned into values and how a TextReader walks through a file of
 * records. The token tests hand table rows straight to ParseInteger and ParseReal. The reader
 * tests write content into a temporary folder, open it and read fields; a bad field reads as 0,
 * and its error is thrown by the EndRecord that closes the record. The opening tests pair paths
 * that must be refused with the expected code and message, and check paths that must open. Cases
 * that depend on the system are picked by the preprocessor, so Windows and POSIX builds run
 * different checks under the same test names.
 */
#include "plotdata/InputFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "TempFiles.h"

using plotdata::InputError;
using plotdata::ParseInteger;
using plotdata::ParseReal;
using plotdata::TextReader;

namespace {

// ---------------------------------------------------------------- tokens

struct IntegerCase {
    const char* token;
    bool valid;
    // Compared only when valid is true; the 0 in a rejected row is not looked at.
    std::int32_t value;
};

// Hexadecimal rows are 32-bit patterns: $FFFFFFFF is 4294967295, which wraps to -1, and the minus
// sign in -$FFFFFFFF then gives 1. Leading zeros do not count towards the eight digits, so
// $00000000FF passes with two significant ones while $100000000 has nine and fails. Decimal rows
// do not wrap: 2147483648 is rejected.
const IntegerCase kIntegerCases[] = {
    // decimal, with range edges
    {"0", true, 0},
    {"+7", true, 7},
    {"-7", true, -7},
    {"0042", true, 42},
    {"2147483647", true, 2147483647},
    {"2147483648", false, 0},
    {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
    {"-2147483649", false, 0},
    {"99999999999", false, 0},
    // hexadecimal, every prefix, at most eight significant digits, wrapping
    {"$1F", true, 31},
    {"x1f", true, 31},
    {"X1F", true, 31},
    {"0x1F", true, 31},
    {"0X1f", true, 31},
    {"+$10", true, 16},
    {"-$1", true, -1},
    {"$7FFFFFFF", true, 2147483647},
    {"$80000000", true, std::numeric_limits<std::int32_t>::min()},
    {"$FFFFFFFF", true, -1},
    {"-$FFFFFFFF", true, 1},
    {"$00000000FF", true, 255},
    {"$100000000", false, 0},
    // not integers
    {"$", false, 0},
    {"0x", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {"1.5", false, 0},
    {"1e3", false, 0},
    {"12a", false, 0},
    {"$G", false, 0},
    {"--1", false, 0},
    {"$-1", false, 0},
    {"0x$1", false, 0},
};

TEST(TokenTest, Integers) {
    for (const auto& c : kIntegerCases) {
        SCOPED_TRACE(c.token);
        // No row expects 12345, so a parser that reports success without storing a value fails the
        // comparison below.
        std::int32_t value = 12345;
        const std::string token = c.token;
        // The parser gets a half-open range, so the whole token has to be a number: 12a is refused
        // although it begins with one.
        EXPECT_EQ(ParseInteger(token.data(), token.data() + token.size(), value), c.valid);
        if (c.valid) {
            EXPECT_EQ(value, c.value);
        }
    }
}

struct RealCase {
    const char* token;
    bool valid;
    double value;
};

// Overflow depends on the value, not on the exponent alone: 0.000e999 is still zero and passes,
// while 00012.5e400 is refused.
const RealCase kRealCases[] = {
    {"1.0", true, 1.0},
    {"-0.5", true, -0.5},
    {"+2.5", true, 2.5},
    {".5", true, 0.5},
    {"5.", true, 5.0},
    {"7", true, 7.0},
    {"1e3", true, 1000.0},
    {"1E+3", true, 1000.0},
    {"2.5e-3", true, 0.0025},
    {"0.1", true, 0.1},
    // correctly rounded: this is the double nearest 0.1 written out in full
    {"0.1000000000000000055511151231257827", true, 0.1},
    {"2.2250738585072011e-308", true, 2.2250738585072011e-308},
    {"1.7976931348623157e308", true, 1.7976931348623157e308},
    // too small to tell from zero reads as zero; too large is an error
    {"1e-400", true, 0.0},
    {"1e400", false, 0},
    {"-1e400", false, 0},
    {"1.8e308", false, 0},
    {"-0.00012e-400", true, -0.0},
    {"00012.5e400", false, 0},
    {"0.000e999", true, 0.0},
    // not reals, in any locale
    {"1,25", false, 0},
    {"1.2.3", false, 0},
    {"1_000", false, 0},
    {"inf", false, 0},
    {"-INF", false, 0},
    {"nan", false, 0},
    {"infinity", false, 0},
    {"0x1p3", false, 0},
    {"1e", false, 0},
    {"1e+", false, 0},
    {"e5", false, 0},
    {".", false, 0},
    {"-", false, 0},
    {"1.5f", false, 0},
};

TEST(TokenTest, Reals) {
    for (const auto& c : kRealCases) {
        SCOPED_TRACE(c.token);
        double value = 12345;
        const std::string token = c.token;
        EXPECT_EQ(ParseReal(token.data(), token.data() + token.size(), value), c.valid);
        if (c.valid) {
            // Compared exactly, without a tolerance, because the rows test correct rounding. Under
            // == the values -0.0 and 0.0 are equal, so the sign of a zero is not checked.
            EXPECT_EQ(value, c.value);
        }
    }
}

// ---------------------------------------------------------------- records

// Runs a script of reader operations over a file's content: 'i' ReadInteger,
// 'r' ReadReal, 'e' EndRecord. The transcript holds each value read, "ok" for
// an EndRecord that passed and "E<code>" for one that threw.
std::string Transcript(const std::string& content, const std::string& script) {
    // Declared before the reader and so destroyed after it: the reader is gone by the time the
    // folder's destructor runs.
    testing_support::TempDir dir;
    TextReader reader;
    reader.OpenInput(dir.Write("input.ini", content));
    std::string out;
    // Room for the longest output at 17 significant digits: sign, digits, point and an exponent
    // such as e-308 make 24 characters.
    char number[40];
    for (const char op : script) {
        if (!out.empty()) out += ' ';
        switch (op) {
            case 'i':
                out += std::to_string(reader.ReadInteger());
                break;
            case 'r':
                // to_chars writes no terminating null, so the text is appended as the range up to
                // the returned pointer. Seventeen digits tell any two doubles apart, and the
                // general format drops trailing zeros, so 0.5 appears as 0.5.
                out.append(number, std::to_chars(number, number + sizeof number, reader.ReadReal(),
                                                 std::chars_format::general, 17)
                                       .ptr);
                break;
            case 'e':
                // The reads above have no handler: an exception from ReadInteger or ReadReal
                // leaves the function and fails the test. That is how the scripts prove that a bad
                // field is reported by EndRecord and not earlier.
                try {
                    reader.EndRecord();
                    out += "ok";
                } catch (const InputError& e) {
                    out += "E" + std::to_string(e.code());
                }
                break;
        }
    }
    return out;
}

struct RecordCase {
    const char* name;
    // A std::string rather than a pointer, so that content can hold null bytes and be built from
    // long runs.
    std::string content;
    const char* script;
    const char* expected;
};

// The caps show in the traces. Of 32 zeros and a 1, the first integer takes the 32 zeros and the
// second reads 1. A real takes 64 characters: 62 zeros and 0.5 make 65, so the first token ends at
// the point and reads 0, and the 5 is left over; with 61 zeros the token fits and reads 0.5. In
// the buffer row, 65534 spaces put two digits of 123456 before offset 65536 and four after it.
const RecordCase kRecordCases[] = {
    // records and lines
    {"empty file", "", "ie", "0 ok"},
    {"words after a header", "3 circles\n7\n", "iei", "3 ok 7"},
    {"record over two lines", "1.0 2.0\n0.5 junk\n4\n", "rrrei", "1 2 0.5 ok 4"},
    {"rest of line discarded", "1 2 3\n4\n", "iei", "1 ok 4"},
    {"lf and crlf alike", "1 a\r\n2 b\r\n3\n", "ieiei", "1 ok 2 ok 3"},
    {"lone cr ends no line", "1 a\r2 b\r3\n4\n", "iei", "1 ok 4"},
    {"control characters separate", std::string("\t\v\f\x01\x1f 5\0 6", 10), "ii", "5 6"},
    // errors surface at EndRecord, after the record's other fields
    {"bad header", "2.5\n", "ie", "0 E106"},
    {"decimal comma", "1,25\n", "re", "0 E106"},
    {"bad middle field", "1 x 3\n5\n", "rrrei", "1 0 3 E106 5"},
    {"bad integer field", "1 2 1.5\n", "iiie", "1 2 0 E106"},
    {"first error only", "a b\n", "iie", "0 0 E106"},
    {"real out of range", "1e400 2\n", "rre", "0 2 E106"},
    // token caps: the rest of a long run becomes the next token
    {"integer cap", std::string(32, '0') + "1\n", "iie", "0 1 ok"},
    {"integer cap out of range", "1234567890123456789012345678901234\n", "iie", "0 34 E106"},
    {"real cap", std::string(62, '0') + "0.5\n", "rre", "0 5 ok"},
    {"real at the cap", std::string(61, '0') + "0.5\n", "re", "0.5 ok"},
    // end of file
    {"fields past the end read 0", "7", "iiiee", "7 0 0 ok ok"},
    {"only separators left", "7\n \n\t\n", "eie", "ok 0 ok"},
    {"ctrl-z ends the input", "1 2\x1a 3 4\n5\n", "iiiie", "1 2 0 0 ok"},
    {"ctrl-z inside a token",
     "12\x1a"
     "34\n",
     "ii", "12 0"},
    {"ctrl-z in a discarded line", "1 a\x1a\n2\n", "iei", "1 ok 0"},
    // a token across the reader's buffer boundary
    {"token across buffers", std::string(65534, ' ') + "123456 7", "ii", "123456 7"},
    {"line end across buffers", "1 " + std::string(70000, 'x') + "\n2", "iei", "1 ok 2"},
};

TEST(ReaderTest, Records) {
    for (const auto& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Transcript(c.content, c.script), c.expected);
    }
}

// Where the first bad field of a record lies, and what is wrong with it; the
// reading goes on after the report.
TEST(ReaderTest, SaysWhereABadFieldIs) {
    const struct {
        const char* name;
        std::string content;
        const char* expected;
        int field;
        bool skipFirstLine = false;  // an EndRecord before the record
    } cases[] = {
        {"second line", "1\n 3,5 x\n", "Line 2, column 2: \"3,5\" is not a number", 2},
        {"token across the reader's buffers", std::string(65533, ' ') + "1 2x45\n",
         "Line 1, column 65536: \"2x45\" is not a number", 2},
        {"after a line of two-byte characters", "\xC3\xA9\xC3\xA9\n\t1 1e999\n",
         "Line 2, column 4: \"1e999\" is too large for a real number", 2, true},
        // what cannot be seen is written out
        {"byte-order mark", std::string("\xEF\xBB\xBF") + "2 1\n",
         "Line 1, column 1: \"\\uFEFF2\" is not a number: the file starts with a byte-order mark",
         1},
        {"no-break space and a stray byte", std::string("1 1\xC2\xA0") + "5\xFF\n",
         "Line 1, column 3: \"1\\u00A05\\xFF\" is not a number", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        TextReader reader;
        // The added line holds the 7 that the last check reads, which shows that the failed
        // EndRecord still moved on to the next line.
        reader.OpenInput(dir.Write("input.ini", c.content + "7\n"));
        if (c.skipFirstLine) reader.EndRecord();
        try {
            // The values are ignored: whichever of the two fields is bad, the error waits for
            // EndRecord.
            reader.ReadReal();
            reader.ReadReal();
            reader.EndRecord();
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            EXPECT_EQ(e.Where(), c.expected);
            EXPECT_EQ(e.Field(), c.field);
        }
        EXPECT_EQ(reader.ReadInteger(), 7);
    }
}

TEST(ReaderTest, ReopeningReplacesTheFileOnlyWhenTheNewOneOpens) {
    testing_support::TempDir dir;
    const auto path = dir.Write("a.ini", "5 6\n");
    TextReader reader;
    reader.OpenInput(path);
    EXPECT_EQ(reader.ReadInteger(), 5);
    // Opening the same path again starts from the beginning, so the next read gives 5 and not 6.
    reader.OpenInput(path);
    EXPECT_EQ(reader.ReadInteger(), 5);
    EXPECT_THROW(reader.OpenInput(dir.Folder() + "/missing.ini"), InputError);
    EXPECT_EQ(reader.ReadInteger(), 6);  // the file being read stays as it was
    reader.CloseInput();
    EXPECT_FALSE(reader.IsOpen());
    // A closed reader throws at once, unlike an open one at the end of its file, which reads 0.
    EXPECT_THROW(reader.ReadInteger(), InputError);
}

TEST(ReaderTest, KnowsWhenTheFileIsUsedUp) {
    testing_support::TempDir dir;
    TextReader reader;
    reader.OpenInput(dir.Write("a.ini", "1 2\n3 4\n"));
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.RemainingBytes(), 8u);
    reader.ReadInteger();
    reader.ReadInteger();
    reader.EndRecord();
    reader.ReadInteger();
    reader.ReadInteger();
    reader.EndRecord();
    // A fifth read, past the four numbers. AtEnd is checked after it, so the test does not settle
    // what AtEnd returns right after the last EndRecord.
    reader.ReadInteger();
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.RemainingBytes(), 0u);
}

// ---------------------------------------------------------------- opening

void ExpectOpenError(const std::string& path, int code, const char* message) {
    // A fresh reader for each path, so the IsOpen check at the end shows that a refused file
    // leaves nothing open.
    TextReader reader;
    try {
        reader.OpenInput(path);
        ADD_FAILURE() << "opened " << path;
    } catch (const InputError& e) {
        EXPECT_EQ(e.code(), code);
        // Compares the characters; comparing the two pointers would say nothing about the text.
        EXPECT_STREQ(e.what(), message);
    }
    EXPECT_FALSE(reader.IsOpen());
}

TEST(OpenTest, Failures) {
    testing_support::TempDir dir;
    const std::string folder = dir.Folder();
    ExpectOpenError(folder + "/missing.ini", 2, "File not found");
    ExpectOpenError(folder + "/no-such-folder/a.ini", 3, "Invalid filename");
    ExpectOpenError(folder, 5, "File access denied");
    // The explicit length keeps the null byte and what follows it. Without it the string would
    // stop at the null and the name would be just "a".
    ExpectOpenError(std::string("a\0b.ini", 7), 3, "Invalid filename");
#ifdef _WIN32
    ExpectOpenError(folder + "/a?.ini", 3, "Invalid filename");
    ExpectOpenError("NUL", 5, "File access denied");  // a device
    // A pipe with a server waiting for a client is refused, not read from.
    const std::wstring pipeName =
        L"\\\\.\\pipe\\velmora-test-" + std::to_wstring(GetCurrentProcessId());
    // Outbound means the server writes and a client reads, so the pipe itself would admit a
    // reader; the refusal has to come from OpenInput.
    const HANDLE server = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE,
                                           1, 4096, 4096, 0, nullptr);
    if (server != INVALID_HANDLE_VALUE) {
        ExpectOpenError("\\\\.\\pipe\\velmora-test-" + std::to_string(GetCurrentProcessId()), 5,
                        "File access denied");
        CloseHandle(server);
    } else {
        ADD_FAILURE() << "no pipe could be made: " << GetLastError();
    }
#else
    const std::string fifo = folder + "/pipe.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string loop = folder + "/loop.ini";
    // A link that points to itself can never be resolved, which makes the system report ELOOP.
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    ExpectOpenError("/dev/zero", 5, "File access denied");
    ExpectOpenError(fifo, 5, "File access denied");  // refused at once: no writer is awaited
    // ELOOP has different numbers on different systems, so the expected text is built from the
    // constant.
    ExpectOpenError(loop, ELOOP, ("I/O error " + std::to_string(ELOOP)).c_str());
#endif
}

TEST(OpenTest, NamesOutsideAsciiOpen) {
    testing_support::TempDir dir;
    // UTF-8 bytes. The literal is split before the "e" because a hexadecimal escape takes in every
    // hex digit that follows it.
    const std::string path = dir.Write(
        "Gr\xC3\xB6\xC3\x9F"
        "e \xE2\x98\x83/kreis.ini",
        "7 8\n");
    TextReader reader;
    reader.OpenInput(path);
    EXPECT_EQ(reader.ReadInteger(), 7);
    EXPECT_EQ(reader.ReadInteger(), 8);
}

TEST(OpenTest, AnOpenInputLocksNobodyOut) {
    testing_support::TempDir dir;
    const std::string path = dir.Write("shared.ini", "1 2\n");
    TextReader first, second;
    first.OpenInput(path);
    second.OpenInput(path);  // another reader
    {
        // The inner block closes the writer before the rename, so only the two readers hold the
        // file at that point.
        std::ofstream writer(testing_support::Utf8Path(path), std::ios::app | std::ios::binary);
        ASSERT_TRUE(writer.good());
        writer << "3\n";
    }
    // renamed under the reader's feet, and still read
    const auto moved = dir.path() / "moved.ini";
    std::error_code error;
    // With an error code the call does not throw, so a refused rename is reported by the check
    // below with the system's message.
    std::filesystem::rename(testing_support::Utf8Path(path), moved, error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(first.ReadInteger(), 1);
    EXPECT_EQ(second.ReadInteger(), 1);
}

TEST(OpenTest, TooManyOpenFiles) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no limit on a process's file handles that a test could lower";
#elif defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs free file handles of its own to check the "
                    "exception thrown here; the normal build runs this test";
#else
    testing_support::TempDir dir;
    // Written before the limit is lowered, since creating the file needs a descriptor too.
    const auto path = dir.Write("a.ini", "1\n");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // A new descriptor must be numbered below the limit, so 3 leaves none beyond 0, 1 and 2. Only
    // the soft limit changes; with the hard one untouched, the process may raise it again.
    tight.rlim_cur = 3;  // standard input, output and error only
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    TextReader reader;
    // Carries the exception past the restoring of the limit, so that no check runs while files
    // cannot be opened.
    std::exception_ptr error;
    try {
        reader.OpenInput(path);
    } catch (...) {
        error = std::current_exception();
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);  // before anything else may need a file
    // Stays 0 if the file opened after all, and the comparison with 4 then fails. An exception of
    // another type escapes the handler below, by then with the limit restored.
    int code = 0;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const InputError& e) {
        code = e.code();
    }
    EXPECT_EQ(code, 4);
    EXPECT_EQ(plotdata::InputErrorMessage(4), "Too many open files");
#endif
}

TEST(OpenTest, AccessDenied) {
    testing_support::TempDir dir;
    const auto path = dir.Write("locked.ini", "1\n");
#ifdef _WIN32
    // Held by another program that shares it with nobody: a sharing violation.
    const std::wstring wide(testing_support::Utf8Path(path).wstring());
    // The third argument, a share mode of 0, makes other attempts to open the file fail until this
    // handle is closed.
    const HANDLE holder =
        CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ExpectOpenError(path, 32, "I/O error 32");
    CloseHandle(holder);
#else
    // Root bypasses permission bits, so the file would open and the expected error would not come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: a file without read permission is still readable";
    ::chmod(path.c_str(), 0);
    ExpectOpenError(path, 5, "File access denied");
#endif
}

}  // namespace
