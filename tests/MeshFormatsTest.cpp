// The meshes of other programs: gmsh's own files, hand-made Triangle and OFF
// files, each read as the same mesh as the program's own file of it; how a
// kind is told; and where each broken file says it is broken.
#include "plotdata/MeshFormats.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ForeignBothWays.h"
#include "TempFiles.h"
#include "plotdata/GmshFile.h"
#include "plotdata/MeshSource.h"
#include "plotting/FileRead.h"
#include "plotting/RunFile.h"

namespace {

using plotdata::FileKind;

// Checks mesh readers by comparing what they give with a known answer, mostly row by row from
// tables. Input comes either from stored meshes below this folder or from text and bytes built in
// a test and written to a temporary folder. A file goes in by two ways: ReadForeignMesh fills a
// ForeignMesh, and ReadAsARun fills a PlotState as a whole run does. Node numbers in the resulting
// triangles count from 1, whatever the file itself counts from. A broken file has to end in an
// exception whose what() and Where() are compared as text. The table of broken files serves two
// tests, so a new row there must suit both.
const std::string Meshes = VELMORA_TEST_DATA "/meshes/";

// --------------------------------------------------------------- the same mesh

struct SameMeshCase {
    const char* file;
    // What KindOfFile has to answer for the file; the same kind is then handed to ReadForeignMesh,
    // so a wrong row stops the test before anything is read.
    FileKind kind;
    std::int64_t skipped;  // points and lines of the square's outline
    // The same mesh in the program's own format: gmsh writes 16 digits into
    // its text files, one short of every double's, so its binary files have
    // a designed file of their own.
    const char* designed;
};

// The .node and .ele rows are the two halves of one Triangle mesh: whichever half is named, the
// reader has to find the other and give the same result. The two formats without outline elements
// skip 0.
const SameMeshCase kSameMesh[] = {
    {"square-22.msh", FileKind::Gmsh, 31, "square.ini"},
    {"square-22-bin.msh", FileKind::Gmsh, 31, "square-bin.ini"},
    {"square-41.msh", FileKind::Gmsh, 31, "square.ini"},
    {"square-41-bin.msh", FileKind::Gmsh, 31, "square-bin.ini"},
    {"square.node", FileKind::Triangle, 0, "square.ini"},
    {"square.ele", FileKind::Triangle, 0, "square.ini"},
    {"square.off", FileKind::Off, 0, "square.ini"},
};

TEST(MeshFormats, WrittenByTheirProgramsReadAsTheSameMesh) {
    for (const SameMeshCase& c : kSameMesh) {
        SCOPED_TRACE(c.file);
        plotting::PlotState designed;
        plotting::ReadAsARun(Meshes + c.designed, designed);
        // The expected mesh is counted first. Were it empty, the comparisons below would have
        // nothing to compare and could pass without showing anything.
        ASSERT_EQ(designed.Nodes.size(), 60u);
        ASSERT_EQ(designed.Triangles.size(), 96u);
        const std::string path = Meshes + c.file;
        ASSERT_EQ(plotdata::KindOfFile(path), c.kind);
        plotdata::ForeignMesh mesh;
        ASSERT_TRUE(plotdata::ReadForeignMesh(c.kind, path, mesh));
        EXPECT_EQ(mesh.SkippedElements, c.skipped);
        EXPECT_TRUE(mesh.Circles.empty());
        ASSERT_EQ(mesh.Nodes.size(), designed.Nodes.size());
        // Nodes are compared in order, not just as a set: the triangles are compared by node
        // number further down, so node k has to be the same point in both meshes.
        for (std::size_t k = 0; k < mesh.Nodes.size(); ++k) {
            // Comparing the bits is stricter than ==, which takes 0.0 and -0.0 as equal. A
            // coordinate off by its last binary digit fails too.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(mesh.Nodes[k].X),
                      std::bit_cast<std::uint64_t>(designed.Nodes[k].X))
                << "node " << k + 1;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(mesh.Nodes[k].Y),
                      std::bit_cast<std::uint64_t>(designed.Nodes[k].Y))
                << "node " << k + 1;
        }
        EXPECT_TRUE(mesh.Triangles == designed.Triangles);

