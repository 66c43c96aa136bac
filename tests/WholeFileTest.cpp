// Files written whole or not at all, with the system's own calls.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "TempFiles.h"
#include "platform/WholeFile.h"
#include "plotdata/LocatedError.h"

namespace {

using platform::ByteWriter;
using platform::WriteWholeFile;

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> Names(const testing_support::TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

mode_t Mode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

const auto Writes = [](std::string text) {
    return [text](const ByteWriter& write) {
        write(text.data(), text.size() / 2);
        write(text.data() + text.size() / 2, text.size() - text.size() / 2);
    };
};

TEST(WholeFileTest, AFileIsReplacedOnlyOnceEveryByteIsWritten) {
    testing_support::TempDir dir;
    const std::string path = dir.Write("data.vtu", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    // Stopped half way: the old file, and nothing beside it.
    EXPECT_THROW(WriteWholeFile(path, "data",
                                [](const ByteWriter& write) {
                                    write("new", 3);
                                    throw std::runtime_error("the input broke");
                                }),
                 std::runtime_error);
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(Names(dir), std::set<std::string>{"data.vtu"});

    // Written whole: the new bytes, with the permissions the old file had.
    WriteWholeFile(path, "data", Writes("new bytes"));
    EXPECT_EQ(Contents(path), "new bytes");
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(Names(dir), std::set<std::string>{"data.vtu"});
}

#ifdef __linux__
// While a file is being written nothing new shows in its folder, so that a
// program stopped on the way (killed, or the machine off) leaves nothing.
TEST(WholeFileTest, NothingShowsInTheFolderUntilTheFileIsWhole) {
    testing_support::TempDir dir;
    dir.Write("old.vtu", "old");
    for (const char* name : {"new.vtu", "old.vtu"}) {
        SCOPED_TRACE(name);
        const std::set<std::string> before = Names(dir);
        std::set<std::string> during;
        WriteWholeFile(dir.Folder() + "/" + name, "data", [&](const ByteWriter& write) {
            write("bytes", 5);
            during = Names(dir);
        });
        EXPECT_EQ(during, before);
        EXPECT_EQ(Contents(dir.Folder() + "/" + name), "bytes");
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"new.vtu", "old.vtu"}));
}
#endif

// A big file goes on to the disk from another thread while it is written:
// every byte in its place, and one stopped half way leaves nothing.
TEST(WholeFileTest, ABigFileIsWrittenWholeOrNotAtAll) {
    testing_support::TempDir dir;
    const std::string path = dir.Folder() + "/big.vtu";
    constexpr std::size_t Piece = 1 << 20, Pieces = 37;
    const auto pieces = [&](std::size_t stopAt) {
        return [=](const ByteWriter& write) {
            std::string piece(Piece, '\0');
            for (std::size_t i = 0; i < Pieces; ++i) {
                if (i == stopAt) throw std::runtime_error("the input broke");
                for (std::size_t k = 0; k < Piece; k += 4096) piece[k] = static_cast<char>(i + k);
                write(piece.data(), piece.size());
            }
        };
    };
    WriteWholeFile(path, "data", pieces(Pieces));
    const std::string written = Contents(path);
    ASSERT_EQ(written.size(), Piece * Pieces);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < Pieces; ++i) {
        for (std::size_t k = 0; k < Piece; ++k) {
            const char expected = k % 4096 == 0 ? static_cast<char>(i + k) : '\0';
            wrong += written[i * Piece + k] != expected;
        }
    }
    EXPECT_EQ(wrong, 0u);

    EXPECT_THROW(WriteWholeFile(path, "data", pieces(30)), std::runtime_error);
    EXPECT_EQ(Contents(path), written);
    EXPECT_EQ(Names(dir), std::set<std::string>{"big.vtu"});
}

TEST(WholeFileTest, ANewFileTakesTheUmaskAndALinkKeepsPointingWhereItDid) {
    testing_support::TempDir dir;
    const std::string folder = dir.Folder();
    const mode_t mask = ::umask(027);
    WriteWholeFile(folder + "/new.vtu", "data", Writes("first"));
    ::umask(mask);
    EXPECT_EQ(Mode(folder + "/new.vtu"), 0640u);

    // A link to that file, and a link to a file not made yet, in a folder
    // of their own: the files they name are written, the links stay.
    std::filesystem::create_directory(dir.path() / "links");
    ASSERT_EQ(::symlink("../new.vtu", (folder + "/links/to-new.vtu").c_str()), 0);
    ASSERT_EQ(::symlink("../later.vtu", (folder + "/links/to-later.vtu").c_str()), 0);
    WriteWholeFile(folder + "/links/to-new.vtu", "data", Writes("second"));
    WriteWholeFile(folder + "/links/to-later.vtu", "data", Writes("third"));
    EXPECT_EQ(Contents(folder + "/new.vtu"), "second");
    EXPECT_EQ(Contents(folder + "/later.vtu"), "third");
    for (const char* link : {"/links/to-new.vtu", "/links/to-later.vtu"}) {
        EXPECT_TRUE(std::filesystem::is_symlink(folder + link)) << link;
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"later.vtu", "links", "new.vtu"}));
}

TEST(WholeFileTest, AFailureSaysWhyAndWhere) {
    testing_support::TempDir dir;
    std::filesystem::create_directory(dir.path() / "a folder");
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"a folder", "Cannot save the data: Is a directory"},
        {"no such folder/data.vtu", "Cannot save the data: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Folder() + "/" + c.name;
        try {
            WriteWholeFile(path, "data", Writes("never"));
            ADD_FAILURE() << "written";
        } catch (const plotdata::LocatedError& error) {
            EXPECT_STREQ(error.what(), c.message);
            EXPECT_EQ(error.Where(), "File: " + path);
        }
    }
    EXPECT_EQ(Names(dir), std::set<std::string>{"a folder"});
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "a folder"));
}

// Run once more as an unprivileged user: root may write any file.
TEST(WholeFileTest, AReadOnlyFileIsKept) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, which may write a read-only file";
    testing_support::TempDir dir;
    const std::string path = dir.Write("kept.vtu", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    try {
        WriteWholeFile(path, "data", Writes("new"));
        ADD_FAILURE() << "written";
    } catch (const plotdata::LocatedError& error) {
        EXPECT_STREQ(error.what(), "Cannot save the data: Permission denied");
    }
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(Names(dir), std::set<std::string>{"kept.vtu"});
}

}  // namespace
