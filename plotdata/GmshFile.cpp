/*
 * Reads a gmsh mesh, text or binary, of versions 2 to 2.2 and 4.1, and keeps of it the x and y of
 * the nodes and three corners of each triangle. ReadGmsh first hands a big file to ReadGmshInParts
 * and otherwise, or when that gives up, has GmshReader go through it from the start. The format
 * section comes first, because the version, byte order and number size it sets decide how the
 * later sections are read. Nodes must come before elements: the node tags are gathered and indexed
 * first, and each triangle's corners are then turned from tags into rows. What cannot be read is
 * thrown as a LocatedError that says where it lies.
 */
#include "GmshFile.h"

#include <algorithm>
#include <array>

#include "MeshSource.h"

namespace plotdata {

// Drops the UTF-8 byte order mark, three bytes long, that some editors put before the first line.
// A line without it comes back as it was.
std::string_view WithoutMark(std::string_view line) {
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    return line;
}

// Strips spaces, tabs, the carriage return of a CRLF line and other control characters from both
// ends. The cast to unsigned char matters: where char is signed, a byte of 128 or more would be
// negative and pass for a blank. The result is a view into the same characters, valid only as long
// as they are.
std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= 32) line.remove_prefix(1);
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.remove_suffix(1);
    return line;
}

// The number of nodes an element type has, with the type as index into the table: type 2 gives 3,
// type 9 gives 6. The answer is 0 for a type it does not know. The binary readers depend on it for
// the length of a record, so they treat 0 as an error and cannot step over such an element.
int NodesOfElement(std::int64_t type) {
    static constexpr std::array<int, 32> nodes{0,  2,  3,  4,  4, 8, 6,  5,  3,  6, 9,
                                               10, 27, 18, 14, 1, 8, 20, 15, 13, 9, 10,
                                               12, 15, 15, 21, 4, 5, 6,  20, 35, 56};
    if (type >= 0 && type < static_cast<std::int64_t>(nodes.size())) {
        return nodes[static_cast<std::size_t>(type)];
    }
    if (type == 92) return 64;
    if (type == 93) return 125;
    return 0;
}

// Types 9 and 20 to 25 are triangles with further nodes beside the corners. Each type accepted
// here has at least 3 nodes in NodesOfElement, which lets the readers take the first three without
// another check.
bool IsTriangle(std::int64_t type) { return type == 2 || type == 9 || (type >= 20 && type <= 25); }

namespace {

// Title shared by the failures where a section holds more or fewer records than it announced; the
// text shown below it says which.
constexpr const char* CountsDisagree = "The count of a section disagrees with its data";

// Reads one file in one pass, so an object serves for a single call of Read. The mesh is the
// caller's and is filled as the reading goes: after an exception it holds whatever was read until
// then.
class GmshReader {
public:
    // The mesh is kept by reference and must outlive the reader. It should come in empty, since
    // triangles store row numbers counted from the first node this reader adds.
    GmshReader(const std::string& path, ForeignMesh& mesh, const std::function<bool()>& between)
        : source_(path, between), mesh_(mesh) {}

    // Checks the opening line, reads the format, then goes from section to section until the file
    // ends. Each section reader must stop right after its last record, because ExpectEnd looks for
    // the closing line there.
    void Read() {
        std::string_view line;
        // Blanks go first and the mark after them; Trimmed leaves the mark alone, as its bytes are
        // above 32.
        if (!source_.NextContentLine(line) || WithoutMark(Trimmed(line)) != "$MeshFormat") {
            throw LocatedError("The file holds no gmsh mesh",
                               source_.At(line) + "it does not begin with $MeshFormat");
        }
        ReadFormat();
        while (source_.NextLine(line)) {
            const std::string_view name = Trimmed(line);
            if (name.empty()) continue;
            if (name == "$Nodes") {
                if (nodesRead_) Fail(line, "a second $Nodes section; a mesh has one");
                nodesRead_ = true;
                if (version_ == 2) {
                    ReadNodes2();
                } else {
                    ReadNodes4();
                }
                // Build has to run after the last node and before the first RowOf in AddTriangle.
                // A result of 0 or more is a tag that occurs twice, which would leave open which
                // node a triangle means; a negative one means there is none.
                if (const std::int64_t twice = tags_.Build(); twice >= 0) {
                    throw LocatedError(
                        "Two nodes have the same tag",
                        "The $Nodes section gives node tag " + std::to_string(twice) + " twice");
                }
                ExpectEnd("$EndNodes");
            } else if (name == "$Elements") {
                // Corners are looked up as each triangle is read, so without the nodes' tags each
                // of them would seem to be missing.
                if (!nodesRead_) Fail(line, "the $Elements section comes before $Nodes");
                if (elementsRead_) Fail(line, "a second $Elements section; a mesh has one");
                elementsRead_ = true;
                if (version_ == 2) {
                    ReadElements2();
                } else {
                    ReadElements4();
                }
                ExpectEnd("$EndElements");
            } else if (name.front() == '$') {
                // Sections not used here are passed over by name: $Entities is skipped up to
                // $EndEntities. The name is copied because it is a view of the current line, and
                // Skip reads further lines.
                Skip(std::string(name.substr(1)));
            } else {
                Fail(line, "a section such as $Nodes or $Elements was expected here");
            }
        }
    }

private:
    // Throws with the place of `line` put before `what`. The title is the general one unless the
    // caller gives a more exact one, as for counts that disagree.
    [[noreturn]] void Fail(std::string_view line, const std::string& what,
                           const char* message = "Invalid gmsh file") {
        throw LocatedError(message, source_.At(line) + what);
    }