        // A run of it is a run of the designed file: no circles, the same tables.
        plotting::PlotState run;
        plotting::ReadAsARun(path, run);
        EXPECT_EQ(run.CircleCount, 0);
        EXPECT_EQ(run.NodeCount, 60);
        EXPECT_TRUE(run.MeshBegun);
        EXPECT_EQ(run.TrianglesDrawn, 96u);
        EXPECT_TRUE(run.Triangles == designed.Triangles);
        // The run has to let go of its input file by the time it ends, also when the file was read
        // as a foreign mesh.
        EXPECT_FALSE(run.InputFile.IsOpen());

        // So is a reading that may be given up (Data Statistics reads so).
        plotting::PlotState mayStop;
        // The callback answers true each time it is asked, which lets the reading go on to its
        // end, so the result must be the full mesh and not a part of one.
        plotting::ReadAsARun(path, mayStop, [] { return true; });
        EXPECT_EQ(mayStop.CircleCount, 0);
        EXPECT_TRUE(mayStop.Triangles == designed.Triangles);
    }
}

// Six-node triangles by their corners: the same triangles, at the same places.
TEST(MeshFormats, SecondOrderTrianglesAreTakenByTheirCorners) {
    plotting::PlotState designed;
    plotting::ReadAsARun(Meshes + "square.ini", designed);
    for (const char* file : {"square-22-order2.msh", "square-41-order2.msh"}) {
        SCOPED_TRACE(file);
        plotdata::ForeignMesh mesh;
        ASSERT_TRUE(plotdata::ReadForeignMesh(FileKind::Gmsh, Meshes + file, mesh));
        ASSERT_EQ(mesh.Triangles.size(), designed.Triangles.size());
        // The middles stay in the node list although no triangle here uses them as a corner. The
        // node numbers therefore need not agree with the designed mesh's, and the loop below
        // compares the places the corners lie at instead.
        EXPECT_GT(mesh.Nodes.size(), designed.Nodes.size());  // the edges' middles too
        for (std::size_t t = 0; t < mesh.Triangles.size(); ++t) {
            for (std::size_t c = 0; c < 3; ++c) {
                // Node numbers count from 1 and the vector from 0, hence the subtraction: corner
                // number 1 is Nodes[0].
                const auto& a = mesh.Nodes[static_cast<std::size_t>(mesh.Triangles[t][c] - 1)];
                const auto& b =
                    designed.Nodes[static_cast<std::size_t>(designed.Triangles[t][c] - 1)];
                EXPECT_TRUE(a.X == b.X && a.Y == b.Y) << "triangle " << t + 1 << " corner " << c;
                // Stops at the first wrong corner; one shift in the numbering would otherwise
                // report up to 96 times 3 corners. HasFailure covers the whole test so far, so a
                // failure noted for the first file also ends the second one early.
                if (HasFailure()) return;
            }
        }
    }
}

// ------------------------------------------------------------- telling the kind

struct KindCase {
    // Just a name: KindOf gets it together with the head as text, and no such file is written or
    // opened.
    const char* name;
    const char* head;
    FileKind kind;
};

