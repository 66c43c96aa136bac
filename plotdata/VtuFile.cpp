/*
 * Turns VTK XML unstructured grids, and the parallel index files that name them, into nodes,
 * triangles and circles appended to a ForeignMesh. ReadFile opens a file, ReadText loads its text,
 * XmlReader makes a tree of elements from it, LayoutOf takes the byte order, header width and
 * compression from the root, and ReadPiece adds one piece after another, getting its arrays
 * through ReadArray. The tree and the arrays point back into the Document, so its text must stay
 * unchanged once parsed. A piece of a big file is first tried on several threads by PieceInParts;
 * if that gives up, the mesh is rolled back and the piece is read in order, which is also where
 * its errors are worded.
 */
#include "VtuFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#ifdef VELMORA_HAVE_ZLIB
#include <zlib.h>
#endif

#include "MeshParts.h"
#include "MeshSource.h"

namespace plotdata {

namespace {

// The general kinds of failure. Each goes in as the first argument of Fail or LocatedError, while
// the place and the particulars are put together at the call.
constexpr const char* Invalid = "Invalid VTK file";
constexpr const char* Unsupported = "Unsupported VTK file";
constexpr const char* CountsDisagree = "The counts of the VTK file disagree with its data";
constexpr const char* Range = "Range check error";

// Cell type numbers of the VTK format. A Triangle must have 3 points and a QuadraticTriangle 6;
// the count of a LagrangeTriangle depends on its order, so just a minimum of 3 is asked of it. Of
// all three kinds the first three points, the corners, are kept.
constexpr std::int64_t Vertex = 1;
// Values decoded at a time.
constexpr std::size_t Chunk = 4096;
constexpr std::int64_t Triangle = 5;
constexpr std::int64_t QuadraticTriangle = 22;
constexpr std::int64_t LagrangeTriangle = 69;

// The four characters XML counts as white space, independent of the locale. A byte of a longer
// UTF-8 character is never one of them.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text of one file (up to its raw appended data, which is read where it
// lies), and where a place in it is in its words.
struct Document {
    // Filled by ReadText and not touched after parsing begins: names in the element tree are views
    // into it, and a resize could move it. With raw appended data it ends with the "_" itself, so
    // its size is then also the file offset of the first data byte.
    std::string Bytes;
    std::string Path;
    MeshSource* Source = nullptr;  // for Pace
    const SystemFile* File = nullptr;
    std::uint64_t FileSize = 0;
    // Every piece read on the workers, or NotAsExpected (for tests).
    bool InPartsOnly = false;

    // `size` bytes of the file from `offset` on, which it holds.
    void ReadAt(std::uint64_t offset, char* out, std::size_t size) const {
        // One read may deliver fewer bytes than asked for, so the loop moves on by what came. Zero
        // bytes with a good status is the end of the file; without that test, a file shortened
        // since it was opened would keep the loop running for ever.
        while (size > 0) {
            std::size_t read = 0;
            const FileStatus status = File->ReadAt(offset, out, size, read);
            if (!status.Done()) {
                InputError error = InputError::FromFile(status);
                error.SetWhere("File: " + Path);
                throw error;
            }
            if (read == 0) {
                throw LocatedError("The file ends early",
                                   MeshSource::AtByte(offset) + "the file ends here");
            }
            offset += read;
            out += read;
            size -= read;
        }
    }

    std::string_view Text() const { return Bytes; }
    // "Line 12, column 7: " for the byte at `offset`, columns counting UTF-8
    // characters as the other readers' do.
    std::string At(std::size_t offset) const {
        offset = std::min(offset, Bytes.size());
        std::uint64_t line = 1, column = 1;
        for (std::size_t i = 0; i < offset; ++i) {
            const char c = Bytes[i];
            if (c == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
                // Bytes of the form 10xxxxxx continue a UTF-8 character and do not get here, so a
                // character of three bytes moves the column by one.
                ++column;
            }
        }
        return "Line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
    }
    // Being noreturn, it lets callers go on below as if the tested condition held, for instance
    // using a pointer just found not to be null.
    [[noreturn]] void Fail(const char* message, std::size_t offset, const std::string& what) const {
        throw LocatedError(message, At(offset) + what);
    }
};

// ---------------------------------------------------------------------------
// The XML VTK writes: a declaration, comments, elements with attributes and
// text; everything after <AppendedData> is the appended data, which is no XML.

struct Attribute {
    // The name is a view into the file's text, but the value is a copy, since replacing entities
    // can make it shorter than what the file holds.
    std::string_view Name;
    std::string Value;
    std::size_t At = 0;  // of its value
};

// Children are held by value, so a pointer from Find or Child is good only while the tree is
// neither moved nor changed. ReadDocument keeps the root const in a local for as long as its
// pieces are read.
struct Element {
    std::string_view Name;
    std::size_t At = 0;  // of its '<'
    std::vector<Attribute> Attributes;
    // Offsets into the document's text. Both stay 0 for a self-closed element and for
    // AppendedData, which makes their text empty.
    std::size_t TextBegin = 0, TextEnd = 0;  // up to its first child or its end tag
    std::vector<Element> Children;

    // Gives the first attribute of that name, so of duplicates the later ones are ignored, and
    // null when there is none.
    const Attribute* Find(std::string_view name) const {
        for (const Attribute& a : Attributes) {
            if (a.Name == name) return &a;
        }
        return nullptr;
    }
    const Element* Child(std::string_view name) const {
        for (const Element& e : Children) {
            if (e.Name == name) return &e;
        }
        return nullptr;
    }
};

// A recursive descent over the text with pos_ as its one cursor. Read is to be called once, and
// before HasAppended and AppendedAt, which report what it came across. What follows the root's end
// tag is not looked at.
class XmlReader {
public:
    explicit XmlReader(const Document& doc) : doc_(doc), text_(doc.Text()) {}

    Element Read() {
        // A UTF-8 byte order mark is no blank, so it has to be passed over before SkipBlanks can
        // reach the first tag.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        for (;;) {
            SkipBlanks();
            if (Ahead("<?")) {
                SkipPast("?>", "the declaration");
            } else if (Ahead("<!--")) {
                SkipPast("-->", "a comment");
            } else if (Ahead("<!")) {
                SkipPast(">", "a declaration");
            } else {
                break;
            }
        }
        if (!Ahead("<")) doc_.Fail(Invalid, pos_, "the file holds no XML element here");
        Element root = ReadElement(0);
        return root;
    }