    // Sets version_, binary_, dataSize_ and swap_, which the section readers take as given.
    void ReadFormat() {
        std::string_view line;
        if (!source_.NextContentLine(line)) Fail(line, "the file ends inside $MeshFormat");
        LineFields fields(source_, line, "mesh format");
        const std::string_view version = fields.Next();
        // The version is compared as text, so 4.0 is refused along with anything else not listed.
        // The 2.x versions share one reader; the value 4 stands for 4.1 alone.
        if (version == "4.1") {
            version_ = 4;
        } else if (version == "2" || version == "2.0" || version == "2.1" || version == "2.2") {
            version_ = 2;
        } else {
            fields.Fail("Unsupported gmsh file version", version,
                        "version \"" + QuotedToken(std::string(version)) +
                            "\": versions 2.2 and 4.1 are read");
        }
        const std::int64_t type = fields.Integer("file-type");
        if (type != 0 && type != 1) {
            fields.Fail(
                "Invalid gmsh file", line,
                "file-type " + std::to_string(type) + " is neither 0 (text) nor 1 (binary)");
        }
        binary_ = type == 1;
        dataSize_ = static_cast<int>(fields.Count("data-size", 64));
        // Size 4 is accepted for 4.1 only, where it gives the width of the counts and tags that
        // Size reads in a binary file. Coordinates are read as 8-byte doubles whatever is said
        // here.
        if (dataSize_ != 8 && !(version_ == 4 && dataSize_ == 4)) {
            fields.Fail("Invalid gmsh file", line,
                        "data-size " + std::to_string(dataSize_) + " is not 8");
        }
        if (binary_) {
            // Taken before the value is read, so that a failure names its first byte and not the
            // one after it.
            const std::uint64_t at = source_.Offset();
            // The file stores the number 1 in its own byte order, so it is read unswapped. On a
            // little-endian machine the bytes 00 00 00 01 come out as 0x01000000: the file is of
            // the other order and later values must be swapped. Anything but these two is no valid
            // check.
            const auto one = source_.ReadValue<std::int32_t>(false, "the endianness check");
            if (one == 0x01000000) {
                swap_ = true;
            } else if (one != 1) {
                throw LocatedError("Invalid gmsh file", MeshSource::AtByte(at) +
                                                            "the endianness check reads " +
                                                            std::to_string(one) + ", not 1");
            }
        }
        ExpectEnd("$EndMeshFormat");
    }

    // Checks that a section closes right after the records it announced. With a count of 3 and
    // four node lines, the fourth line turns up here, which is why a wrong line is reported as a
    // count that disagrees.
    void ExpectEnd(const char* end) {
        std::string_view line;
        if (!source_.NextContentLine(line)) {
            throw LocatedError(
                "The file ends early",
                "Line " + std::to_string(source_.LineNumber()) + ": the file ends before " + end);
        }
        if (Trimmed(line) != end) {
            Fail(line, std::string(end) + " was expected here", CountsDisagree);
        }
    }