// The rows pair up to show which sign wins. $MeshFormat makes a file gmsh's under .txt, .ini and
// even .node, while .msh alone does not: with "0\n3 1\n0 0\n" inside, it is Designed. Triangle's
// files have no opening word, so they need both the extension and a fitting first line: "4 2 0 1"
// is Triangle's in mesh.node but Designed in mesh.ini, and "2 circles" in mesh.node is Designed.
const KindCase kKinds[] = {
    {"mesh.msh", "$MeshFormat\n4.1 0 8\n", FileKind::Gmsh},
    {"mesh.MSH", "$MeshFormat\n", FileKind::Gmsh},
    {"mesh.msh", "\xEF\xBB\xBF$MeshFormat\n", FileKind::Gmsh},
    {"mesh.txt", "$MeshFormat\n2.2 0 8\n", FileKind::Gmsh},
    {"mesh.ini", "$MeshFormat\n2.2 0 8\n", FileKind::Gmsh},
    {"mesh.ini", "2 circles\n1 0 0.5\n", FileKind::Designed},
    {"mesh.dat", "0\n3 1\n0 0\n", FileKind::Designed},
    {"mesh.msh", "0\n3 1\n0 0\n", FileKind::Designed},
    {"mesh.node", "# made by hand\n4 2 0 1\n", FileKind::Triangle},
    {"mesh.ele", "2 3 0\n", FileKind::Triangle},
    {"mesh.node", "2 circles\n", FileKind::Designed},
    {"mesh.ini", "4 2 0 1\n", FileKind::Designed},  // Triangle's only by its name
    {"mesh.node", "$MeshFormat\n", FileKind::Gmsh},
    {"mesh.off", "OFF\n3 1 0\n", FileKind::Off},
    {"mesh.off", "# CGAL\nCOFF 3 1 0\n", FileKind::Off},
    {"mesh.txt", "OFF\n", FileKind::Off},
    {"mesh", "", FileKind::Designed},
};

TEST(MeshFormats, KindIsToldByTheExtensionAndConfirmedByTheContent) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.head);
        EXPECT_EQ(plotdata::KindOf(c.name, c.head), c.kind);
    }
}

// ---------------------------------------------------------------- node tags