    bool HasAppended() const { return appended_; }
    std::size_t AppendedAt() const { return appendedAt_; }

private:
    // pos_ may equal the length of the text but not exceed it, or substr would throw. Near the end
    // substr gives a shorter piece, which then does not match.
    bool Ahead(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    }
    // The place is kept before the search so that a failure points to where the construct opened
    // rather than to the end of the file.
    void SkipPast(std::string_view end, const char* what) {
        const std::size_t at = pos_;
        const std::size_t found = text_.find(end, pos_);
        if (found == std::string_view::npos)
            doc_.Fail("The file ends early", at, std::string("the file ends inside ") + what);
        pos_ = found + end.size();
    }
    // Whatever delimits nothing in a tag counts as part of a name. That is wider than XML's own
    // rule and lets colons and UTF-8 characters through.
    static bool IsNameChar(char c) {
        return !IsBlank(c) && c != '/' && c != '>' && c != '=' && c != '<' && c != '"' && c != '\'';
    }
    std::string_view Name() {
        const std::size_t begin = pos_;
        while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
        if (pos_ == begin) doc_.Fail(Invalid, begin, "a name was expected here");
        return text_.substr(begin, pos_ - begin);
    }
    // The caller makes sure that pos_ lies within the text. `at` receives the place of the first
    // character inside the quotes. The closing quote must be of the same kind as the opening one,
    // so a double quote may stand inside single quotes.
    std::string Value(std::size_t& at) {
        const char quote = text_[pos_];
        if (quote != '"' && quote != '\'')
            doc_.Fail(Invalid, pos_, "a quoted value was expected here");
        at = ++pos_;
        const std::size_t end = text_.find(quote, pos_);
        if (end == std::string_view::npos)
            doc_.Fail("The file ends early", at - 1, "the file ends inside a quoted value");
        std::string value;
        for (std::size_t i = pos_; i < end; ++i) {
            if (text_[i] == '<') doc_.Fail(Invalid, i, "\"<\" inside a quoted value");
            if (text_[i] != '&') {
                value += text_[i];
                continue;
            }
            // Just the five entities XML predefines; a numeric one such as "&#10;" is refused as
            // unknown. None of these names contains a quote, so a match cannot run past `end`.
            static constexpr std::array<std::pair<std::string_view, char>, 5> entities{
                {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
            bool known = false;
            for (const auto& [name, c] : entities) {
                if (text_.substr(i, name.size()) == name) {
                    value += c;
                    // The loop's own ++i adds the last step: for "&lt;" at 10, i becomes 13 here
                    // and 14 for the next character.
                    i += name.size() - 1;
                    known = true;
                    break;
                }
            }
            if (!known) doc_.Fail(Invalid, i, "an unknown entity (\"&\" is written \"&amp;\")");
        }
        pos_ = end + 1;
        return value;
    }

    // Expects pos_ on the "<" of a start tag and leaves it after the element's end. Attributes
    // come first, then text and children until the end tag with the same name; the text of the
    // values is not copied, just its range is noted.
    Element ReadElement(int depth) {
        // Each level of nesting is a call of this function, so the limit keeps a file from using
        // up the stack. The root has depth 0, which allows 65 levels.
        if (depth > 64) doc_.Fail(Invalid, pos_, "the elements are nested too deeply");
        Element e;
        e.At = pos_++;
        e.Name = Name();
        for (;;) {
            // Remembered to tell whether a blank came before the next attribute: a="1"b="2" is
            // refused below. The ends "/>" and ">" are tested earlier than that, as they need no
            // blank before them.
            const std::size_t before = pos_;
            SkipBlanks();
            if (pos_ >= text_.size())
                doc_.Fail("The file ends early", e.At, "the file ends inside this tag");
            if (Ahead("/>")) {
                pos_ += 2;
                return e;
            }
            if (text_[pos_] == '>') {
                ++pos_;
                break;
            }
            if (pos_ == before) doc_.Fail(Invalid, pos_, "a blank was expected here");
            Attribute a;
            a.Name = Name();
            SkipBlanks();
            if (!Ahead("=")) doc_.Fail(Invalid, pos_, "\"=\" was expected here");
            ++pos_;
            SkipBlanks();
            // Value looks at the character at pos_ without a test of its own, so the end of the
            // text has to be ruled out here.
            if (pos_ >= text_.size())
                doc_.Fail("The file ends early", e.At, "the file ends inside this tag");
            a.Value = Value(a.At);
            e.Attributes.push_back(std::move(a));
        }
        if (e.Name == "AppendedData") {
            // "_" marks where the data begins; the offsets count from the
            // byte after it.
            SkipBlanks();
            if (!Ahead("_"))
                doc_.Fail(Invalid, pos_, "the appended data does not begin with \"_\"");
            appended_ = true;
            appendedAt_ = pos_ + 1;
            // What follows may be binary, so it must not be searched for tags. The end tags of
            // AppendedData and of the elements around it are not read: with appended_ set, each
            // enclosing call returns right after its child.
            pos_ = text_.size();
            return e;
        }
        e.TextBegin = pos_;
        bool textEnded = false;
        for (;;) {
            const std::size_t next = text_.find('<', pos_);
            if (next == std::string_view::npos) {
                doc_.Fail("The file ends early", e.At,
                          "the file ends inside <" + std::string(e.Name) + ">");
            }
            pos_ = next;
            // The text ends at the first "<" of any kind, that of a comment included; characters
            // after it are not part of the range.
            if (!textEnded) {
                e.TextEnd = next;
                textEnded = true;
            }
            if (Ahead("<!--")) {
                SkipPast("-->", "a comment");
            } else if (Ahead("<?")) {
                SkipPast("?>", "an instruction");
            } else if (Ahead("<!")) {
                SkipPast(">", "a declaration");
            } else if (Ahead("</")) {
                const std::size_t at = pos_;
                pos_ += 2;
                const std::string_view name = Name();
                if (name != e.Name) {
                    doc_.Fail(Invalid, at,
                              "</" + std::string(name) + "> closes <" + std::string(e.Name) + ">");
                }
                SkipBlanks();
                if (!Ahead(">")) doc_.Fail(Invalid, pos_, "\">\" was expected here");
                ++pos_;
                return e;
            } else {
                e.Children.push_back(ReadElement(depth + 1));
                if (appended_) return e;
            }
        }
    }

    const Document& doc_;
    std::string_view text_;
    std::size_t pos_ = 0;
    bool appended_ = false;
    std::size_t appendedAt_ = 0;
};

// ---------------------------------------------------------------------------
// The values of a DataArray.

enum class Scalar { Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float32, Float64 };

// Name is matched letter for letter with an array's type attribute, and Size is the width in bytes
// of one value in binary data.
struct ScalarType {
    const char* Name;
    Scalar Type;
    std::size_t Size;
};
constexpr std::array<ScalarType, 10> ScalarTypes{{{"Int8", Scalar::Int8, 1},
                                                  {"UInt8", Scalar::UInt8, 1},
                                                  {"Int16", Scalar::Int16, 2},
                                                  {"UInt16", Scalar::UInt16, 2},
                                                  {"Int32", Scalar::Int32, 4},
                                                  {"UInt32", Scalar::UInt32, 4},
                                                  {"Int64", Scalar::Int64, 8},
                                                  {"UInt64", Scalar::UInt64, 8},
                                                  {"Float32", Scalar::Float32, 4},
                                                  {"Float64", Scalar::Float64, 8}}};

bool IsFloat(Scalar s) { return s == Scalar::Float32 || s == Scalar::Float64; }

// A word of an array's header, widened to 64 bits. `size` is 4 or 8, as LayoutOf sets it from
// header_type.
std::uint64_t LoadWord(const unsigned char* p, std::size_t size, bool swap) {
    return size == 4 ? LoadValue<std::uint32_t>(p, swap) : LoadValue<std::uint64_t>(p, swap);
}

// How the file's data is laid out, from its <VTKFile> element.
struct Layout {
    // The defaults stand for attributes the file leaves out: the byte order of this machine,
    // header words of four bytes, no compression, and raw appended data.
    bool Swap = false;
    std::size_t HeaderSize = 4;
    bool Compressed = false;
    bool Appended = false;
    bool AppendedRaw = true;
    // The offset in the file of the byte after "_", to which the offset attribute of an array is
    // added.
    std::size_t AppendedAt = 0;
};

std::string Quoted(std::string_view name) {
    std::string quoted(1, '"');
    quoted += QuotedToken(std::string(name));
    quoted += '"';
    return quoted;
}

// One array's values, where they are in the file (raw, uncompressed) or
// decoded into memory of their own.
class Values {
public:
    Values() = default;
    Values(Values&&) = default;  // Data stays in Owned's memory
    Values& operator=(Values&&) = default;
    // A copy's Data would still point into the Owned of the object it came from. Moving a vector
    // hands over its buffer, so moved values stay valid.
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;

    Scalar Type = Scalar::Float64;
    std::size_t Size = 8;
    std::size_t Count = 0;
    bool Swap = false;
    // Null is what makes At read from the file instead of from memory.
    const unsigned char* Data = nullptr;  // in Owned; none for raw values
    std::vector<unsigned char> Owned;
    // Where value i is told: at Byte RawAt + i * Size in the file when
    // raw, else at the array's element. Raw values are read from the file
    // where they lie, a chunk at a time.
    bool Raw = false;
    std::uint64_t RawAt = 0;
    bool Ascii = false;
    const Document* Doc = nullptr;
    const Element* Array = nullptr;
    std::string Name;

    double Real(std::size_t i) const {
        const unsigned char* p = At(i, 1);
        switch (Type) {
            case Scalar::Float64:
                return LoadValue<double>(p, Swap);
            case Scalar::Float32:
                return LoadValue<float>(p, Swap);
            default: {
                std::int64_t v = 0;
                if (Type == Scalar::UInt64)
                    return static_cast<double>(LoadValue<std::uint64_t>(p, Swap));
                Integer(i, v);
                return static_cast<double>(v);
            }
        }
    }
    // False for a value no int64 holds (a UInt64 beyond it, a real).
    bool Integer(std::size_t i, std::int64_t& v) const {
        // For raw values this is a read of the file for one value, so Integer serves single
        // lookups, such as the last offset or the value before a job, and Integers serves runs.
        const unsigned char* p = At(i, 1);
        switch (Type) {
            case Scalar::Int8:
                v = static_cast<std::int8_t>(*p);
                return true;
            case Scalar::UInt8:
                v = *p;
                return true;
            case Scalar::Int16:
                v = LoadValue<std::int16_t>(p, Swap);
                return true;
            case Scalar::UInt16:
                v = LoadValue<std::uint16_t>(p, Swap);
                return true;
            case Scalar::Int32:
                v = LoadValue<std::int32_t>(p, Swap);
                return true;
            case Scalar::UInt32:
                v = LoadValue<std::uint32_t>(p, Swap);
                return true;
            case Scalar::Int64:
                v = LoadValue<std::int64_t>(p, Swap);
                return true;
            case Scalar::UInt64: {
                const auto u = LoadValue<std::uint64_t>(p, Swap);
                if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return false;
                v = static_cast<std::int64_t>(u);
                return true;
            }
            default:
                return false;
        }
    }

    // Values first .. first + n - 1 into `out`; false when one is no int64
    // (its index then in `bad`).
    bool Integers(std::size_t first, std::size_t n, std::int64_t* out, std::size_t& bad) const {
        // The type is chosen once for the run, not once for each value. When a UInt64 is too big,
        // the values before `bad` have already been written to `out`, and callers rely on that.
        // For an array of reals `bad` is `first` and nothing is written.
        const unsigned char* p = At(first, n);
        switch (Type) {
            case Scalar::Int8:
                return All<std::int8_t>(p, n, out);
            case Scalar::UInt8:
                return All<std::uint8_t>(p, n, out);
            case Scalar::Int16:
                return All<std::int16_t>(p, n, out);
            case Scalar::UInt16:
                return All<std::uint16_t>(p, n, out);
            case Scalar::Int32:
                return All<std::int32_t>(p, n, out);
            case Scalar::UInt32:
                return All<std::uint32_t>(p, n, out);
            case Scalar::Int64:
                return All<std::int64_t>(p, n, out);
            case Scalar::UInt64:
                for (std::size_t i = 0; i < n; ++i) {
                    const auto u = LoadValue<std::uint64_t>(p + 8 * i, Swap);
                    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                        bad = first + i;
                        return false;
                    }
                    out[i] = static_cast<std::int64_t>(u);
                }
                return true;
            default:
                bad = first;
                return false;
        }
    }
    void Reals(std::size_t first, std::size_t n, double* out) const {
        const unsigned char* p = At(first, n);
        if (Type == Scalar::Float64) {
            for (std::size_t i = 0; i < n; ++i) out[i] = LoadValue<double>(p + 8 * i, Swap);
        } else if (Type == Scalar::Float32) {
            for (std::size_t i = 0; i < n; ++i) out[i] = LoadValue<float>(p + 4 * i, Swap);
        } else {
            // Coordinates or radii stored as whole numbers go through int64 first. Integers fails
            // here only for a UInt64 above the int64 range, since both real types were handled
            // above.
            std::vector<std::int64_t> whole(n);
            std::size_t bad = 0;
            const bool all = Integers(first, n, whole.data(), bad);
            // Integers has called At as well, and for raw values that refills the thread's buffer,
            // so the pointer is fetched anew.
            p = At(first, n);
            for (std::size_t i = 0; i < n; ++i) {
                // Values before `bad` were converted by Integers; the rest are taken straight from
                // their 64-bit words. With first 4,096 and bad 4,100, out[0] to out[3] come from
                // `whole` and out[4] onwards from the file's words. The step of 8 bytes is right
                // because only UInt64 values get there.
                out[i] = all || first + i < bad
                             ? static_cast<double>(whole[i])
                             : static_cast<double>(LoadValue<std::uint64_t>(p + 8 * i, Swap));
            }
        }
    }

    // "Byte 4,096: " or "Line 12, column 7: " for value i.
    std::string Where(std::size_t i) const {
        // With RawAt 4,000 and values of 8 bytes, value 12 lies at 4,000 + 12 * 8 = 4,096. Values
        // from base64 or compressed data have no place of their own in the text, so the last line
        // names their element.
        if (Raw) return MeshSource::AtByte(RawAt + static_cast<std::uint64_t>(i) * Size);
        if (Ascii) return Doc->At(AsciiToken(i));
        return Doc->At(Array->At);
    }
    // "value 7 of the DataArray "offsets""
    std::string Named(std::size_t i) const {
        // Messages count from 1 while i counts from 0.
        return "value " + std::to_string(i + 1) + " of the DataArray " + Quoted(Name);
    }

private:
    // The bytes of values first .. first + n - 1.
    // Raw values are read into a buffer of the calling thread's, valid until
    // its next call, so that parts of one array may be read at once.
    const unsigned char* At(std::size_t first, std::size_t n) const {
        if (Data != nullptr) return Data + first * Size;
        // One buffer for each thread serves all Values objects together, not one for each object.
        // A pointer into the offsets is therefore lost once the same thread reads types, and
        // callers copy the values out before they read another array.
        thread_local std::vector<unsigned char> scratch;
        scratch.resize(n * Size);
        Doc->ReadAt(RawAt + static_cast<std::uint64_t>(first) * Size,
                    reinterpret_cast<char*>(scratch.data()), scratch.size());
        return scratch.data();
    }

    // Used for the types whose whole range fits in an int64, hence the constant result, which the
    // switch in Integers can return as it is.
    template <typename T>
    bool All(const unsigned char* p, std::size_t n, std::int64_t* out) const {
        for (std::size_t i = 0; i < n; ++i) out[i] = LoadValue<T>(p + i * sizeof(T), Swap);
        return true;
    }
    // Walks the text from its beginning to the token with index i, so it is meant for messages and
    // not for reading. Past the last token it gives the end of the text.
    std::size_t AsciiToken(std::size_t i) const {
        const std::string_view text = Doc->Text();
        std::size_t pos = Array->TextBegin;
        for (std::size_t k = 0;; ++k) {
            while (pos < Array->TextEnd && IsBlank(text[pos])) ++pos;
            if (k == i || pos >= Array->TextEnd) return pos;
            while (pos < Array->TextEnd && !IsBlank(text[pos])) ++pos;
        }
    }
};

// The value from 0 to 63 of a character in the standard alphabet, or -1. The padding sign "=" also
// gives -1; Group deals with it before asking here.
int Base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The bytes of one array's data, its header first: in the file itself (raw
// appended data), or decoded from base64 a group of four characters at a
// time, each group with its own padding, since VTK encodes the header of
// compressed data apart from the blocks.
class DataStream {
public:
    // `begin` and `end` are offsets in the file for raw data and indices into the document's text
    // for base64. The name is held by reference, so the string passed in must outlive the stream.
    DataStream(const Document& doc, const std::string& name, std::uint64_t begin, std::uint64_t end,
               bool raw)
        : doc_(doc), name_(name), pos_(begin), end_(end), raw_(raw) {}

