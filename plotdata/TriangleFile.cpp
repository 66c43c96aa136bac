/*
 * Reads a mesh kept as two text files, one of nodes and one of triangles, into a ForeignMesh whose
 * triangles name their nodes from 1. ReadTriangleFiles takes the node file first, because the
 * triangle file can be checked only against the number of the first node and the count of nodes. A
 * big file goes through RecordsInParts, which works on the lines in jobs and answers just true or
 * false. On false the same file is read again, line by line, by ReadNodes or ReadTriangles, which
 * either succeed or throw an error that names the place. Both ways therefore have to accept the
 * same records and give the same rows.
 */
#include "TriangleFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>

#include "MeshParts.h"
#include "MeshSource.h"
#include "SystemFile.h"

namespace plotdata {

namespace {

// The file's name without its folder, as the locations name it.
std::string NameOf(const std::string& path) {
    // Both separators count, so "data/m.node" and "data\m.node" give "m.node"; a path with neither
    // is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Its locations begin with the file's name: the mesh is two files.
template <typename Read>
void InFile(const std::string& path, Read read) {
    try {
        read();
    } catch (InputError& error) {
        if (!error.Where().empty() && !error.Where().starts_with("File: ")) {
            error.SetWhere(NameOf(path) + ": " + error.Where());
        }
        // The error is caught by reference and thrown on with a bare throw, so the caller gets the
        // same object with the changed location.
        throw;
    } catch (LocatedError& error) {
        if (!error.Where().empty()) error.SetWhere(NameOf(path) + ": " + error.Where());
        throw;
    }
}

// `done` is the number of records read in full, so callers pass the number of the record they were
// looking for less one.
[[noreturn]] void EndsEarly(const MeshSource& source, std::int64_t done, std::int64_t count,
                            const char* records) {
    throw LocatedError("The file ends early", "Line " + std::to_string(source.LineNumber()) +
                                                  ": the file ends after " + std::to_string(done) +
                                                  " of its " + std::to_string(count) + " " +
                                                  records);
}

// Reads the nodes; returns the number of the first.
std::int64_t ReadNodes(const std::string& path, ForeignMesh& mesh,
                       const std::function<bool()>& between) {
    MeshSource source(path, between);
    std::string_view line;
    if (!source.NextContentLine(line, '#')) {
        throw LocatedError("The file holds no Triangle nodes", "Line 1: the file is empty");
    }
    LineFields header(source, line, "header");
    const std::int64_t count = header.Count("number of vertices");
    // The dimension may be left out, but if it is given it must be 2. Fields after it are not
    // looked at.
    if (!header.AtEnd() && header.Count("dimension") != 2) {
        header.Fail("Invalid Triangle file", header.Last(), "the nodes are not of dimension 2");
    }
    if (count == 0) {
        header.Fail("The file holds no Triangle nodes", line,
                    "the file has no nodes (they may be in a .poly file, which is not read)");
    }
    // The count comes from the file and may be far too big, so the room set aside is bounded by
    // the text left. The shortest node line, "0 0 0" with its line end, takes 6 bytes; the 1
    // allows for a last line without a line end.
    mesh.Nodes.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(count), source.Remaining() / 6 + 1)));
    std::int64_t first = 0;
    for (std::int64_t k = 1; k <= count; ++k) {
        if (!source.NextContentLine(line, '#')) EndsEarly(source, k - 1, count, "nodes");
        source.Pace();
        LineFields fields(source, line, "node", k);
        const std::int64_t number = fields.Integer("vertex #");
        // The first node decides whether the file numbers from 0 or 1, and the later ones are held
        // to it: with a first number of 0, the third node (k = 3) must be number 2.
        if (k == 1) {
            if (number != 0 && number != 1) {
                fields.Fail("Invalid Triangle file", fields.Last(),
                            "the first node is numbered " + std::to_string(number) +
                                ", where nodes are numbered from 0 or 1");
            }
            first = number;
        } else if (number != first + k - 1) {
            fields.Fail("Invalid Triangle file", fields.Last(),
                        "node " + std::to_string(k) + " is numbered " + std::to_string(number) +
                            ", not " + std::to_string(first + k - 1) +
                            ": nodes are numbered one after another");
        }
        // What follows x and y on the line is not read.
        const double x = fields.Real("x");
        const double y = fields.Real("y");
        mesh.Nodes.push_back({x, y});
    }
    return first;
}

