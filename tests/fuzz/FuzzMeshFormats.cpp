// Arbitrary bytes as a mesh of another program's kind, read as a run reads
// it. A reading must end with a mesh whose every triangle joins nodes of its
// table, or with one of the run's own failures, whatever the bytes; the
// extent of the file (for a fit) must be read likewise, and read on three
// threads the file must give to the bit what it gives in order. Triangle's mesh is
// two files: the bytes up to the first form feed are its .node file, the
// rest its .ele file.
//
// Built once for each kind for libFuzzer (VELMORA_FUZZ_KIND: 1 gmsh,
// 2 Triangle, 3 OFF, 4 VTK); the test suite replays the corpora of all of them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "../ForeignBothWays.h"
#include "plotting/FileRead.h"

namespace {

std::string ScratchBase() {
    static const std::string base = [] {
        const std::u8string name = (std::filesystem::temp_directory_path() /
                                    ("velmora-fuzz-mesh-" + std::to_string(std::random_device()())))
                                       .u8string();
        return std::string(name.begin(), name.end());
    }();
    return base;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace

int FuzzMeshFile(plotdata::FileKind kind, const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string base = ScratchBase();
    std::string path;
    std::string other;
    switch (kind) {
        case plotdata::FileKind::Triangle: {
            const std::size_t split = std::min(bytes.find('\f'), bytes.size());
            path = base + ".node";
            other = base + ".ele";
            WriteFile(path, bytes.substr(0, split));
            WriteFile(other, bytes.substr(std::min(split + 1, bytes.size())));
            break;
        }
        case plotdata::FileKind::Off:
            path = base + ".off";
            WriteFile(path, bytes);
            break;
        case plotdata::FileKind::Vtk:
            path = base + ".vtu";
            WriteFile(path, bytes);
            break;
        default:
            path = base + ".msh";
            WriteFile(path, bytes);
            break;
    }

    // Bytes that do not look like the kind are the designed reader's, which
    // a fuzz target of its own takes.
    const plotdata::FileKind read = plotdata::KindOfFile(path);
    plotting::PlotState state;
    try {
        if (read == plotdata::FileKind::Designed) throw std::runtime_error("not of the kind");
        plotting::ReadAsARun(path, state);
        for (const auto& triangle : state.Triangles) {
            for (const std::int32_t node : triangle) {
                if (node < 1 || static_cast<std::size_t>(node) > state.Nodes.size()) std::abort();
            }
        }
        // Only VTK grids hold circles, each one drawn.
        if (read != plotdata::FileKind::Vtk && state.CircleCount != 0) std::abort();
        if (static_cast<std::size_t>(state.CircleCount) != state.Circles.size() ||
            state.InputFile.IsOpen())
            std::abort();
    } catch (const std::runtime_error&) {
        // the run's own failures: shown in the error box by the window
    }
    if (read != plotdata::FileKind::Designed) {
        plotting::FileExtent(path);
        const std::string difference = foreignboth::Difference(foreignboth::Read(read, path, false),
                                                               foreignboth::Read(read, path, true));
        if (!difference.empty()) {
            std::fprintf(stderr, "read on three threads: %s\n", difference.c_str());
            std::abort();
        }
    }

    std::remove(path.c_str());
    if (!other.empty()) std::remove(other.c_str());
    return 0;
}

#ifdef VELMORA_FUZZ_KIND
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzMeshFile(static_cast<plotdata::FileKind>(VELMORA_FUZZ_KIND), data, size);
}
#endif
