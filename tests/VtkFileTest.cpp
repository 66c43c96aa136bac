#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "TempFiles.h"
#include "plotdata/LocatedError.h"
#include "plotting/FileRead.h"
#include "plotting/VtkFile.h"

namespace {

// What a file gives when exported: its bytes, or the run's error.
struct Exported {
    std::string Bytes;
    std::string Error;
};

// Read in order and written whole after the run; or read in parts of a few
// bytes and written as the rows come.
Exported Export(const std::string& path, bool asRowsCome) {
    plotting::PlotState state;
    if (asRowsCome) {
        state.ParallelFrom = 0;
        state.Reading.PartBytes = 7;
        state.Reading.Workers = 2;
    } else {
        state.ParallelFrom = std::numeric_limits<std::uint64_t>::max();
    }
    Exported result;
    const plotting::ByteSink write = [&](const char* data, std::size_t size) {
        result.Bytes.append(data, size);
    };
    try {
        if (asRowsCome) {
            plotting::VtkFileWriter writer(state, write);
            plotting::ReadAsARun(path, state, 0, 0, &writer);
            writer.Finish();
        } else {
            plotting::ReadAsARun(path, state);
            plotting::WriteVtkFile(state, write);
        }
    } catch (const plotdata::LocatedError& error) {
        result.Error = std::string(error.what()) + " | " + error.Where();
    }
    return result;
}

// A mesh written as its rows are read gives the file written after the
// whole run, byte for byte; a run that fails gives its error either way.
TEST(VtkFileTest, WrittenAsTheRowsComeAsWhenWrittenAfter) {
    const struct {
        const char* name;
        const char* text;
        bool fails;
    } cases[] = {
        {"circles and a mesh", "2\n0 0 1\n3 -4 0.5\n4 2\n0 0\n1 0\n1 1\n0 1\n1 2 3\n1 3 4\n",
         false},
        {"records over two lines", "0\n3 1\n0\n0\n1 0\n1 1\n1\n2 3\n", false},
        {"nodes only", "1\n1 1 1\n3 0\n0 0\n1 0\n1 1\n", false},
        {"the file ends inside the nodes", "1\n1 1 1\n5 0\n0 0\n1 0\n", false},
        {"a broken last triangle", "1\n1 1 1\n3 2\n0 0\n1 0\n1 1\n1 2 3\n1 2 x\n", true},
        {"a node beyond the table", "0\n3 2\n0 0\n1 0\n1 1\n1 2 3\n1 2 4\n", true},
        {"the file ends inside the triangles", "0\n3 3\n0 0\n1 0\n1 1\n1 2 3\n", true},
    };
    testing_support::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("mesh.ini", c.text);
        const Exported after = Export(path, false), asTheyCome = Export(path, true);
        EXPECT_EQ(after.Error.empty(), !c.fails) << after.Error;
        EXPECT_EQ(asTheyCome.Error, after.Error);
        if (!c.fails) {
            EXPECT_TRUE(asTheyCome.Bytes == after.Bytes);
        }
    }
}

// Point indices, offsets and numbers take 32 bits while every one fits, 64 beyond:
// the header of a mesh just under and just over 2^31 - 1 corners.
TEST(VtkFileTest, IndicesTakeThirtyTwoBitsWhileTheyFit) {
    const struct {
        std::int32_t triangles;
        const char* type;
    } cases[] = {
        {715'827'882, "Int32"},  // 3 t = 2^31 - 2
        {715'827'883, "Int64"},  // 3 t = 2^31 + 1
    };
    struct Enough {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.triangles);
        plotting::PlotState state;
        std::string head;
        const plotting::ByteSink write = [&](const char* data, std::size_t size) {
            head.append(data, std::min<std::size_t>(size, 4096));
            throw Enough{};  // the header is all this needs
        };
        plotting::VtkFileWriter writer(state, write);
        EXPECT_THROW(writer.MeshBegins(3, c.triangles), Enough);
        for (const std::string name : {"connectivity", "offsets", "number"}) {
            EXPECT_NE(head.find(std::string("type=\"") + c.type + "\" Name=\"" + name + "\""),
                      std::string::npos)
                << head.substr(0, head.find("<AppendedData"));
        }
    }
}

}  // namespace