void ReadTriangles(const std::string& path, std::int64_t first, ForeignMesh& mesh,
                   const std::function<bool()>& between) {
    // Needs mesh.Nodes complete and `first` as the node file gave it, since every corner is
    // checked against both.
    MeshSource source(path, between);
    std::string_view line;
    if (!source.NextContentLine(line, '#')) {
        throw LocatedError("The file holds no Triangle triangles", "Line 1: the file is empty");
    }
    LineFields header(source, line, "header");
    const std::int64_t count = header.Count("number of triangles");
    std::int64_t corners = 3;
    if (!header.AtEnd()) {
        corners = header.Count("nodes per triangle");
        if (corners != 3 && corners != 6) {
            header.Fail("Invalid Triangle file", header.Last(),
                        "a triangle has 3 or 6 nodes, not " + std::to_string(corners));
        }
    }
    // Bounded like the nodes; the shortest triangle line, "0 0 0 0" with its line end, takes 8
    // bytes.
    mesh.Triangles.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(count), source.Remaining() / 8 + 1)));
    const auto nodes = static_cast<std::int64_t>(mesh.Nodes.size());
    for (std::int64_t t = 1; t <= count; ++t) {
        if (!source.NextContentLine(line, '#')) EndsEarly(source, t - 1, count, "triangles");
        source.Pace();
        LineFields fields(source, line, "triangle", t);
        // Read only to get past it: the triangle's own number is not compared with t, and
        // TrianglesInParts doesn't compare it either.
        fields.Integer("triangle #");
        NodeNumbers row;
        // Only three corners are read, also when the header says 6 nodes per triangle; the other
        // three stay unread on the line.
        for (std::size_t c = 0; c < 3; ++c) {
            static constexpr const char* names[3] = {"a", "b", "c"};
            const std::int64_t number = fields.Integer(names[c]);
            // With 5 nodes numbered from 0, the numbers 0 to 4 pass and 5 - 0 >= 5 is refused.
            // Numbered from 1, the numbers 1 to 5 pass.
            if (number < first || number - first >= nodes) {
                fields.Fail("Triangle " + std::to_string(t) + " refers to node " +
                                std::to_string(number) + ", but the nodes are numbered " +
                                std::to_string(first) + " to " + std::to_string(first + nodes - 1),
                            fields.Last(), "triangle " + std::to_string(t));
            }
            // Rows hold numbers from 1 whichever way the file counts: node 4 of a file that starts
            // at 0 is stored as 5, and of one that starts at 1 as 4.
            row[c] = static_cast<std::int32_t>(number - first + 1);
        }
        mesh.Triangles.push_back(row);
    }
}

// --- Big files on every core

// A line without its comment.
std::string_view Uncommented(std::string_view line) {
    // Without a '#', find gives npos and the minimum is the line's whole length.
    return line.substr(0, std::min(line.find('#'), line.size()));
}
bool HasContent(std::string_view line) {
    // Characters up to 32, which include space, tab and carriage return, are blank. The cast keeps
    // bytes above 127 from turning negative and passing for blanks.
    return std::any_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 32; });
}

