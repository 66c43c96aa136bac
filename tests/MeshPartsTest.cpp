// The pieces the readers of other programs' big files share: a file read
// whole with its lines indexed, and the memory kept for the next such file.
#include "plotdata/MeshParts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "plotdata/KeptMemory.h"

namespace {

// Lines of every length around a word and a part, line feeds next to one
// another and to part ends, carriage returns: each line as it was written.
TEST(MeshParts, LinesOfAFileReadWholeAreItsLines) {
    testing_support::TempDir dir;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(0, 40), odd(0, 50);
    for (const bool feedAtEnd : {true, false}) {
        SCOPED_TRACE(feedAtEnd);
        std::vector<std::string> lines;
        std::string text;
        while (text.size() < (std::size_t{7} << 19)) {  // three and a half parts
            std::string line(static_cast<std::size_t>(length(random)), 'x');
            if (odd(random) == 0) line = std::string(5000, 'y');
            if (!line.empty() && odd(random) == 1) line.back() = '\r';
            text += line + '\n';
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        if (!feedAtEnd) {
            text += "last";
            lines.push_back("last");
        }
        plotdata::WholeFile file;
        ASSERT_TRUE(plotdata::ReadWholeFile(dir.Write("lines.txt", text), file, {}));
        ASSERT_EQ(file.Text(), text);
        const plotdata::LineIndex index(file);
        ASSERT_EQ(index.Count(), lines.size());
        // In order (each from the one before), then some on their own.
        std::size_t wrong = lines.size();
        for (std::size_t i = 0; i < lines.size() && wrong == lines.size(); ++i) {
            if (index.Line(i) != lines[i]) wrong = i;
        }
        for (std::size_t i = lines.size(); i-- > 0 && wrong == lines.size();) {
            if ((i % 97 == 0 || i + 1 == lines.size()) && index.Line(i) != lines[i]) wrong = i;
        }
        EXPECT_EQ(wrong, lines.size()) << "line " << wrong;
    }
}

// The memory of a big file is taken again by the next one of about its
// size, but a much smaller file does not keep a big one's, and the memory of
// a huge one is not held at all.
TEST(MeshParts, MemoryIsKeptForTheNextFileOfItsSize) {
    constexpr std::size_t MB = std::size_t{1} << 20;
    plotdata::KeptMemory::ReleaseKept();
    const char* first = nullptr;
    {
        const plotdata::KeptMemory memory(8 * MB);
        first = memory.Data();
    }
    if (plotdata::KeptMemory::KeptBytes() == 0)
        GTEST_SKIP() << "this system takes no loan of memory";
    EXPECT_EQ(plotdata::KeptMemory::KeptBytes(), 8 * MB);
    {
        const plotdata::KeptMemory again(6 * MB);
        EXPECT_EQ(again.Data(), first);
        EXPECT_EQ(plotdata::KeptMemory::KeptBytes(), 0u);  // it is this one's now
        const plotdata::KeptMemory other(6 * MB);          // read meanwhile: memory of its own
        EXPECT_NE(other.Data(), first);
    }
    EXPECT_EQ(plotdata::KeptMemory::KeptBytes(), 8 * MB);  // the one given back last
    {
        const plotdata::KeptMemory small(3 * MB);  // less than half: the big one is released
        EXPECT_EQ(plotdata::KeptMemory::KeptBytes(), 0u);
        const plotdata::KeptMemory tiny(1000);  // the allocator's own
    }
    EXPECT_EQ(plotdata::KeptMemory::KeptBytes(), 3 * MB);
    { const plotdata::KeptMemory tiny(1000); }  // far smaller: nothing is held for it
    EXPECT_EQ(plotdata::KeptMemory::KeptBytes(), 0u);
    { const plotdata::KeptMemory huge(300 * MB); }     // never touched: only its addresses
    EXPECT_EQ(plotdata::KeptMemory::KeptBytes(), 0u);  // too big to hold
    plotdata::KeptMemory::ReleaseKept();
}

}  // namespace