    // Reads up to the line that is exactly the section's end mark, blanks at its ends aside. What
    // lies between is not looked at, so the content of an unused section cannot make the reading
    // fail.
    void Skip(const std::string& name) {
        const std::string end = "$End" + name;
        std::string_view line;
        while (source_.NextLine(line)) {
            source_.Pace();
            if (Trimmed(line) == end) return;
        }
        throw LocatedError("The file ends early", "Line " + std::to_string(source_.LineNumber()) +
                                                      ": the file ends before " + end);
    }

    // --- Text

    // The next line of a section that has `count` records; `what` names the
    // one expected, for when the section or the file ends first.
    std::string_view SectionLine(const char* record, std::int64_t number, std::int64_t done,
                                 std::int64_t count, const char* records) {
        // NextLine also returns empty lines, so an empty line inside a section is taken for a
        // record and is not passed over.
        std::string_view line;
        if (!source_.NextLine(line)) {
            throw LocatedError("The file ends early",
                               "Line " + std::to_string(source_.LineNumber()) +
                                   ": the file ends before " + Numbered(record, number));
        }
        // Records begin with a number, so a dollar sign means that the section closed too soon. If
        // 5 nodes are announced and $EndNodes follows the third, this is the call for node 4 with
        // `done` at 3, and the message says 3 of 5.
        if (!line.empty() && Trimmed(line).starts_with('$')) {
            Fail(line,
                 "the section ends after " + std::to_string(done) + " of its " +
                     std::to_string(count) + " " + records,
                 CountsDisagree);
        }
        source_.Pace();
        return line;
    }

    // Nodes pass a limit of INT32_MAX because the mesh has 32-bit rows. Elements pass none: only
    // triangles are stored, and AddTriangle limits those.
    std::int64_t CountLine(const char* record, std::int64_t limit = INT64_MAX) {
        std::string_view line;
        if (!source_.NextContentLine(line)) {
            throw LocatedError("The file ends early", "Line " +
                                                          std::to_string(source_.LineNumber()) +
                                                          ": the file ends before the " + record);
        }
        LineFields fields(source_, line, record);
        return fields.Count("count", limit);
    }

