// The kinds of file a run reads: the program's own, and the meshes other
// programs write. A kind is told by the file's extension and confirmed by its
// first bytes, so that a gmsh file named `.txt` (or even `.ini`) still opens
// as gmsh, and a file of the program's own under any name as its own.
//
// Each other kind has one reader, which reads the whole file into a
// ForeignMesh; a run then draws it as it draws a file of its own (PlotRun).
// A new kind is one more value of FileKind and one more row of the table in
// MeshFormats.cpp: its name, its extensions, how its first bytes look,
// whether they alone tell it, and its reader (a function of the path, the
// ForeignMesh to fill and the ForeignReading; it throws ReadingStopped,
// from MeshSource.h, when Between says stop).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "TableReader.h"

namespace plotdata {

enum class FileKind {
    Designed,  // circles and mesh, the program's own records
    Gmsh,      // .msh, versions 2.2 and 4.1, text or binary
    Triangle,  // Triangle's .node with its .ele
    Off,       // Object File Format, .off
    Vtk,       // VTK's unstructured grids, .vtu and .pvtu
};

// A circle read from a file of another kind, in world units.
struct WorldCircle {
    double X = 0, Y = 0, R = 0;
};

// What a reader of another kind gives a run: its circles, nodes and
// triangles as the program's own file would hold them (node numbers from 1,
// rows of Nodes).
struct ForeignMesh {
    std::vector<WorldCircle> Circles;
    NodeTable Nodes;
    TriangleTable Triangles;
    // Elements of the file that are no triangle (points, lines, quadrangles,
    // volumes), which a run does not draw.
    std::int64_t SkippedElements = 0;
};

// The kind of the file at `path`: by its extension, confirmed by its first
// bytes; when they say otherwise, or the extension is none of a kind, by its
// first bytes alone; the program's own when nothing else fits. A file that
// cannot be read is the program's own, whose reader then says why.
FileKind KindOfFile(const std::string& path);
// The same for a file's name and first bytes.
FileKind KindOf(std::string_view name, std::string_view head);

// How a file of another kind is read.
struct ForeignReading {
    // Asked every few milliseconds; when it says no, the reading ends.
    std::function<bool()> Between;
    // A file of at least InPartsFrom bytes is read on Workers threads (0: one
    // for each core) where its kind allows; the outcome is exactly that of
    // reading it in order.
    unsigned Workers = 0;
    std::uint64_t InPartsFrom = std::uint64_t{1} << 20;
};

// Reads the whole file at `path` of a kind other than the program's own.
// Failures are thrown as a run throws them (LocatedError, InputError). False
// when the reading's Between said stop.
bool ReadForeignMesh(FileKind kind, const std::string& path, ForeignMesh& mesh,
                     const ForeignReading& reading = {});

// The name of a kind and the extensions it is told by, for the open
// dialog's filter: "gmsh mesh", {"msh"}.
struct KindName {
    FileKind Kind;
    const char* Name;
    std::vector<const char*> Extensions;
};
std::vector<KindName> ForeignKinds();

}  // namespace plotdata
