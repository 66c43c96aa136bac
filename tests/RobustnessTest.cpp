// Broken and hostile input files, and users doing several things at once,
// through the main window: every failure ends in the error box with the file
// closed, and the window goes on as if nothing had happened.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <filesystem>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "ProcessCounts.h"
#include "WindowFixture.h"
#include "ui/ViewZoom.h"

namespace {

using testing_support::WindowTest;

// The descriptors open once the events pending from earlier tests have been
// handled (objects deleted later, a finished program's pipes): so that the
// count before a test holds only what is still in use.
int OpenDescriptors() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return testing_support::OpenFiles();
}

// A path as the system names it to the user ('\\' between folders on Windows).
std::string NativePath(const std::string& path) {
    return QDir::toNativeSeparators(QString::fromStdString(path)).toStdString();
}

class BrokenInputTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->TrackBar1->setValue(0);
    }

    // Runs `path` and checks the outcome (`count` null: some circles), with
    // what the error box says below its message, then that nothing was left
    // behind and that a good file runs normally next.
    void Check(const std::string& path, const char* error, const std::string& where,
               const char* count) {
        form->Edit1->clear();
        boxes.clear();
        const int descriptors = OpenDescriptors();
        Choose(path);
        if (*error != '\0') {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.toStdString(), error);
            EXPECT_EQ(boxes[0].where.toStdString(), where);
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
        }
        if (count != nullptr) {
            EXPECT_EQ(form->Edit1->text().toStdString(), count);
        } else {
            EXPECT_GT(form->Edit1->text().toInt(), 0);
        }
        EXPECT_FALSE(form->State().InputFile.IsOpen());
        EXPECT_EQ(OpenDescriptors(), descriptors);
        EXPECT_FALSE(form->Button2->isEnabled());

        boxes.clear();
        Choose(VELMORA_EXAMPLES "/two-circles.ini");
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(form->Edit1->text(), "2");
        const plotdata::ViewPoint last = form->State().View.PointToView(1.5, 0.25);
        EXPECT_EQ(Pixel(form->Image1, last.X + 44, last.Y), 0u);  // its dark rim
        EXPECT_EQ(form->State().Triangles.size(), 1u);
    }
};

struct BrokenCase {
    const char* name;
    std::string content;
    const char* error;       // as the error box shows it; "" when the run ends normally
    const char* count;       // Edit1 afterwards; "" when no circle was drawn
    const char* where = "";  // below the message: where the file is broken
};

const std::string kCircle = "1 0 0.1\n";
const std::string kMesh = "3 1\n1 0\n2 0\n1 1\n";
std::string Lines(int count, const std::string& line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line;
    return text;
}
const std::string kTwentyLines = Lines(20, "7 7 7\n");