    // The next `n` bytes: in the file, or in `store`.
    const unsigned char* Take(std::size_t n, std::vector<unsigned char>& store) {
        const std::uint64_t at = pos_;
        if (raw_) {
            // Skip comes first because it checks that the file holds n bytes; a size the file
            // merely claims then fails before memory is set aside for it.
            Skip(n);
            store.resize(n);
            doc_.ReadAt(at, reinterpret_cast<char*>(store.data()), n);
            return store.data();
        }
        store.clear();
        // No more bytes than the characters left can hold.
        if (n / 3 > (end_ - pos_) / 4 + 1) EndsEarly(at);
        // Memory follows the test above. With 400 characters left, which are 100 groups, a request
        // for 306 bytes fails since 306 / 3 = 102 exceeds 101, while 305 bytes pass that test. The
        // slack allows for bytes of the last group that were not taken yet.
        store.reserve(n);
        while (store.size() < n) {
            // Bytes left over from the last group go out first. If header and data are encoded as
            // one, a header of 4 bytes takes two groups and leaves 2 bytes for the next call. If
            // the header is encoded alone, its second group is padded to 1 byte, nothing is left,
            // and the next call starts with a new group.
            if (next_ < pending_) {
                store.push_back(bytes_[next_++]);
                continue;
            }
            Group(at);
        }
        return store.data();
    }
    // Raw data: passes over `n` bytes the file holds, to be read later.
    void Skip(std::uint64_t n) {
        // Written as a subtraction because pos_ + n could overflow for a huge n, whereas pos_ does
        // not exceed end_.
        if (n > end_ - pos_) {
            throw LocatedError(
                "The file ends early",
                MeshSource::AtByte(pos_) + "the file ends inside the DataArray " + Quoted(name_));
        }
        pos_ += n;
    }
    std::uint64_t Position() const { return pos_; }
    // Where the stream stands, for a failure of what follows.
    std::string Here() const {
        return raw_ ? MeshSource::AtByte(pos_) : doc_.At(static_cast<std::size_t>(pos_));
    }

private:
    [[noreturn]] void EndsEarly(std::uint64_t at) const {
        throw LocatedError("The file ends early", doc_.At(static_cast<std::size_t>(at)) +
                                                      "the data of the DataArray " + Quoted(name_) +
                                                      " ends early");
    }
    // Decodes the next group of four characters into bytes_.
    void Group(std::uint64_t at) {
        const std::string_view text = doc_.Text();
        int digits[4];
        int got = 0, pad = 0;
        while (got < 4) {
            while (pos_ < end_ && IsBlank(text[pos_])) ++pos_;
            // The "<" matters for appended base64, where end_ is the end of the whole text and the
            // end tag follows the last array.
            if (pos_ >= end_ || text[pos_] == '<') EndsEarly(at);
            const char c = text[pos_];
            // A group needs two digits to make even one byte, so "=" counts as padding only from
            // the third place on. Once it has appeared, another digit in the same group is an
            // error.
            if (c == '=' && got >= 2) {
                digits[got++] = 0;
                ++pad;
                ++pos_;
                continue;
            }
            const int d = Base64Digit(c);
            if (d < 0 || pad > 0) {
                doc_.Fail(Invalid, pos_,
                          Quoted(text.substr(pos_, 1)) + " is no base64 character (the DataArray " +
                              Quoted(name_) + ")");
            }
            digits[got++] = d;
            ++pos_;
        }
        // Four digits of 6 bits make 24 bits, which are three bytes. "TWFu" has the digits 19, 22,
        // 5 and 46 and gives 0x4D616E, the letters "Man". "TQ==" has 19 and 16, then two zeros for
        // the padding, and gives 0x4D0000, of which only the first byte counts.
        const std::uint32_t v = (static_cast<std::uint32_t>(digits[0]) << 18) |
                                (static_cast<std::uint32_t>(digits[1]) << 12) |
                                (static_cast<std::uint32_t>(digits[2]) << 6) |
                                static_cast<std::uint32_t>(digits[3]);
        bytes_ = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                  static_cast<unsigned char>(v)};
        pending_ = 3 - pad;
        next_ = 0;
    }

