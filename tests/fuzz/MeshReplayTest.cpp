// Replays the corpora of the readers of other programs' meshes, and the
// inputs that once failed, as a test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "plotdata/MeshFormats.h"

// Feeds each corpus file's raw bytes, one folder per mesh kind, to the fuzz entry point, whose
// broken rules abort the whole process instead of failing an expectation.
int FuzzMeshFile(plotdata::FileKind kind, const std::uint8_t* data, std::size_t size);

TEST(MeshFuzzReplay, CorporaAndRegressions) {
    const struct {
        const char* folder;
        plotdata::FileKind kind;
    } kinds[] = {{"gmsh", plotdata::FileKind::Gmsh},
                 {"triangle", plotdata::FileKind::Triangle},
                 {"off", plotdata::FileKind::Off},
                 {"vtk", plotdata::FileKind::Vtk}};
    for (const auto& kind : kinds) {
        int replayed = 0;
        const std::filesystem::path dir =
            std::filesystem::path(VELMORA_FUZZ_DIR) / "meshes" / kind.folder;
        // A missing folder makes the iterator throw, which also fails the test.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file() || entry.path().filename() == ".keep") continue;
            SCOPED_TRACE(entry.path().string());
            // Binary mode keeps line endings and control bytes as stored.
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
            // The kind only decides which scratch files the bytes go to; the reader is then picked
            // from the file written.
            FuzzMeshFile(kind.kind, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         bytes.size());
            ++replayed;
        }
        // Counted per folder, so one holding nothing but .keep fails by name instead of passing
        // with no input replayed.
        EXPECT_GT(replayed, 0) << kind.folder;
    }
}