    // Reserves for the announced count, but for no more nodes than the rest of the file could
    // hold, so a wrong count cannot claim huge memory. With 1000 bytes left and at least 28 per
    // node, that is 1000 / 28 + 1 = 36 rows. The 1 added covers a last record without its line
    // break.
    void ReserveNodes(std::int64_t count, std::uint64_t smallest) {
        const auto backed = source_.Remaining() / smallest + 1;
        const auto rows = static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(count), backed));
        mesh_.Nodes.reserve(rows);
        tags_.Reserve(rows);
    }

    // The tag and the node are added together so that a tag's row in tags_ remains the row of its
    // node in the mesh. Adding to one without the other would shift the corners of the triangles.
    void AddNode(std::int64_t tag, double x, double y) {
        tags_.Add(tag);
        mesh_.Nodes.push_back({x, y});
    }

    // A triangle by the tags of its corners; `where` tells where corner i lies.
    template <typename Where>
    void AddTriangle(const std::int64_t* corners, std::int64_t element, const Where& where) {
        // `where` is called only on a failure, so no text about places is put together for the
        // triangles that are in order.
        NodeNumbers row;
        for (int i = 0; i < 3; ++i) {
            row[static_cast<std::size_t>(i)] = tags_.RowOf(corners[i]);
            // Row 0 means that no node has this tag.
            if (row[static_cast<std::size_t>(i)] == 0) {
                throw LocatedError("Triangle " + std::to_string(mesh_.Triangles.size() + 1) +
                                       " refers to node " + std::to_string(corners[i]) +
                                       ", which the mesh does not have",
                                   where(i) + "element " + std::to_string(element));
            }
        }
        // Tested before adding, so that exactly 2147483647 triangles still fit and the next one is
        // refused.
        if (mesh_.Triangles.size() == static_cast<std::size_t>(INT32_MAX)) {
            throw LocatedError("Range check error",
                               where(0) + "the mesh has more than 2147483647 triangles");
        }
        mesh_.Triangles.push_back(row);
    }

    void ReadNodes2() {
        const std::int64_t count = CountLine("node count", INT32_MAX);
        if (binary_) {
            // A binary node takes 4 bytes for its tag and 3 times 8 for its coordinates, 28 in
            // all.
            ReserveNodes(count, 28);
            for (std::int64_t k = 1; k <= count; ++k) {
                source_.Pace();
                const auto tag = source_.ReadValue<std::int32_t>(swap_, "node", k);
                const auto x = source_.ReadValue<double>(swap_, "node", k);
                const auto y = source_.ReadValue<double>(swap_, "node", k);
                // The z coordinate is not kept, but it must be read to get to the next node.
                source_.ReadValue<double>(swap_, "node", k);
                AddNode(tag, x, y);
            }
            return;
        }
        // The shortest node line, "1 0 0 0" with its line break, has 8 bytes.
        ReserveNodes(count, 8);
        for (std::int64_t k = 1; k <= count; ++k) {
            // The rest of the line after y is left unread; the next call starts on a new line
            // anyway.
            const std::string_view line = SectionLine("node", k, k - 1, count, "nodes");
            LineFields fields(source_, line, "node", k);
            const std::int64_t tag = fields.Integer("tag");
            const double x = fields.Real("x");
            const double y = fields.Real("y");
            AddNode(tag, x, y);
        }
    }

    // A size_t of 4.1's binary form.
    std::int64_t Size(const char* what, std::int64_t number = -1) {
        // The offset from before the reading, for the message below.
        const std::uint64_t at = source_.Offset();
        std::uint64_t value = dataSize_ == 4
                                  ? source_.ReadValue<std::uint32_t>(swap_, what, number)
                                  : source_.ReadValue<std::uint64_t>(swap_, what, number);
        // The counts are used as signed numbers. A value of 2^63 or more would turn negative in
        // the cast and slip past tests such as `inBlock > count - k`, so it is refused here.
        if (value > static_cast<std::uint64_t>(INT64_MAX)) {
            throw LocatedError("Range check error", MeshSource::AtByte(at) + "a number of " +
                                                        Numbered(what, number) + " is " +
                                                        std::to_string(value));
        }
        return static_cast<std::int64_t>(value);
    }

    // In 4.1 the nodes come in blocks, and a block gives the tags of its nodes first and their
    // coordinates after that. The tags are therefore held in blockTags until the coordinates
    // arrive.
    void ReadNodes4() {
        std::int64_t blocks = 0, count = 0;
        std::string_view header;
        if (binary_) {
            blocks = Size("node header");
            count = Size("node header");
            // The smallest and largest tag, read only to get past them. In the text form they are
            // left unread at the end of the header line.
            Size("node header");
            Size("node header");
        } else {
            if (!source_.NextContentLine(header))
                Fail(header, "the file ends before the node header");
            LineFields fields(source_, header, "node header");
            blocks = fields.Count("numEntityBlocks", INT64_MAX);
            count = fields.Count("numNodes", INT64_MAX);
        }
        if (count > INT32_MAX) {
            throw LocatedError("Range check error", "The $Nodes section announces " +
                                                        std::to_string(count) +
                                                        " nodes; a mesh has at most 2147483647");
        }
        // A binary node has a tag of dataSize_ bytes and three doubles: 32 bytes with size 8, 28
        // with size 4. In text it is a tag line and a coordinate line, at least "1" and "0 0 0"
        // with their line breaks, 8 bytes again.
        ReserveNodes(count, binary_ ? static_cast<std::uint64_t>(dataSize_) + 24 : 8);
        std::int64_t k = 0;  // nodes so far
        std::vector<std::int64_t> blockTags;
        for (std::int64_t b = 1; b <= blocks; ++b) {
            std::int64_t dim = 0, parametric = 0, inBlock = 0;
            if (binary_) {
                dim = source_.ReadValue<std::int32_t>(swap_, "node block", b);
                source_.ReadValue<std::int32_t>(swap_, "node block", b);
                parametric = source_.ReadValue<std::int32_t>(swap_, "node block", b);
                inBlock = Size("node block", b);
            } else {
                const std::string_view line =
                    SectionLine("node block", b, b - 1, blocks, "node blocks");
                LineFields fields(source_, line, "node block", b);
                dim = fields.Integer("entityDim");
                fields.Integer("entityTag");
                parametric = fields.Integer("parametric");
                inBlock = fields.Count("numNodesInBlock", INT64_MAX);
            }
            // Compared by subtraction because k + inBlock could overflow, while k is at most count
            // here. With 10 nodes announced and 6 read, a block of 5 is refused, as only 4 are
            // left.
            if (inBlock > count - k) {
                throw LocatedError(CountsDisagree,
                                   "The nodes of the $Nodes section's blocks are more than its " +
                                       std::to_string(count));
            }
            blockTags.clear();
            if (binary_) {
                // The tags are added one at a time, with no memory reserved for inBlock, so a
                // block larger than the file costs no more than what could be read.
                for (std::int64_t i = 0; i < inBlock; ++i) {
                    source_.Pace();
                    blockTags.push_back(Size("the tag of node", k + i + 1));
                }
                // Parametric nodes carry one more number for each dimension of their entity: on a
                // surface (dim 2) two of them follow z, and the loop below drops three doubles.
                // Miscounting here would put the following nodes out of step. The text form needs
                // none of this, since the rest of its line is ignored.
                const std::int64_t extra =
                    parametric != 0 ? std::clamp<std::int64_t>(dim, 0, 3) : 0;
                for (std::int64_t i = 0; i < inBlock; ++i) {
                    source_.Pace();
                    const std::int64_t node = k + i + 1;
                    const auto x = source_.ReadValue<double>(swap_, "node", node);
                    const auto y = source_.ReadValue<double>(swap_, "node", node);
                    for (std::int64_t e = 0; e < 1 + extra; ++e)
                        source_.ReadValue<double>(swap_, "node", node);
                    AddNode(blockTags[static_cast<std::size_t>(i)], x, y);
                }
            } else {
                for (std::int64_t i = 0; i < inBlock; ++i) {
                    const std::string_view line =
                        SectionLine("node", k + i + 1, k + i, count, "nodes");
                    LineFields fields(source_, line, "node", k + i + 1);
                    blockTags.push_back(fields.Integer("tag"));
                }
                // The second pass over the same nodes, now for their coordinates, so the numbers
                // in the messages start again at k + 1.
                for (std::int64_t i = 0; i < inBlock; ++i) {
                    const std::string_view line =
                        SectionLine("node", k + i + 1, k + i, count, "nodes");
                    LineFields fields(source_, line, "node", k + i + 1);
                    const double x = fields.Real("x");
                    const double y = fields.Real("y");
                    AddNode(blockTags[static_cast<std::size_t>(i)], x, y);
                }
            }
            k += inBlock;
        }
        // Too many nodes were refused block by block; only too few can get here.
        if (k != count) {
            throw LocatedError(CountsDisagree,
                               "The $Nodes section announces " + std::to_string(count) +
                                   " nodes, but its blocks hold " + std::to_string(k));
        }
    }

    // The binary form puts elements in groups under a header with their type, their number and
    // their count of tags. The text form has one self-contained line per element.
    void ReadElements2() {
        const std::int64_t count = CountLine("element count");
        if (binary_) {
            std::int64_t e = 0;
            std::vector<std::int32_t> values;
            while (e < count) {
                const std::uint64_t at = source_.Offset();
                const auto type = source_.ReadValue<std::int32_t>(swap_, "element", e + 1);
                const auto following = source_.ReadValue<std::int32_t>(swap_, "element", e + 1);
                const auto tagCount = source_.ReadValue<std::int32_t>(swap_, "element", e + 1);
                const int nodes = NodesOfElement(type);
                // A type without a known node count leaves the record's length unknown, and
                // negative counts or more elements than are still due make the header meaningless.
                // `at` points to the start of that header.
                if (nodes == 0 || following < 0 || tagCount < 0 || following > count - e) {
                    throw LocatedError("Invalid gmsh file",
                                       MeshSource::AtByte(at) + "element type " +
                                           std::to_string(type) + ", " + std::to_string(following) +
                                           " elements of " + std::to_string(tagCount) +
                                           " tags cannot be read");
                }
                // Length of one element in 32-bit numbers: its own number, its tags, its nodes. A
                // 3-node triangle with 2 tags has 1 + 2 + 3 = 6, or 24 bytes.
                const std::size_t stride =
                    1 + static_cast<std::size_t>(tagCount) + static_cast<std::size_t>(nodes);
                // A count of tags that the rest of the file cannot hold is
                // told before any memory is taken for it.
                if (following == 0) continue;
                // This makes room for one element certain, not for the whole group; the elements
                // are read one after another into the same `values`.
                if (4 * stride > source_.Remaining()) {
                    throw LocatedError("The file ends early", MeshSource::AtByte(source_.Offset()) +
                                                                  "the file ends inside element " +
                                                                  std::to_string(e + 1));
                }
                values.resize(stride);
                // e advances with i, so the outer loop goes on behind this group and the messages
                // name the right element.
                for (std::int32_t i = 0; i < following; ++i, ++e) {
                    source_.Pace();
                    const std::uint64_t elementAt = source_.Offset();
                    for (auto& v : values)
                        v = source_.ReadValue<std::int32_t>(swap_, "element", e + 1);
                    if (!IsTriangle(type)) {
                        ++mesh_.SkippedElements;
                        continue;
                    }
                    // The nodes stand at the end of the record with the corners first. With 2 tags
                    // a 6-node triangle has a length of 9, its corners are values 3, 4 and 5, and
                    // the other three nodes are dropped.
                    const std::int64_t corners[3] = {
                        values[stride - static_cast<std::size_t>(nodes)],
                        values[stride - static_cast<std::size_t>(nodes) + 1],
                        values[stride - static_cast<std::size_t>(nodes) + 2]};
                    // Byte offset of the first corner, so that a failure names the corner and not
                    // the element's start: in the example it lies 4 * 3 = 12 bytes in.
                    const std::uint64_t cornersAt =
                        elementAt + 4 * (stride - static_cast<std::size_t>(nodes));
                    AddTriangle(corners, values[0], [&](int c) {
                        return MeshSource::AtByte(cornersAt + 4 * static_cast<std::uint64_t>(c));
                    });
                }
            }
            return;
        }
        for (std::int64_t e = 1; e <= count; ++e) {
            const std::string_view line = SectionLine("element", e, e - 1, count, "elements");
            LineFields fields(source_, line, "element", e);
            const std::int64_t tag = fields.Integer("elm-number");
            const std::int64_t type = fields.Integer("elm-type");
            // Decided before the rest of the line is parsed, so the tags and nodes of other
            // elements are not checked at all.
            if (!IsTriangle(type)) {
                ++mesh_.SkippedElements;
                continue;
            }
            const std::int64_t tagCount = fields.Count("number-of-tags");
            // Read only to reach the nodes that follow them.
            for (std::int64_t t = 0; t < tagCount; ++t) fields.Integer("tag");
            std::int64_t corners[3];
            std::string_view tokens[3];
            for (int c = 0; c < 3; ++c) {
                static constexpr const char* names[3] = {"node 1", "node 2", "node 3"};
                corners[c] = fields.Integer(names[c]);
                // The piece of the line just read, kept so that an unknown node is reported at its
                // own place.
                tokens[c] = fields.Last();
            }
            AddTriangle(corners, tag, [&](int c) { return source_.At(line, tokens[c]); });
        }
    }

    // Elements come in blocks of one type here, so whether they are triangles is settled once per
    // block. The counts are checked as in ReadNodes4, but without the 32-bit limit, since other
    // elements are only counted.
    void ReadElements4() {
        std::int64_t blocks = 0, count = 0;
        if (binary_) {
            blocks = Size("element header");
            count = Size("element header");
            Size("element header");
            Size("element header");
        } else {
            std::string_view header;
            if (!source_.NextContentLine(header))
                Fail(header, "the file ends before the element header");
            LineFields fields(source_, header, "element header");
            blocks = fields.Count("numEntityBlocks", INT64_MAX);
            count = fields.Count("numElements", INT64_MAX);
        }
        std::int64_t e = 0;
        std::vector<std::uint64_t> values;
        for (std::int64_t b = 1; b <= blocks; ++b) {
            std::int64_t type = 0, inBlock = 0;
            const std::uint64_t blockAt = source_.Offset();
            if (binary_) {
                source_.ReadValue<std::int32_t>(swap_, "element block", b);
                source_.ReadValue<std::int32_t>(swap_, "element block", b);
                type = source_.ReadValue<std::int32_t>(swap_, "element block", b);
                inBlock = Size("element block", b);
            } else {
                const std::string_view line =
                    SectionLine("element block", b, b - 1, blocks, "element blocks");
                LineFields fields(source_, line, "element block", b);
                fields.Integer("entityDim");
                fields.Integer("entityTag");
                type = fields.Integer("elementType");
                inBlock = fields.Count("numElementsInBlock", INT64_MAX);
            }
            if (inBlock > count - e) {
                throw LocatedError(
                    CountsDisagree,
                    "The elements of the $Elements section's blocks are more than its " +
                        std::to_string(count));
            }
            const bool triangle = IsTriangle(type);
            if (binary_) {
                const int nodes = NodesOfElement(type);
                // Only the binary form needs the type to be known, to find where an element ends.
                // In text the lines separate the elements, and a block of an unknown type is
                // counted as skipped.
                if (nodes == 0) {
                    throw LocatedError("Invalid gmsh file",
                                       MeshSource::AtByte(blockAt) + "element type " +
                                           std::to_string(type) + " is none of gmsh's");
                }
                const std::size_t stride = 1 + static_cast<std::size_t>(nodes);
                values.resize(stride);
                for (std::int64_t i = 0; i < inBlock; ++i) {
                    source_.Pace();
                    const std::uint64_t at = source_.Offset();
                    // The whole element is read even when it is not a triangle, because the next
                    // one starts right after it.
                    for (auto& v : values)
                        v = static_cast<std::uint64_t>(Size("element", e + i + 1));
                    if (!triangle) continue;
                    const std::int64_t corners[3] = {static_cast<std::int64_t>(values[1]),
                                                     static_cast<std::int64_t>(values[2]),
                                                     static_cast<std::int64_t>(values[3])};
                    // Corner c comes after the element's tag and c other corners: with 8-byte
                    // numbers the third one (c = 2) starts 8 * 3 = 24 bytes in.
                    AddTriangle(corners, static_cast<std::int64_t>(values[0]), [&](int c) {
                        return MeshSource::AtByte(at + static_cast<std::uint64_t>(dataSize_) *
                                                           static_cast<std::uint64_t>(1 + c));
                    });
                }
            } else {
                for (std::int64_t i = 0; i < inBlock; ++i) {
                    const std::string_view line =
                        SectionLine("element", e + i + 1, e + i, count, "elements");
                    // The line has been taken from the source by now, so the count of lines stays
                    // right without parsing it.
                    if (!triangle) continue;
                    LineFields fields(source_, line, "element", e + i + 1);
                    const std::int64_t tag = fields.Integer("elementTag");
                    std::int64_t corners[3];
                    std::string_view tokens[3];
                    for (int c = 0; c < 3; ++c) {
                        static constexpr const char* names[3] = {"nodeTag 1", "nodeTag 2",
                                                                 "nodeTag 3"};
                        corners[c] = fields.Integer(names[c]);
                        tokens[c] = fields.Last();
                    }
                    AddTriangle(corners, tag, [&](int c) { return source_.At(line, tokens[c]); });
                }
            }
            // Added once for the block, after its elements were read; the loops above leave the
            // count alone.
            if (!triangle) mesh_.SkippedElements += inBlock;
            e += inBlock;
        }
        if (e != count) {
            throw LocatedError(CountsDisagree,
                               "The $Elements section announces " + std::to_string(count) +
                                   " elements, but its blocks hold " + std::to_string(e));
        }
    }

    MeshSource source_;
    ForeignMesh& mesh_;
    // 2 for the 2.x versions, 4 for 4.1; 0 until ReadFormat has run.
    int version_ = 0;
    bool binary_ = false;
    int dataSize_ = 8;
    // True when the binary numbers are of the other byte order than this machine's.
    bool swap_ = false;
    bool nodesRead_ = false;
    bool elementsRead_ = false;
    // Filled by AddNode, indexed by Build at the end of $Nodes, and from then on only asked
    // through RowOf.
    NodeTags tags_;
};

}  // namespace

// A quick look at the start of a file, which skips the mark and blanks. It accepts anything that
// begins with $MeshFormat; Read is stricter and wants that word alone on its line.
bool LooksLikeGmsh(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    while (!head.empty() && static_cast<unsigned char>(head.front()) <= 32) head.remove_prefix(1);
    return head.starts_with("$MeshFormat");
}

void ReadGmsh(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading) {
    // A big file on every core, as far as it is as expected; otherwise, and
    // to say what is wrong with it, in order.
    SystemFile file;
    // A file that cannot be opened is no failure yet: it goes on to GmshReader, which is given the
    // same path.
    if (SystemFile::Open(path, file).Done() && file.Size() >= reading.InPartsFrom) {
        file.Close();
        if (ReadGmshInParts(path, mesh, reading)) return;
        // The attempt in parts may have left nodes or triangles behind. They have to go, since
        // GmshReader appends to the mesh and counts its rows from the first node it reads itself.
        mesh = {};
    }
    GmshReader(path, mesh, reading.Between).Read();
}

}  // namespace plotdata