    const Document& doc_;
    const std::string& name_;
    std::uint64_t pos_, end_;  // in the file, or in its text
    bool raw_;
    std::array<unsigned char, 3> bytes_{};  // of the last group
    int pending_ = 0, next_ = 0;
};

#ifdef VELMORA_HAVE_ZLIB
void Inflate(const unsigned char* in, std::size_t inSize, unsigned char* out, std::size_t outSize,
             const std::string& where, const std::string& name, std::uint64_t block) {
    // uncompress takes the room in `out` through this variable and returns in it the number of
    // bytes made. A block that would need more room is reported by its result; one that makes
    // fewer is caught by the comparison below.
    uLongf produced = static_cast<uLongf>(outSize);
    const int result = uncompress(reinterpret_cast<Bytef*>(out), &produced,
                                  reinterpret_cast<const Bytef*>(in), static_cast<uLong>(inSize));
    if (result != Z_OK || produced != outSize) {
        throw LocatedError(
            Invalid,
            where + "block " + std::to_string(block + 1) + " of the DataArray " + Quoted(name) +
                (result == Z_OK ? " holds fewer bytes than its header says" : " is no zlib data"));
    }
}
#endif

// Reads the array `e` of `count` values of `components` each.
Values ReadArray(const Document& doc, const Layout& layout, const Element& e, std::size_t count,
                 std::size_t components) {
    // Whichever way the array is stored, the result holds count * components values, or the
    // function throws. Sizes are compared with what the file can hold before the large buffers are
    // allocated. The result keeps pointers to `doc` and `e`, so both must outlive it.
    Values v;
    v.Doc = &doc;
    v.Array = &e;
    const Attribute* name = e.Find("Name");
    v.Name = name != nullptr ? name->Value : std::string(e.Name);
    const Attribute* type = e.Find("type");
    if (type == nullptr)
        doc.Fail(Invalid, e.At, "the DataArray " + Quoted(v.Name) + " has no type");
    const auto scalar = std::find_if(ScalarTypes.begin(), ScalarTypes.end(),
                                     [&](const ScalarType& s) { return type->Value == s.Name; });
    if (scalar == ScalarTypes.end()) {
        doc.Fail(Unsupported, type->At,
                 "the type " + Quoted(type->Value) + " of the DataArray " + Quoted(v.Name) +
                     " is none of Int8 to UInt64, Float32 and Float64");
    }
    v.Type = scalar->Type;
    v.Size = scalar->Size;
    v.Swap = layout.Swap;
    std::size_t given = 1;
    // An array without this attribute has one component.
    if (const Attribute* n = e.Find("NumberOfComponents")) {
        std::int64_t c = 0;
        if (!ParseWhole(n->Value, c) || c < 1 || c > 1024) {
            doc.Fail(Invalid, n->At,
                     "NumberOfComponents " + Quoted(n->Value) + " is not a count from 1 to 1,024");
        }
        given = static_cast<std::size_t>(c);
    }
    if (given != components) {
        doc.Fail(CountsDisagree, e.At,
                 "the DataArray " + Quoted(v.Name) + " has " + std::to_string(given) +
                     " components, not " + std::to_string(components));
    }
    // At most a count of values the file could hold, so that no product
    // overflows below.
    const std::uint64_t values = static_cast<std::uint64_t>(count) * components;
    if (values * v.Size > std::numeric_limits<std::size_t>::max() / 4) {
        doc.Fail(CountsDisagree, e.At,
                 "the DataArray " + Quoted(v.Name) + " cannot hold its " + std::to_string(values) +
                     " values in memory");
    }
    const Attribute* format = e.Find("format");
    // Without the attribute the array counts as ascii, and that branch returns. The code after it
    // may therefore use `format` without testing it for null.
    const std::string f = format != nullptr ? format->Value : std::string("ascii");
    v.Count = static_cast<std::size_t>(values);

    if (f == "ascii") {
        v.Ascii = true;
        const std::string_view text = doc.Text();
        const bool real = IsFloat(v.Type);
        // Text is parsed straight into the widest type, int64 or double, in this machine's byte
        // order. The declared width and the file's byte order no longer matter after this.
        v.Type = real ? Scalar::Float64 : Scalar::Int64;
        v.Size = 8;
        v.Swap = false;
        // n values need at least n characters and n - 1 blanks between them, so a text of 5
        // characters such as "1 2 3" can hold (5 + 1) / 2 = 3. Testing this first keeps a false
        // count from allocating memory.
        if (values > (e.TextEnd - e.TextBegin + 1) / 2) {
            doc.Fail(CountsDisagree, e.At,
                     "the DataArray " + Quoted(v.Name) + " holds fewer than the " +
                         std::to_string(values) + " values its counts give");
        }
        v.Owned.resize(v.Count * 8);
        std::size_t pos = e.TextBegin, k = 0;
        for (;; ++k) {
            while (pos < e.TextEnd && IsBlank(text[pos])) ++pos;
            if (pos >= e.TextEnd) break;
            std::size_t end = pos;
            while (end < e.TextEnd && !IsBlank(text[end])) ++end;
            // The loop goes on to the end of the text to notice surplus values; this test comes
            // before the copy so that nothing is written behind Owned.
            if (k >= v.Count) {
                doc.Fail(CountsDisagree, pos,
                         "the DataArray " + Quoted(v.Name) + " holds more than the " +
                             std::to_string(values) + " values its counts give");
            }
            if (doc.Source != nullptr) doc.Source->Pace();
            const char* first = text.data() + pos;
            const char* last = text.data() + end;
            bool ok = false;
            if (real) {
                double d = 0;
                // from_chars does not depend on the locale. The token counts as a number only if
                // it is used up to its last character, so "1.5x" fails, and so does a value out of
                // range.
                const auto r = std::from_chars(first, last, d);
                ok = r.ec == std::errc() && r.ptr == last;
                std::memcpy(v.Owned.data() + k * 8, &d, 8);
            } else {
                std::int64_t i = 0;
                // from_chars accepts no plus sign, so one in front of a whole number is stepped
                // over.
                const auto r = std::from_chars(first + (*first == '+' ? 1 : 0), last, i);
                ok = r.ec == std::errc() && r.ptr == last;
                std::memcpy(v.Owned.data() + k * 8, &i, 8);
            }
            if (!ok) {
                InputError error(InvalidNumericInput);
                error.SetWhere(doc.At(pos) + Quoted(text.substr(pos, end - pos)) + " " +
                               TokenProblem(first, last, !real) + " (" + v.Named(k) + ")");
                throw error;
            }
            pos = end;
        }
        if (k < v.Count) {
            doc.Fail(CountsDisagree, e.At,
                     "the DataArray " + Quoted(v.Name) + " holds " + std::to_string(k) +
                         " values, not the " + std::to_string(values) + " its counts give");
        }
        v.Data = v.Owned.data();
        return v;
    }

    std::uint64_t begin = 0, end = 0;
    bool raw = false;
    if (f == "binary") {
        begin = e.TextBegin;
        end = e.TextEnd;
    } else if (f == "appended") {
        if (!layout.Appended) {
            doc.Fail(Invalid, format->At,
                     "the DataArray " + Quoted(v.Name) +
                         " is appended, but the file has no AppendedData");
        }
        const Attribute* offset = e.Find("offset");
        std::int64_t o = 0;
        if (offset == nullptr || !ParseWhole(offset->Value, o) || o < 0) {
            doc.Fail(Invalid, offset != nullptr ? offset->At : e.At,
                     "the DataArray " + Quoted(v.Name) + " has no offset of its appended data");
        }
        // Offsets count from the byte after "_": with that byte at 1,000, offset 240 means byte
        // 1,240. AppendedAt lies within the file, so the subtraction cannot wrap, and comparing
        // this way avoids the sum with a huge offset.
        if (static_cast<std::uint64_t>(o) > doc.FileSize - layout.AppendedAt) {
            doc.Fail(Range, offset->At,
                     "the offset " + offset->Value + " of the DataArray " + Quoted(v.Name) +
                         " lies beyond the end of the file");
        }
        begin = layout.AppendedAt + static_cast<std::uint64_t>(o);
        raw = layout.AppendedRaw;
        // Raw data ends with the file. For base64 the document's text holds the whole file, and
        // the stream stops at the "<" of the end tag.
        end = raw ? doc.FileSize : doc.Bytes.size();
    } else {
        doc.Fail(Unsupported, format->At,
                 "the format " + Quoted(f) + " of the DataArray " + Quoted(v.Name) +
                     " is none of ascii, binary and appended");
    }

    const std::uint64_t bytes = values * v.Size;
    DataStream stream(doc, v.Name, begin, end, raw);
    std::vector<unsigned char> store;
    const std::size_t h = layout.HeaderSize;
    // Kept before anything is taken, so that failures about the header's numbers point to its
    // beginning.
    const std::string headerAt = stream.Here();
    if (!layout.Compressed) {
        // Uncompressed data starts with a single word, its length in bytes. It has to agree
        // exactly with the length that the counts and the type give.
        const std::uint64_t size = LoadWord(stream.Take(h, store), h, layout.Swap);
        if (size != bytes) {
            throw LocatedError(CountsDisagree, headerAt + "the DataArray " + Quoted(v.Name) +
                                                   " holds " + std::to_string(size) +
                                                   " bytes, not the " + std::to_string(bytes) +
                                                   " its counts give");
        }
        // Raw values are not loaded: their place is noted, and Skip makes sure that the file
        // reaches that far. Values::At reads them later in chunks, so a large array needs little
        // memory.
        if (raw) {
            v.Raw = true;
            v.RawAt = stream.Position();
            stream.Skip(bytes);
            return v;
        }
        stream.Take(static_cast<std::size_t>(bytes), store);
        v.Owned = std::move(store);
        v.Data = v.Owned.data();
        return v;
    }

#ifndef VELMORA_HAVE_ZLIB
    throw LocatedError(Unsupported,
                       headerAt + "compressed VTK data is not supported in this build");
#else
    // The header of compressed data begins with three words: the number of blocks, the size of a
    // full block before compression, and that of the last block if it is shorter. One compressed
    // size for each block follows.
    const unsigned char* head = stream.Take(3 * h, store);
    const std::uint64_t blocks = LoadWord(head, h, layout.Swap);
    const std::uint64_t blockSize = LoadWord(head + h, h, layout.Swap);
    const std::uint64_t lastSize = LoadWord(head + 2 * h, h, layout.Swap);
    // A last size of 0 means that the last block is full. Three blocks of 32,768 bytes with a last
    // size of 1,000 make 2 * 32,768 + 1,000 = 66,536 bytes.
    const std::uint64_t total =
        blocks == 0 ? 0 : (blocks - 1) * blockSize + (lastSize != 0 ? lastSize : blockSize);
    if (blocks > bytes + 1 || (blocks > 0 && (lastSize > blockSize || total != bytes)) ||
        (blocks == 0 && bytes != 0)) {
        throw LocatedError(CountsDisagree, headerAt + "the compressed DataArray " + Quoted(v.Name) +
                                               " holds " + std::to_string(blocks == 0 ? 0 : total) +
                                               " bytes, not the " + std::to_string(bytes) +
                                               " its counts give");
    }
    // Each block has at least its size word in the file. The test stands before the vector of
    // sizes is allocated from this number.
    if (blocks > doc.FileSize) {
        throw LocatedError("The file ends early", headerAt + "the file cannot hold the " +
                                                      std::to_string(blocks) +
                                                      " blocks of the DataArray " + Quoted(v.Name));
    }
    std::vector<std::uint64_t> sizes(static_cast<std::size_t>(blocks));
    if (blocks > 0) {
        // This reuses `store`, so `head` is no longer valid from here on; its three words have
        // been read out above.
        const unsigned char* words = stream.Take(static_cast<std::size_t>(blocks * h), store);
        for (std::size_t b = 0; b < sizes.size(); ++b) {
            sizes[b] = LoadWord(words + b * h, h, layout.Swap);
            // The size this block must have once expanded. For 32,768 bytes, 32,768 / 1,032 is 31,
            // so a compressed size below 30 is refused.
            const std::uint64_t out = b + 1 == sizes.size() && lastSize != 0 ? lastSize : blockSize;
            // zlib makes at most 1,032 bytes of one; a larger claim is no data.
            if (sizes[b] > doc.FileSize || out / 1032 > sizes[b] + 1) {
                throw LocatedError(Invalid, headerAt + "block " + std::to_string(b + 1) +
                                                " of the DataArray " + Quoted(v.Name) +
                                                " cannot be as its header says");
            }
        }
    }
    v.Owned.resize(static_cast<std::size_t>(bytes));
    std::vector<unsigned char> blockStore;
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        const std::size_t out =
            static_cast<std::size_t>(b + 1 == sizes.size() && lastSize != 0 ? lastSize : blockSize);
        // Taken before the block is, so that a message names the start of the block and not its
        // end.
        const std::string at = stream.Here();
        const unsigned char* in = stream.Take(static_cast<std::size_t>(sizes[b]), blockStore);
        // Only the last block may be shorter, so block b starts at b * blockSize. As the blocks
        // add up to `bytes`, the last one ends where Owned ends.
        Inflate(in, static_cast<std::size_t>(sizes[b]), v.Owned.data() + b * blockSize, out, at,
                v.Name, b);
        if (doc.Source != nullptr) doc.Source->Pace();
    }
    v.Data = v.Owned.data();
    return v;
#endif
}