const BrokenCase kBrokenCases[] = {
    {"empty file", "", "", ""},
    {"words only", "no numbers here\n", "Invalid numeric input.", "",
     "Line 1, column 1: \"no\" is not a number (circle header, field count)"},
    {"binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Invalid numeric input.", "",
     "Line 1, column 1: \"\\x89PNG\" is not a number (circle header, field count)"},
    // a bad token in every kind of record
    {"bad circle header", "two\n" + kCircle, "Invalid numeric input.", "",
     "Line 1, column 1: \"two\" is not a number (circle header, field count)"},
    {"bad circle", "2\n" + kCircle + "1 y 0.1\n", "Invalid numeric input.", "1",
     "Line 3, column 3: \"y\" is not a number (circle 2, field y)"},
    {"bad mesh header", "1\n" + kCircle + "3 z\n", "Invalid numeric input.", "1",
     "Line 3, column 3: \"z\" is not a number (mesh header, field m)"},
    {"bad node", "1\n" + kCircle + "3 1\n1 0\nq 0\n1 1\n1 2 3\n", "Invalid numeric input.", "1",
     "Line 5, column 1: \"q\" is not a number (node 2, field x)"},
    {"bad triangle", "1\n" + kCircle + kMesh + "1 2 ?\n", "Invalid numeric input.", "1",
     "Line 7, column 5: \"?\" is not a number (triangle 1, field c)"},
    {"real in an integer field", "2.5\n", "Invalid numeric input.", "",
     "Line 1, column 1: \"2.5\" is a real number, not an integer (circle header, field count)"},
    {"long token", "1\n" + std::string(50, '7') + "x 0 0.1\n", "Invalid numeric input.", "",
     "Line 2, column 1: \"7777777777777777777777777777777777777777\xE2\x80\xA6\" is not a number "
     "(circle 1, field x)"},
    {"lone cr ends no line", "2\n1 0 0.1\rjunk\n1 y 0.1\n", "Invalid numeric input.", "1",
     "Line 3, column 3: \"y\" is not a number (circle 2, field y)"},
    {"decimal comma", "1\n1,5 0 0.1\n", "Invalid numeric input.", "",
     "Line 2, column 1: \"1,5\" is not a number (circle 1, field x)"},
    // tokens at their caps: the rest of a longer run is the next token
    {"integer of 32 characters", std::string(31, '0') + "2\n" + kCircle + kCircle, "", "2"},
    {"integer of 33 characters", std::string(32, '0') + "2\n" + kCircle, "", ""},
    {"real of 64 characters", "1\n" + std::string(61, '0') + "1.0 0 0.1\n", "", "1"},
    {"real of 65 characters", "1\n" + std::string(62, '0') + "1.0 0.5\n", "", "1"},
    // integer and hexadecimal range edges
    {"count above the integer range", "2147483648\n", "Invalid numeric input.", "",
     "Line 1, column 1: \"2147483648\" is out of the integer range (circle header, field count)"},
    {"lowest integer", "-2147483648\n", "", ""},
    {"hex wrapping to -1", "$FFFFFFFF\n", "", ""},
    {"hex of nine digits", "$100000000\n", "Invalid numeric input.", "",
     "Line 1, column 1: \"$100000000\" is out of the integer range (circle header, field count)"},
    {"hex count", "$2\n" + kCircle + kCircle, "", "2"},
    // reals out of range
    {"real too large", "1\n1e400 0 0.1\n", "Invalid numeric input.", "",
     "Line 2, column 1: \"1e400\" is too large for a real number (circle 1, field x)"},
    {"real too small is zero", "1\n1e-400 0 0.1\n", "", "1"},
    {"extreme coordinates", "2\n1e300 -1e300 1e300\n-1e300 0 -1e300\n", "", "2"},
    // end of file and line ends
    {"ctrl-z in the middle", "3\n" + kCircle + "\x1a" + kCircle + kMesh + "1 2 3\n", "", "3"},
    {"cr-only line ends", "2 circles\r1 0 0.5\r1.5 0.25 0.3\r0 0\r", "", "2"},
    {"cut in the circles", "3\n" + kCircle, "", "3"},
    {"cut in the mesh header", "1\n" + kCircle + "3", "", "1"},
    {"cut in the nodes", "1\n" + kCircle + "3 1\n1 0\n",
     "Triangle 1 refers to node 0, but the mesh has 3 nodes.", "1",
     "The file ends at line 4, before triangle 1"},
    // a Ctrl-Z ends the file: nothing after it counts towards a location
    {"ctrl-z before the nodes end", "1\n" + kCircle + "3 1\n1 0\n2 0\x1a\n" + kTwentyLines,
     "Triangle 1 refers to node 0, but the mesh has 3 nodes.", "1",
     "The file ends at line 5, before triangle 1"},
    {"ctrl-z after a bad triangle", "1\n" + kCircle + "2 1\n1 0\n2 0\n1 2 9\x1a\n" + kTwentyLines,
     "Triangle 1 refers to node 9, but the mesh has 2 nodes.", "1", "Line 6: triangle 1"},
    {"cut in the triangles", "1\n" + kCircle + "3 2\n1 0\n2 0\n1 1\n1 2 3\n",
     "Triangle 2 refers to node 0, but the mesh has 3 nodes.", "1",
     "The file ends at line 7, before triangle 2"},
    // counts
    {"negative circle count", "-3\n" + kMesh + "1 2 3\n", "", ""},
    {"negative node count", "1\n" + kCircle + "-3 1\n", "Range check error.", "1",
     "Line 3: the mesh header gives -3 nodes"},
    {"negative triangle count", "1\n" + kCircle + "3 -1\n", "Range check error.", "1",
     "Line 3: the mesh header gives -1 triangles"},
    {"huge mesh counts", "0\n2000000000 2000000000\n",
     "Triangle 1 refers to node 0, but the mesh has 2000000000 nodes.", "",
     "The file ends at line 2, before triangle 1"},
    {"triangle naming node 0", "0\n" + kMesh + "0 1 2\n",
     "Triangle 1 refers to node 0, but the mesh has 3 nodes.", "", "Line 6: triangle 1"},
    {"triangle naming node n + 1", "0\n" + kMesh + "1 2 4\n",
     "Triangle 1 refers to node 4, but the mesh has 3 nodes.", "", "Line 6: triangle 1"},
};

