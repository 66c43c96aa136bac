/*
 * Recognises OFF meshes by their first word and reads them, one content line at a time, into a
 * ForeignMesh. LooksLikeOff and ReadOff both judge that word with IsOffWord. ReadOff takes the
 * header, then the counts, then the vertices and last the faces; the order matters, since each
 * corner is checked against the vertex count. Rows are appended as they are read, so an exception
 * halfway leaves the earlier ones in the mesh.
 */
#include "OffFile.h"

#include <algorithm>

#include "MeshSource.h"

namespace plotdata {

namespace {

// Without the cast, bytes from 128 up would be negative where char is signed, and would pass for
// blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The first word of the text that is no comment.
std::string_view FirstWord(std::string_view text) {
    for (;;) {
        while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
        // A comment runs to its line feed. When the text ends inside one, the word is empty, which
        // IsOffWord refuses.
        if (text.starts_with('#')) {
            const std::size_t end = text.find('\n');
            if (end == std::string_view::npos) return {};
            text.remove_prefix(end + 1);
            continue;
        }
        std::size_t end = 0;
        while (end < text.size() && !IsBlank(text[end]) && text[end] != '#') ++end;
        return text.substr(0, end);
    }
}

// "OFF" with the prefixes of its variants: ST (texture coordinates), C
// (colours), N (normals), 4 (four dimensions), n (any number of them).
bool IsOffWord(std::string_view word, bool& readable) {
    if (word.starts_with("\xEF\xBB\xBF")) word.remove_prefix(3);
    if (!word.ends_with("OFF")) return false;
    word.remove_suffix(3);
    // Each prefix goes at most once and in this order: "STCNOFF" leaves nothing and is readable,
    // while "NCOFF" leaves "C" and is no OFF word.
    for (const std::string_view prefix : {"ST", "C", "N"}) {
        if (word.starts_with(prefix)) word.remove_prefix(prefix.size());
    }
    // The variants with 4 or n still count as OFF, so that ReadOff can refuse them by name instead
    // of calling the file something else.
    readable = word.empty();
    return word.empty() || word == "4" || word == "n" || word == "4n";
}

// `done` counts complete records: a file that ends where vertex 4 of 5 should be is reported as
// ending after 3 of its 5.
[[noreturn]] void EndsEarly(const MeshSource& source, std::int64_t done, std::int64_t count,
                            const char* records) {
    throw LocatedError("The file ends early", "Line " + std::to_string(source.LineNumber()) +
                                                  ": the file ends after " + std::to_string(done) +
                                                  " of its " + std::to_string(count) + " " +
                                                  records);
}

}  // namespace

bool LooksLikeOff(std::string_view head) {
    bool readable = false;
    return IsOffWord(FirstWord(head), readable);
}

void ReadOff(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading) {
    MeshSource source(path, reading.Between);
    std::string_view line;
    if (!source.NextContentLine(line, '#')) {
        throw LocatedError("The file holds no OFF mesh", "Line 1: the file is empty");
    }
    LineFields header(source, line, "header");
    const std::string_view word = header.Next();
    bool readable = false;
    if (!IsOffWord(word, readable)) {
        header.Fail("The file holds no OFF mesh", word, "it does not begin with OFF");
    }
    if (!readable) {
        header.Fail(
            "Unsupported OFF file", word,
            "\"" + QuotedToken(std::string(word)) + "\": only plane and 3D OFF files are read");
    }
    // The counts follow on the same line or on the next one.
    std::string_view countsLine = line;
    if (header.AtEnd()) {
        if (!source.NextContentLine(countsLine, '#')) EndsEarly(source, 0, 0, "counts");
    } else if (LineFields rest(source, line, "header"); rest.Next(), rest.Next() == "BINARY") {
        header.Fail("Unsupported OFF file", rest.Last(), "binary OFF files are not read");
    } else {
        // The word is a view into `line`, so its end tells where the counts begin: "OFF 8 12 0"
        // leaves " 8 12 0".
        countsLine = line.substr(static_cast<std::size_t>(word.data() + word.size() - line.data()));
    }
    LineFields counts(source, countsLine, "counts");
    const std::int64_t vertices = counts.Count("vertices");
    const std::int64_t faces = counts.Count("faces");

    // The count is only a claim, so the room is bounded by the text left: a vertex takes at least
    // 4 bytes ("0 0" and a line feed), and 1 is added for a last line without one.
    mesh.Nodes.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(vertices), source.Remaining() / 4 + 1)));
    for (std::int64_t k = 1; k <= vertices; ++k) {
        if (!source.NextContentLine(line, '#')) EndsEarly(source, k - 1, vertices, "vertices");
        source.Pace();
        LineFields fields(source, line, "node", k);
        const double x = fields.Real("x");
        const double y = fields.Real("y");
        mesh.Nodes.push_back({x, y});
    }
    // The shortest triangle, "3 0 1 2" and a line feed, takes 8 bytes.
    mesh.Triangles.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(faces), source.Remaining() / 8 + 1)));
    for (std::int64_t f = 1; f <= faces; ++f) {
        if (!source.NextContentLine(line, '#')) EndsEarly(source, f - 1, faces, "faces");
        source.Pace();
        LineFields fields(source, line, "face", f);
        const std::int64_t corners = fields.Integer("corners");
        if (corners != 3) {
            fields.Fail("Face " + std::to_string(f) + " has " + std::to_string(corners) +
                            " corners; only triangles are read",
                        fields.Last(), "face " + std::to_string(f));
        }
        NodeNumbers row;
        for (std::size_t c = 0; c < 3; ++c) {
            static constexpr const char* names[3] = {"a", "b", "c"};
            const std::int64_t vertex = fields.Integer(names[c]);
            if (vertex < 0 || vertex >= vertices) {
                fields.Fail("Face " + std::to_string(f) + " refers to vertex " +
                                std::to_string(vertex) + ", but the vertices are numbered 0 to " +
                                std::to_string(vertices - 1),
                            fields.Last(), "face " + std::to_string(f));
            }
            // The file numbers vertices from 0, the mesh from 1: of 8 vertices, 0 becomes node 1
            // and 7 becomes node 8.
            row[c] = static_cast<std::int32_t>(vertex + 1);
        }
        mesh.Triangles.push_back(row);
    }
}

}  // namespace plotdata
