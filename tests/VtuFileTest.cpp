// VTK unstructured grids: files of VTK's own writers (made by
// data/vtk/make.py) read as the same run as the program's own file of the
// same circles and mesh; the program's own export opens again as the file it
// was made from, drawn alike; and where a broken file says it is broken.
#include "plotdata/VtuFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "ForeignBothWays.h"
#include "TempFiles.h"
#include "plotdata/MeshFormats.h"
#include "plotdata/MeshSource.h"
#include "plotting/FileRead.h"
#include "plotting/PlotRun.h"
#include "plotting/RunFile.h"
#include "plotting/VtkFile.h"

namespace {

using plotdata::FileKind;

// The macro must expand to a string literal, since it is joined to "/vtk/" at compile time. The
// closing slash lets file names be appended directly.
const std::string Vtk = VELMORA_TEST_DATA "/vtk/";

// Binary mode keeps every byte and position as on disk, which the byte offsets computed in
// BrokenCases depend on. A file that cannot be opened gives an empty string and no error, so
// callers that need the contents have to check.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares bit patterns, so 0.0 and -0.0 count as different and a NaN equals a NaN with the same
// bits, neither of which holds for ==.
bool Same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Every circle, node and triangle of `got` as in `want`, to the bit.
void ExpectSameTables(const plotting::PlotState& got, const plotting::PlotState& want) {
    EXPECT_EQ(got.CircleCount, want.CircleCount);
    // A failed ASSERT leaves only this helper, not the test that called it; here it keeps the loop
    // below from indexing past the shorter table.
    ASSERT_EQ(got.Circles.size(), want.Circles.size());
    for (std::size_t i = 0; i < got.Circles.size(); ++i) {
        const auto& a = got.Circles[i];
        const auto& b = want.Circles[i];
        EXPECT_TRUE(Same(a.X, b.X) && Same(a.Y, b.Y) && Same(a.R, b.R)) << "circle " << i + 1;
    }
    EXPECT_EQ(got.MeshBegun, want.MeshBegun);
    ASSERT_EQ(got.Nodes.size(), want.Nodes.size());
    for (std::size_t k = 0; k < got.Nodes.size(); ++k) {
        EXPECT_TRUE(Same(got.Nodes[k].X, want.Nodes[k].X) && Same(got.Nodes[k].Y, want.Nodes[k].Y))
            << "node " << k + 1;
        // Stops after the first wrong node instead of reporting thousands. HasFailure looks at the
        // whole running test, so an earlier failure, such as a differing circle, also ends the
        // comparison here and the triangles are then not compared.
        if (::testing::Test::HasFailure()) return;
    }
    // Compared as a plain condition, so a failure does not print both tables.
    EXPECT_TRUE(got.Triangles == want.Triangles);
}

// ------------------------------------------------------ files of VTK's writers

struct WrittenCase {
    // Appended to Vtk to make the path.
    const char* file;
    std::int64_t skipped;  // the line (one a piece)
    bool sameNodes;        // else the triangles' corners are compared
    bool float32;          // points rounded to floats
};

// Shared by the comparison with square.ini and by the comparison of threaded with in-order
// reading, so a new row is put through both.
const WrittenCase kWritten[] = {
    {"ascii.vtu", 1, true, false},
    {"binary-32.vtu", 1, true, false},
    {"binary-64.vtu", 1, true, false},
    {"binary-zlib-32.vtu", 1, true, false},
    {"binary-zlib-64.vtu", 1, true, false},
    {"binary-big-endian-zlib.vtu", 1, true, false},
    {"appended-32.vtu", 1, true, false},
    {"appended-64.vtu", 1, true, false},
    {"appended-zlib-32.vtu", 1, true, false},
    {"appended-zlib-64.vtu", 1, true, false},
    {"appended-base64.vtu", 1, true, false},
    {"appended-base64-zlib.vtu", 1, true, false},
    {"appended-big-endian.vtu", 1, true, false},
    {"appended-int32.vtu", 1, true, false},
    // quadratic triangles by their corners; their edges' middles are nodes
    // of no triangle
    {"quadratic.vtu", 1, false, false},
    {"float32.vtu", 1, false, true},
    // two pieces, their border nodes in both
    {"pieces.pvtu", 2, false, false},
};

// Each file is read twice: once by ReadForeignMesh, for the count of skipped elements, and once as
// a run, whose tables are held against those of square.ini.
TEST(VtuFile, WrittenByVtkReadAsTheSameRun) {
    plotting::PlotState designed;
    plotting::ReadAsARun(Vtk + "square.ini", designed);
    // Fixes the size of the reference first; if square.ini read as empty, loops over its rows
    // would check nothing.
    ASSERT_EQ(designed.Circles.size(), 3u);
    ASSERT_EQ(designed.Triangles.size(), 96u);
    for (const WrittenCase& c : kWritten) {
        SCOPED_TRACE(c.file);
        const std::string path = Vtk + c.file;
        // Decided by the file's text, not its name: a build that cannot read compressed arrays
        // passes over any file whose header names a compressor.
        if (!plotdata::VtuReadsCompressed() && Slurp(path).find("compressor=") != std::string::npos)
            continue;
        ASSERT_EQ(plotdata::KindOfFile(path), FileKind::Vtk);
        plotdata::ForeignMesh mesh;
        ASSERT_TRUE(plotdata::ReadForeignMesh(FileKind::Vtk, path, mesh));
        EXPECT_EQ(mesh.SkippedElements, c.skipped);
        plotting::PlotState run;
        plotting::ReadAsARun(path, run);
        // Sends the expected coordinate through a float and back, so a value such as 0.1 is
        // compared with its float neighbour. Radii are compared without this, even for the file
        // whose points are floats.
        const auto round = [&](double v) { return c.float32 ? double(float(v)) : v; };
        ASSERT_EQ(run.Circles.size(), designed.Circles.size());
        for (std::size_t i = 0; i < run.Circles.size(); ++i) {
            const auto& a = run.Circles[i];
            const auto& b = designed.Circles[i];
            EXPECT_TRUE(Same(a.X, round(b.X)) && Same(a.Y, round(b.Y)) && Same(a.R, b.R))
                << "circle " << i + 1;
        }
        EXPECT_EQ(run.CircleCount, 3);
        // Node tables can be compared row by row only where the file keeps the same nodes in the
        // same order. Otherwise the triangles are matched in order and each corner is looked up in
        // its own run's table, which allows for repeated or additional nodes.
        if (c.sameNodes) {
            ExpectSameTables(run, designed);
            continue;
        }
        ASSERT_EQ(run.Triangles.size(), designed.Triangles.size());
        for (std::size_t t = 0; t < run.Triangles.size(); ++t) {
            for (std::size_t k = 0; k < 3; ++k) {
                // Triangles hold node numbers counted from 1, so node 1 is Nodes[0].
                const auto& a = run.Nodes[static_cast<std::size_t>(run.Triangles[t][k] - 1)];
                const auto& b =
                    designed.Nodes[static_cast<std::size_t>(designed.Triangles[t][k] - 1)];
                EXPECT_TRUE(Same(a.X, round(b.X)) && Same(a.Y, round(b.Y)))
                    << "triangle " << t + 1 << " corner " << k;
            }
            // Leaves the whole test after the first triangle with a wrong corner, so the files
            // after it in the table are not tried.
            if (HasFailure()) return;
        }
    }
}

// ------------------------------------------------- the program's own export

std::string Shortest(double v) {
    // The longest shortest form of a double has 24 characters, as in -2.2250738585072014e-308, so
    // 32 are enough and the error code needs no check.
    char text[32];
    // Without a precision, to_chars writes the fewest digits that read back as the same double, so
    // the text file loses no bits and tables can be compared exactly. It writes no terminating
    // zero, hence the end taken from ptr.
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// A random file of circles and a mesh of the program's own.
std::string RandomFile(std::uint32_t seed) {
    // The same seed gives the same file on each run with one standard library; the distributions
    // may draw other numbers with another library, so nothing may depend on particular values.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(-3, 3), size(0.01, 0.5);
    const int circles = 40, nodes = 30, triangles = 50;
    std::string text = std::to_string(circles) + " circles\n";
    for (int i = 0; i < circles; ++i)
        text +=
            Shortest(at(random)) + " " + Shortest(at(random)) + " " + Shortest(size(random)) + "\n";
    text += std::to_string(nodes) + " " + std::to_string(triangles) + "\n";
    for (int i = 0; i < nodes; ++i)
        text += Shortest(at(random)) + " " + Shortest(at(random)) + "\n";
    // Both ends are included, so nodes 1 to 30 can occur. Corners are drawn independently, so a
    // triangle may name the same node twice or three times, and such flat triangles must survive
    // the export too.
    std::uniform_int_distribution<int> node(1, nodes);
    for (int i = 0; i < triangles; ++i) {
        text += std::to_string(node(random)) + " " + std::to_string(node(random)) + " " +
                std::to_string(node(random)) + "\n";
    }
    return text;
}

// What a run draws and waits for, without the pumps, the busy pointer, and
// the count of none drawn yet and the Stop button off of a file read whole
// before it is drawn.
testing_support::Log Drawn(const std::string& path, plotting::PlotState& state) {
    // The caller keeps the state, so after the log is returned it can still compare the tables
    // that were drawn.
    testing_support::RecordedRun run;
    run.host.Speed = 0;
    plotting::OpenRunFile(state, path);
    plotting::ShowCircles(state, run.host);
    // Lines are dropped only on an exact match; any other count line stays in the log and is
    // compared.
    testing_support::Log drawn;
    for (const std::string& line : run.log) {
        if (line != "host: pump" && line != "host: busy" && line != "host: not busy" &&
            line != "host: count 0")
            drawn.push_back(line);
    }
    // Written as i + 1 < size so that an empty log does not wrap around below zero. The two lines
    // must be neighbours: an idle followed by anything else is kept.
    for (std::size_t i = 0; i + 1 < drawn.size(); ++i) {
        if (drawn[i] == "host: idle" && drawn[i + 1] == "host: running") {
            drawn.erase(drawn.begin() + static_cast<std::ptrdiff_t>(i),
                        drawn.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            break;  // the first, while the file was read
        }
    }
    return drawn;
}

// Takes each file from ini to tables to vtu, then opens both files afresh and compares the tables
// to the bit and the drawing logs line by line.
TEST(VtuFile, OwnExportOpensAsTheFileItWasMadeFrom) {
    testing_support::TempDir dir;
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"hexagonal-packing", Slurp(VELMORA_EXAMPLES "/hexagonal-packing.ini")},
        {"two-circles", Slurp(VELMORA_EXAMPLES "/two-circles.ini")},
        {"random", RandomFile(20270101)},
        {"circles only", "2 circles\n0 0 1\n0.5 0.5 0.25\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Slurp returns an empty string for an example that is not there; without this stop the
        // test would go on with an empty file.
        ASSERT_FALSE(c.file.empty());
        const std::string ini = dir.Write(std::string(c.name) + ".ini", c.file);
        plotting::PlotState read;
        plotting::ReadAsARun(ini, read);
        std::string vtu;
        // The sink appends, so the result is the same however the writer divides its output into
        // calls.
        plotting::WriteVtkFile(read,
                               [&](const char* data, std::size_t size) { vtu.append(data, size); });
        const std::string exported = dir.Write(std::string(c.name) + ".vtu", vtu);

        plotting::PlotState fromIni, fromVtu;
        const testing_support::Log iniDrawn = Drawn(ini, fromIni);
        const testing_support::Log vtuDrawn = Drawn(exported, fromVtu);
        ExpectSameTables(fromVtu, fromIni);
        // Reached even when the tables differ, since a failed ASSERT in ExpectSameTables returns
        // only from that helper.
        EXPECT_EQ(vtuDrawn, iniDrawn);
    }
}

// ------------------------------------------------------------- broken files

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // Changes the first occurrence only. A text that is not found fails the running test and
    // leaves the contents unchanged, so a regenerated data file cannot quietly turn a broken case
    // into a good one.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct BrokenCase {
    const char* name;
    std::string file;
    std::string message;
    std::string where;  // its start
};

// Used by two tests, and built anew from the data files for each. Every case but the missing piece
// is a small change to a good file. The cases that expect a byte position keep all bytes before it
// in place, so positions computed from the unchanged file still hold.
std::vector<BrokenCase> BrokenCases() {
    const std::string appended = Slurp(Vtk + "appended-64.vtu");
    const std::string ascii = Slurp(Vtk + "ascii.vtu");
    const std::string binary = Slurp(Vtk + "binary-32.vtu");
    // The appended data begins after "_"; its arrays' offsets count from there.
    const std::size_t data = appended.find('_', appended.find("<AppendedData")) + 1;
    const auto atData = [&](std::size_t offset) {
        return "Byte " + plotdata::GroupedDigits(data + offset) + ": ";
    };
    // Looks for the offset after the array's name, so it needs Name to come before offset in the
    // tag. The 8 is the length of offset=" and stoul stops at the closing quote.
    const auto offsetOf = [&](const std::string& name) {
        const std::size_t at =
            appended.find("offset=\"", appended.find("Name=\"" + name + "\"")) + 8;
        return static_cast<std::size_t>(std::stoul(appended.substr(at)));
    };
    const std::size_t connectivity = offsetOf("connectivity");
    const std::size_t types = offsetOf("types");
    std::string badIndex = appended;
    // Skips the 8-byte size and four 8-byte indices. The grid has 63 points, numbered 0 to 62, so
    // an index whose first byte is 0x7F is out of range in either byte order; with the low byte
    // first, a valid index becomes 127.
    badIndex[data + connectivity + 8 + 8 * 4] = '\x7F';  // the 5th point index

    // The first case keeps the 8-byte size of "types" and 12 bytes of its values, yet the error is
    // placed where the values start, at types + 8. In the base64 case the inserted > ends the tag
    // early, so the data begins with "!", which is not a base64 character. For the missing piece,
    // column 18 is the g of gone.vtu, the first character inside the quotes.
    return {
        {"cut in the appended data", appended.substr(0, data + types + 20), "The file ends early",
         atData(types + 8) + "the file ends inside the DataArray \"types\""},
        {"an offset past the end",
         Replaced(appended, "offset=\"" + std::to_string(connectivity), "offset=\"999999"),
         "Range check error", "Line 23, column "},
        {"a point index beyond the points", badIndex, "Range check error",
         atData(connectivity + 8 + 8 * 4) +
             "value 5 of the DataArray \"connectivity\" names a point"},
        {"a count that disagrees",
         Replaced(appended, "NumberOfPoints=\"63\"", "NumberOfPoints=\"64\""),
         "The counts of the VTK file disagree with its data", ""},
        {"an unknown header type",
         Replaced(appended, "header_type=\"UInt64\"", "header_type=\"UInt16\""),
         "Unsupported VTK file", "Line 1, column "},
        {"not a number", Replaced(ascii, "0.2499999999994109", "0,2499999999994109"),
         "Invalid numeric input", "Line 27, column 24: \"0,2499999999994109\" is not"},
        {"fewer values than the counts",
         Replaced(ascii, "NumberOfCells=\"100\"", "NumberOfCells=\"101\""),
         "The counts of the VTK file disagree with its data", ""},
        {"no base64",
         Replaced(binary, "format=\"binary\" RangeMin=\"0\"",
                  "format=\"binary\" RangeMin=\"0\">!<x"),
         "Invalid VTK file", ""},
        {"a tag left open", appended.substr(0, appended.find("<Cells>") + 3), "The file ends early",
         "Line "},
        {"a piece that is missing",
         "<VTKFile type=\"PUnstructuredGrid\"><PUnstructuredGrid>\n"
         "  <Piece Source=\"gone.vtu\"/></PUnstructuredGrid></VTKFile>",
         "File not found", "Line 2, column 18: the piece \"gone.vtu\": "},
    };
}

TEST(VtuFile, BrokenFilesSayWhereTheyAreBroken) {
    testing_support::TempDir dir;
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("broken.vtu", c.file);
        // Damage must not change the kind the file is taken for, or the error checked below would
        // come from another reader.
        ASSERT_EQ(plotdata::KindOfFile(path), FileKind::Vtk);
        plotting::PlotState state;
        try {
            plotting::ReadAsARun(path, state);
            // Not fatal, so the checks on the state below still run.
            ADD_FAILURE() << "read without an error";
        } catch (const plotdata::LocatedError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << error.Where();
            EXPECT_TRUE(error.Where().starts_with(c.where)) << error.Where();
            EXPECT_FALSE(error.Where().empty());
        }
        // A failed read must leave no circles or triangles behind, even when the fault comes late
        // in the file.
        EXPECT_TRUE(state.Triangles.empty());
        EXPECT_TRUE(state.Circles.empty());
    }
}

