// Files written whole or not at all, and names as the system holds them.
#include <gtest/gtest.h>

#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QString>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "TempFiles.h"
#include "platform/Drops.h"
#include "platform/FileNames.h"
#include "platform/SavedFile.h"
#include "platform/SavedFileSet.h"
#include "plotdata/LocatedError.h"

namespace {

using platform::ByteWriter;

void Write(const std::string& path, const std::function<void(const ByteWriter&)>& produce) {
    platform::WriteWholeFile(platform::DecodeName(path), QStringLiteral("data"), produce);
}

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

// The message and the place of a failed save.
std::pair<std::string, std::string> Failure(const std::string& path,
                                            const std::function<void(const ByteWriter&)>& produce) {
    try {
        Write(path, produce);
    } catch (const plotdata::LocatedError& error) {
        return {error.what(), error.Where()};
    }
    return {"written", ""};
}

// Names Qt's own classes reach, and names they do not, which the system's
// calls write: each test below runs with both.
constexpr const char* Prefixes[] = {"", "\xff-"};

TEST(SavedFileTest, AFileIsReplacedOnlyOnceEveryByteIsWritten) {
    for (const std::string prefix : Prefixes) {
        SCOPED_TRACE(prefix);
        testing_support::TempDir dir;
        const std::string path = dir.Write(prefix + "data.vtu", "old");
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

        // Stopped half way: the old file, and nothing beside it.
        EXPECT_THROW(Write(path,
                           [](const ByteWriter& write) {
                               write("new", 3);
                               throw std::runtime_error("the input broke");
                           }),
                     std::runtime_error);
        EXPECT_EQ(Contents(path), "old");
        EXPECT_EQ(Names(dir), std::set<std::string>{prefix + "data.vtu"});

        // Written whole: the new bytes, with the permissions the old file had.
        Write(path, Writes("new bytes"));
        EXPECT_EQ(Contents(path), "new bytes");
        EXPECT_EQ(Mode(path), 0640u);
        EXPECT_EQ(Names(dir), std::set<std::string>{prefix + "data.vtu"});
    }
}

// A write the system refuses half way (here: beyond the largest file the
// process may write) ends the save; the old file stays, and nothing beside it.
TEST(SavedFileTest, AWriteTheSystemRefusesKeepsTheOldFile) {
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    for (const std::string prefix : Prefixes) {
        SCOPED_TRACE(prefix);
        testing_support::TempDir dir;
        const std::string path = dir.Write(prefix + "data.vtu", "old");
        struct rlimit small = limit;
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto [message, where] = Failure(path, Writes(std::string(10000, 'x')));
        ::setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_EQ(message, "Cannot save the data: File too large");
        EXPECT_EQ(where, "File: " + path);
        EXPECT_EQ(Contents(path), "old");
        EXPECT_EQ(Names(dir), std::set<std::string>{prefix + "data.vtu"});
    }
    ::signal(SIGXFSZ, previous);
}

// While a file is being written nothing new shows in its folder, so that a
// program stopped on the way (killed, or the machine off) leaves nothing.
TEST(SavedFileTest, NothingShowsInTheFolderUntilTheFileIsWhole) {
    testing_support::TempDir dir;
    dir.Write("old.vtu", "old");
    for (const char* name : {"new.vtu", "old.vtu"}) {
        SCOPED_TRACE(name);
        const std::set<std::string> before = Names(dir);
        std::set<std::string> during;
        Write(dir.Folder() + "/" + name, [&](const ByteWriter& write) {
            write("bytes", 5);
            during = Names(dir);
        });
        EXPECT_EQ(during, before);
        EXPECT_EQ(Contents(dir.Folder() + "/" + name), "bytes");
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"new.vtu", "old.vtu"}));
}

TEST(SavedFileTest, ABigFileIsWrittenWholeOrNotAtAll) {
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
    Write(path, pieces(Pieces));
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

    EXPECT_THROW(Write(path, pieces(30)), std::runtime_error);
    EXPECT_EQ(Contents(path), written);
    EXPECT_EQ(Names(dir), std::set<std::string>{"big.vtu"});
}

