#include "MeshFormats.h"

#include <algorithm>
#include <cctype>

#include "GmshFile.h"
#include "MeshSource.h"
#include "OffFile.h"
#include "SystemFile.h"
#include "TriangleFile.h"
#include "VtuFile.h"

namespace plotdata {

namespace {

using Reader = void (*)(const std::string& path, ForeignMesh& mesh, const ForeignReading& reading);

// One row a kind: what it is called, the extensions that tell it, whether a
// file's first bytes look like it, whether those bytes alone are enough to
// tell it under any name, and its reader.
struct KindRow {
    FileKind Kind;
    const char* Name;
    std::vector<const char*> Extensions;
    bool (*Looks)(std::string_view head);
    bool Signed;  // its first bytes are a signature of its own
    Reader Read;
};

const std::vector<KindRow>& Kinds() {
    static const std::vector<KindRow> kinds{
        {FileKind::Gmsh, "gmsh mesh", {"msh"}, LooksLikeGmsh, true, ReadGmsh},
        {FileKind::Triangle,
         "Triangle mesh",
         {"node", "ele"},
         LooksLikeTriangle,
         false,
         ReadTriangleFiles},
        {FileKind::Off, "OFF mesh", {"off"}, LooksLikeOff, true, ReadOff},
        {FileKind::Vtk, "VTK unstructured grid", {"vtu", "pvtu"}, LooksLikeVtu, true, ReadVtu},
    };
    return kinds;
}

// A table holding more than twice the memory of its rows, and over a
// mebibyte more, gives the rest back.
template <typename Table>
void TrimTable(Table& table) {
    constexpr std::size_t Spare = (std::size_t{1} << 20) / sizeof(typename Table::value_type);
    const std::size_t spare = table.capacity() - table.size();
    if (spare > Spare && spare > table.size()) table.shrink_to_fit();
}

std::string LowerExtension(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

FileKind KindOf(std::string_view name, std::string_view head) {
    const std::string extension = LowerExtension(name);
    for (const KindRow& row : Kinds()) {
        const bool named = std::any_of(row.Extensions.begin(), row.Extensions.end(),
                                       [&](const char* e) { return extension == e; });
        if (named && row.Looks(head)) return row.Kind;
    }
    for (const KindRow& row : Kinds()) {
        if (row.Signed && row.Looks(head)) return row.Kind;
    }
    return FileKind::Designed;
}

FileKind KindOfFile(const std::string& path) {
    SystemFile file;
    if (!SystemFile::Open(path, file).Done()) return FileKind::Designed;
    char head[512];
    std::size_t n = 0;
    if (!file.ReadAt(0, head, sizeof head, n).Done()) return FileKind::Designed;
    return KindOf(path, std::string_view(head, n));
}

bool ReadForeignMesh(FileKind kind, const std::string& path, ForeignMesh& mesh,
                     const ForeignReading& reading) {
    // The tables keep the memory they come with (the last mesh's, from a
    // run): the readers size them within it when it is big enough.
    mesh.Circles.clear();
    mesh.Nodes.clear();
    mesh.Triangles.clear();
    mesh.SkippedElements = 0;
    for (const KindRow& row : Kinds()) {
        if (row.Kind != kind) continue;
        try {
            row.Read(path, mesh, reading);
        } catch (const ReadingStopped&) {
            mesh = {};
            return false;
        }
        // A small mesh read after a big one does not keep all of its memory.
        TrimTable(mesh.Nodes);
        TrimTable(mesh.Triangles);
        return true;
    }
    throw std::logic_error("ReadForeignMesh: not a kind of another program");
}

std::vector<KindName> ForeignKinds() {
    std::vector<KindName> names;
    for (const KindRow& row : Kinds()) names.push_back({row.Kind, row.Name, row.Extensions});
    return names;
}

}  // namespace plotdata