// ---------------------------------------------------------------------------

std::int64_t CountAttribute(const Document& doc, const Element& e, const char* name) {
    const Attribute* a = e.Find(name);
    if (a == nullptr) doc.Fail(Invalid, e.At, "<" + std::string(e.Name) + "> has no " + name);
    std::int64_t n = 0;
    // Points are numbered with int32 in the mesh, so larger counts are refused here and the casts
    // in ReadPiece keep their value.
    if (!ParseWhole(a->Value, n) || n < 0 || n > std::numeric_limits<std::int32_t>::max()) {
        doc.Fail(Range, a->At,
                 name + std::string(" ") + Quoted(a->Value) + " is not a count from 0 to " +
                     GroupedDigits(
                         static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())));
    }
    return n;
}

// Accepts a null parent, so the result of Child can be passed on untested. Only direct children
// named DataArray are considered, and the first with the name is taken.
const Element* ArrayNamed(const Element* parent, std::string_view name) {
    if (parent == nullptr) return nullptr;
    for (const Element& e : parent->Children) {
        if (e.Name != "DataArray") continue;
        const Attribute* n = e.Find("Name");
        if (n != nullptr && n->Value == name) return &e;
    }
    return nullptr;
}

// The arrays of a piece's cells, read where they lie.
struct CellArrays {
    // Kept as an element and not yet read, because its number of values is known only from the
    // last offset. Null when the piece has no cells.
    const Element* Connectivity = nullptr;
    Values Offsets, Types;
};