TEST_F(BrokenInputTest, Files) {
    for (const auto& c : kBrokenCases) {
        SCOPED_TRACE(c.name);
        Check(dir.Write("case.ini", c.content), c.error, c.where, c.count);
    }
}

TEST_F(BrokenInputTest, FilesThatCannotBeRead) {
    const std::string folder = dir.path().string();
#ifndef _WIN32
    const std::string fifo = folder + "/pipe.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
    const struct {
        const char* name;
        std::string path;
        const char* error;
    } cases[] = {
        {"missing file", folder + "/missing.ini", "File not found."},
        {"missing folder", folder + "/nowhere/a.ini", "Invalid filename."},
        {"a folder", folder, "File access denied."},
#ifdef _WIN32
        {"a device", "NUL", "File access denied."},
#else
        {"a device", "/dev/zero", "File access denied."},
        {"a named pipe", fifo, "File access denied."},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Check(c.path, c.error, "File: " + NativePath(c.path), "");
    }
}

TEST_F(BrokenInputTest, FileWithoutReadPermission) {
#ifdef _WIN32
    GTEST_SKIP()
        << "Windows leaves reading a file to its access list, which Wine does not enforce; "
           "the core's tests refuse a file held by another program there";
#else
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, which reads a file whatever its permissions";
    }
    const std::string path = dir.Write("locked.ini", "1\n1 0 0.1\n");
    ::chmod(path.c_str(), 0);
    Check(path, "File access denied.", "File: " + path, "");
#endif
}

TEST_F(BrokenInputTest, TooManyOpenFiles) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no limit on a process's file handles that a test could lower";
#else
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs free file handles of its own";
#endif
    const std::string path = dir.Write("a.ini", "1\n1 0 0.1\n");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);  // no handle left to open
    form->SetFileChooser([&] {
        ::setrlimit(RLIMIT_NOFILE, &tight);
        return QString::fromStdString(path);
    });
    form->Button1->click();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Too many open files.");
    Check(path, "", "", "1");
#endif
}

TEST_F(BrokenInputTest, HugeCircleCountRunsUntilStopped) {
    Soon([&] { form->Button2->click(); }, 100);
    Check(dir.Write("huge.ini", "2000000000\n" + kCircle), "", "", nullptr);
}

// ---------------------------------------------------------------- users doing several things

TEST_F(WindowTest, AboutOpenedAndClosedDuringARun) {
    form->TrackBar1->setValue(0);
    bool shown = false;
    Soon([&] {
        Soon(
            [&] {
                shown = about->isVisible();
                about->FormClick();
            },
            20);
        form->AboutBtn->click();  // the run halts in here until the box closes
    });
    Choose(Packing(4, 4));
    EXPECT_TRUE(shown);
    EXPECT_EQ(form->Edit1->text(), "16");
    EXPECT_EQ(form->State().Triangles.size(), 18u);
    EXPECT_FALSE(form->State().InputFile.IsOpen());
}

TEST_F(WindowTest, StopPressedTwice) {
    form->TrackBar1->setValue(0);
    Soon(
        [&] {
            form->Button2->click();
            form->Button2->click();
        },
        10);
    Choose(Packing(20, 20));
    EXPECT_LT(form->Edit1->text().toInt(), 400);
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_FALSE(form->State().InputFile.IsOpen());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, ErrorBoxShownWhileARunIsInsideAPump) {
    form->TrackBar1->setValue(0);
    // A name typed in the dialog that does not exist, while a run draws: the
    // error box shows, and the run goes on with its own file to the end.
    Soon([&] { Choose(dir.path().string() + "/missing.ini"); }, 5);
    Choose(Packing(4, 4));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File not found.");
    EXPECT_EQ(form->Edit1->text(), "16");
    EXPECT_EQ(form->State().Triangles.size(), 18u);
    EXPECT_FALSE(form->State().InputFile.IsOpen());
}