// The first `count` lines that hold something after the header, each read
// by `parse` into a Row on the workers, then, once `size` has made room for
// them, handed to `place` with its place among them, on the workers too; false when the file is not
// as expected (the reading in order then says why). `header` reads the header's fields and gives
// the count.
template <typename Row, typename Header, typename Parse, typename Size, typename Place>
bool RecordsInParts(const std::string& path, const ForeignReading& reading, Header header,
                    Parse parse, Size size, Place place) {
    // Works in two passes. Blank and comment lines hold no record, so a job can't know the place
    // of its first row until the rows of all earlier jobs are counted. The first pass parses each
    // job's lines into its own part, and the second hands the rows to `place`.
    WholeFile file;
    if (!ReadWholeFile(path, file, reading)) return false;
    const LineIndex lines(file);
    std::size_t i = 0;
    while (i < lines.Count() && !HasContent(Uncommented(lines.Line(i)))) ++i;
    if (i == lines.Count()) return false;
    FieldCursor fields{Uncommented(lines.Line(i++))};
    std::int64_t count = 0;
    if (!header(fields, count)) return false;
    constexpr std::size_t LinesAJob = std::size_t{1} << 15;
    // Rounded up so that a last, shorter job takes the rest: 70000 lines after the header make 3
    // jobs of up to 32768 lines.
    const std::size_t jobs = (lines.Count() - i + LinesAJob - 1) / LinesAJob;
    std::vector<std::vector<Row>> parts(jobs);
    std::atomic<bool> expected{true};
    RunJobs(
        jobs,
        [&](std::size_t job) {
            const std::size_t end = std::min(lines.Count(), i + (job + 1) * LinesAJob);
            for (std::size_t l = i + job * LinesAJob; l < end; ++l) {
                const std::string_view line = Uncommented(lines.Line(l));
                if (!HasContent(line)) continue;
                FieldCursor record{line};
                Row row;
                if (!parse(record, row)) {
                    // One bad record gives up the whole attempt, even if it lies past the count.
                    // Then the reading in order, which stops at the count, decides.
                    expected = false;
                    return;
                }
                parts[job].push_back(row);
            }
        },
        reading);
    // Must come before the parts are counted, as a job that gave up left its part short.
    if (!expected) return false;
    // Records past the count are never read in order.
    std::vector<std::size_t> first(jobs + 1, 0);
    // first[j] is the place of part j's first row: parts of 5, 0 and 3 rows give 0, 5, 5, 8, and
    // the last entry is the total.
    for (std::size_t j = 0; j < jobs; ++j) first[j + 1] = first[j] + parts[j].size();
    if (first[jobs] < static_cast<std::size_t>(count)) return false;
    // Called only once enough rows are known to exist, so a count too big for the file never sizes
    // a table.
    size(static_cast<std::size_t>(count));
    RunJobs(
        jobs,
        [&](std::size_t j) {
            // Each row has a place of its own, so jobs can write to one table without a lock. Rows
            // from the count on are dropped: with a count of 6 and the parts above, the third part
            // places only its first row.
            for (std::size_t r = 0;
                 r < parts[j].size() && first[j] + r < static_cast<std::size_t>(count); ++r) {
                if (!place(parts[j][r], first[j] + r)) expected = false;
            }
        },
        reading);
    return expected;
}

struct NodeRow {
    std::int64_t Number;
    double X, Y;
};
using CornerRow = std::array<std::int64_t, 3>;

bool NodesInParts(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading,
                  std::int64_t& first) {
    const auto header = [](FieldCursor& fields, std::int64_t& count) {
        std::int64_t dimension = 0;
        // A count of 0 is turned down here so that ReadNodes reports it; it also means that
        // `numbers` is never empty below.
        if (!fields.Whole(count) || count <= 0 || count > INT32_MAX) return false;
        if (fields.Next().empty()) return true;
        // Next has already taken the dimension field, so the cursor goes back to the start and
        // both numbers are read again.
        fields.Pos = 0;
        return fields.Whole(count) && fields.Whole(dimension) && dimension == 2;
    };
    const auto parse = [](FieldCursor& fields, NodeRow& row) {
        return fields.Whole(row.Number) && fields.Real(row.X) && fields.Real(row.Y);
    };
    // The numbers are kept aside because a job sees only its own lines; whether they run on
    // without a gap can be checked only when all are in place.
    std::vector<std::int64_t> numbers;
    const auto size = [&](std::size_t count) {
        mesh.Nodes.resize(count);
        AdviseLargeTable(mesh.Nodes.data(), count * sizeof(WorldPoint));
        numbers.resize(count);
    };
    const auto place = [&](const NodeRow& row, std::size_t k) {
        mesh.Nodes[k] = {row.X, row.Y};
        numbers[k] = row.Number;
        return true;
    };
    if (!RecordsInParts<NodeRow>(path, reading, header, parse, size, place)) return false;
    // Numbered from the first's number, 0 or 1, one after another.
    first = numbers.front();
    if (first != 0 && first != 1) return false;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        if (numbers[k] != first + static_cast<std::int64_t>(k)) return false;
    }
    return true;
}