// A big piece read on every core, as far as it holds what VTK's writers
// mostly write: cells with valid offsets and points, and no circles. The
// outcome is that of the reading in order below, which reads the piece
// instead when this gives up (false) or fails anywhere, and says what is
// wrong. Throws ReadingStopped when Between said stop.
bool PieceInParts(const Document& doc, const Layout& layout, std::size_t points, std::size_t cells,
                  const Values& xyz, const CellArrays& arrays, const Element* radiusArray,
                  ForeignMesh& mesh, const ForeignReading& reading) {
    // The radii are read (and so checked) as the reading in order reads them;
    // with them, a vertex cell is a circle, which this leaves to that reading.
    const bool haveRadius = radiusArray != nullptr && points > 0;
    if (haveRadius) ReadArray(doc, layout, *radiusArray, points, 1);
    constexpr std::size_t ItemsAJob = std::size_t{1} << 15;
    // Rounded up: 32,768 items make one job, 32,769 make two, and none make no job.
    const auto jobs = [](std::size_t n) { return (n + ItemsAJob - 1) / ItemsAJob; };
    const Values& offsets = arrays.Offsets;
    const Values& types = arrays.Types;
    std::int64_t corners = 0;
    // If the offsets ascend, the last one is the length of the connectivity. It is fetched first
    // because the workers measure each cell's end against it.
    if (cells > 0 && (!offsets.Integer(cells - 1, corners) || corners < 0 ||
                      static_cast<std::uint64_t>(corners) > doc.FileSize)) {
        return false;
    }

    // Each value of `values` from `first` on, `n` of them, a chunk at a time,
    // with the value before them (0 before the first).
    const auto integers = [](const Values& values, std::size_t first, std::size_t n,
                             std::vector<std::int64_t>& out) {
        // One slot more than asked for, so that cell i of a job runs from out[i] to out[i + 1]
        // even if the cell before it belongs to another job. Offsets 3, 6, 9 give 0, 3, 6, 9 from
        // the first cell on, and 3, 6, 9 for the two cells from the second on.
        out.resize(n + 1);
        std::size_t bad = 0;
        out[0] = 0;
        if (first > 0 && !values.Integer(first - 1, out[0])) return false;
        for (std::size_t done = 0; done < n; done += Chunk) {
            const std::size_t count = std::min(Chunk, n - done);
            if (!values.Integers(first + done, count, out.data() + 1 + done, bad)) return false;
        }
        return true;
    };
    // The cells of a job: how many are triangles, and whether one is
    // anything the reading in order reads otherwise (a circle, a bad count).
    struct Cells {
        std::size_t Triangles = 0;
        std::int64_t Skipped = 0;
        bool AsExpected = true;
        // Compared in the second pass. Only an equal number of triangles keeps a job within the
        // rows set aside for it.
        bool operator==(const Cells&) const = default;
    };
    const std::size_t base = mesh.Nodes.size(), trianglesBefore = mesh.Triangles.size();
    const std::size_t cellJobs = jobs(cells), pointJobs = jobs(points);
    std::vector<Cells> counted(cellJobs);
    // Sized once before the jobs start: the buffer then stays where it is, and each job fills its
    // own range without a lock. Should the piece be given up, ReadPiece cuts the vector back.
    mesh.Nodes.resize(base + points);
    // The number of points a type must have, or 0 for a type that has no fixed number.
    const auto wanted = [](std::int64_t type) -> std::int64_t {
        return type == Triangle ? 3 : type == QuadraticTriangle ? 6 : 0;
    };
    const auto isTriangle = [](std::int64_t type) {
        return type == Triangle || type == QuadraticTriangle || type == LagrangeTriangle;
    };
    // `n` cells from their ends (the one before them first) and types (after
    // a value of no use): each ends where the one before it ends or after it,
    // within the corners, and each triangle has the corners of its type.
    const auto countCells = [&](const std::vector<std::int64_t>& ends,
                                const std::vector<std::int64_t>& kinds, std::size_t n) {
        Cells c;
        // With a start that is not negative, ends that never fall and none beyond the corners,
        // each range is a valid slice of the connectivity. The second pass relies on this when it
        // turns the ends into indices.
        c.AsExpected = ends[0] >= 0;
        for (std::size_t i = 0; i < n && c.AsExpected; ++i) {
            const std::int64_t begin = ends[i], end = ends[i + 1];
            const std::int64_t type = kinds[i + 1];
            if (end < begin || end > corners) {
                c.AsExpected = false;
            } else if (isTriangle(type)) {
                const std::int64_t size = end - begin;
                if ((wanted(type) != 0 && size != wanted(type)) || size < 3) c.AsExpected = false;
                ++c.Triangles;
            } else if (type == Vertex && haveRadius && end - begin == 1) {
                c.AsExpected = false;  // a circle
            } else {
                ++c.Skipped;
            }
        }
        return c;
    };
    // First the points, and the cells counted with their offsets checked.
    RunJobs(
        cellJobs + pointJobs,
        [&](std::size_t job) {
            // Thread-local so that the buffers keep their memory from one job to the next on the
            // same thread.
            thread_local std::vector<std::int64_t> ends, kinds;
            thread_local std::vector<double> coordinates;
            if (job >= cellJobs) {
                // Job numbers below cellJobs are runs of cells, the others runs of points. With 5
                // cell jobs, job 6 is the second run of points and starts at point 32,768.
                const std::size_t first = (job - cellJobs) * ItemsAJob;
                const std::size_t n = std::min(ItemsAJob, points - first);
                coordinates.resize(3 * n);
                xyz.Reals(3 * first, 3 * n, coordinates.data());
                WorldPoint* out = mesh.Nodes.data() + base + first;
                // The mesh is flat: of the three coordinates the first two are kept.
                for (std::size_t i = 0; i < n; ++i)
                    out[i] = {coordinates[3 * i], coordinates[3 * i + 1]};
                return;
            }
            Cells& c = counted[job];
            const std::size_t first = job * ItemsAJob;
            const std::size_t n = std::min(ItemsAJob, cells - first);
            if (!integers(offsets, first, n, ends) || !integers(types, first, n, kinds)) {
                c.AsExpected = false;
                return;
            }
            c = countCells(ends, kinds, n);
        },
        reading);
    // The row where each job's triangles begin, as a running sum, so that jobs can write at once
    // and still keep the file's order. With 10 triangles before and jobs of 4, 0 and 7, the rows
    // are 10, 14, 14 and 21, the last being the new size.
    std::vector<std::size_t> firstRow(cellJobs + 1, trianglesBefore);
    std::int64_t skipped = 0;
    for (std::size_t j = 0; j < cellJobs; ++j) {
        if (!counted[j].AsExpected) return false;
        firstRow[j + 1] = firstRow[j] + counted[j].Triangles;
        skipped += counted[j].Skipped;
    }
    // Without cells, Connectivity is null, so this has to return before it is used below.
    if (cells == 0) {
        mesh.SkippedElements += skipped;
        return true;
    }

    const Values connectivity =
        ReadArray(doc, layout, *arrays.Connectivity, static_cast<std::size_t>(corners), 1);
    mesh.Triangles.resize(firstRow[cellJobs]);
    // Nodes are numbered from 1 across all pieces: with 100 nodes before this piece, its point 0
    // becomes node 101. No circle gets this far, so each point is a node and the shift is the same
    // for all.
    const auto number = static_cast<std::int64_t>(base + 1);
    // Jobs only clear it, so their order does not matter; it is looked at once they are done.
    std::atomic<bool> asExpected{true};
    // Then the triangles, their corners checked and numbered as nodes.
    RunJobs(
        cellJobs,
        [&](std::size_t job) {
            thread_local std::vector<std::int64_t> ends, kinds, corner;
            const std::size_t first = job * ItemsAJob;
            const std::size_t n = std::min(ItemsAJob, cells - first);
            std::size_t bad = 0;
            // Read again, so checked again: a file written meanwhile is read
            // in order.
            if (!integers(offsets, first, n, ends) || !integers(types, first, n, kinds) ||
                countCells(ends, kinds, n) != counted[job]) {
                asExpected = false;
                return;
            }
            // The job's slice of the connectivity starts here, and `corner` holds just this slice,
            // so positions in it are offsets less `from`.
            const auto from = static_cast<std::size_t>(ends[0]);
            corner.resize(static_cast<std::size_t>(ends[n]) - from);
            for (std::size_t done = 0; done < corner.size(); done += Chunk) {
                const std::size_t count = std::min(Chunk, corner.size() - done);
                if (!connectivity.Integers(from + done, count, corner.data() + done, bad)) {
                    asExpected = false;
                    return;
                }
            }
            // Points of cells that will be skipped are checked too, as the reading in order does,
            // so that both accept the same files.
            for (const std::int64_t q : corner) {
                if (q < 0 || static_cast<std::uint64_t>(q) >= points) {
                    asExpected = false;
                    return;
                }
            }
            // Moves on only for triangles. The comparison of the counts above guarantees that it
            // stops at the first row of the next job.
            NodeNumbers* row = mesh.Triangles.data() + firstRow[job];
            for (std::size_t i = 0; i < n; ++i) {
                if (!isTriangle(kinds[i + 1])) continue;
                const std::int64_t* at = corner.data() + (static_cast<std::size_t>(ends[i]) - from);
                *row++ = {static_cast<std::int32_t>(number + at[0]),
                          static_cast<std::int32_t>(number + at[1]),
                          static_cast<std::int32_t>(number + at[2])};
            }
        },
        reading);
    if (!asExpected) return false;
    mesh.SkippedElements += skipped;
    return true;
}