TEST_F(WindowTest, ClosingTheWindowDuringTheMeshStage) {
    // Read in order, so that its triangles are drawn after the reading, one
    // pump after another (read in parts, they are drawn as they are read).
    form->State().ParallelFrom = UINT64_MAX;
    const std::string mesh = Packing(300, 300, true, "mesh.ini", false);
    std::function<void()> closeInMesh = [&] {
        if (form->State().Triangles.empty()) {
            Soon(closeInMesh, 1);
            return;
        }
        form->close();
    };
    Soon(closeInMesh, 1);
    const int descriptors = OpenDescriptors();
    Choose(mesh);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->State().Triangles.empty());  // it was closed in the mesh stage
    EXPECT_FALSE(form->State().InputFile.IsOpen());
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_TRUE(boxes.empty());
}

// A big mesh is read in parts while the window handles its events: at each
// part it may be switched, closed, or given another file.
class ReadingTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        auto& state = form->State();
        state.ParallelFrom = 0;
        state.Reading.PartBytes = 4096;
        state.Reading.Workers = 1;
        state.Reading.BetweenEvery = std::chrono::milliseconds(0);
        mesh = Packing(120, 120, true, "mesh.ini", false);
    }
    // True only while the tables are read: the run has begun, the file has
    // gone from the reader to the workers, and no triangle is drawn yet.
    bool Reading() {
        const auto& state = form->State();
        return state.Drawn && !state.MeshBegun && !state.InputFile.IsOpen();
    }
    // Runs `action` once the reading has begun.
    void WhenReading(std::function<void()> action) {
        form->State().Drawn = false;
        UntilDone([this, action] {
            if (!Reading()) return false;
            readingSeen = true;
            action();
            return true;
        });
    }
    std::string mesh;
    bool readingSeen = false;
};

TEST_F(ReadingTest, ThePlotTypeSwitchesWhileTheMeshIsRead) {
    bool switched = false;
    WhenReading([&] {
        form->RadioGroup1->findChildren<QRadioButton*>().at(2)->click();
        switched = form->ItemIndex() == 2 && Reading();
    });
    Choose(mesh);
    EXPECT_TRUE(switched);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->State().Triangles.size(), 2u * 119 * 119);
    EXPECT_EQ(form->State().TrianglesDrawn, form->State().Triangles.size());
}

TEST_F(ReadingTest, ClosingWhileTheMeshIsReadEndsTheReading) {
    const int descriptors = OpenDescriptors();
    WhenReading([&] { form->close(); });
    Choose(mesh);
    EXPECT_TRUE(readingSeen);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->State().Triangles.empty());
    EXPECT_FALSE(form->State().MeshBegun);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ReadingTest, AFileChosenWhileTheMeshIsReadTakesOver) {
    const int descriptors = OpenDescriptors();
    const std::string example = VELMORA_EXAMPLES "/two-circles.ini";
    WhenReading([&] {
        form->SetFileChooser([example] { return QString::fromStdString(example); });
        form->Button1->click();
    });
    Choose(mesh);
    EXPECT_TRUE(readingSeen);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Edit1->text(), "2");
    EXPECT_EQ(form->State().Triangles.size(), 1u);
    EXPECT_EQ(form->State().Nodes.size(), 3u);
    EXPECT_FALSE(form->State().InputFile.IsOpen());
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Fitting a new file reads it once before its run: the window answers then
// too, and a close or another file ends that reading.
TEST_F(ReadingTest, ClosingOrChoosingWhileAFileIsReadToFitIt) {
    form->Zoom->SetFitNewFiles(true);
    const std::string example = VELMORA_EXAMPLES "/two-circles.ini";
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "another file chosen");
        const int descriptors = OpenDescriptors();
        form->State().Drawn = false;
        bool fitting = false;
        UntilDone([&] {
            // the file open, its run not begun: it is read to be fitted
            if (!form->State().InputFile.IsOpen() || form->State().Drawn) return false;
            fitting = true;
            if (close) {
                form->close();
            } else {
                form->SetFileChooser([example] { return QString::fromStdString(example); });
                form->Button1->click();
            }
            return true;
        });
        Choose(mesh);
        EXPECT_TRUE(fitting);
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(form->State().InputFile.IsOpen());
        EXPECT_EQ(OpenDescriptors(), descriptors);
        if (close) {
            EXPECT_FALSE(form->isVisible());
            EXPECT_FALSE(form->State().Drawn);  // no run began
        } else {
            EXPECT_EQ(form->Edit1->text(), "2");
            EXPECT_EQ(form->State().Triangles.size(), 1u);
        }
    }
}

}  // namespace