TEST(MeshFormats, NodeTagsAreMappedWhateverTheirNumbering) {
    testing_support::TempDir dir;
    // Version 2.2 with tags that could not serve as indexes: 7, 30, 1000000000000 and -5 become
    // nodes 1 to 4 in file order. The first triangle has no element tags and the last has two, so
    // the corners start at different fields. The element of type 15 is a point and is the one
    // skipped.
    const std::string gaps =
        "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n4\n"
        "7 0 0 0\n30 1 0 0\n1000000000000 1 1 0\n-5 0 1 0\n$EndNodes\n"
        "$Elements\n3\n1 2 0 1000000000000 -5 30\n2 15 1 9 7\n3 2 2 0 0 7 30 -5\n$EndElements\n";
    // Version 4.1 lists a block's tags first and its coordinates after them. The second block is
    // parametric (the third number of "2 1 1 3"), so each of its lines has two more numbers after
    // x, y and z, as in "1 0 0 0.5 0", and these must not be taken for coordinates. The line
    // element in the first element block is the one skipped.
    const std::string blocks =
        "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Nodes\n2 4 2 40\n"
        "0 1 0 1\n40\n0 0 0\n2 1 1 3\n2\n9\n3\n1 0 0 0.5 0\n1 1 0 0.5 0.5\n0 1 0 0 0.5\n$EndNodes\n"
        "$Elements\n2 3 1 3\n1 1 1 1\n1 40 2\n2 1 2 2\n2 40 2 9\n3 9 3 40\n$EndElements\n";
    // The file member is a reference to one of the strings above, which works because both outlive
    // the array.
    struct {
        const std::string& file;
        // Places, not numbers, so that the row holds whatever order the reader gives the nodes. In
        // the first file, tags 1000000000000, -5 and 30 lie at 1,1 and 0,1 and 1,0.
        const char* corners;  // of both triangles
    } cases[] = {
        {gaps, "1,1 0,1 1,0 | 0,0 1,0 0,1"},
        {blocks, "0,0 1,0 1,1 | 1,1 0,1 0,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        plotdata::ForeignMesh mesh;
        ASSERT_TRUE(plotdata::ReadForeignMesh(FileKind::Gmsh, dir.Write("tags.msh", c.file), mesh));
        ASSERT_EQ(mesh.Nodes.size(), 4u);
        ASSERT_EQ(mesh.Triangles.size(), 2u);
        EXPECT_EQ(mesh.SkippedElements, 1);
        std::string corners;
        for (const auto& triangle : mesh.Triangles) {
            // Builds the row's form "x,y x,y x,y | x,y x,y x,y": the bar goes in before every
            // triangle but the first.
            if (!corners.empty()) corners += " |";
            for (const std::int32_t node : triangle) {
                const auto& p = mesh.Nodes[static_cast<std::size_t>(node - 1)];
                // A corner gets one space before it, except the very first of the text. After a
                // bar this line adds nothing and the next one adds the space, so there are never
                // two.
                corners += (corners.empty() || corners.ends_with('|') ? "" : " ");
                if (corners.ends_with('|')) corners += ' ';
                // Cutting to int loses nothing here, as the nodes of both files lie at 0 or 1; a
                // new case with fractions would need another form.
                corners += std::to_string(static_cast<int>(p.X)) + "," +
                           std::to_string(static_cast<int>(p.Y));
            }
        }
        EXPECT_EQ(corners, c.corners);
    }
}

// Binary data in the other byte order than this machine's, as the
// endianness check tells.
TEST(MeshFormats, BinaryOfTheOtherByteOrderIsReadAlike) {
    std::string file = "$MeshFormat\n2.2 1 8\n";
    // Appends the value's bytes from last to first, the reverse of how this machine holds them.
    // The argument's type sets the width: k + 1 makes 4 bytes and 0.0 makes 8, so a plain 0 in
    // place of 0.0 would shift all that follows.
    const auto put = [&](auto value) {
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        for (std::size_t i = sizeof value; i-- > 0;) file += static_cast<char>(bytes[i]);
    };
    // The check value: read in this machine's order, the four bytes give 16777216 instead of 1,
    // and that tells the reader to turn round the numbers that follow.
    put(std::int32_t{1});
    file += "\n$EndMeshFormat\n$Nodes\n3\n";
    // Both 1.5 and -2.25 are exact in binary, so the checks below can ask for equality.
    const double xy[3][2] = {{0, 0}, {1.5, 0}, {0, -2.25}};
    for (std::int32_t k = 0; k < 3; ++k) {
        put(k + 1);
        put(xy[k][0]);
        put(xy[k][1]);
        put(0.0);
    }
    file += "\n$EndNodes\n$Elements\n1\n";
    // One block header and one element: type 2 (triangle), 1 element, 2 tags; then element number
    // 1, tags 0 and 0, and the corners 3, 2, 1. The corners run backwards so that a reader that
    // sorted them would be noticed.
    for (std::int32_t v : {2, 1, 2, 1, 0, 0, 3, 2, 1}) put(v);
    file += "\n$EndElements\n";
    testing_support::TempDir dir;
    plotdata::ForeignMesh mesh;
    ASSERT_TRUE(plotdata::ReadForeignMesh(FileKind::Gmsh, dir.Write("swapped.msh", file), mesh));
    ASSERT_EQ(mesh.Nodes.size(), 3u);
    EXPECT_EQ(mesh.Nodes[1].X, 1.5);
    EXPECT_EQ(mesh.Nodes[2].Y, -2.25);
    ASSERT_EQ(mesh.Triangles.size(), 1u);
    EXPECT_TRUE((mesh.Triangles[0] == plotdata::NodeNumbers{3, 2, 1}));
}

// Triangle's files numbered from 1, the other given, in upper case.
TEST(MeshFormats, TriangleFilesAreFoundByTheirNameAndNumberedFromTheFirst) {
    testing_support::TempDir dir;
    dir.Write("m.NODE", "3 2 0 0\n1 0 0\n2 1 0\n3 0 1\n");
    // Six nodes per triangle, of which the first three are the corners: 3, 1, 2. Nodes 4, 5 and 6
    // are not in the node file, and the reading must succeed all the same. The first line also
    // leaves out its last count.
    const std::string ele = dir.Write("m.ELE", "1 6\n1 3 1 2 4 5 6\n");
    plotdata::ForeignMesh mesh;
    ASSERT_TRUE(plotdata::ReadForeignMesh(FileKind::Triangle, ele, mesh));
    ASSERT_EQ(mesh.Nodes.size(), 3u);
    ASSERT_EQ(mesh.Triangles.size(), 1u);
    EXPECT_TRUE((mesh.Triangles[0] == plotdata::NodeNumbers{3, 1, 2}));
}

// ------------------------------------------------------------------ errors

struct ErrorCase {
    const char* name;
    const char* file;
    // The whole of what() and, in the next field, the whole of Where(); both are compared letter
    // by letter, so rewording an error in a reader means changing its row here.
    const char* message;
    const char* where;
};

const std::string Gmsh22 = "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n";
const std::string Gmsh41 = "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n";

// Lines and columns count from 1, and a column points at the start of the field at fault. In
// tag.msh the line "5 2 0 1 2 4" is the 12th, and its 4 stands at column 11. The message counts
// triangles (Triangle 1), while the place uses the file's own number (element 5).
const ErrorCase kErrors[] = {
    // gmsh, text
    {"comma.msh", "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n2\n1 0 0 0\n2 1,25 0 0\n",
     "Invalid numeric input", "Line 7, column 3: \"1,25\" is not a number (node 2, field x)"},
    {"version.msh", "$MeshFormat\n3.0 0 8\n$EndMeshFormat\n", "Unsupported gmsh file version",
     "Line 2, column 1: version \"3.0\": versions 2.2 and 4.1 are read"},
    {"fewer.msh", "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n3\n1 0 0 0\n2 1 0 0\n$EndNodes\n",
     "The count of a section disagrees with its data",
     "Line 8: the section ends after 2 of its 3 nodes"},
    {"more.msh", "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n1\n1 0 0 0\n2 1 0 0\n$EndNodes\n",
     "The count of a section disagrees with its data", "Line 7: $EndNodes was expected here"},
    {"cut.msh", "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n3\n1 0 0 0\n", "The file ends early",
     "Line 6: the file ends before node 2"},
    {"tag.msh",
     "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n3\n1 0 0 0\n2 1 0 0\n3 0 1 0\n$EndNodes\n"
     "$Elements\n1\n5 2 0 1 2 4\n$EndElements\n",
     "Triangle 1 refers to node 4, which the mesh does not have", "Line 12, column 11: element 5"},
    {"twice.msh", "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n2\n1 0 0 0\n1 1 0 0\n$EndNodes\n",
     "Two nodes have the same tag", "The $Nodes section gives node tag 1 twice"},
    {"order.msh", "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Elements\n0\n$EndElements\n",
     "Invalid gmsh file", "Line 4: the $Elements section comes before $Nodes"},
    {"blocks.msh",
     "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Nodes\n1 3 1 3\n0 1 0 2\n1\n2\n0 0 0\n1 0 "
     "0\n$EndNodes\n",
     "The count of a section disagrees with its data",
     "The $Nodes section announces 3 nodes, but its blocks hold 2"},
    {"short.msh", "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Nodes\n1 1 1 1\n0 1 0 1\n1\n0\n",
     "Incomplete record", "Line 8: the line ends before field y (node 1)"},
    {"nosection.msh", "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n1 2 3\n", "Invalid gmsh file",
     "Line 4: a section such as $Nodes or $Elements was expected here"},
    // Triangle
    {"first.node", "2 2 0 0\n5 0 0\n6 1 0\n", "Invalid Triangle file",
     "first.node: Line 2, column 1: the first node is numbered 5, where nodes are numbered from 0 "
     "or 1"},
    {"skip.node", "3 2 0 0\n0 0 0\n2 1 0\n", "Invalid Triangle file",
     "skip.node: Line 3, column 1: node 2 is numbered 2, not 1: nodes are numbered one after "
     "another"},
    {"range.node", "3 2 0 0\n0 0 0\n1 1 0\n2 0 1\n",
     "Triangle 1 refers to node 3, but the nodes are numbered 0 to 2",
     "range.ele: Line 2, column 7: triangle 1"},
    {"endsearly.node", "3 2 0 0\n0 0 0\n# only one\n", "The file ends early",
     "endsearly.node: Line 3: the file ends after 1 of its 3 nodes"},
    {"bad.node", "1 2 0 0\n0 0 y\n", "Invalid numeric input",
     "bad.node: Line 2, column 5: \"y\" is not a number (node 1, field y)"},
    // OFF
    {"quad.off", "OFF\n4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n4 0 1 2 3\n",
     "Face 2 has 4 corners; only triangles are read", "Line 8, column 1: face 2"},
    {"vertex.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n1 1 0\n3 0 1 3\n",
     "Face 1 refers to vertex 3, but the vertices are numbered 0 to 2", "Line 6, column 7: face 1"},
    {"faces.off", "OFF\n3 2 0\n0 0 0\n1 0 0\n1 1 0\n3 0 1 2\n", "The file ends early",
     "Line 6: the file ends after 1 of its 2 faces"},
    {"binary.off", "OFF BINARY\n", "Unsupported OFF file",
     "Line 1, column 5: binary OFF files are not read"},
};

TEST(MeshFormats, BrokenFilesSayWhereTheyAreBroken) {
    testing_support::TempDir dir;
    // The Triangle cases' other half.
    dir.Write("first.ele", "0 3 0\n");
    dir.Write("skip.ele", "0 3 0\n");
    // The only companion with a triangle in it: its corner 3 lies outside the nodes 0 to 2, so
    // this error is placed in the .ele file. The others hold no triangles, which leaves the .node
    // file as the one at fault.
    dir.Write("range.ele", "1 3 0\n0 0 1 3\n");
    dir.Write("endsearly.ele", "0 3 0\n");
    dir.Write("bad.ele", "0 3 0\n");
    for (const ErrorCase& c : kErrors) {
        SCOPED_TRACE(c.name);
        // Written after the .ele files on purpose: reading a .node looks for its other half in the
        // same folder.
        const std::string path = dir.Write(c.name, c.file);
        plotting::PlotState state;
        try {
            plotting::ReadAsARun(path, state);
            // Reached only if the reading did not throw. It notes a failure without leaving the
            // loop, so the remaining rows are still tried.
            ADD_FAILURE() << "no error";
        } catch (const plotdata::LocatedError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
            EXPECT_EQ(error.Where(), c.where);
        }
        // Nothing drawn, and the next file runs at once.
        EXPECT_FALSE(state.MeshBegun);
        // The same state is used again, not a new one: anything the failed reading left behind
        // would show in this good file's 96 triangles.
        plotting::ReadAsARun(Meshes + "square.off", state);
        EXPECT_EQ(state.Triangles.size(), 96u);
    }
}

// Read on several threads, every file gives what it gives read in order:
// gmsh's own, and each broken one.
TEST(MeshFormats, BigFilesReadOnEveryCoreAsInOrder) {
    testing_support::TempDir dir;
    std::vector<std::string> files;
    for (const char* name :
         {"square-22.msh", "square-22-bin.msh", "square-41.msh", "square-41-bin.msh",
          "square-22-order2.msh", "square-41-order2.msh", "square.off", "square.node"}) {
        files.push_back(Meshes + name);
        // gmsh's own files are read on the threads, not left to the reading in order.
        plotdata::ForeignMesh mesh;
        if (plotdata::KindOfFile(Meshes + name) == FileKind::Gmsh) {
            // True means that the threaded reader took the file itself. Without this check a file
            // it declined would still pass below, with nothing read on threads.
            EXPECT_TRUE(plotdata::ReadGmshInParts(Meshes + name, mesh, {})) << name;
        }
    }
    for (const ErrorCase& c : kErrors) files.push_back(dir.Write(c.name, c.file));
    {
        // As an editor saves it, with a byte-order mark.
        std::ifstream in(Meshes + "square-41.msh", std::ios::binary);
        // The file is opened as binary so that its bytes are copied unchanged behind the mark. The
        // path goes to the end of the list, where files.back() finds it just below.
        files.push_back(dir.Write(
            "marked.msh", "\xEF\xBB\xBF" + std::string((std::istreambuf_iterator<char>(in)), {})));
        plotdata::ForeignMesh mesh;
        ASSERT_TRUE(plotdata::ReadForeignMesh(FileKind::Gmsh, files.back(), mesh));
        EXPECT_EQ(mesh.Triangles.size(), 96u);
    }
    // Binary files cut at every 97th byte, and text ones at every 13th line.
    for (const char* name :
         {"square-22-bin.msh", "square-41-bin.msh", "square-41.msh", "square-22.msh"}) {
        std::ifstream in(Meshes + name, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), {});
        const bool text = std::string(name).find("bin") == std::string::npos;
        for (std::size_t cut = 0, lines = 0; cut < whole.size(); ++cut) {
            // For text, the count of lines goes up only at a line feed, and the cut falls on every
            // 13th one, which is itself left out: the last line stays whole but has no end. For
            // binary files the cuts are at 0, 97, 194 and so on, and so fall inside numbers as
            // well as between them; the first gives an empty file.
            if (text ? (whole[cut] == '\n' && ++lines % 13 == 0) : cut % 97 == 0) {
                // The list grows with every file written, so its size makes a name not used
                // before.
                files.push_back(dir.Write("cut-" + std::to_string(files.size()) + ".msh",
                                          whole.substr(0, cut)));
            }
        }
    }
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const FileKind kind = plotdata::KindOfFile(path);
        // A piece too short to show its format may count as Designed, and the two foreign readings
        // compared here do not apply to that kind.
        if (kind == FileKind::Designed) continue;
        const auto inOrder = foreignboth::Read(kind, path, false);
        // An empty text means no difference. The two results are held against each other and not
        // against the table's messages, so a broken file has to fail in the same way both times.
        EXPECT_EQ(foreignboth::Difference(inOrder, foreignboth::Read(kind, path, true)), "");
    }
}