// Adds one piece's points, triangles and circles to `mesh`.
void ReadPiece(const Document& doc, const Layout& layout, const Element& piece, ForeignMesh& mesh,
               const ForeignReading& reading) {
    // The mesh is extended in place, after what earlier pieces left in it. Points and cells are
    // independent: a piece without points needs no Points element, and one without cells needs no
    // Cells.
    const std::int64_t points = CountAttribute(doc, piece, "NumberOfPoints");
    const std::int64_t cells = CountAttribute(doc, piece, "NumberOfCells");
    // Each value takes at least a byte of the file (ASCII at least two).
    const auto fits = [&](std::int64_t n) { return static_cast<std::uint64_t>(n) <= doc.FileSize; };
    if (!fits(points) || !fits(cells)) {
        doc.Fail(CountsDisagree, piece.At,
                 "the file cannot hold the points and cells of this piece");
    }
    // Nodes of the pieces before this one; the piece's own indices are shifted by it at the end.
    const std::size_t base = mesh.Nodes.size();
    if (base + static_cast<std::size_t>(points) >
        static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        doc.Fail(Range, piece.At, "the pieces hold more than 2,147,483,647 points");
    }

    Values xyz;
    if (points > 0) {
        const Element* p = piece.Child("Points");
        const Element* array = p != nullptr ? p->Child("DataArray") : nullptr;
        if (array == nullptr) doc.Fail(Invalid, piece.At, "the piece has no Points");
        xyz = ReadArray(doc, layout, *array, static_cast<std::size_t>(points), 3);
    }
    const Element* cellsElement = piece.Child("Cells");
    Values offsets, types, connectivity;
    std::int64_t corners = 0;
    if (cells > 0) {
        const Element* o = ArrayNamed(cellsElement, "offsets");
        const Element* t = ArrayNamed(cellsElement, "types");
        const Element* c = ArrayNamed(cellsElement, "connectivity");
        if (o == nullptr || t == nullptr || c == nullptr) {
            doc.Fail(Invalid, cellsElement != nullptr ? cellsElement->At : piece.At,
                     "the piece's Cells lack connectivity, offsets or types");
        }
        // The connectivity has to wait, since its length is the last offset.
        offsets = ReadArray(doc, layout, *o, static_cast<std::size_t>(cells), 1);
        types = ReadArray(doc, layout, *t, static_cast<std::size_t>(cells), 1);
    }
    const Element* radiusArray = ArrayNamed(piece.Child("PointData"), "radius");
    // Decided by the size of the whole file, not by that of the piece.
    if (doc.FileSize >= reading.InPartsFrom || doc.InPartsOnly) {
        const std::size_t nodesBefore = mesh.Nodes.size(), trianglesBefore = mesh.Triangles.size();
        const std::int64_t skippedBefore = mesh.SkippedElements;
        CellArrays arrays{cells > 0 ? ArrayNamed(cellsElement, "connectivity") : nullptr,
                          std::move(offsets), std::move(types)};
        try {
            if (PieceInParts(doc, layout, static_cast<std::size_t>(points),
                             static_cast<std::size_t>(cells), xyz, arrays, radiusArray, mesh,
                             reading)) {
                return;
            }
        } catch (const ReadingStopped&) {
            // A stop asked for is no failure of the data. If the handler below caught it, the
            // piece would be read all over again in order.
            throw;
        } catch (...) {
            // read in order below, which tells what is wrong
        }
        if (doc.InPartsOnly) throw NotAsExpected{};
        // Takes back what the attempt has written; otherwise the reading below would add the piece
        // behind its own leftovers and number the nodes wrongly. The offsets and types were moved
        // into `arrays` and are moved back for the same reading.
        mesh.Nodes.resize(nodesBefore);
        mesh.Triangles.resize(trianglesBefore);
        mesh.SkippedElements = skippedBefore;
        offsets = std::move(arrays.Offsets);
        types = std::move(arrays.Types);
    }
    if (cells > 0) {
        std::int64_t last = 0;
        std::array<std::int64_t, Chunk> ends;
        // All offsets are checked before the connectivity is read, as its length depends on the
        // last. An end equal to the one before it is allowed and means a cell without points.
        for (std::size_t first = 0; first < offsets.Count; first += Chunk) {
            const std::size_t n = std::min(Chunk, offsets.Count - first);
            std::size_t bad = 0;
            const bool whole = offsets.Integers(first, n, ends.data(), bad);
            for (std::size_t i = 0; i < n; ++i) {
                // If Integers stopped at `bad`, the values before it are still good and get
                // checked first, so the message names the first value that is wrong.
                if ((whole || first + i < bad) && ends[i] >= last &&
                    static_cast<std::uint64_t>(ends[i]) <= doc.FileSize) {
                    last = ends[i];
                    continue;
                }
                throw LocatedError(Range, offsets.Where(first + i) + offsets.Named(first + i) +
                                              " is no end of a cell after the one before it, at " +
                                              std::to_string(last));
            }
            if (doc.Source != nullptr) doc.Source->Pace();
        }
        corners = last;
        connectivity = ReadArray(doc, layout, *ArrayNamed(cellsElement, "connectivity"),
                                 static_cast<std::size_t>(corners), 1);
    }
    Values radius;
    bool haveRadius = false;
    if (radiusArray != nullptr && points > 0) {
        radius = ReadArray(doc, layout, *radiusArray, static_cast<std::size_t>(points), 1);
        haveRadius = true;
    }

    // A point that only circles use is a circle's centre, no node.
    std::vector<std::uint8_t> use;  // bit 1: a triangle's, bit 2: a circle's
    // In the order of the cells, which becomes the order of the circles. A point named by two
    // vertex cells gives two circles.
    std::vector<std::int64_t> circlePoints;
    const auto badCorner = [&](std::size_t k) {
        throw LocatedError(Range, connectivity.Where(k) + connectivity.Named(k) +
                                      " names a point the piece does not have (it has " +
                                      std::to_string(points) + ", from 0)");
    };
    const std::size_t trianglesBefore = mesh.Triangles.size();
    // At most a triangle a cell, whose types the file holds.
    mesh.Triangles.reserve(trianglesBefore + static_cast<std::size_t>(cells));
    std::array<std::int64_t, Chunk> ends, kinds;
    std::vector<std::int64_t> corner;
    std::int64_t begin = 0;
    for (std::size_t first = 0; first < static_cast<std::size_t>(cells); first += Chunk) {
        if (doc.Source != nullptr) doc.Source->Pace();
        const std::size_t count = std::min(Chunk, static_cast<std::size_t>(cells) - first);
        std::size_t bad = 0;
        offsets.Integers(first, count, ends.data(), bad);  // read whole above
        // Types do not have to be usable. One that no int64 holds becomes -1, which is no type
        // handled here, so its cell is counted as skipped. Entries before `bad` have been filled,
        // and the rest are tried one by one.
        if (!types.Integers(first, count, kinds.data(), bad)) {
            for (std::size_t i = bad - first; i < count; ++i) {
                if (!types.Integer(first + i, kinds[i])) kinds[i] = -1;
            }
        }
        // The chunk's point indices, each checked.
        const auto from = static_cast<std::size_t>(begin);
        const auto to = static_cast<std::size_t>(ends[count - 1]);
        // The slice of the connectivity that belongs to this chunk: `begin` is still the end of
        // the last cell of the chunk before. The ends never fall, so `to` is not below `from`.
        corner.resize(to - from);
        if (!connectivity.Integers(from, to - from, corner.data(), bad)) badCorner(bad);
        for (std::size_t k = 0; k < corner.size(); ++k) {
            if (corner[k] < 0 || corner[k] >= points) badCorner(from + k);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (doc.Source != nullptr) doc.Source->Pace();
            const std::size_t c = first + i;
            const std::int64_t type = kinds[i];
            const std::int64_t n = ends[i] - begin;
            const std::int64_t* at = corner.data() + (static_cast<std::size_t>(begin) - from);
            // Moved on only after n and `at` have been worked out from the old value, and before
            // the branches, so that skipped cells advance it as well.
            begin = ends[i];
            if (type == Triangle || type == QuadraticTriangle || type == LagrangeTriangle) {
                const std::int64_t wanted = type == Triangle            ? 3
                                            : type == QuadraticTriangle ? 6
                                                                        : 0;
                if ((wanted != 0 && n != wanted) || n < 3) {
                    throw LocatedError(CountsDisagree, offsets.Where(c) + "cell " +
                                                           std::to_string(c + 1) + " of type " +
                                                           std::to_string(type) + " has " +
                                                           std::to_string(n) + " points");
                }
                // Indices within the piece, from 0. They become node numbers at the end, when it
                // is known which points are nodes at all.
                const NodeNumbers row{static_cast<std::int32_t>(at[0]),
                                      static_cast<std::int32_t>(at[1]),
                                      static_cast<std::int32_t>(at[2])};
                if (!use.empty()) {
                    for (const std::int32_t q : row) use[static_cast<std::size_t>(q)] |= 1;
                }
                mesh.Triangles.push_back(row);
            } else if (type == Vertex && haveRadius && n == 1) {
                // The marks are set up at the first circle, so a piece without circles does
                // without them and treats each point as a node. The triangles read before that
                // have to be marked now; later ones are marked as they come.
                if (use.empty()) {
                    use.assign(static_cast<std::size_t>(points), 0);
                    for (std::size_t t = trianglesBefore; t < mesh.Triangles.size(); ++t) {
                        for (const std::int32_t q : mesh.Triangles[t])
                            use[static_cast<std::size_t>(q)] |= 1;
                    }
                }
                use[static_cast<std::size_t>(at[0])] |= 2;
                circlePoints.push_back(at[0]);
            } else {
                // Vertex cells end up here as well when the piece has no radii or the cell has
                // more than one point.
                ++mesh.SkippedElements;
            }
        }
    }

    // A grid mostly of other cells keeps no room for triangles it lacks.
    if (mesh.Triangles.size() < mesh.Triangles.capacity() / 2) mesh.Triangles.shrink_to_fit();

    // Nodes: every point but circles' centres, in the file's order.
    std::vector<std::int32_t> nodeOf;
    // From a point's index to its place among the piece's nodes. If point 1 of four is only a
    // circle's centre, this becomes 0, 0, 1, 2 with three nodes; the entry of point 1 is not used,
    // since no triangle names it. Left empty when there are no circles, as both numbers are then
    // equal.
    if (!use.empty()) nodeOf.assign(static_cast<std::size_t>(points), 0);
    mesh.Nodes.reserve(base + static_cast<std::size_t>(points));
    std::vector<double> coordinates(3 * Chunk), radii(Chunk);
    // The centres and radii of the circles' points, by point.
    std::vector<WorldCircle> centre(circlePoints.empty() ? 0 : static_cast<std::size_t>(points));
    for (std::size_t first = 0; first < static_cast<std::size_t>(points); first += Chunk) {
        if (doc.Source != nullptr) doc.Source->Pace();
        const std::size_t count = std::min(Chunk, static_cast<std::size_t>(points) - first);
        xyz.Reals(3 * first, 3 * count, coordinates.data());
        if (!centre.empty()) radius.Reals(first, count, radii.data());
        for (std::size_t i = 0; i < count; ++i) {
            if (doc.Source != nullptr) doc.Source->Pace();
            if (!use.empty()) {
                // The bit is tested here, but the whole value below: a point with 3 is a centre
                // and also a triangle's corner, so it stays a node. A point with 0, which no
                // triangle or circle uses, stays one too.
                if ((use[first + i] & 2) != 0)
                    centre[first + i] = {coordinates[3 * i], coordinates[3 * i + 1], radii[i]};
                if (use[first + i] == 2) continue;
                nodeOf[first + i] = static_cast<std::int32_t>(mesh.Nodes.size() - base);
            }
            mesh.Nodes.push_back({coordinates[3 * i], coordinates[3 * i + 1]});
        }
    }
    const auto first = static_cast<std::int32_t>(base + 1);
    for (std::size_t t = trianglesBefore; t < mesh.Triangles.size(); ++t) {
        for (std::int32_t& q : mesh.Triangles[t]) {
            // With 100 nodes before the piece, `first` is 101, and a point whose place among the
            // nodes is 1 becomes node 102. Only the rows of this piece are changed, since those
            // before it are already numbered.
            q = first + (nodeOf.empty() ? q : nodeOf[static_cast<std::size_t>(q)]);
        }
    }
    mesh.Circles.reserve(mesh.Circles.size() + circlePoints.size());
    for (const std::int64_t p : circlePoints)
        mesh.Circles.push_back(centre[static_cast<std::size_t>(p)]);
}