TEST(SavedFileTest, ANewFileTakesTheUmaskAndALinkKeepsPointingWhereItDid) {
    for (const std::string prefix : Prefixes) {
        SCOPED_TRACE(prefix);
        testing_support::TempDir dir;
        const std::string folder = dir.Folder();
        const std::string made = prefix + "new.vtu", later = prefix + "later.vtu";
        const mode_t mask = ::umask(027);
        Write(folder + "/" + made, Writes("first"));
        ::umask(mask);
        EXPECT_EQ(Mode(folder + "/" + made), 0640u);

        // A link to that file, and a link to a file not made yet, in a folder
        // of their own: the files they name are written, the links stay.
        std::filesystem::create_directory(dir.path() / "links");
        const std::string toMade = folder + "/links/" + prefix + "to-new.vtu";
        const std::string toLater = folder + "/links/" + prefix + "to-later.vtu";
        ASSERT_EQ(::symlink(("../" + made).c_str(), toMade.c_str()), 0);
        ASSERT_EQ(::symlink(("../" + later).c_str(), toLater.c_str()), 0);
        ASSERT_EQ(::chmod((folder + "/" + made).c_str(), 0604), 0);
        Write(toMade, Writes("second"));
        Write(toLater, Writes("third"));
        EXPECT_EQ(Contents(folder + "/" + made), "second");
        EXPECT_EQ(Mode(folder + "/" + made), 0604u);
        EXPECT_EQ(Contents(folder + "/" + later), "third");
        for (const std::string& link : {toMade, toLater}) {
            EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
        }
        EXPECT_EQ(Names(dir), (std::set<std::string>{later, "links", made}));
    }
}

// Links that go round in a circle name no file: the save is refused with the
// system's reason and the links stay as they were.
TEST(SavedFileTest, LinksInACircleAreRefusedAndKept) {
    for (const std::string prefix : Prefixes) {
        SCOPED_TRACE(prefix);
        testing_support::TempDir dir;
        const std::string folder = dir.Folder() + "/";
        const std::string self = prefix + "self.vtu", a = prefix + "a.vtu", b = prefix + "b.vtu";
        ASSERT_EQ(::symlink(self.c_str(), (folder + self).c_str()), 0);
        ASSERT_EQ(::symlink(b.c_str(), (folder + a).c_str()), 0);
        ASSERT_EQ(::symlink(a.c_str(), (folder + b).c_str()), 0);
        for (const std::string& name : {self, a}) {
            SCOPED_TRACE(name);
            const auto [message, where] = Failure(folder + name, Writes("never"));
            EXPECT_EQ(message, "Cannot save the data: Too many levels of symbolic links");
            EXPECT_EQ(where, "File: " + folder + name);
        }
        for (const std::string& name : {self, a, b}) {
            EXPECT_TRUE(std::filesystem::is_symlink(folder + name)) << name;
        }
        EXPECT_EQ(Names(dir), (std::set<std::string>{a, b, self}));
    }
}

TEST(SavedFileTest, AFailureSaysWhyAndWhere) {
    testing_support::TempDir dir;
    for (const char* folder : {"a folder", "\xff folder"}) {
        std::filesystem::create_directory(dir.path() / folder);
    }
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"a folder", "Cannot save the data: Filename refers to a directory"},
        {"no such folder/data.vtu", "Cannot save the data: No such file or directory"},
        // names Qt's classes cannot reach, told by the system
        {"\xff folder", "Cannot save the data: Is a directory"},
        {"no such \xff/data.vtu", "Cannot save the data: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Folder() + "/" + c.name;
        const auto [message, where] = Failure(path, Writes("never"));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(where.rfind("File: " + dir.Folder() + "/", 0), 0u) << where;
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"a folder", "\xff folder"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "a folder"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "\xff folder"));
}

// Run once more as an unprivileged user: root may write any file.
TEST(SavedFileTest, AReadOnlyFileIsKept) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, which may write a read-only file";
    for (const std::string prefix : Prefixes) {
        SCOPED_TRACE(prefix);
        testing_support::TempDir dir;
        const std::string path = dir.Write(prefix + "kept.vtu", "old");
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        const auto [message, where] = Failure(path, Writes("new"));
        EXPECT_EQ(message.rfind("Cannot save the data: ", 0), 0u) << message;
        EXPECT_EQ(Contents(path), "old");
        EXPECT_EQ(Names(dir), std::set<std::string>{prefix + "kept.vtu"});
    }
}