// Binary files say the byte: the cut file of gmsh itself, at every length.
TEST(MeshFormats, CutBinaryFilesSayTheByte) {
    testing_support::TempDir dir;
    for (const char* name : {"square-22-bin.msh", "square-41-bin.msh"}) {
        SCOPED_TRACE(name);
        std::ifstream in(Meshes + name, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), {});
        const std::size_t nodes = whole.find("$Nodes\n");
        // The section's first line takes 7 of the 200 bytes. The 193 left are far fewer than the
        // coordinates of 60 nodes need at 24 bytes each (1,440), so the cut falls inside the
        // section in both versions.
        const std::size_t cut = nodes + 200;
        plotdata::ForeignMesh mesh;
        try {
            plotdata::ReadForeignMesh(FileKind::Gmsh, dir.Write("cut.msh", whole.substr(0, cut)),
                                      mesh);
            ADD_FAILURE() << "no error";
        } catch (const plotdata::LocatedError& error) {
            EXPECT_STREQ(error.what(), "The file ends early");
            // Binary data has no lines to count, so the place has to be a byte. Only the wording
            // around the number is checked, as the number differs between the two files.
            EXPECT_TRUE(error.Where().starts_with("Byte ")) << error.Where();
            EXPECT_NE(error.Where().find("the file ends inside "), std::string::npos)
                << error.Where();
        }
    }
    // Commas go in by threes from the right: none up to 999, one in 4,096 and two in 1,234,567.
    EXPECT_EQ(plotdata::GroupedDigits(4096), "4,096");
    EXPECT_EQ(plotdata::GroupedDigits(999), "999");
    EXPECT_EQ(plotdata::GroupedDigits(1234567), "1,234,567");
}

TEST(MeshFormats, MissingCompanionFileIsNotFound) {
    testing_support::TempDir dir;
    const std::string node = dir.Write("alone.node", "1 2 0 0\n0 0 0\n");
    plotting::PlotState state;
    try {
        plotting::ReadAsARun(node, state);
        ADD_FAILURE() << "no error";
    } catch (const plotdata::InputError& error) {
        EXPECT_STREQ(error.what(), "File not found");
        // Taking off the 4 letters of "node" leaves the dot, so "alone." and "ele" make the name
        // of the half that is absent. The error has to name that file, not the one that was given.
        EXPECT_EQ(error.Where(), "File: " + node.substr(0, node.size() - 4) + "ele");
    }
}

}  // namespace