Layout LayoutOf(const Document& doc, const Element& root, const XmlReader& xml) {
    Layout layout;
    if (const Attribute* order = root.Find("byte_order")) {
        if (order->Value == "BigEndian") {
            // Bytes are swapped only if the file's order differs from that of the machine; the
            // branch below does the same the other way round.
            layout.Swap = std::endian::native == std::endian::little;
        } else if (order->Value == "LittleEndian") {
            layout.Swap = std::endian::native == std::endian::big;
        } else {
            doc.Fail(
                Unsupported, order->At,
                "byte_order " + Quoted(order->Value) + " is neither LittleEndian nor BigEndian");
        }
    }
    if (const Attribute* header = root.Find("header_type")) {
        if (header->Value == "UInt64") {
            layout.HeaderSize = 8;
        } else if (header->Value != "UInt32") {
            doc.Fail(Unsupported, header->At,
                     "header_type " + Quoted(header->Value) + ": UInt32 and UInt64 are read");
        }
    }
    if (const Attribute* compressor = root.Find("compressor")) {
        if (compressor->Value == "vtkZLibDataCompressor") {
            layout.Compressed = true;
        } else if (!compressor->Value.empty()) {
            doc.Fail(Unsupported, compressor->At,
                     "the compressor " + Quoted(compressor->Value) +
                         ": only vtkZLibDataCompressor is read");
        }
    }
    if (xml.HasAppended()) {
        layout.Appended = true;
        layout.AppendedAt = xml.AppendedAt();
        const Element* appended = root.Child("AppendedData");
        // Appended data without an encoding counts as raw. ReadText decides the same way when it
        // cuts the text at "_", and the two must agree: base64 is decoded from the text, so it has
        // to be there in full.
        const Attribute* encoding = appended != nullptr ? appended->Find("encoding") : nullptr;
        if (encoding != nullptr && encoding->Value == "base64") {
            layout.AppendedRaw = false;
        } else if (encoding != nullptr && encoding->Value != "raw") {
            doc.Fail(Unsupported, encoding->At,
                     "the encoding " + Quoted(encoding->Value) + ": raw and base64 are read");
        }
    }
    return layout;
}

// Keeps the separator, so a name can be appended directly: "out/run.pvtu" gives "out/". A bare
// name gives an empty folder, which leaves the path relative to the working directory. Both kinds
// of slash count on each platform.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Declared ahead because ReadDocument opens the pieces of an index file through it, and it calls
// ReadDocument in turn. `piece` is true for such an inner call.
void ReadFile(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading, bool piece,
              bool inPartsOnly);

void ReadDocument(Document& doc, ForeignMesh& mesh, const ForeignReading& reading, bool piece) {
    XmlReader xml(doc);
    // Has to run before LayoutOf, which asks `xml` where the appended data begins. The tree stays
    // in this scope because arrays point to its elements.
    const Element root = xml.Read();
    if (root.Name != "VTKFile") doc.Fail(Invalid, root.At, "the file is no VTKFile");
    const Attribute* type = root.Find("type");
    const std::string kind = type != nullptr ? type->Value : std::string();
    if (kind == "UnstructuredGrid") {
        const Layout layout = LayoutOf(doc, root, xml);
        const Element* grid = root.Child("UnstructuredGrid");
        if (grid == nullptr) doc.Fail(Invalid, root.At, "the file holds no <UnstructuredGrid>");
        for (const Element& e : grid->Children) {
            if (e.Name == "Piece") ReadPiece(doc, layout, e, mesh, reading);
        }
        return;
    }
    // An index file may not be a piece of another. This limits the nesting to one level, so a file
    // that names itself ends in a failure instead of an endless recursion.
    if (kind == "PUnstructuredGrid" && !piece) {
        const Element* grid = root.Child("PUnstructuredGrid");
        if (grid == nullptr) doc.Fail(Invalid, root.At, "the file holds no <PUnstructuredGrid>");
        const std::string folder = FolderOf(doc.Path);
        for (const Element& e : grid->Children) {
            if (e.Name != "Piece") continue;
            const Attribute* source = e.Find("Source");
            if (source == nullptr || source->Value.empty())
                doc.Fail(Invalid, e.At, "the piece names no Source");
            const std::string& s = source->Value;
            // A leading slash of either kind or a drive such as "C:/" makes a path absolute. Other
            // names are relative to the folder of the index file: "p0.vtu" named in "run/all.pvtu"
            // is "run/p0.vtu".
            const bool absolute = s.front() == '/' || s.front() == '\\' ||
                                  (s.size() > 2 && s[1] == ':' && (s[2] == '/' || s[2] == '\\'));
            const std::string piecePath = absolute ? s : folder + s;
            try {
                ReadFile(piecePath, mesh, reading, true, doc.InPartsOnly);
            } catch (LocatedError& error) {
                // The piece's own place, with its name first.
                if (error.Where().starts_with("File: ")) {
                    // A place that starts with "File: " is about reaching the piece, so the
                    // message points to the Source that names it, and substr(6) drops those six
                    // characters. Other places lie inside the piece and just get its name in
                    // front. The error was caught by reference, so the bare throw passes on the
                    // changed one.
                    error.SetWhere(doc.At(source->At) + "the piece " + Quoted(s) + ": " +
                                   error.Where().substr(6));
                } else {
                    error.SetWhere(NameOf(piecePath) + ": " + error.Where());
                }
                throw;
            }
        }
        return;
    }
    doc.Fail(Unsupported, type != nullptr ? type->At : root.At,
             "the VTK file's type " + Quoted(kind) +
                 (piece ? " is no UnstructuredGrid"
                        : " is neither UnstructuredGrid nor PUnstructuredGrid"));
}

// The file's text: up to the "_" of raw appended data, which is read where
// it lies; otherwise the whole file.
void ReadText(Document& doc) {
    // The text is fetched in steps of 65,536 bytes until it is clear whether raw data follows, so
    // that a large binary part is not loaded as text.
    constexpr std::size_t Step = std::size_t{1} << 16;
    std::size_t searched = 0;
    bool whole = false;
    while (doc.Bytes.size() < doc.FileSize) {
        const std::size_t old = doc.Bytes.size();
        // Where size_t is narrower than the file's size, the sum below could wrap; this keeps it
        // under half of what size_t can hold.
        if (doc.FileSize - old > std::numeric_limits<std::size_t>::max() / 2 - old)
            throw std::bad_alloc();
        const auto n = static_cast<std::size_t>(
            whole ? doc.FileSize - old : std::min<std::uint64_t>(Step, doc.FileSize - old));
        doc.Bytes.resize(old + n);
        doc.ReadAt(old, doc.Bytes.data() + old, n);
        if (whole) continue;
        const std::size_t tag = doc.Bytes.find("<AppendedData", searched);
        if (tag == std::string::npos) {
            // The tag may be split between two steps. It has 13 characters, so going back 16 is
            // enough to find it once the rest has come, without searching the whole text again.
            searched = doc.Bytes.size() > 16 ? doc.Bytes.size() - 16 : 0;
            continue;
        }
        searched = tag;
        const std::size_t close = doc.Bytes.find('>', tag);
        // The tag itself, or the blanks before its data, may be cut off by the step. In both cases
        // another step is read, and the search starts again at the tag.
        if (close == std::string::npos) continue;
        std::size_t data = close + 1;
        while (data < doc.Bytes.size() && IsBlank(doc.Bytes[data])) ++data;
        if (data == doc.Bytes.size()) continue;
        const std::string_view tagText(doc.Bytes.data() + tag, close - tag);
        if (doc.Bytes[data] == '_' && tagText.find("base64") == std::string_view::npos) {
            // Keeps the "_" because XmlReader looks for it and takes the byte after it as the
            // start of the data.
            doc.Bytes.resize(data + 1);
            return;
        }
        whole = true;  // text to the end, which the XML reader tells
    }
}

void ReadFile(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading, bool piece,
              bool inPartsOnly) {
    MeshSource source(path, reading.Between);  // with the failures of opening a file
    SystemFile file;
    if (const FileStatus opened = SystemFile::Open(path, file); !opened.Done()) {
        InputError error = InputError::FromFile(opened);
        error.SetWhere("File: " + path);
        throw error;
    }
    // Points to `source` and `file`, which live in this call as the document does. Each piece of
    // an index file gets a set of its own through a nested call.
    Document doc;
    doc.Path = path;
    doc.Source = &source;
    doc.File = &file;
    doc.FileSize = file.Size();
    doc.InPartsOnly = inPartsOnly;
    ReadText(doc);
    source.Pace();
    ReadDocument(doc, mesh, reading, piece);
}

}  // namespace

// A cheap guess from the beginning of a file: after an optional byte order mark and blanks there
// must be a "<", and "<VTKFile" has to lie within `head`. Grids of other VTK types pass as well
// and are refused later by ReadDocument.
bool LooksLikeVtu(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    std::size_t i = 0;
    while (i < head.size() && IsBlank(head[i])) ++i;
    if (i >= head.size() || head[i] != '<') return false;
    return head.find("<VTKFile") != std::string_view::npos;
}

// Adds to what `mesh` already holds. If a later piece fails, the exception leaves what the pieces
// before it have added.
void ReadVtu(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading) {
    ReadFile(path, mesh, reading, false, false);
}

// False means that a piece was not as PieceInParts expects, or that it failed there. The mesh is
// not rolled back in that case and may hold half-written rows, so the caller has to discard it.
// Failures outside that attempt, such as in opening the file, are thrown as usual.
bool ReadVtuInParts(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading) {
    try {
        ReadFile(path, mesh, reading, false, true);
    } catch (const NotAsExpected&) {
        return false;
    }
    return true;
}

// Tells whether this build can expand compressed arrays. Without zlib, ReadArray refuses them as
// unsupported.
bool VtuReadsCompressed() {
#ifdef VELMORA_HAVE_ZLIB
    return true;
#else
    return false;
#endif
}

}  // namespace plotdata