// Read on several threads, every file gives what it gives read in order:
// VTK's own (with their circles, which are left to the reading in order, and
// without, their radii renamed), the program's own export, each broken one,
// and appended data cut at every 97th byte.
TEST(VtuFile, BigFilesReadOnEveryCoreAsInOrder) {
    testing_support::TempDir dir;
    // Gathers paths only; the loop at the end reads each one both ways and compares the outcomes,
    // errors included.
    std::vector<std::string> files;
    for (const WrittenCase& c : kWritten) {
        const std::string file = Slurp(Vtk + c.file);
        const bool readable =
            plotdata::VtuReadsCompressed() || file.find("compressor=") == std::string::npos;
        // Added before the checks below, so files this build cannot decompress are still compared:
        // both ways of reading must then fail alike.
        files.push_back(Vtk + c.file);
        // The arrays of a .pvtu lie in the piece files it names, so renaming one in a copy of it
        // would not change them.
        if (std::string(c.file).ends_with(".pvtu")) continue;
        // The same length: the appended offsets stay as they are.
        const std::string noCircles =
            dir.Write(std::string("no-circles-") + c.file,
                      Replaced(file, "Name=\"radius\"", "Name=\"radiuz\""));
        files.push_back(noCircles);
        if (!readable) continue;
        plotdata::ForeignMesh mesh;
        EXPECT_TRUE(plotdata::ReadVtuInParts(noCircles, mesh, {})) << c.file;
        EXPECT_EQ(mesh.Triangles.size(), 96u) << c.file;
        // Reuses the mesh, so it has to come after the count of its triangles. The unchanged file
        // has circles and must be declined, not read without them.
        EXPECT_FALSE(plotdata::ReadVtuInParts(Vtk + c.file, mesh, {})) << c.file;  // circles
    }
    {
        plotting::PlotState mesh;
        plotting::ReadAsARun(Vtk + "square.ini", mesh);
        // Table and count are cleared together, so that the export has no circles and
        // ReadVtuInParts accepts it.
        mesh.Circles.clear();
        mesh.CircleCount = 0;
        std::string vtu;
        plotting::WriteVtkFile(mesh,
                               [&](const char* data, std::size_t size) { vtu.append(data, size); });
        files.push_back(dir.Write("own.vtu", vtu));
        plotdata::ForeignMesh read;
        EXPECT_TRUE(plotdata::ReadVtuInParts(files.back(), read, {}));
        EXPECT_EQ(read.Triangles.size(), 96u);
        // The first cut gives an empty file, and later ones fall in the XML as well as in the
        // arrays. 97 is one more than a multiple of 8, so successive cuts move through every byte
        // position of an 8-byte value.
        for (std::size_t cut = 0; cut < vtu.size(); cut += 97)
            files.push_back(dir.Write("cut-" + std::to_string(cut) + ".vtu", vtu.substr(0, cut)));
    }
    for (const BrokenCase& c : BrokenCases()) {
        // The number of files so far grows with each one added, so every name is different.
        files.push_back(
            dir.Write(std::string("broken-") + std::to_string(files.size()) + ".vtu", c.file));
    }
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const auto inOrder = foreignboth::Read(FileKind::Vtk, path, false);
        EXPECT_EQ(foreignboth::Difference(inOrder, foreignboth::Read(FileKind::Vtk, path, true)),
                  "");
    }
}