// A set of files (pieces, then the index that names them) is written all or
// none: a failure anywhere leaves the old set as it was, and nothing of the
// new one, not even the folder it made.
TEST(SavedFileTest, ASetOfFilesIsWrittenAllOrNone) {
    for (const std::string prefix : Prefixes) {
        SCOPED_TRACE(prefix);
        testing_support::TempDir dir;
        const std::string folder = dir.Folder() + "/";
        const std::vector<std::string> names = {prefix + "set/0.vtu", prefix + "set/1.vtu",
                                                prefix + "set.pvtu"};
        QStringList paths;
        for (const std::string& name : names) paths << platform::DecodeName(folder + name);
        const auto writeSet = [&](const std::string& text, std::size_t failAt) {
            platform::WriteFileSet(paths, QStringLiteral("data"),
                                   [&](std::size_t file, const ByteWriter& write) {
                                       if (file == failAt) throw std::runtime_error("broke");
                                       const std::string bytes = text + std::to_string(file);
                                       write(bytes.data(), bytes.size());
                                   });
        };
        // A new set that fails: no folder, no file.
        for (std::size_t failAt : {0u, 1u, 2u}) {
            EXPECT_THROW(writeSet("new", failAt), std::runtime_error);
            EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << failAt;
        }
        writeSet("old", 3);
        const std::set<std::string> whole = {prefix + "set", prefix + "set.pvtu"};
        EXPECT_EQ(Names(dir), whole);
        // Over the old set: a failure at any file keeps it whole.
        for (std::size_t failAt : {0u, 1u, 2u}) {
            EXPECT_THROW(writeSet("new", failAt), std::runtime_error);
            for (std::size_t i = 0; i < names.size(); ++i) {
                EXPECT_EQ(Contents(folder + names[i]), "old" + std::to_string(i)) << failAt;
            }
            EXPECT_EQ(Names(dir), whole);
        }
        writeSet("new", 3);
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(Contents(folder + names[i]), "new" + std::to_string(i));
        }
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(dir.path() / (prefix + "set")), {}),
            2);
        // An index that is a folder is found before any piece is written.
        std::filesystem::remove(folder + names[2]);
        std::filesystem::create_directory(folder + names[2]);
        const auto [message, where] = [&] {
            try {
                writeSet("newer", 3);
            } catch (const plotdata::LocatedError& error) {
                return std::pair<std::string, std::string>(error.what(), error.Where());
            }
            return std::pair<std::string, std::string>("written", "");
        }();
        EXPECT_EQ(message, "Cannot save the data: Is a directory");
        EXPECT_EQ(where, "File: " + folder + names[2]);
        EXPECT_EQ(Contents(folder + names[0]), "new0");
        // So is a pipe, which is never replaced by a file.
        std::filesystem::remove(folder + names[2]);
        ASSERT_EQ(::mkfifo((folder + names[2]).c_str(), 0600), 0);
        EXPECT_THROW(writeSet("newer", 3), plotdata::LocatedError);
        EXPECT_EQ(Contents(folder + names[0]), "new0");
        EXPECT_TRUE(std::filesystem::is_fifo(folder + names[2]));
    }
}

// Every byte of a name comes back from the program's arguments, UTF-8 or
// not; UTF-8 names stay plain text that Qt's own classes open.
TEST(FileNamesTest, EveryByteOfANameComesBack) {
    const struct {
        const char* bytes;
        bool utf8;
    } cases[] = {
        {"plain.ini", true},
        {"Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80.ini", true},
        {"\xff.ini", false},
        {"latin1-\xe9t\xe9.ini", false},
        {"cut-\xe2\x82", false},
        {"overlong-\xc0\xaf", false},
        {"surrogate-\xed\xa0\x80", false},
        {"beyond-\xf4\x90\x80\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString name = platform::DecodeName(c.bytes);
        EXPECT_EQ(platform::SystemName(name), c.bytes);
        EXPECT_EQ(platform::QtCanName(name), c.utf8);
        if (c.utf8) {
            EXPECT_EQ(name, QString::fromUtf8(c.bytes));
        }
    }
}

// A file dropped from a file manager comes as an address: its name's bytes
// come back from it, UTF-8 or not.
TEST(FileNamesTest, DroppedFilesKeepTheirBytes) {
    const struct {
        const char* address;
        const char* bytes;
    } cases[] = {
        {"file:///tmp/plain.ini", "/tmp/plain.ini"},
        {"file:///tmp/Gr%C3%B6%C3%9Fe%20a.ini", "/tmp/Gr\xc3\xb6\xc3\x9f" "e a.ini"},
        {"file:///tmp/%FF-%E9.ini", "/tmp/\xff-\xe9.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        QMimeData data;
        data.setUrls({QUrl::fromEncoded(c.address)});
        const QStringList files = platform::DroppedFiles(&data);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(platform::SystemName(files[0]), c.bytes);
    }
}

}  // namespace