bool TrianglesInParts(const std::string& path, std::int64_t first, ForeignMesh& mesh,
                      const ForeignReading& reading) {
    const auto header = [](FieldCursor& fields, std::int64_t& count) {
        std::int64_t corners = 3;
        // Unlike for nodes, a count of 0 is accepted and gives an empty table.
        if (!fields.Whole(count) || count < 0 || count > INT32_MAX) return false;
        if (fields.Next().empty()) return true;
        fields.Pos = 0;
        return fields.Whole(count) && fields.Whole(corners) && (corners == 3 || corners == 6);
    };
    const auto nodes = static_cast<std::int64_t>(mesh.Nodes.size());
    // Corners are checked here, in the first pass, against the same range as in ReadTriangles.
    // CornerRow keeps them as the file numbers them, and `place` turns them into numbers from 1.
    const auto parse = [first, nodes](FieldCursor& fields, CornerRow& row) {
        std::int64_t number = 0;
        if (!fields.Whole(number)) return false;
        for (auto& corner : row) {
            if (!fields.Whole(corner) || corner < first || corner - first >= nodes) return false;
        }
        return true;
    };
    const auto size = [&](std::size_t count) {
        mesh.Triangles.resize(count);
        AdviseLargeTable(mesh.Triangles.data(), count * sizeof(NodeNumbers));
    };
    const auto place = [&](const CornerRow& row, std::size_t t) {
        for (std::size_t c = 0; c < 3; ++c) {
            mesh.Triangles[t][c] = static_cast<std::int32_t>(row[c] - first + 1);
        }
        return true;
    };
    return RecordsInParts<CornerRow>(path, reading, header, parse, size, place);
}

// Big files on every core, as far as they are as expected.
bool InParts(const std::string& path, const ForeignReading& reading) {
    SystemFile file;
    // A file that can't be opened gives false too, which leaves it to the reading in order.
    return SystemFile::Open(path, file).Done() && file.Size() >= reading.InPartsFrom;
}

}  // namespace

bool LooksLikeTriangle(std::string_view head) {
    // The first line that is no comment: two to four whole numbers.
    while (!head.empty()) {
        const std::size_t end = std::min(head.find('\n'), head.size());
        std::string_view line = head.substr(0, end);
        // Takes the line end off as well, so each round shortens `head` and the loop ends even on
        // empty lines.
        head.remove_prefix(std::min(end + 1, head.size()));
        line = line.substr(0, std::min(line.find('#'), line.size()));
        int numbers = 0;
        bool whole = true;
        std::size_t at = 0;
        while (at < line.size()) {
            while (at < line.size() && static_cast<unsigned char>(line[at]) <= 32) ++at;
            const std::size_t begin = at;
            while (at < line.size() && static_cast<unsigned char>(line[at]) > 32) ++at;
            if (at == begin) break;
            std::int64_t value = 0;
            // Once one field is no whole number the rest are only counted, and the line is refused
            // below.
            whole = whole && ParseWhole(line.substr(begin, at - begin), value);
            ++numbers;
        }
        if (numbers == 0) continue;
        // The first line with content decides alone. A single number is enough, as the readers
        // also accept a header with just the count.
        return whole && numbers >= 1 && numbers <= 4;
    }
    return false;
}

void ReadTriangleFiles(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading) {
    const std::function<bool()>& between = reading.Between;
    // The other file has the same name with the other extension, in the same
    // case as the one given.
    const std::size_t dot = path.rfind('.');
    const std::string base = path.substr(0, dot);
    std::string extension = path.substr(dot + 1);
    // The first letter of the extension decides for both names: "m.ELE" leads to "m.NODE" and
    // "m.ELE", "m.node" to "m.node" and "m.ele".
    const bool upper = !extension.empty() && std::isupper(static_cast<unsigned char>(extension[0]));
    const std::string nodePath = base + (upper ? ".NODE" : ".node");
    const std::string elePath = base + (upper ? ".ELE" : ".ele");
    std::int64_t first = 0;
    InFile(nodePath, [&] {
        if (InParts(nodePath, reading) && NodesInParts(nodePath, mesh, reading, first)) return;
        // NodesInParts finds a wrong numbering only after it has filled the table, and ReadNodes
        // appends, so the rows have to go first. `first` may have been set too, and is replaced by
        // what ReadNodes returns.
        mesh.Nodes.clear();
        first = ReadNodes(nodePath, mesh, between);
    });
    InFile(elePath, [&] {
        if (InParts(elePath, reading) && TrianglesInParts(elePath, first, mesh, reading)) return;
        // ReadTriangles appends as well, so it must start from an empty table.
        mesh.Triangles.clear();
        ReadTriangles(elePath, first, mesh, between);
    });
}

}  // namespace plotdata