// A grid laid out as VTK's writers lay it out raw in appended data (UInt32
// headers, Float64 points, Int32 connectivity and offsets, UInt8 types), of
// pieces big enough to be read in many jobs at once.
struct GridPiece {
    // Three coordinates a point. Connectivity counts points from 0, unlike the triangles of a run,
    // and each entry of Offsets is the end of its cell's points in Connectivity.
    std::vector<double> Xyz;
    std::vector<std::int32_t> Connectivity, Offsets;
    std::vector<std::uint8_t> Types;
};

// `cells` cells over `points` points: triangles, and every seventh a line.
GridPiece RandomPiece(std::uint32_t seed, std::int32_t points, std::int32_t cells) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(-3, 3);
    std::uniform_int_distribution<std::int32_t> point(0, points - 1);
    GridPiece piece;
    for (std::int32_t k = 0; k < 3 * points; ++k) piece.Xyz.push_back(at(random));
    for (std::int32_t c = 0; c < cells; ++c) {
        // Cells 3, 10, 17 and so on are lines: 10000 of 70000 cells, and 12857 of 90000. The
        // totals expected in PiecesOfManyPartsJoinAsReadInOrder rest on this rule.
        const bool line = c % 7 == 3;
        for (int k = 0; k < (line ? 2 : 3); ++k) piece.Connectivity.push_back(point(random));
        // Taken after the cell's points are added, so it is the end of the cell: the first five
        // cells give 3, 6, 9, 11 and 14, the fourth being a line.
        piece.Offsets.push_back(static_cast<std::int32_t>(piece.Connectivity.size()));
        // VTK's cell types: 3 is a line, 5 a triangle.
        piece.Types.push_back(line ? 3 : 5);
    }
    return piece;
}

