// gmsh's files read on every core: the whole file in memory, its structure
// (headers, blocks, section ends) walked in order, and the bulk of it, the
// lines or the binary records of nodes and elements, read in parts at once
// into their places in the tables. It takes exactly what the reading in
// order (GmshFile.cpp) takes; at anything else it gives up (NotAsExpected)
// and leaves the file to that reading, which says what is wrong.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

#include "GmshFile.h"
#include "MeshParts.h"
#include "MeshSource.h"
#include "SystemFile.h"

namespace plotdata {

namespace {

// The jobs cut a section into runs of at most 32768 records: 100000 lines become three full jobs
// and a fourth of 1696.
constexpr std::size_t LinesAJob = std::size_t{1} << 15;
constexpr std::size_t RecordsAJob = std::size_t{1} << 15;

// Used for syntax, ranges and failed reads alike. ReadGmshInParts turns the exception into false,
// so no message is made here.
void Require(bool holds) {
    if (!holds) throw NotAsExpected{};
}

// A job of a section: `Count` records from `First` (a line, or a byte), the
// first of them the `Row`-th of its table.
struct Job {
    // Tags and Coordinates are the two halves of a 4.1 node block, while NodeRecords2 holds both
    // in one record. Elements2 is for 2.2's text, where each line names its own element type; its
    // jobs use Row as the number of a chunk, not of a table row.
    enum Kind { Tags, Coordinates, Triangles, Skipped, NodeRecords2, Elements2 } What;
    std::size_t First = 0, Count = 0, Row = 0;
    std::size_t Stride = 0;   // binary: bytes a record; Coordinates: doubles after x, y
    std::size_t Corners = 0;  // binary: where the corners begin in a record, in values
};

// Works in two phases: the walk on the calling thread checks the structure, sizes the tables and
// queues jobs, and the jobs then fill the tables. Jobs keep row numbers rather than pointers, so a
// table may be sized after they are queued, but not while they run. The file, mesh and reading are
// held by pointer or reference and must outlive the object.
class InParts {
public:
    // The file in memory (text), or open, to be read where needed (binary).
    InParts(const WholeFile& file, ForeignMesh& mesh, const ForeignReading& reading)
        : whole_(&file), text_(file.Text()), size_(file.Size), mesh_(mesh), reading_(reading) {}
    // Here whole_ and text_ stay empty. A file_ that is not null tells LineAt, Bytes and JobBytes
    // to read from the file instead of from memory.
    InParts(const SystemFile& file, ForeignMesh& mesh, const ForeignReading& reading)
        : file_(&file),
          size_(static_cast<std::size_t>(file.Size())),
          mesh_(mesh),
          reading_(reading) {}

    // Walks the file first and then runs what is still queued. When elements were met, the node
    // jobs have already run in TagsKnown, so what remains is the element jobs.
    void Read() {
        // The format, then whether the rest is text or binary.
        std::size_t at = 0;
        // A byte-order mark is accepted before this first line only; the later section names are
        // compared without taking one off.
        Require(WithoutMark(Trimmed(ContentAt(at))) == "$MeshFormat");
        FieldCursor format{ContentAt(at)};
        const std::string_view version = format.Next();
        if (version == "4.1") {
            version_ = 4;
        } else {
            // Whatever is neither 4.1 nor one of these spellings, 4.0 for instance, is left to the
            // reading in order.
            Require(version == "2" || version == "2.0" || version == "2.1" || version == "2.2");
            version_ = 2;
        }
        std::int64_t type = 0, size = 0;
        Require(format.Whole(type) && (type == 0 || type == 1) && format.Whole(size));
        // Sizes of 4 bytes are taken with 4.1 only; the 2.x versions must state 8.
        Require(size == 8 || (version_ == 4 && size == 4));
        binary_ = type == 1;
        dataSize_ = static_cast<std::size_t>(size);
        if (binary_) {
            Require(at + 4 <= size_);
            // The file holds the number 1 in its own byte order. Loaded as it stands, it is 1 when
            // that order is this machine's and 0x01000000 when the four bytes are reversed, and
            // then every later value is swapped.
            const auto one = LoadValue<std::int32_t>(Bytes(at, 4), false);
            Require(one == 1 || one == 0x01000000);
            swap_ = one != 1;
            at += 4;
            ReadBinary(at);
        } else {
            // IsBinary chose how the file was opened before this line was parsed in full. Should
            // the two disagree, there is no text in memory to index. The other way round works:
            // binary data held in memory is read through text_.
            Require(file_ == nullptr);  // text is read whole
            lines_.emplace(*whole_);
            ReadText(LineAfter(at));
        }
        RunJobs(
            jobs_.size(), [this](std::size_t i) { Do(jobs_[i]); }, reading_);
        // Only the text of 2.2 fills chunks_. Its triangle table has no size until the element
        // jobs have counted their triangles, so joining must come after RunJobs.
        if (!chunks_.empty()) JoinChunks();
    }

private:
    // --- Text, line by line through the index

