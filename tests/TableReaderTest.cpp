// The mesh tables read in parts on several threads must come out exactly as
// read in order: the same rows, the same first error with its location, the
// same end of the file. Small parts make small files split many times.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "FakeHost.h"
#include "ReadBothWays.h"
#include "TempFiles.h"
#include "plotdata/TableReader.h"

namespace {

using testing_support::TempDir;

// The 4096 holds any of the fixed cases below whole; the 1 cuts inside every number and line end
// longer than a byte.
constexpr std::size_t PartSizes[] = {1, 5, 16, 61, 4096};

// Reads the file in order once, then compares that with 15 readings in parts (5 sizes by 3 worker
// counts). ASSERT_EQ leaves only this function, at the first difference, so the caller goes on to
// its next case.
void ExpectSameBothWays(const std::string& path, const std::string& what) {
    const readboth::Tables inOrder = readboth::Read(path, false);
    for (const std::size_t part : PartSizes) {
        for (const unsigned workers : {1u, 2u, 3u}) {
            SCOPED_TRACE(what + ", parts of " + std::to_string(part) + " bytes, " +
                         std::to_string(workers) + " workers");
            const readboth::Tables inParts = readboth::Read(path, true, part, workers);
            // Difference is empty for equal tables; comparing its text with "" puts what differs
            // into the failure message.
            ASSERT_EQ(readboth::Difference(inOrder, inParts), "");
        }
    }
}

// Files made to break the guess that a part begins with a record. Each holds
// no circles, then its mesh.
TEST(TableReaderTest, FilesThatMisleadAGuessReadAsInOrder) {
    // Each text is the count of circles, the circles, the counts of nodes and triangles, then
    // their records. Numbers missing at the end read as 0: with "3 5" announced and two triangles
    // held, the third gets node 0, hence "Triangle 3 refers to node 0".
    const struct {
        const char* What;
        std::string Text;
        const char* Error;  // of the reading in order, to be sure the file does what it says
    } cases[] = {
        {"records spread over two lines", "0\n4 2\n1.0\n2.0\n3 4\n5\n6 7\n1\n2\n3\n4 3 2\n", ""},
        {"a record whose words look like a record",
         "0\n3 1\n0.5 0.25 1 2 3\n1 2 3 4 5\n1.5 2.5\n1 2 3 4 5 6\n", ""},
        {"records split across lines with words like records",
         "0\n3 2\n0.5\n0.25 1 2\n1\n2 3 4\n0 0 junk\n1 2\n3\n1 2 3\n", ""},
        {"a Ctrl-Z in a later part", "0\n3 2\n1 1\n2 2\n3 3\n1 2 3\n2 3 1\x1A garbage\n1 1 1\n",
         ""},
        {"a Ctrl-Z ending the nodes", "0\n5 2\n1 1\n2 2\n3 \x1A 3\n1 2 3\n2 3 1\n",
         "Triangle 1 refers to node 0"},
        {"a Ctrl-Z inside the triangles", "0\n3 4\n1 1\n2 2\n3 3\n1 2 3\n2 3\x1A 1\n1 1 1\n",
         "Triangle 2 refers to node 0"},
        {"errors in two parts: the first wins", "0\n4 2\n1 1\n2 x2\n3 3\n4 4\n1 2 3\n2 3 y\n",
         "Invalid numeric input"},
        {"a node number out of range, then a bad token",
         "0\n3 3\n1 1\n2 2\n3 3\n1 2 3\n1 2 9\n1 2 z\n", "Triangle 2 refers to node 9"},
        {"a bad token on the last line", "0\n3 2\n1 1\n2 2\n3 3\n1 2 3\n1 2 3.5\n",
         "Invalid numeric input"},
        {"line ends of CR LF and lone CR", "0\r\n3 2\r\n1 1\r2 2\r\n3\r\n3\r\n1 2 3\r\n3 2\r1\r\n",
         ""},
        {"a file that ends inside a node", "0\n4 1\n1 1\n2 2\n3", ""},
        {"a file that ends inside a triangle", "0\n3 2\n1 1\n2 2\n3 3\n1 2 3\n3 2",
         "Triangle 2 refers to node 0"},
        {"more nodes announced than held", "0\n9 0\n1 1\n2 2\n", ""},
        {"more nodes announced than held, ended by a line feed", "0\n9 1\n1 1\n2 2\n1 2 3\n",
         "Triangle 1 refers to node 0"},
        {"more triangles announced than held", "0\n3 5\n1 1\n2 2\n3 3\n1 2 3\n3 2 1\n",
         "Triangle 3 refers to node 0"},
        {"fewer records read than the file holds", "0\n2 1\n1 1\n2 2\n3 3\n1 2 2\n1 1 1\n", ""},
        {"hexadecimal numbers and long tokens",
         "0\n2 1\n1" + std::string(70, '0') + " 2\n3 4\n$1 x2 0X1\n", ""},
        {"blank lines and tabs between records", "0\n\n2 1\n\n\n1\t1\n\n\t2 2\n\n1 2 2\n", ""},
        {"circles before the mesh", "2\n0 0 1\n1 1 1\n3 1\n1 1\n2 2\n3 3\n1 2 3\n", ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // Every case reuses one name; the stream truncates the file on opening, so a shorter text
        // keeps nothing of the longer one before it.
        const std::string path = dir.Write("case.ini", c.Text);
        const readboth::Tables inOrder = readboth::Read(path, false);
        // With a start of 0, rfind can match only at the front, so Error need give just the
        // beginning of the message and may leave out what follows.
        ASSERT_EQ(inOrder.Error.rfind(c.Error, 0), 0u) << c.What << ": " << inOrder.Error;
        ExpectSameBothWays(path, c.What);
    }
}

// A random file of the shape a mesh file has, with the faults real files
// have, sometimes.
std::string RandomMeshFile(std::mt19937& random) {
    // Draws 0 to 99, so chance(1) holds for 0 alone and chance(100) would hold for all.
    const auto chance = [&](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    // Both ends are included, and from must not exceed to: the distribution is undefined
    // otherwise.
    const auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    const char* lineEnds[] = {"\n", "\r\n", "\r", "\n\n"};
    // The other 15 percent pick among all four, "\n" included, so about 89 in 100 line ends are
    // plain.
    const auto lineEnd = [&] { return chance(85) ? "\n" : lineEnds[pick(0, 3)]; };
    // Half of the tenth that is no space is a line end, so about one separator in twenty spreads a
    // record over two lines.
    const auto separator = [&]() -> std::string {
        if (chance(90)) return " ";
        return chance(50) ? std::string("\t ") : std::string(lineEnd());
    };
    // Besides plain decimals, one in a hundred has a decimal comma and about as many are a token
    // of 60 to 70 digits.
    const auto real = [&]() -> std::string {
        if (chance(1)) return "1,5";
        if (chance(1)) return std::string(pick(60, 70), '7');
        return std::to_string(pick(-999, 999)) + "." + std::to_string(pick(0, 99999));
    };
    const int nodes = pick(0, 40);
    const int triangles = pick(0, 60);
    std::string text = "0" + std::string(lineEnd());
    // The count may be off by up to 3 either way while the records stay as they are. With 1 node
    // and a pick of -3 the file announces -2, so negative counts occur too.
    const int announcedNodes = chance(10) ? nodes + pick(-3, 3) : nodes;
    const int announcedTriangles = chance(10) ? triangles + pick(-3, 3) : triangles;
    text += std::to_string(announcedNodes) + " " + std::to_string(announcedTriangles) + lineEnd();
    for (int k = 0; k < nodes; ++k) {
        text += real() + separator() + real();
        if (chance(10)) text += " words 1 2 3";
        text += lineEnd();
    }
    for (int t = 0; t < triangles; ++t) {
        for (int i = 0; i < 3; ++i) {
            if (i > 0) text += separator();
            // Rarely a hexadecimal number, or one from -2 to nodes + 2, which can fall outside the
            // table. The max keeps the range valid when there are no nodes: pick(1, 0) would be
            // undefined.
            text += chance(1) ? "0x" + std::to_string(pick(1, 9))
                              : std::to_string(chance(1) ? pick(-2, nodes + 2)
                                                         : pick(1, std::max(1, nodes)));
        }
        // Three more numbers on the line look like a triangle of their own to a part that begins
        // at them.
        if (chance(5)) text += " 7 8 9";
        text += lineEnd();
    }
    if (chance(3))
        text.insert(static_cast<std::size_t>(pick(0, static_cast<int>(text.size()))), 1, '\x1A');
    // Cutting comes last, so the end can fall inside a number, between CR and LF, or before the
    // Ctrl-Z just put in.
    if (chance(10) && !text.empty())
        text.resize(static_cast<std::size_t>(pick(0, static_cast<int>(text.size()))));
    return text;
}

TEST(TableReaderTest, RandomFilesReadAsInOrder) {
    // A new seed each run, shown with any failure; putting it here in place of the random one
    // repeats the files, given the same build, as the order of the draws within one expression is
    // left to the compiler.
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TempDir dir;
    for (int file = 0; file < 150; ++file) {
        const std::string path = dir.Write("random.ini", RandomMeshFile(random));
        const readboth::Tables inOrder = readboth::Read(path, false);
        // 5 sizes and 3 worker counts share no factor, so every 15 files meet each pairing once,
        // and 150 files ten times. File 7 takes PartSizes[2], 16 bytes, and 1 + 7 % 3 = 2 workers.
        const std::size_t part = PartSizes[file % std::size(PartSizes)];
        const unsigned workers = 1 + static_cast<unsigned>(file % 3);
        ASSERT_EQ(readboth::Difference(inOrder, readboth::Read(path, true, part, workers)), "")
            << "file " << file << ", parts of " << part << " bytes, " << workers << " workers";
    }
}

// The calling thread is asked between parts; when it says no, the reading
// ends there, the workers gone.
TEST(TableReaderTest, StopsWhenAskedBetweenParts) {
    TempDir dir;
    std::string text = "0\n20000 0\n";
    // 24 bytes a line make 480,000 in all, over a hundred parts of 4096, so the reading is far
    // from done at the third question.
    for (int k = 0; k < 20000; ++k) text += "0.123456789 0.987654321\n";
    const std::string path = dir.Write("big.ini", text);

    plotdata::SystemFile file;
    ASSERT_TRUE(plotdata::SystemFile::Open(path, file).Done());
    int asked = 0;
    plotdata::TableOptions options;
    options.PartBytes = 4096;
    options.Workers = 2;
    // No time has to pass between questions, so the count does not depend on the machine's speed.
    options.BetweenEvery = std::chrono::milliseconds(0);
    // Yes to the first two questions and no to the third; asked staying at 3 shows that none
    // follows a refusal.
    options.Between = [&] { return ++asked < 3; };
    plotdata::TableReader reader(std::move(file), options);
    plotdata::RecordPosition at{11, false, plotdata::RecordPosition::NoCtrlZ};
    plotdata::NodeTable nodes;
    EXPECT_EQ(reader.ReadNodes(20000, at, nodes), plotdata::TableReader::Outcome::Stopped);
    EXPECT_EQ(asked, 3);
    // Only an upper bound: rows of parts finished before the refusal may be in the table already.
    EXPECT_LT(nodes.size(), 20000u);

    // Asked as soon as a reading begins, however long the time between
    // questions: what came before it may have taken that long already.
    ASSERT_TRUE(plotdata::SystemFile::Open(path, file).Done());
    asked = 0;
    // Within an hour no second question falls due, so only one asked at the very start can stop
    // this reading.
    options.BetweenEvery = std::chrono::hours(1);
    // Refuses the first question and would agree to later ones, so Stopped must come from the
    // first.
    options.Between = [&] { return ++asked > 1; };
    plotdata::TableReader later(std::move(file), options);
    at = {11, false, plotdata::RecordPosition::NoCtrlZ};
    // Rows left by the first reading would make the check for an empty table fail.
    nodes.clear();
    EXPECT_EQ(later.ReadNodes(20000, at, nodes), plotdata::TableReader::Outcome::Stopped);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(nodes.empty());
}

}  // namespace