std::string RawGrid(const std::vector<GridPiece>& pieces) {
    // The arrays are copied from memory as they are, so the header has to name the byte order of
    // the machine running the test.
    std::string xml =
        std::string(
            "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" ") +
        "byte_order=\"" + (std::endian::native == std::endian::little ? "Little" : "Big") +
        "Endian\" header_type=\"UInt32\">\n<UnstructuredGrid>\n";
    // Collected apart from the XML, because each tag needs its array's offset while the bytes
    // themselves come after all the tags.
    std::string data;
    const auto array = [&](const char* type, const char* name, int components, const auto& values) {
        // The size counts the values only, not its own four bytes. For 40000 points it is 960000,
        // so the next array starts at offset 960004. An empty array is written as a size of zero
        // alone; sizeof does not evaluate values[0].
        const auto bytes = static_cast<std::uint32_t>(values.size() * sizeof(values[0]));
        xml += std::string("<DataArray type=\"") + type + "\" Name=\"" + name +
               "\" NumberOfComponents=\"" + std::to_string(components) +
               "\" format=\"appended\" offset=\"" + std::to_string(data.size()) + "\"/>\n";
        data.append(reinterpret_cast<const char*>(&bytes), sizeof bytes);
        data.append(reinterpret_cast<const char*>(values.data()), bytes);
    };
    for (const GridPiece& piece : pieces) {
        xml += "<Piece NumberOfPoints=\"" + std::to_string(piece.Xyz.size() / 3) +
               "\" NumberOfCells=\"" + std::to_string(piece.Types.size()) + "\">\n<Points>\n";
        array("Float64", "Points", 3, piece.Xyz);
        xml += "</Points>\n<Cells>\n";
        array("Int32", "connectivity", 1, piece.Connectivity);
        array("Int32", "offsets", 1, piece.Offsets);
        array("UInt8", "types", 1, piece.Types);
        xml += "</Cells>\n</Piece>\n";
    }
    // Offsets count from the byte after "_", so nothing may be put between it and the data.
    return xml + "</UnstructuredGrid>\n<AppendedData encoding=\"raw\">\n_" + data +
           "\n</AppendedData>\n</VTKFile>\n";
}

// Pieces of many jobs each, one empty between them: the jobs' rows join into
// one table, and a fault in a later job is told as the reading in order tells it.
TEST(VtuFile, PiecesOfManyPartsJoinAsReadInOrder) {
    testing_support::TempDir dir;
    const GridPiece first = RandomPiece(1, 40000, 70000), second = RandomPiece(2, 30000, 90000);
    const std::vector<GridPiece> good{first, GridPiece{}, second};
    GridPiece backwards = second, outside = second;
    // Gives cell 50000 an end one before its start, a length of -1.
    backwards.Offsets[50000] = backwards.Offsets[49999] - 1;  // in the second of its jobs
    // The piece has points 0 to 29999, so 30000 is the first number beyond them. Seven cells take
    // 20 entries, so entry 240000 is the first corner of cell 84000, not of cell 80000.
    outside.Connectivity[3 * 80000] = 30000;                  // in the third
    const struct {
        const char* name;
        std::vector<GridPiece> pieces;
        bool inParts;
    } cases[] = {
        {"good", good, true},
        {"an offset before the one before it", {first, backwards}, false},
        {"a point that is not there", {first, outside}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("grid.vtu", RawGrid(c.pieces));
        plotdata::ForeignMesh mesh;
        // Stays false both when the reader declines and when it throws, as either is accepted for
        // a faulty file. For the good file an exception therefore fails the check below.
        bool inParts = false;
        try {
            inParts = plotdata::ReadVtuInParts(path, mesh, {});
        } catch (const std::exception&) {
        }
        EXPECT_EQ(inParts, c.inParts);
        const auto inOrder = foreignboth::Read(FileKind::Vtk, path, false);
        // The faulty files must also fail when read in order; otherwise the comparison after it
        // could pass with neither way noticing the fault.
        EXPECT_EQ(inOrder.Error.empty(), c.inParts) << inOrder.Error;
        EXPECT_EQ(foreignboth::Difference(inOrder, foreignboth::Read(FileKind::Vtk, path, true)),
                  "");
        if (!c.inParts) continue;
        // 40000 + 0 + 30000: the points of the pieces are put one after the other, and the empty
        // piece adds none.
        EXPECT_EQ(inOrder.Mesh.Nodes.size(), 70000u);
        EXPECT_EQ(inOrder.Mesh.SkippedElements, 10000 + 12857);  // the lines
        // The cells that are not lines: 70000 - 10000 and 90000 - 12857.
        EXPECT_EQ(inOrder.Mesh.Triangles.size(), 60000u + 77143u);
    }
}

}  // namespace