    // The line after byte `at` is the index's line number...
    std::size_t LineAfter(std::size_t at) const {
        return static_cast<std::size_t>(
            std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    }
    // The next line that holds more than blanks, from line `i` on.
    std::string_view ContentLine(std::size_t& i) const {
        // On return `i` is one past the line handed out. Running out of lines throws, so callers
        // need not test for an empty result.
        for (; i < lines_->Count(); ++i) {
            const std::string_view line = lines_->Line(i);
            if (!Trimmed(line).empty()) {
                ++i;
                return line;
            }
        }
        throw NotAsExpected{};
    }
    // A missing field, a negative number and one above `limit` are all refused, so callers may
    // cast the result to an unsigned type.
    std::int64_t CountOf(FieldCursor& fields, std::int64_t limit = INT64_MAX) const {
        std::int64_t value = 0;
        Require(fields.Whole(value) && value >= 0 && value <= limit);
        return value;
    }

    // Expects at most one $Nodes and one $Elements, in that order, because the corners of the
    // elements are looked up among the node tags.
    void ReadText(std::size_t i) {
        Require(Trimmed(ContentLine(i)) == "$EndMeshFormat");
        while (i < lines_->Count()) {
            const std::string_view name = Trimmed(lines_->Line(i++));
            if (name.empty()) continue;
            if (name == "$Nodes") {
                Require(!nodesRead_);
                nodesRead_ = true;
                i = version_ == 2 ? TextNodes2(i) : TextNodes4(i);
                Require(Trimmed(ContentLine(i)) == "$EndNodes");
            } else if (name == "$Elements") {
                Require(nodesRead_ && !elementsRead_);
                elementsRead_ = true;
                // Must come before the elements are walked: it runs the node jobs and empties
                // jobs_, and the element jobs need the finished lookup.
                TagsKnown();
                i = version_ == 2 ? TextElements2(i) : TextElements4(i);
                Require(Trimmed(ContentLine(i)) == "$EndElements");
            } else {
                // Any other section is passed over up to its own $End line, without a look at what
                // it holds. If that line never comes, the file is refused.
                Require(name.front() == '$');
                const std::string end = "$End" + std::string(name.substr(1));
                for (;; ++i) {
                    Require(i < lines_->Count());
                    if (Trimmed(lines_->Line(i)) == end) break;
                }
                ++i;
            }
        }
        // Without elements nothing has built the lookup yet. Doing it here puts the node tags
        // through the same check as in a file with elements.
        if (nodesRead_ && !elementsRead_) TagsKnown();
    }

    // Records of one line each, from line `i` on: `count` of them, in jobs.
    std::size_t Lines(std::size_t i, std::size_t count, Job::Kind what, std::size_t row,
                      std::size_t extra = 0) {
        // `i` never exceeds the line count, so the subtraction cannot wrap. The records are taken
        // from consecutive lines: a blank line among the nodes is not passed over but fails in its
        // job.
        Require(count <= lines_->Count() - i);
        for (std::size_t done = 0; done < count; done += LinesAJob) {
            jobs_.push_back(
                {what, i + done, std::min(LinesAJob, count - done), row + done, extra, 0});
        }
        return i + count;
    }

    // Called once the number of triangles is known and before any job writes to the table.
    void SizeTriangles(std::size_t count) {
        mesh_.Triangles.resize(count);
        AdviseLargeTable(mesh_.Triangles.data(), count * sizeof(NodeNumbers));
    }

    // Nodes and tags_ are parallel tables: row k of one belongs to row k of the other. The limit
    // is there because rows are handled as 32-bit numbers.
    void SizeNodes(std::int64_t count) {
        Require(count <= INT32_MAX);
        mesh_.Nodes.resize(static_cast<std::size_t>(count));
        AdviseLargeTable(mesh_.Nodes.data(), mesh_.Nodes.size() * sizeof(WorldPoint));
        tags_.resize(static_cast<std::size_t>(count));
    }

    std::size_t TextNodes2(std::size_t i) {
        FieldCursor header{ContentLine(i)};
        const std::int64_t count = CountOf(header, INT32_MAX);
        // Both limits are tested before SizeNodes, so a header cannot make the tables larger than
        // the text could fill: 600 bytes allow for 100 nodes at most.
        Require(static_cast<std::uint64_t>(count) <= lines_->Count() - i);
        Require(static_cast<std::uint64_t>(count) <= text_.size() / 6);  // "1 0 0\n" at least
        SizeNodes(count);
        return Lines(i, static_cast<std::size_t>(count), Job::NodeRecords2, 0);
    }

    // A block lists all its tags first and then all its coordinates, so two sets of jobs fill the
    // same rows. Blocks of 3 and 2 nodes give rows 0 to 2 and rows 3 to 4, and k ends at 5.
    std::size_t TextNodes4(std::size_t i) {
        FieldCursor header{ContentLine(i)};
        const std::int64_t blocks = CountOf(header), count = CountOf(header);
        // A node takes two lines, "1\n" and "0 0\n" at least.
        Require(count <= INT32_MAX && static_cast<std::uint64_t>(count) <= text_.size() / 6);
        SizeNodes(count);
        std::size_t k = 0;
        for (std::int64_t b = 0; b < blocks; ++b) {
            Require(i < lines_->Count());
            FieldCursor block{lines_->Line(i++)};
            std::int64_t dim = 0, entity = 0, parametric = 0;
            Require(block.Whole(dim) && block.Whole(entity) && block.Whole(parametric));
            const std::int64_t inBlock = CountOf(block);
            // k never passes count, so the difference cannot wrap, and no job is queued for a row
            // beyond the tables.
            Require(static_cast<std::uint64_t>(inBlock) <= static_cast<std::uint64_t>(count) - k);
            const auto n = static_cast<std::size_t>(inBlock);
            i = Lines(i, n, Job::Tags, k);
            i = Lines(i, n, Job::Coordinates, k);
            k += n;
        }
        // With fewer nodes than announced, the last rows would keep the values they were sized
        // with, so the sum must match exactly.
        Require(k == static_cast<std::size_t>(count));
        return i;
    }

    // How many triangles come before a given line is unknown until the lines are parsed, so a job
    // cannot be given its place in the table. Each job collects into its own chunk instead, and
    // JoinChunks puts them together: 70000 elements make three jobs with chunks 0, 1 and 2.
    std::size_t TextElements2(std::size_t i) {
        FieldCursor header{ContentLine(i)};
        const std::int64_t count = CountOf(header);
        Require(static_cast<std::uint64_t>(count) <= lines_->Count() - i);
        const std::size_t first = jobs_.size();
        const std::size_t end = Lines(i, static_cast<std::size_t>(count), Job::Elements2, 0);
        // All chunks exist before any job runs. The vector then keeps its place while each worker
        // appends to its own chunk.
        chunks_.resize(jobs_.size() - first);
        for (std::size_t j = first; j < jobs_.size(); ++j) jobs_[j].Row = j - first;  // its chunk
        return end;
    }

    // The type stands in the block's header, so the walk knows where each block's triangles go
    // without parsing their lines. Blocks of 20 triangles, 10 lines and 5 triangles fill rows 0 to
    // 19 and 20 to 24, and add 10 to the skipped elements.
    std::size_t TextElements4(std::size_t i) {
        FieldCursor header{ContentLine(i)};
        const std::int64_t blocks = CountOf(header), count = CountOf(header);
        std::size_t e = 0, t = 0;
        for (std::int64_t b = 0; b < blocks; ++b) {
            Require(i < lines_->Count());
            FieldCursor block{lines_->Line(i++)};
            std::int64_t dim = 0, entity = 0, type = 0;
            Require(block.Whole(dim) && block.Whole(entity) && block.Whole(type));
            const std::int64_t inBlock = CountOf(block);
            Require(static_cast<std::uint64_t>(inBlock) <= static_cast<std::uint64_t>(count) - e);
            const auto n = static_cast<std::size_t>(inBlock);
            if (IsTriangle(type)) {
                i = Lines(i, n, Job::Triangles, t);
                t += n;
            } else {
                // An element type unknown to NodesOfElement is no obstacle in text, as every
                // record is one line whatever its length. In binary the record's size depends on
                // the type.
                i = Lines(i, n, Job::Skipped, 0);
                mesh_.SkippedElements += inBlock;
            }
            e += n;
        }
        Require(e == static_cast<std::size_t>(count) && t <= INT32_MAX);
        SizeTriangles(t);
        return i;
    }

    // --- Binary, the structure walked byte by byte, the records in jobs

    // The next line from byte `at` on, as the reading in order sees it.
    std::string_view LineAt(std::size_t& at) const {
        // Asking for a line at the end of the file throws. The loops that look for a section's end
        // rely on this to stop.
        Require(at < size_);
        std::string_view line;
        std::size_t feed = size_;
        if (file_ == nullptr) {
            feed = std::min(text_.find('\n', at), size_);
            line = text_.substr(at, feed - at);
        } else {
            // Read on until a line feed, as far as the reading in order reads a line.
            line_.clear();
            // `feed` keeps the value size_ until a line feed is found, so the loop ends at the
            // first feed or at the end of the file. Bytes read beyond the feed are dropped and
            // read again by whoever needs them.
            for (std::size_t from = at; from < size_ && feed == size_;) {
                Require(line_.size() < (std::size_t{64} << 20));
                const std::size_t length = std::min<std::size_t>(4096, size_ - from);
                const std::string_view chunk(Bytes(from, length), length);
                const std::size_t found = chunk.find('\n');
                line_.append(chunk.substr(0, std::min(found, chunk.size())));
                if (found != std::string_view::npos) feed = from + found;
                from += chunk.size();
            }
            // For a file read on demand the result points into line_ and lasts only until the next
            // call.
            line = line_;
        }
        // A last line without a feed leaves `at` at size_, never past it.
        at = std::min(feed + 1, size_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }
    // There is no end condition of its own: when only blank lines remain, LineAt throws.
    std::string_view ContentAt(std::size_t& at) const {
        for (;;) {
            const std::string_view line = LineAt(at);
            if (!Trimmed(line).empty()) return line;
        }
    }
    template <typename T>
    T Value(std::size_t& at) const {
        // `at` stays within size_ throughout the walk, so the subtraction cannot wrap; the sum `at
        // + sizeof(T)` is formed only after this test.
        Require(sizeof(T) <= size_ - at);
        const T value = LoadValue<T>(Bytes(at, sizeof(T)), swap_);
        at += sizeof(T);
        return value;
    }
    // Reads one of 4.1's counts, 4 or 8 bytes wide as the format line said, and refuses what a
    // signed 64-bit number cannot hold.
    std::int64_t Size(std::size_t& at) const {
        const std::uint64_t value =
            dataSize_ == 4 ? Value<std::uint32_t>(at) : Value<std::uint64_t>(at);
        Require(value <= static_cast<std::uint64_t>(INT64_MAX));
        return static_cast<std::int64_t>(value);
    }
    // `count` records of `stride` bytes from `at` on, in jobs.
    std::size_t Records(std::size_t at, std::size_t count, std::size_t stride, Job::Kind what,
                        std::size_t row, std::size_t corners = 0) {
        // Dividing avoids a product that could overflow. With 100 bytes left and records of 28, at
        // most 3 are accepted, so the position returned stays within the file.
        Require(stride == 0 || count <= (size_ - at) / stride);
        for (std::size_t done = 0; done < count; done += RecordsAJob) {
            jobs_.push_back({what, at + done * stride, std::min(RecordsAJob, count - done),
                             row + done, stride, corners});
        }
        return at + count * stride;
    }

    void ReadBinary(std::size_t at) {
        // The 4-byte number before this is followed by a line feed, which reads as an empty line;
        // ContentAt passes over it. The same happens after the records of nodes and elements.
        Require(Trimmed(ContentAt(at)) == "$EndMeshFormat");
        while (at < size_) {
            const std::string_view name = Trimmed(LineAt(at));
            if (name.empty()) continue;
            if (name == "$Nodes") {
                Require(!nodesRead_);
                nodesRead_ = true;
                at = version_ == 2 ? BinaryNodes2(at) : BinaryNodes4(at);
                Require(Trimmed(ContentAt(at)) == "$EndNodes");
            } else if (name == "$Elements") {
                Require(nodesRead_ && !elementsRead_);
                elementsRead_ = true;
                TagsKnown();
                at = version_ == 2 ? BinaryElements2(at) : BinaryElements4(at);
                Require(Trimmed(ContentAt(at)) == "$EndElements");
            } else {
                Require(name.front() == '$');
                // The name is copied into `end` because it may point into line_, which the next
                // LineAt overwrites.
                const std::string end = "$End" + std::string(name.substr(1));
                while (Trimmed(LineAt(at)) != end) {
                }
            }
        }
        if (nodesRead_ && !elementsRead_) TagsKnown();
    }

    std::size_t BinaryNodes2(std::size_t at) {
        FieldCursor header{ContentAt(at)};
        const std::int64_t count = CountOf(header, INT32_MAX);
        // A record is a 4-byte tag and three doubles: 4 + 24 = 28 bytes.
        Require(static_cast<std::uint64_t>(count) <= (size_ - at) / 28);
        SizeNodes(count);
        return Records(at, static_cast<std::size_t>(count), 28, Job::NodeRecords2, 0);
    }

    std::size_t BinaryNodes4(std::size_t at) {
        // The header is four sizes. The last two are read only to move past them, though they too
        // must fit in 63 bits.
        const std::int64_t blocks = Size(at), count = Size(at);
        Size(at), Size(at);
        // Each node takes a tag and at least three doubles, which bounds the count before the
        // tables are sized.
        Require(count <= INT32_MAX &&
                static_cast<std::uint64_t>(count) <= (size_ - at) / (dataSize_ + 24));
        SizeNodes(count);
        std::size_t k = 0;
        for (std::int64_t b = 0; b < blocks; ++b) {
            const auto dim = Value<std::int32_t>(at);
            Value<std::int32_t>(at);
            const auto parametric = Value<std::int32_t>(at);
            const std::int64_t inBlock = Size(at);
            Require(static_cast<std::uint64_t>(inBlock) <= static_cast<std::uint64_t>(count) - k);
            const auto n = static_cast<std::size_t>(inBlock);
            // Parametric nodes carry one more double for each dimension of their entity. On a
            // surface, dim 2, a record has 8 * (3 + 2) = 40 bytes. The clamp keeps the stride
            // between 24 and 48 whatever the file says.
            const std::size_t extra =
                parametric != 0 ? static_cast<std::size_t>(std::clamp(dim, 0, 3)) : 0;
            at = Records(at, n, dataSize_, Job::Tags, k);
            at = Records(at, n, 8 * (3 + extra), Job::Coordinates, k);
            k += n;
        }
        Require(k == static_cast<std::size_t>(count));
        return at;
    }

    // Elements come in runs, each behind three 32-bit numbers: type, how many follow, and tags per
    // element. The runs go on until their sum reaches the count. A run of none still moves `at` by
    // 12 bytes, so the loop ends at the latest with the file.
    std::size_t BinaryElements2(std::size_t at) {
        FieldCursor header{ContentAt(at)};
        const std::int64_t count = CountOf(header);
        std::int64_t e = 0;
        std::size_t t = 0;
        while (e < count) {
            const auto type = Value<std::int32_t>(at);
            const auto following = Value<std::int32_t>(at);
            const auto tagCount = Value<std::int32_t>(at);
            const int nodes = NodesOfElement(type);
            // A type of unknown node count gives no record size, and the walk could not find the
            // next run.
            Require(nodes != 0 && following >= 0 && tagCount >= 0 && following <= count - e);
            // A record is the element's number, its tags and its nodes. For a 3-node triangle with
            // 2 tags that is 1 + 2 + 3 = 6 values, or 24 bytes, with the corners from value 3 on,
            // at byte 12.
            const std::size_t values =
                1 + static_cast<std::size_t>(tagCount) + static_cast<std::size_t>(nodes);
            const auto n = static_cast<std::size_t>(following);
            if (IsTriangle(type)) {
                at = Records(at, n, 4 * values, Job::Triangles, t,
                             values - static_cast<std::size_t>(nodes));
                t += n;
            } else {
                at = Records(at, n, 4 * values, Job::Skipped, 0);
                mesh_.SkippedElements += following;
            }
            e += following;
        }
        Require(t <= INT32_MAX);
        SizeTriangles(t);
        return at;
    }

    // Records here hold no tags besides the element's own, so the corners begin at value 1. With
    // 8-byte sizes a 3-node triangle takes 8 * (1 + 3) = 32 bytes and its first corner stands at
    // byte 8.
    std::size_t BinaryElements4(std::size_t at) {
        const std::int64_t blocks = Size(at), count = Size(at);
        Size(at), Size(at);
        std::size_t e = 0, t = 0;
        for (std::int64_t b = 0; b < blocks; ++b) {
            Value<std::int32_t>(at);
            Value<std::int32_t>(at);
            const auto type = Value<std::int32_t>(at);
            const std::int64_t inBlock = Size(at);
            const int nodes = NodesOfElement(type);
            Require(nodes != 0 &&
                    static_cast<std::uint64_t>(inBlock) <= static_cast<std::uint64_t>(count) - e);
            const auto n = static_cast<std::size_t>(inBlock);
            const std::size_t stride = dataSize_ * (1 + static_cast<std::size_t>(nodes));
            if (IsTriangle(type)) {
                at = Records(at, n, stride, Job::Triangles, t, 1);
                t += n;
            } else {
                at = Records(at, n, stride, Job::Skipped, 0);
                mesh_.SkippedElements += inBlock;
            }
            e += n;
        }
        Require(e == static_cast<std::size_t>(count) && t <= INT32_MAX);
        SizeTriangles(t);
        return at;
    }

    // --- The jobs

    // The nodes' tags are all read: they can be looked up. The tags of the
    // nodes are read by the jobs before any element is, so they run first.
    void TagsKnown() {
        RunJobs(
            jobs_.size(), [this](std::size_t i) { Do(jobs_[i]); }, reading_);
        // The queue is emptied so that Read does not run the node jobs again; they would write to
        // tags_, which the next line moves away.
        jobs_.clear();
        lookUp_.Assign(std::move(tags_));
        // Only a negative result is accepted. From here on the lookup is only read, by many
        // element jobs at once.
        Require(lookUp_.Build() < 0);
    }

    // A result of 0 means that no node has the tag; an element naming such a node makes the whole
    // reading in parts fail.
    std::int32_t Row(std::int64_t tag) const {
        const std::int32_t row = lookUp_.RowOf(tag);
        Require(row != 0);
        return row;
    }

    // Runs on several workers at once. Each job writes only to its own rows or its own chunk, so
    // nothing is locked.
    void Do(const Job& job) {
        if (binary_) {
            DoBinary(job);
        } else {
            DoText(job);
        }
    }

    void DoText(const Job& job) {
        std::vector<NodeNumbers>* chunk =
            job.What == Job::Elements2 ? &chunks_[job.Row].Rows : nullptr;
        // Counted locally and stored once at the end of the job; JoinChunks adds up the chunks'
        // counts later.
        std::int64_t skipped = 0;
        for (std::size_t r = 0; r < job.Count; ++r) {
            FieldCursor fields{lines_->Line(job.First + r)};
            std::int64_t tag = 0;
            switch (job.What) {
                case Job::Tags:
                    Require(fields.Whole(tag));
                    tags_[job.Row + r] = tag;
                    break;
                // What follows x and y on the line, z and any parameters, is not read.
                case Job::Coordinates: {
                    WorldPoint& node = mesh_.Nodes[job.Row + r];
                    Require(fields.Real(node.X) && fields.Real(node.Y));
                    break;
                }
                case Job::NodeRecords2: {
                    WorldPoint& node = mesh_.Nodes[job.Row + r];
                    Require(fields.Whole(tag) && fields.Real(node.X) && fields.Real(node.Y));
                    tags_[job.Row + r] = tag;
                    break;
                }
                // Only the first three nodes are taken; the further nodes of a higher-order
                // triangle are left unread on the line.
                case Job::Triangles: {
                    std::int64_t corner = 0;
                    Require(fields.Whole(tag));
                    NodeNumbers& row = mesh_.Triangles[job.Row + r];
                    for (auto& node : row) {
                        Require(fields.Whole(corner));
                        node = Row(corner);
                    }
                    break;
                }
                // The content is not parsed, but a line beginning with '$' shows that the section
                // ended before its announced count.
                case Job::Skipped: {
                    const std::string_view line = Trimmed(fields.Line);
                    Require(line.empty() || line.front() != '$');
                    break;
                }
                case Job::Elements2: {
                    std::int64_t type = 0, tagCount = 0, value = 0;
                    Require(fields.Whole(tag) && fields.Whole(type));
                    if (!IsTriangle(type)) {
                        ++skipped;
                        break;
                    }
                    Require(fields.Whole(tagCount) && tagCount >= 0 && tagCount <= INT32_MAX);
                    // The loop throws as soon as the line has no more fields, so a huge tag count
                    // costs no more than the line itself.
                    for (std::int64_t k = 0; k < tagCount; ++k) Require(fields.Whole(value));
                    NodeNumbers row;
                    for (auto& node : row) {
                        Require(fields.Whole(value));
                        node = Row(value);
                    }
                    chunk->push_back(row);
                    break;
                }
            }
        }
        if (chunk != nullptr) chunks_[job.Row].Skipped = skipped;
    }

    void DoBinary(const Job& job) {
        const char* record = JobBytes(job);
        for (std::size_t r = 0; r < job.Count; ++r, record += job.Stride) {
            switch (job.What) {
                case Job::Tags: {
                    const std::uint64_t tag = dataSize_ == 4
                                                  ? LoadValue<std::uint32_t>(record, swap_)
                                                  : LoadValue<std::uint64_t>(record, swap_);
                    // Tags are unsigned in the file but signed in tags_; a larger one would turn
                    // negative.
                    Require(tag <= static_cast<std::uint64_t>(INT64_MAX));
                    tags_[job.Row + r] = static_cast<std::int64_t>(tag);
                    break;
                }
                case Job::Coordinates:
                    mesh_.Nodes[job.Row + r] = {LoadValue<double>(record, swap_),
                                                LoadValue<double>(record + 8, swap_)};
                    break;
                // The tag takes bytes 0 to 3, x begins at byte 4 and y at byte 12; z, from byte
                // 20, is not used.
                case Job::NodeRecords2:
                    tags_[job.Row + r] = LoadValue<std::int32_t>(record, swap_);
                    mesh_.Nodes[job.Row + r] = {LoadValue<double>(record + 4, swap_),
                                                LoadValue<double>(record + 12, swap_)};
                    break;
                case Job::Triangles: {
                    // Checks the element's own tag and all its nodes, not just the three corners
                    // that are looked up below.
                    if (version_ == 4) SizesOf(record, job.Stride);
                    NodeNumbers& row = mesh_.Triangles[job.Row + r];
                    for (std::size_t c = 0; c < 3; ++c) {
                        if (version_ == 2) {
                            row[c] =
                                Row(LoadValue<std::int32_t>(record + 4 * (job.Corners + c), swap_));
                        } else {
                            const char* at = record + dataSize_ * (job.Corners + c);
                            const std::uint64_t tag = dataSize_ == 4
                                                          ? LoadValue<std::uint32_t>(at, swap_)
                                                          : LoadValue<std::uint64_t>(at, swap_);
                            Require(tag <= static_cast<std::uint64_t>(INT64_MAX));
                            row[c] = Row(static_cast<std::int64_t>(tag));
                        }
                    }
                    break;
                }
                case Job::Skipped:
                case Job::Elements2:
                    // This leaves the whole job, not just the record, since the version is the
                    // same for all of them.
                    if (version_ != 4) return;  // 2.2's are read past unchecked
                    SizesOf(record, job.Stride);
                    break;
            }
        }
    }

    // Every number of a 4.1 record is a size, which the reading in order
    // takes only up to INT64_MAX.
    void SizesOf(const char* record, std::size_t bytes) const {
        // With 4-byte sizes every value passes, as the largest is far below INT64_MAX.
        for (std::size_t v = 0; v < bytes; v += dataSize_) {
            const std::uint64_t value = dataSize_ == 4
                                            ? LoadValue<std::uint32_t>(record + v, swap_)
                                            : LoadValue<std::uint64_t>(record + v, swap_);
            Require(value <= static_cast<std::uint64_t>(INT64_MAX));
        }
    }

    // The triangles of 2.2's text, read in chunks of their own, join the
    // table in order.
    void JoinChunks() {
        // A running sum gives each chunk its first row: chunks of 5, 0 and 7 triangles start at
        // rows 0, 5 and 5, and the table gets 12. The ranges do not overlap, so the chunks can be
        // copied at once.
        std::size_t t = 0;
        std::vector<std::size_t> first;
        for (const Chunk& chunk : chunks_) {
            first.push_back(t);
            t += chunk.Rows.size();
            mesh_.SkippedElements += chunk.Skipped;
        }
        Require(t <= INT32_MAX);
        SizeTriangles(t);
        RunJobs(
            chunks_.size(),
            [&](std::size_t i) {
                std::copy(chunks_[i].Rows.begin(), chunks_[i].Rows.end(),
                          mesh_.Triangles.begin() + static_cast<std::ptrdiff_t>(first[i]));
            },
            reading_);
    }

    struct Chunk {
        std::vector<NodeNumbers> Rows;
        std::int64_t Skipped = 0;
    };

    // `count` bytes from `at` on, which the file holds: where they stand in
    // memory, or read into a buffer kept until the next call.
    const char* Bytes(std::size_t at, std::size_t count) const {
        // For the calling thread only, because scratch_ is shared by the whole object; jobs use
        // JobBytes. At least one byte is kept so that the pointer is valid even for a count of 0.
        if (file_ == nullptr) return text_.data() + at;
        scratch_.resize(std::max<std::size_t>(count, 1));
        ReadInto(at, count, scratch_.data());
        return scratch_.data();
    }
    // A read may deliver less than was asked, so it is repeated from where it stopped. A read of
    // no bytes means the file ended early, and is refused rather than tried for ever.
    void ReadInto(std::size_t at, std::size_t count, char* out) const {
        for (std::size_t done = 0; done < count;) {
            std::size_t n = 0;
            Require(file_->ReadAt(at + done, out + done, count - done, n).Done() && n > 0);
            done += n;
        }
    }
    // A job's records, read on its worker into a buffer of the worker's own.
    const char* JobBytes(const Job& job) const {
        if (file_ == nullptr) return text_.data() + job.First;
        // The buffer only grows and is reused by the worker's later jobs, so the pointer returned
        // holds until that worker's next call. A full job of 32-byte records takes 1 MiB.
        thread_local std::vector<char> records;
        const std::size_t count = job.Count * job.Stride;
        if (records.size() < count) records.resize(count);
        ReadInto(job.First, count, records.data());
        return records.data();
    }

    const WholeFile* whole_ = nullptr;
    std::string_view text_;
    const SystemFile* file_ = nullptr;
    std::size_t size_ = 0;
    // The walk's own, on the calling thread.
    mutable std::vector<char> scratch_;
    // Separate from scratch_ because LineAt appends to the line from chunks that Bytes puts there.
    mutable std::string line_;
    ForeignMesh& mesh_;
    const ForeignReading& reading_;
    // Set for text only; the binary walk goes by byte positions.
    std::optional<LineIndex> lines_;
    int version_ = 0;
    bool binary_ = false, swap_ = false;
    std::size_t dataSize_ = 8;
    bool nodesRead_ = false, elementsRead_ = false;
    // Indexed by row, like mesh_.Nodes, until TagsKnown moves it into lookUp_.
    std::vector<std::int64_t> tags_;
    NodeTags lookUp_;
    std::vector<Job> jobs_;
    std::vector<Chunk> chunks_;
};

// Whether the format line, in the file's first bytes, says binary.
bool IsBinary(const SystemFile& file) {
    char head[4096];
    std::size_t n = 0;
    if (!file.ReadAt(0, head, sizeof head, n).Done()) return false;
    std::string_view text(head, n);
    int content = 0;
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        // The format line is not complete within these bytes, so nothing is decided from part of a
        // line.
        if (feed == std::string_view::npos) return false;
        const std::string_view line = Trimmed(text.substr(0, feed));
        text.remove_prefix(feed + 1);
        if (line.empty()) continue;
        // The second line with content is the format line; the first, the section's name, is not
        // checked here. The version is passed over to reach the type.
        if (++content == 2) {
            FieldCursor format{line};
            std::int64_t type = 0;
            format.Next();
            return format.Whole(type) && type == 1;
        }
    }
    return false;
}

}  // namespace

// Only NotAsExpected becomes false; other exceptions pass through to the caller. After false the
// mesh may be partly filled, as the tables are written while the file is still being checked.
bool ReadGmshInParts(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading) {
    try {
        // Binary data is read where it is needed, text whole.
        {
            SystemFile file;
            Require(SystemFile::Open(path, file).Done());
            if (IsBinary(file)) {
                InParts(file, mesh, reading).Read();
                return true;
            }
        }
        // Reached for text, and for any file whose format line IsBinary could not find in its
        // first bytes. `file` must stay alive during Read, as the text is viewed and not copied.
        WholeFile file;
        if (!ReadWholeFile(path, file, reading)) return false;
        InParts(file, mesh, reading).Read();
    } catch (const NotAsExpected&) {
        return false;
    }
    return true;
}

}  // namespace plotdata
