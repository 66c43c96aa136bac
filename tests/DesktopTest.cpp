// What a desktop viewer offers beyond its panel: a file on the command line,
// files dropped on the window, and keys for the panel's buttons.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QGroupBox>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QUrl>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "WindowFixture.h"
#include "platform/Application.h"
#include "ui/CommandLine.h"
#include "ui/DataExport.h"

namespace {

using testing_support::WindowTest;

// ---------------------------------------------------------------- command line

TEST(CommandLineTest, Arguments) {
    // Short names for the two parsing stages, so that a row of the table stays readable. The rows
    // show how the stages differ: for an unknown option with a display at hand, BeforeQt leaves
    // the decision open, while AfterQt calls it a mistake with exit code 2.
    constexpr auto Before = CommandLineStage::BeforeQt;
    constexpr auto After = CommandLineStage::AfterQt;
    const struct {
        const char* name;
        QStringList arguments;
        CommandLineStage stage;
        bool display;
        int exitCode;  // -1: the window starts
        const char* file;
        const char* output;  // a part of what goes to standard output, or error
        const char* errors;
        // Has a default, so a row that stops after its errors text means false. Rows are filled by
        // position, so a new member belongs after this one, or every row has to change.
        bool leftToQt = false;
    } cases[] = {
        {"nothing", {"velmora"}, After, true, -1, nullptr, "", ""},
        {"a file", {"velmora", "circles.ini"}, After, true, -1, "circles.ini", "", ""},
        {"help", {"velmora", "--help"}, Before, false, 0, nullptr, "Usage:", ""},
        {"short help", {"velmora", "-h"}, After, true, 0, nullptr, "[file]", ""},
        {"version",
         {"velmora", "--version"},
         Before,
         false,
         0,
         nullptr,
         "velmora " VELMORA_VERSION "\n",
         ""},
        {"unknown option",
         {"velmora", "--bogus"},
         After,
         true,
         2,
         nullptr,
         "",
         "Unknown option 'bogus'."},
        {"usage after a mistake",
         {"velmora", "-x", "a.ini"},
         After,
         true,
         2,
         nullptr,
         "",
         "Try 'velmora --help'."},
        {"two files",
         {"velmora", "a.ini", "b.ini"},
         After,
         true,
         2,
         nullptr,
         "",
         "Only one file can be given."},
        // A file's data for ParaView, with no window
        {"export",
         {"velmora", "--export", "a.ini", "-o", "a.vtu"},
         Before,
         false,
         -1,
         "a.ini",
         "",
         ""},
        {"export without -o",
         {"velmora", "--export", "a.ini"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--export needs a file and --output."},
        {"export in pieces",
         {"velmora", "--export", "a.ini", "-o", "a.PVTU", "--pieces", "4"},
         Before,
         false,
         -1,
         "a.ini",
         "",
         ""},
        {"pieces of a .vtu file",
         {"velmora", "--export", "a.ini", "-o", "a.vtu", "--pieces", "4"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--pieces goes with --export to a .pvtu file."},
        {"pieces without export",
         {"velmora", "a.ini", "--pieces", "2"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--pieces goes with --export to a .pvtu file."},
        {"no pieces",
         {"velmora", "--export", "a.ini", "-o", "a.pvtu", "--pieces", "0"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--pieces is a whole number from 1 to 65536."},
        {"pieces that are no number",
         {"velmora", "--export", "a.ini", "-o", "a.pvtu", "--pieces=two"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--pieces is a whole number from 1 to 65536."},
        {"-o without export",
         {"velmora", "a.ini", "-o", "a.vtu"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--output goes with --export, --render or --frames."},
        // A picture with no window
        {"render",
         {"velmora", "--render", "a.ini", "--view", "centers", "--size", "300x200", "--scale", "2",
          "-o", "a.png"},
         Before,
         false,
         -1,
         "a.ini",
         "",
         ""},
        {"render, unknown view",
         {"velmora", "--render", "a.ini", "--view", "all", "-o", "a.png"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--view is circles, centers or mesh."},
        {"render, unknown colour",
         {"velmora", "--render", "a.ini", "--colour", "red", "-o", "a.png"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--colour is radius, number, angle or area."},
        {"render, a colour of another view",
         {"velmora", "--render", "a.ini", "--view", "mesh", "--colour", "radius", "-o", "a.png"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--colour radius colours the circles or centers view, not the mesh view."},
        {"colour without render",
         {"velmora", "a.ini", "--colour", "angle"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--colour goes with --render."},
        {"render, bad size",
         {"velmora", "--render", "a.ini", "--size", "300", "-o", "a.png"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--size is WxH, each from 1 to 20000."},
        {"render, scale too large",
         {"velmora", "--render", "a.ini", "--scale", "9", "-o", "a.png"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--scale is a number from 1 to 8."},
        {"render, a format Qt does not write",
         {"velmora", "--render", "a.ini", "-o", "a.xyz"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--render writes SVG, PDF or a picture format Qt writes (PNG, JPEG, BMP, ...), not .xyz."},
        {"render, too large",
         {"velmora", "--render", "a.ini", "--size", "20000x20000", "--scale", "2", "-o", "a.png"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--size 20000x20000 at --scale 2 makes a picture of 40000x40000 pixels"},
        {"render, as large as a vector picture likes",
         {"velmora", "--render", "a.ini", "--size", "20000x20000", "--scale", "8", "-o", "a.svg"},
         Before,
         false,
         -1,
         "a.ini",
         "",
         ""},
        {"view without render",
         {"velmora", "a.ini", "--view", "mesh"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--view, --size and --scale go with --render or --frames."},
        {"tiny without render",
         {"velmora", "a.ini", "--tiny"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--tiny goes with --render."},
        // A film of the run with no window
        {"frames",
         {"velmora", "--frames", "a.ini", "-o", "film.d", "--every", "5", "--view", "mesh", "--fit",
          "--size", "300x200", "--scale", "2"},
         Before,
         false,
         -1,
         "a.ini",
         "",
         ""},
        {"frames without a folder",
         {"velmora", "--frames", "a.ini"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--frames needs a file and --output, the folder to write into."},
        {"frames to standard output",
         {"velmora", "--frames", "a.ini", "-o", "-"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--frames writes files into a folder: --output names it, not standard output."},
        {"frames and render",
         {"velmora", "--frames", "--render", "a.ini", "-o", "a.png"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--frames goes without --export, --render and --stats."},
        {"every without frames",
         {"velmora", "--render", "a.ini", "-o", "a.png", "--every", "2"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--every goes with --frames."},
        {"every 0",
         {"velmora", "--frames", "a.ini", "-o", "film", "--every", "0"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--every is a whole number from 1 to 2147483647."},
        {"frames too large",
         {"velmora", "--frames", "a.ini", "-o", "film", "--size", "20000x20000", "--scale", "2"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--frames makes at most 536870911"},
        // Statistics with no window
        {"stats", {"velmora", "--json", "--stats", "a.ini"}, Before, false, -1, "a.ini", "", ""},
        {"stats without a file",
         {"velmora", "--stats"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--stats needs a file."},
        {"json without stats",
         {"velmora", "--json", "a.ini"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--json goes with --stats."},
        {"pixel geometry without render",
         {"velmora", "--pixel-geometry", "a.ini"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--pixel-geometry goes with --render."},
        {"stats and export",
         {"velmora", "--stats", "--export", "a.ini", "-o", "a.vtu"},
         Before,
         false,
         2,
         nullptr,
         "",
         "--export, --render and --stats go one at a time."},
        // Unknown options may be Qt's: read again once Qt has taken its own,
        // but where no display can be reached Qt takes none.
        {"Qt's option",
         {"velmora", "-platform", "xcb", "a.ini"},
         Before,
         true,
         -1,
         nullptr,
         "",
         "",
         true},
        {"another of Qt's", {"velmora", "-testability"}, Before, true, -1, nullptr, "", "", true},
        {"unknown, without a display",
         {"velmora", "--bogus"},
         Before,
         false,
         2,
         nullptr,
         "",
         "Unknown option 'bogus'."},
    };
    // As the program names itself.
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    // The expected texts contain the name and version, as in "Try 'velmora --help'.", while the
    // test binary has a name of its own. Both values belong to the whole process, so the old ones
    // are kept above and put back after the loop.
    QCoreApplication::setApplicationName("velmora");
    QCoreApplication::setApplicationVersion(VELMORA_VERSION);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine command = ParseCommandLine(c.arguments, c.stage, c.display);
        // An empty ExitCode becomes -1, the table's mark for a window or a job that goes ahead. In
        // the same way an absent File and a nullptr in the table both become an empty string
        // below, so one comparison covers a row with a file and a row without.
        EXPECT_EQ(command.ExitCode.value_or(-1), c.exitCode);
        EXPECT_EQ(command.File.value_or(QString()), QString(c.file ? c.file : ""));
        EXPECT_TRUE(command.Output.contains(c.output)) << command.Output.toStdString();
        EXPECT_TRUE(command.Errors.contains(c.errors)) << command.Errors.toStdString();
        // Every string contains "", so the two contains() checks above say nothing for a row with
        // an empty text. This comparison gives "" its meaning: the stream has to be empty exactly
        // when the row says so.
        EXPECT_EQ(command.Output.isEmpty(), *c.output == '\0');
        EXPECT_EQ(command.Errors.isEmpty(), *c.errors == '\0');
        EXPECT_EQ(command.LeftToQt, c.leftToQt);
    }
    // Later tests in the same process see the name and version they would have seen without this
    // one.
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
}

// The program itself answers --version and mistakes without a display.
TEST(CommandLineTest, TheProgramAnswersWithoutADisplay) {
    // Three answers checked from outside the process, where the exit code and both streams are the
    // real ones. The table above calls the parser alone and would not notice if the program asked
    // for a display before it answered.
    const struct {
        QStringList arguments;
        int exitCode;
        const char* output;
        const char* errors;
    } cases[] = {
        {{"--version"}, 0, "velmora " VELMORA_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "Unknown option 'bogus'."},
        {{"a.ini", "b.ini"}, 2, "", "Only one file can be given."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child must not inherit a way to a display from whoever runs the tests.
        // QT_QPA_PLATFORM goes as well, since a value such as offscreen would let Qt start with no
        // display and hide a program that needs one.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        program.setProcessEnvironment(environment);
        program.start(VELMORA_PROGRAM, c.arguments);
        // The exit code and the output mean something only once the process has ended, so a
        // time-out leaves the test here instead of checking half a result.
        ASSERT_TRUE(program.waitForFinished(20000));
        // A crash also yields some number from exitCode(), which Qt defines only for a normal
        // exit, so the kind of exit is checked before the number.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode);
        // The whole of standard output is compared here, not a part of it: nothing may stand
        // before or after the version line.
        EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardOutput()), c.output);
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_TRUE(errors.contains(c.errors)) << errors.toStdString();
        // For a mistake the text is also compared in full. For --bogus that is "velmora: Unknown
        // option 'bogus'." and, on a second line, "Try 'velmora --help'.", with nothing else from
        // Qt or the program in between.
        if (*c.errors != '\0') {  // one line, and where help is
            EXPECT_EQ(errors, QString("velmora: ") + c.errors + "\nTry 'velmora --help'.\n");
        }
    }
}

// Runs the program through the shell with the words of `command` after its
// name ($'..' may spell any bytes), in `folder`, without a display; gives its
// exit code, standard output and standard error.
std::tuple<int, QByteArray, QString> RunThroughShell(const QString& program, const QString& words,
                                                     const QString& folder,
                                                     const QString& around = "exec") {
    // The words go to the shell as they are, so a caller has to quote paths that may hold spaces.
    // The shell is what makes bytes outside UTF-8 possible: a QString cannot carry them into an
    // argument, but bash turns $'\xff' into that single byte.
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    // The program's path travels in a variable that the shell expands inside double quotes, so a
    // path with spaces or quotes in it stays one word. A bare command name such as cp works too,
    // since the shell looks it up in PATH.
    environment.insert("VELMORA", program);
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(folder);
#ifdef _WIN32
    // No shell: the words are split as it would split them, quoted with '.
    Q_UNUSED(around);
    // splitCommand knows double quotes only, so the callers' single quotes are turned into those
    // first. The $'..' spelling has no counterpart here, so tests that need raw bytes skip
    // themselves on Windows.
    shell.start(program, QProcess::splitCommand(QString(words).replace('\'', '"')));
#else
    // With the default `around` and the words --version, bash runs: exec "$VELMORA" --version.
    // exec replaces the shell by the program, so the exit code and both streams are the program's
    // own. Another `around` puts a wrapper in front, such as timeout or unshare, which gets the
    // program and its words as its last arguments.
    shell.start("bash", {"-c", around + " \"$VELMORA\" " + words});
#endif
    // EXPECT and not ASSERT, because a function that returns a value cannot use the ASSERT macros.
    // After a time-out the caller still gets a tuple, and the failure is already on record.
    EXPECT_TRUE(shell.waitForFinished(30000));
    return {shell.exitCode(), shell.readAllStandardOutput(),
            QString::fromLocal8Bit(shell.readAllStandardError())};
}

// A file that cannot be opened gives the word "none", while an empty file gives an empty array, so
// a failed comparison shows which of the two it met.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("none");
}

// The program is one file: a copy of it anywhere, under another name, does
// all that it does where it was built.
TEST(CommandLineTest, ACopyOfTheProgramRunsAnywhere) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the program is its folder, with Qt's DLLs and plugins beside it; "
                    "the zip's check starts it from a folder of its own";
#endif
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.Folder());
    const QString copy = folder + "/viewer";
    // The copy is started below without a chmod, so this relies on the copy keeping the execute
    // permission of the built program.
    ASSERT_TRUE(QFile::copy(VELMORA_PROGRAM, copy));
    const QString example = VELMORA_EXAMPLES "/two-circles.ini";
    // The version line starts with "viewer", the name of the copy, and not with "velmora": the
    // name in the program's texts follows the file it was started from.
    EXPECT_EQ(RunThroughShell(copy, "--version", folder),
              std::tuple(0, QByteArray("viewer " VELMORA_VERSION "\n"), QString()));
    EXPECT_EQ(RunThroughShell(copy, "--export '" + example + "' -o two.vtu", folder),
              std::tuple(0, QByteArray(), QString()));
    EXPECT_TRUE(Contents(folder + "/two.vtu").startsWith("<?xml"));
    EXPECT_EQ(RunThroughShell(copy, "--render '" + example + "' -o two.png", folder),
              std::tuple(0, QByteArray(), QString()));
    // A QImage is null when the file is missing and also when it cannot be decoded, so one check
    // covers both.
    EXPECT_FALSE(QImage(folder + "/two.png").isNull());

    // The window, with the file running: still there after a while, and
    // gone when asked to end.
    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform gives Qt windows with no display. It is set here because this part
    // starts the program directly, not through RunThroughShell, which removes the variable.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    window.setProcessEnvironment(environment);
    window.start(copy, {example});
    ASSERT_TRUE(window.waitForStarted(10000));
    // False is the good answer: after three seconds the process still runs. A copy that failed to
    // find something it needs would have ended by then, and its standard error goes into the
    // report.
    EXPECT_FALSE(window.waitForFinished(3000)) << window.readAllStandardError().toStdString();
    window.kill();
    // Waits for the killed process, so that the QProcess is not destroyed with a child still
    // running.
    EXPECT_TRUE(window.waitForFinished(10000));
}

// --export -o - writes the data to standard output, as --render does its
// picture; an output that would not hold a .vtu file is a mistake.
TEST(CommandLineTest, ExportToStandardOutputAndOnlyToVtuFiles) {
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.Folder());
    const QString example = VELMORA_EXAMPLES "/hexagonal-packing.ini";
    const auto [code, output, errors] =
        RunThroughShell(VELMORA_PROGRAM, "--export '" + example + "' -o -", folder);
    EXPECT_EQ(code, 0) << errors.toStdString();
    // The suffix is in capitals to show that case does not matter, and the name comes through
    // --output= instead of -o. The file written here is then the reference for the bytes that came
    // through standard output.
    EXPECT_EQ(std::get<0>(RunThroughShell(VELMORA_PROGRAM,
                                          "--export '" + example + "' --output=file.VTU", folder)),
              0);
    EXPECT_EQ(output, Contents(folder + "/file.VTU"));
    EXPECT_TRUE(output.startsWith("<?xml"));
    // The dash has to mean standard output and must not be taken as the name of a file in the
    // working folder.
    EXPECT_FALSE(QFile::exists(folder + "/-"));

    // Three ways to miss the suffix: another one, none at all, and .vtu in the middle of the name,
    // which shows that only the end counts.
    for (const char* name : {"picture.png", "data", "data.vtu.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunThroughShell(VELMORA_PROGRAM, "--export '" + example + "' -o " + QString(name),
                                  folder),
                  std::tuple(2, QByteArray(),
                             QString("velmora: --export writes VTK's .vtu files: --output is a "
                                     "name ending in .vtu (or .pvtu, for pieces), or - for "
                                     "standard output.\n"
                                     "Try 'velmora --help'.\n")));
        // The refusal comes from the command line alone, so no file of that name may appear, not
        // even an empty one.
        EXPECT_FALSE(QFile::exists(folder + "/" + name));
    }
}

// A name that is not UTF-8 reaches the file it names, whichever way the
// command line gives it.
TEST(CommandLineTest, NamesThatAreNotUtf8) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows names files in UTF-16: there is no name that is not Unicode";
#endif
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.Folder());
    ASSERT_TRUE(QFile::copy(VELMORA_EXAMPLES "/two-circles.ini", folder + "/plain.ini"));
    // RunThroughShell runs cp here in place of the program. The doubled backslashes are for C++:
    // bash receives \xff and \xe9 and makes one byte of each, which gives a name that is not valid
    // UTF-8.
    ASSERT_EQ(std::get<0>(RunThroughShell("cp", "plain.ini $'\\xff-\\xe9.ini'", folder)), 0);
    // The name is given after --export, before an output joined with an equals sign, and on its
    // own ahead of --export. --export takes no value of its own, so the file may stand anywhere.
    // The third command writes b.vtu again, over the second one's.
    for (const char* words : {"--export $'\\xff-\\xe9.ini' -o a.vtu",
                              "--export $'\\xff-\\xe9.ini' --output=b.vtu",
                              "--output b.vtu $'\\xff-\\xe9.ini' --export --fit"}) {
        SCOPED_TRACE(words);
        const auto [code, output, errors] = RunThroughShell(VELMORA_PROGRAM, words, folder);
        EXPECT_EQ(code, 0) << errors.toStdString();
    }
    // The same circles under a plain ASCII name serve as the reference. The files have to be equal
    // byte for byte, so the data written may not depend on the name it was read from.
    EXPECT_EQ(std::get<0>(RunThroughShell(VELMORA_PROGRAM, "--export plain.ini -o plain.vtu",
                                          folder)),
              0);
    EXPECT_EQ(Contents(folder + "/a.vtu"), Contents(folder + "/plain.vtu"));
    EXPECT_EQ(Contents(folder + "/b.vtu"), Contents(folder + "/plain.vtu"));
    const auto [code, output, errors] =
        RunThroughShell(VELMORA_PROGRAM, "--render $'\\xff-\\xe9.ini' -o -", folder);
    EXPECT_EQ(code, 0) << errors.toStdString();
    EXPECT_FALSE(QImage::fromData(output, "PNG").isNull());
    // Output names that are not UTF-8 either: the same bytes under that name.
    for (const char* words :
         {"--export $'\\xff-\\xe9.ini' -o $'\\xfe.vtu'", "--render plain.ini -o $'\\xfe.png'",
          "--render plain.ini -o plain.png"}) {
        SCOPED_TRACE(words);
        const auto written = RunThroughShell(VELMORA_PROGRAM, words, folder);
        EXPECT_EQ(std::get<0>(written), 0) << std::get<2>(written).toStdString();
    }
    // Reads through std::filesystem, whose narrow names are the raw bytes on this platform.
    // Contents takes a QString, in which the byte FE on its own has no faithful form. The file is
    // opened as binary and may contain zero bytes, which the std::string keeps.
    const auto bytesOf = [&](const std::string& name) {
        std::ifstream in(dir.path() / name, std::ios::binary);
        return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
    };
    EXPECT_EQ(bytesOf("\xfe.vtu"), Contents(folder + "/plain.vtu"));
    EXPECT_EQ(bytesOf("\xfe.png"), Contents(folder + "/plain.png"));
    // But a .pvtu index names its pieces in XML, which is UTF-8.
    EXPECT_EQ(
        RunThroughShell(VELMORA_PROGRAM, "--export plain.ini -o $'\\xfe.pvtu' --pieces 2", folder),
        std::tuple(1, QByteArray(),
                   QString("Cannot save the data: a .pvtu file names its pieces in UTF-8, "
                           "and this name is not UTF-8.\nFile: \\xFE.pvtu\n")));
    // A name in a message shows the bytes that are not UTF-8.
    const auto missing =
        RunThroughShell(VELMORA_PROGRAM, "--export $'\\xff-missing.ini' -o m.vtu", folder);
    // Exit code 1 stands for work that failed, here a file that is not there. Exit code 2, seen in
    // the tests above, stands for a mistake on the command line itself.
    EXPECT_EQ(std::get<0>(missing), 1);
    // In the message the byte is spelled out as four characters, a backslash, x, F and F, so the
    // text stays readable whatever the terminal makes of odd bytes.
    EXPECT_EQ(std::get<2>(missing), "File not found.\nFile: \\xFF-missing.ini\n");
    // The folder is listed by raw bytes and compared as a whole. That catches an output written
    // under a mangled name, as well as anything left by the two commands that failed, the .pvtu
    // export and the missing file.
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        written.insert(entry.path().filename().string());
    }
    EXPECT_EQ(written, (std::set<std::string>{"plain.ini", "\xff-\xe9.ini", "plain.vtu", "a.vtu",
                                              "b.vtu", "\xfe.vtu", "plain.png", "\xfe.png"}));
}

// The pieces of a .pvtu index are named after it as it is written, a
// percent sign and the digit after it or a backslash (a character of names
// here, not a separator) included: in one folder, OUT/OUT_k.vtu.
TEST(CommandLineTest, PiecesAreNamedAfterTheIndexAsWritten) {
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.Folder());
    // Names chosen for QString::arg: a number after a percent sign is a placeholder to it, and a
    // lone percent sign at the end is not. A name put into a pattern and then passed through arg
    // again would come out changed.
    std::vector<QString> bases = {"run%2", "%1", "100%"};
    // Each index comes with a folder of the same name without .pvtu. "sub" is made by this test
    // further down and counts because the listing is taken at the end.
    std::set<std::string> expected = {"run%2.pvtu", "run%2", "%1.pvtu", "%1", "100%.pvtu", "100%",
                                      "sub"};
#ifndef _WIN32
    // A backslash is a character of a name where it separates no folders.
    bases.push_back("back\\slash");
    expected.insert({"back\\slash.pvtu", "back\\slash"});
#endif
    for (const QString& base : bases) {
        SCOPED_TRACE(base.toStdString());
        const auto [code, output, errors] = RunThroughShell(
            VELMORA_PROGRAM,
            "--export '" VELMORA_EXAMPLES "/hexagonal-packing.ini' -o '" + base +
                ".pvtu' --pieces 2",
            folder);
        ASSERT_EQ(code, 0) << errors.toStdString();
        const QByteArray index = Contents(folder + "/" + base + ".pvtu");
        for (int k = 0; k < 2; ++k) {
            // Both values go in with one call, which does not look at text it has just inserted:
            // "run%2" and 0 give "run%2/run%2_0.vtu". Two calls in a row would first give
            // "run%2/run%2_%2.vtu" and then replace each %2, which ends as "run0/run0_0.vtu".
            const QString source = QString("%1/%1_%2.vtu").arg(base, QString::number(k));
            EXPECT_TRUE(index.contains(("<Piece Source=\"" + source + "\"/>").toUtf8()))
                << index.toStdString();
            // The index could name a piece correctly while the piece itself lies elsewhere, so the
            // path from the index is also looked up on disk, relative to the folder of the index.
            EXPECT_TRUE(QFile::exists(folder + "/" + source)) << source.toStdString();
        }
    }
    // A name with nothing of its own before .pvtu names no folder for the
    // pieces (they went to the root of the file system, or beside the index
    // or above it): refused before anything is written.
    ASSERT_TRUE(QDir(folder).mkdir("sub"));
    // Without the suffix these names leave "", "sub/", "." and "..". The last two are no names of
    // their own but the folder of the index and the one above it, so they have to be caught as
    // well as the empty one.
    for (const QString out : {".pvtu", "sub/.pvtu", "..pvtu", "...pvtu"}) {
        SCOPED_TRACE(out.toStdString());
        EXPECT_EQ(RunThroughShell(VELMORA_PROGRAM,
                                  "--export '" VELMORA_EXAMPLES "/two-circles.ini' -o '" + out +
                                      "' --pieces 2",
                                  folder),
                  std::tuple(1, QByteArray(),
                             "Cannot save the data: the pieces of a .pvtu file go into a folder "
                             "named after it, and this name has none of its own before .pvtu."
                             "\nFile: " +
                                 QDir::toNativeSeparators(out) + "\n"));
    }
    // With an empty base the pattern OUT/OUT_k.vtu reads "/_0.vtu", an absolute path at the root,
    // so this is where a first piece would have gone.
    EXPECT_FALSE(std::filesystem::exists("/_0.vtu"));
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        written.insert(entry.path().filename().string());
    }
    // One comparison of the whole folder covers both halves of the test: the accepted names made
    // their index and folder and nothing else, and the refused ones made nothing.
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "sub"));
}

// Some containers and chroots have no /proc: the program starts, saves and
// exports all the same.
TEST(CommandLineTest, NoProcFileSystem) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no /proc";
#else
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' runtime reads /proc itself; the normal build runs this test";
#endif
    // Without root the mount below would fail for a reason that has nothing to do with the
    // program, so the test is skipped instead of failing.
    if (::geteuid() != 0) GTEST_SKIP() << "hiding /proc takes a mount namespace, made as root";
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.Folder());
    const QString example = VELMORA_EXAMPLES "/two-circles.ini";
    // Put in front of the program by RunThroughShell. unshare opens a mount namespace whose
    // changes stay inside it, and an empty tmpfs then covers /proc there. bash -c takes the next
    // word, the program's path, as $0 and the rest as $@, so the final exec starts the program
    // with its own words. The steps are joined by &&: if the mount or the check for /proc/self
    // fails, the program does not run and the exit code is not 0.
    const QString hidden = "unshare --mount --propagation private bash -c "
                           "'mount -t tmpfs none /proc && test ! -e /proc/self && exec \"$0\" \"$@\"'";
    EXPECT_EQ(RunThroughShell(VELMORA_PROGRAM, "--version", folder, hidden),
              std::tuple(0, QByteArray("velmora " VELMORA_VERSION "\n"), QString()));
    // Covers the different ways of writing: a data file, a raster and a vector picture, a name
    // that is not UTF-8, and an index with a folder of pieces.
    for (const QString& words :
         {"--export '" + example + "' -o two.vtu", "--render '" + example + "' -o two.png",
          "--render '" + example + "' -o two.svg", "--export '" + example + "' -o $'\\xfe.vtu'",
          "--export '" + example + "' -o set.pvtu --pieces 2"}) {
        SCOPED_TRACE(words.toStdString());
        EXPECT_EQ(RunThroughShell(VELMORA_PROGRAM, words, folder, hidden),
                  std::tuple(0, QByteArray(), QString()));
    }
    const auto files = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    // two.vtu, two.png, two.svg, the file named by the byte FE, set.pvtu and the folder set make
    // six. A temporary file left behind would make seven.
    EXPECT_EQ(files, 6);  // and the pieces' folder
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "set"), {}), 2);
    // The window: its file runs, and it ends when asked.
    const QString window = "timeout -s TERM 3 " + hidden;
    const auto [code, output, errors] = RunThroughShell(
        VELMORA_PROGRAM, "-platform offscreen '" + example + "'", folder, window);
    // timeout gives 124 when it had to end the command and otherwise the command's own exit code.
    // A window that crashed or closed by itself within the three seconds would therefore show
    // another number.
    EXPECT_EQ(code, 124) << errors.toStdString();  // ended by the time-out, not before
#endif
}

// The options Qt takes for itself are Qt's to know: those of every platform
// (-testability) and those of X11 (-title, -name, -icon, -display), while
// options nobody knows are still mistakes.
TEST(CommandLineTest, QtTakesItsOwnOptions) {
    // A virtual X server, so that the options of X11 meet a real display even on a machine without
    // a screen. It runs for the whole test and is ended after the loop.
    QProcess server;
    const QString display = ":97";
    server.start("Xvfb", {display, "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    const bool x11 = server.waitForStarted(5000);
    const struct {
        QStringList arguments;
        // Marks a case that needs the X server. Such cases are passed over on Windows and count as
        // failures where the server could not be started.
        bool x11;
        int exitCode;
        const char* output;
        const char* errors;
    } cases[] = {
        {{"-platform", "offscreen", "-testability", "--version"},
         false,
         0,
         "velmora " VELMORA_VERSION "\n",
         ""},
        {{"-platform", "offscreen", "--bogus"}, false, 2, "", "Unknown option 'bogus'."},
        {{"-title", "Circles", "-name", "velmora", "-icon", "none.png", "-display", display,
          "--version"},
         true,
         0,
         "velmora " VELMORA_VERSION "\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
#ifdef _WIN32
        if (c.x11) continue;  // X11's options are not Qt's on Windows
#endif
        // A missing server is a failure and not a skip, so a machine without Xvfb does not pass
        // unnoticed. The loop goes on, and the cases that need no server are still checked.
        if (c.x11 && !x11) {
            ADD_FAILURE() << "Xvfb did not start";
            continue;
        }
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        // With no Wayland display to be found, the X server started above is the one Qt can
        // connect to.
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("DISPLAY", display);
        program.setProcessEnvironment(environment);
        program.start(VELMORA_PROGRAM, c.arguments);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitCode(), c.exitCode);
        EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardOutput()), c.output);
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_TRUE(errors.contains(c.errors)) << errors.toStdString();
    }
    // Asks the server to end and waits for it, so that the display number is free again and the
    // QProcess is not destroyed with a child still running.
    server.terminate();
    server.waitForFinished(5000);
}

// velmora --render FILE -o OUT, with no display: the picture a view shows
// once FILE has run through the window, pixel for pixel.
TEST_F(WindowTest, RenderingWithoutAWindowDrawsWhatTheViewsShow) {
    form->TrackBar1->setValue(0);
    const QString file = VELMORA_EXAMPLES "/hexagonal-packing.ini";
    Choose(file.toStdString());
    // Runs the program on the same file as the window and gives its exit code. Standard output is
    // handed over only when a caller passes somewhere to put it, as the last check does for the
    // picture it reads from there.
    const auto render = [&](const QStringList& arguments, QByteArray* output = nullptr) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        program.setProcessEnvironment(environment);
        program.start(VELMORA_PROGRAM, QStringList{"--render", file} + arguments);
        // EXPECT, since the lambda returns a value and cannot use ASSERT. On a time-out the exit
        // code that follows is compared by the caller anyway.
        EXPECT_TRUE(program.waitForFinished(20000));
        if (output != nullptr) *output = program.readAllStandardOutput();
        return program.exitCode();
    };
    const QString folder = QString::fromStdString(dir.Folder());
    // Pairs each name that --view takes with the view of the window it has to match.
    const struct {
        const char* view;
        platform::ImageView* shown;
    } views[] = {{"circles", form->Image1}, {"centers", form->Image2}, {"mesh", form->Image3}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        const QString out = folder + "/" + v.view + ".png";
        EXPECT_EQ(render({"--view", v.view, "-o", out}), 0);
        // Two QImages with the same pixels in different formats compare as unequal, and a PNG may
        // be read back in a format of the decoder's choice. Both sides are therefore compared as
        // 32-bit RGB.
        EXPECT_EQ(QImage(out).convertToFormat(QImage::Format_RGB32), v.shown->Canvas().Picture());
    }
    // PNG on standard output: the mesh view, for a file with a mesh
    QByteArray png;
    // No --view is given, so this also pins down the default: for a file that has a mesh it is the
    // mesh view.
    EXPECT_EQ(render({"-o", "-"}, &png), 0);
    EXPECT_EQ(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32),
              form->Image3->Canvas().Picture());
}

// Written to a device or a pipe, the data goes into it, which stays what it
// was (a whole file renamed over /dev/null, as root, would replace it).
TEST(CommandLineTest, WritingIntoADeviceOrAPipe) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no named pipes among its files (a pipe's name is \\\\.\\pipe\\...)";
#else
    testing_support::TempDir dir;
    // The pipe needs a name ending in .vtu, because --export turns down other names before it
    // opens anything.
    const std::string fifo = dir.Folder() + "/pipe.vtu";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QByteArray received;
    // Opening a named pipe blocks until the other end is open too, so reading has to happen beside
    // the program and not after it. readAll comes back when the program closes its end.
    std::thread reader([&] {
        QFile pipe(QString::fromStdString(fifo));
        if (pipe.open(QIODevice::ReadOnly)) received = pipe.readAll();
    });
    QProcess program;
    program.start(VELMORA_PROGRAM, {"--export", VELMORA_EXAMPLES "/two-circles.ini", "-o",
                                    QString::fromStdString(fifo)});
    ASSERT_TRUE(program.waitForFinished(20000));
    // The thread fills `received`, so it is joined before the first look at that array.
    reader.join();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(received.startsWith("<?xml")) << received.left(40).toStdString();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(fifo)).exists());
    // isFile() is true for regular files only. Had the program written a new file and renamed it
    // over the name, the name would still exist, which is why existence alone is not enough.
    EXPECT_FALSE(QFileInfo(QString::fromStdString(fifo)).isFile());  // still the pipe
#endif
}

// A picture of the records before the bad one would look like a whole result, so a file with an
// error in it must give no picture at all. The message has to lead to the place: line and column,
// the text found there, and the circle and field it was meant for.
TEST(CommandLineTest, RenderingABrokenFileWritesNothing) {
    QProcess program;
    testing_support::TempDir dir;
    const QString out = QString::fromStdString(dir.Folder()) + "/broken.png";
    program.start(VELMORA_PROGRAM, {"--render", VELMORA_EXAMPLES "/broken-record.ini", "--size",
                                    "300x200", "-o", out});
    ASSERT_TRUE(program.waitForFinished(20000));
    // 1, not 2: the command line was in order and the contents of the file were not.
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardError()),
              "Invalid numeric input.\nLine 5, column 1: \"1,25\" is not a number (circle 4, "
              "field x)\n");
    EXPECT_FALSE(QFile::exists(out));
}

// Under a limit of the program's address space (448 MiB; the program takes
// some 100 MiB without a picture): a picture too large for any memory is
// refused before anything is made, one too large for this memory is said
// to be, and a picture of 144 MB is made, which three would not fit beside.
TEST(CommandLineTest, RenderingWithinTheMemory) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no limit of a program's address space to set as it starts";
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' runtime reserves far more address space than the limit; "
                    "the normal build runs this test";
#else
    testing_support::TempDir dir;
    const QString out = QString::fromStdString(dir.Folder()) + "/picture.png";
    // With their numbers: 5000 times 8 is 40000 a side, or 1.6 billion pixels, and 20000 times 1.2
    // is 24000 a side, or 576 million; both pass the limit of 536870911. 20000 a side is 400
    // million pixels, within that limit, but at 4 bytes each it takes 1600 MB. 6000 a side takes
    // 144 MB and fits. The row that succeeds has to stay last, because its file is read after the
    // loop.
    const struct {
        QStringList arguments;
        int exitCode;
        const char* errors;
    } cases[] = {
        {{"--size", "5000x5000", "--scale", "8"},
         2,
         "velmora: --size 5000x5000 at --scale 8 makes a picture of 40000x40000 pixels; "
         "--render makes at most 536870911 (2 GiB at 4 bytes a pixel).\n"
         "Try 'velmora --help'.\n"},
        {{"--size", "20000x20000", "--scale", "1.2"},
         2,
         "velmora: --size 20000x20000 at --scale 1.2 makes a picture of 24000x24000 pixels; "
         "--render makes at most 536870911 (2 GiB at 4 bytes a pixel).\n"
         "Try 'velmora --help'.\n"},
        {{"--size", "20000x20000"},
         1,
         "Out of memory.\nThe picture of 20000x20000 pixels takes 1600 MB\n"},
        {{"--size", "6000x6000"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // Removes the picture of an earlier row, so that the check for the file below speaks about
        // this run alone.
        QFile::remove(out);
        QProcess program;
        // Runs in the child between fork and exec, so the limit applies to the program and not to
        // the tests. Code in that place may only make calls that are allowed after a fork, so keep
        // it to something as plain as setrlimit.
        program.setChildProcessModifier([] {
            // 448 shifted left by 20 is 469762048 bytes. Both the soft and the hard limit are set,
            // so the program could not raise the limit again by itself unless it were privileged.
            const rlimit limit{std::uint64_t{448} << 20, std::uint64_t{448} << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        program.start(
            VELMORA_PROGRAM,
            QStringList{"--render", VELMORA_EXAMPLES "/two-circles.ini", "-o", out} + c.arguments);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), c.exitCode);
        EXPECT_EQ(program.readAllStandardError().toStdString(), c.errors);
        // A picture exists exactly when the run succeeded: neither a refusal nor a lack of memory
        // may leave a file.
        EXPECT_EQ(QFile::exists(out), c.exitCode == 0);
    }
    // Asks for the size without decoding the picture, which would take another 144 MB in this
    // process.
    EXPECT_EQ(QImageReader(out).size(), QSize(6000, 6000));
#endif
}

// A picture that shows nothing of the file's data is still written, being the
// view asked for, with a word on standard error.
TEST(CommandLineTest, RenderingSaysWhenNothingLiesInTheView) {
    testing_support::TempDir dir;
    // Circles and a mesh far beyond the designed view.
    const QString file = QString::fromStdString(
        dir.Write("far.ini", "1\n100 100 0.5\n3 1\n50 50\n51 50\n50 51\n1 2 3\n"));
    const QString out = QString::fromStdString(dir.Folder()) + "/far";
    // A nullptr for the errors means that standard error has to stay empty. The last two rows are
    // the counterparts of the first two: the same far data once --fit moves the view, and data
    // that lies in the designed view from the start.
    const struct {
        QString file;
        QStringList arguments;
        const char* errors;
    } cases[] = {
        {file, {"-o", out + ".png"}, "lies in the mesh view; --fit shows it all.\n"},
        {file,
         {"--view", "centers", "-o", out + ".svg"},
         "lies in the centers view; --fit shows it all.\n"},
        {file, {"--fit", "-o", out + ".png"}, nullptr},
        {VELMORA_EXAMPLES "/two-circles.ini", {"-o", out + ".png"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The output path is the last argument in each row, and this line and the check at the end
        // of the loop count on it. A new row has to keep -o and its path at the end.
        QFile::remove(c.arguments.last());
        QProcess program;
        program.start(VELMORA_PROGRAM, QStringList{"--render", c.file} + c.arguments);
        ASSERT_TRUE(program.waitForFinished(20000));
        // Exit code 0 even with the warning: an empty view is a picture as asked for, not a
        // failure.
        EXPECT_EQ(program.exitCode(), 0);
        const std::string errors = program.readAllStandardError().toStdString();
        if (c.errors == nullptr) {
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_EQ(errors, "velmora: nothing of " + c.file.toStdString() + " " + c.errors);
        }
        EXPECT_TRUE(QFile::exists(c.arguments.last()));
    }
}

// SVG and PDF pictures, rasterised by independent renderers (librsvg and
// poppler) at the picture's size: the same shapes at the same places as the
// raster picture. In the screen's pixels, away from edges the pixels are
// equal and every edge pixel of either lies within a pixel of an edge pixel
// of the other; in the true geometry, which lies within a pixel of the
// rounded one, the same holds a pixel further out.
TEST(VectorPictureTest, IndependentRenderersDrawTheRasterPicture) {
#ifdef _WIN32
    GTEST_SKIP() << "the renderers (rsvg-convert, pdftoppm, xmllint) are Linux programs; the "
                    "Windows build's SVG and PDF files are checked to be the Linux build's bytes";
#endif
    testing_support::TempDir dir;
    const QString folder = QString::fromStdString(dir.Folder());
    // Runs a program to its end and records a failure with its command line and standard error. It
    // does not stop the test, so the renderers still run after one of them failed. exitCode() is
    // looked at only if the process finished, because of the order of the two conditions.
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                          << ": " << process.readAllStandardError().toStdString();
        }
    };
    // A mesh far larger than the view, clipped by it.
    tools::PackingOptions big;
    // Radius 0.4 in 14 rows and columns makes a mesh that reaches past the view on purpose, so
    // that triangles are cut at its border in the vector files as in the raster picture.
    big.Rows = 14;
    big.Cols = 14;
    big.Radius = 0.4;
    const QString clipped = folder + "/clipped.ini";
    {
        std::FILE* file = std::fopen(clipped.toLocal8Bit().constData(), "wb");
        ASSERT_NE(file, nullptr);
        tools::WritePacking(big, file);
        // Closing writes out what stdio still holds, and this has to be done before the program
        // reads the file.
        std::fclose(file);
    }
    const struct {
        const char* name;
        QString file;
        const char* view;
    } cases[] = {
        {"the example, circles", VELMORA_EXAMPLES "/two-circles.ini", "circles"},
        {"the example, centres", VELMORA_EXAMPLES "/two-circles.ini", "centers"},
        {"hexagonal, circles", VELMORA_EXAMPLES "/hexagonal-packing.ini", "circles"},
        {"hexagonal, mesh", VELMORA_EXAMPLES "/hexagonal-packing.ini", "mesh"},
        {"clipped mesh", clipped, "mesh"},
    };
    // Looks at the three colours only and leaves out the alpha byte on top.
    const auto white = [](QRgb p) { return (p & 0xFFFFFF) == 0xFFFFFF; };
    for (const auto& c : cases) {
        for (const bool pixels : {true, false}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(pixels ? "screen pixels" : "true geometry");
            const QString base = folder + "/" + c.view;
            const QStringList geometry = pixels ? QStringList{"--pixel-geometry"} : QStringList{};
            // The distance within which shapes may differ: neighbourhoods of 3 by 3 pixels in
            // screen geometry and of 5 by 5 in the true one.
            const int reach = pixels ? 1 : 2;
            for (const char* suffix : {".png", ".svg", ".pdf"}) {
                // The suffix alone decides the format, so one command line with three endings
                // gives the raster picture and both vector files of the same view and geometry.
                run(VELMORA_PROGRAM,
                    QStringList{"--render", c.file, "--view", c.view, "-o", base + suffix} +
                        geometry);
            }
            // The files are first checked for being well formed, by tools that draw nothing. A
            // fault found here explains a wrong picture further down.
            run("xmllint", {"--noout", base + ".svg"});
            run("qpdf", {"--check", base + ".pdf"});
            run("rsvg-convert", {"-w", "689", "-h", "657", base + ".svg", "-o", base + "-svg.png"});
            // At 72 dots an inch one point of the page becomes one pixel, so the page size of the
            // PDF must equal the picture's size for the sizes below to match. -singlefile keeps
            // the page number out of the name, which gives the "-pdf.png" that the loop reads.
            run("pdftoppm", {"-r", "72", "-png", "-singlefile", base + ".pdf", base + "-pdf"});
            const QImage raster = QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
            for (const char* renderer : {"-svg.png", "-pdf.png"}) {
                SCOPED_TRACE(renderer);
                const QImage vector = QImage(base + renderer).convertToFormat(QImage::Format_RGB32);
                // The loops below read both pictures at the same coordinates, so a difference in
                // size has to end the test before them.
                ASSERT_EQ(vector.size(), raster.size());
                // True when a pixel within `reach` passes the given test. Pixels beyond the border
                // are passed over. The test is a plain function pointer, which is why the lambdas
                // at the calls carry a plus sign: it turns a lambda without captures into one.
                const auto nearEdge = [reach](const QImage& image, int x, int y,
                                              bool (*edge)(QRgb)) {
                    for (int dy = -reach; dy <= reach; ++dy) {
                        for (int dx = -reach; dx <= reach; ++dx) {
                            const QPoint p(x + dx, y + dy);
                            if (image.rect().contains(p) && edge(image.pixel(p))) return true;
                        }
                    }
                    return false;
                };
                int unequal = 0, strayRaster = 0, strayVector = 0;
                for (int y = 0; y < raster.height(); ++y) {
                    for (int x = 0; x < raster.width(); ++x) {
                        const QRgb r = raster.pixel(x, y), v = vector.pixel(x, y);
                        // A pixel counts as lying away from edges when its whole neighbourhood in
                        // the raster picture has its colour. Places outside the picture do not
                        // speak against it, so the outermost rows are compared too. Both loops
                        // stop at the first difference.
                        bool uniform = true;
                        for (int dy = -reach; dy <= reach && uniform; ++dy) {
                            for (int dx = -reach; dx <= reach && uniform; ++dx) {
                                const QPoint p(x + dx, y + dy);
                                uniform = !raster.rect().contains(p) || raster.pixel(p) == r;
                            }
                        }
                        // In a plain area the renderer has no edge to blend, so the colours must
                        // be exactly equal, without a tolerance.
                        if (uniform && r != v) ++unequal;
                        // an edge: anything not white, by a margin of the renderer's blending
                        const auto inked = [](QRgb p) {
                            // 3 times 255 less 96 is 669. A grey of 222 adds up to 666 and counts
                            // as ink, one of 223 adds up to 669 and does not. The faint rim that
                            // smoothing leaves beside a line is thus not taken for a shape.
                            return qRed(p) + qGreen(p) + qBlue(p) < 3 * 255 - 96;
                        };
                        // From raster to vector: a drawn pixel needs something not purely white
                        // near it in the other picture. Here the faintest blending is enough, as a
                        // thin line may be spread over two pixels.
                        if (!white(r) &&
                            !nearEdge(
                                vector, x, y, +[](QRgb p) { return p != 0xFFFFFFFFu; }))
                            ++strayRaster;
                        // From vector to raster the test is stricter about what it starts from:
                        // only clear ink has to have a drawn pixel near it. Together the two
                        // directions catch a shape missing from the vector picture and one that it
                        // has in addition.
                        if (inked(v) &&
                            !nearEdge(
                                raster, x, y, +[](QRgb p) { return (p & 0xFFFFFF) != 0xFFFFFF; }))
                            ++strayVector;
                    }
                }
                EXPECT_EQ(unequal, 0);
                EXPECT_EQ(strayRaster, 0);
                EXPECT_EQ(strayVector, 0);
            }
        }
    }
}

// What the open dialog would offer on its next showing.
QStringList Offered(TForm1& form) {
    // Clicking the button opens the dialog and does not return until it is closed. The timer is
    // therefore set first: it fires inside the dialog's own event loop, notes the selected files
    // and cancels. Its references to locals stay valid, because the function is still waiting in
    // the click at that time.
    QStringList offered;
    QTimer::singleShot(0, [&] {
        offered = form.OpenDialog1->Current()->selectedFiles();
        form.OpenDialog1->Current()->reject();
    });
    form.Button1->click();
    return offered;
}

// ChooseFileSoon only queues the run, and processEvents then carries it out to its end, which is
// why the results can be read right after it. The second half shows that a missing file gives a
// message in an otherwise working window.
TEST_F(WindowTest, AFileOnTheCommandLineRunsAsIfChosen) {
    form->TrackBar1->setValue(0);
    const QString example = VELMORA_EXAMPLES "/two-circles.ini";
    form->ChooseFileSoon(example);
    EXPECT_TRUE(form->Edit1->text().isEmpty());  // not before the window is shown and idle
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Edit1->text(), "2");
    // The two circles of the example come with a mesh of one triangle, so the run has read the
    // file to the end and not just the count.
    EXPECT_EQ(form->State().Triangles.size(), 1u);
    EXPECT_EQ(form->Image2->geometry(), form->Image1->geometry());
    EXPECT_EQ(form->OpenDialog1->Current()->directory().absolutePath(),
              QDir(VELMORA_EXAMPLES).absolutePath());
    // The next dialog has the file selected, as it would be had the user picked it there.
    EXPECT_EQ(Offered(*form), QStringList{QFileInfo(example).absoluteFilePath()});

    const QString missing = QString::fromStdString(dir.Folder()) + "/missing.ini";
    form->ChooseFileSoon(missing);
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File not found.");
    EXPECT_EQ(boxes[0].where, "File: " + QDir::toNativeSeparators(missing));
    EXPECT_TRUE(form->isVisible());
    // The dialog offers the missing file too, so that a mistyped name can be put right. Saving and
    // exporting treat a failed file differently: they keep to the name of the data shown.
    EXPECT_EQ(Offered(*form), QStringList{missing});
}

// A file opened from the desktop (the Finder sends it as an event) runs as
// a dropped file runs, once the event has been handled.
TEST_F(WindowTest, AFileOpenedFromTheDesktopRunsAsIfChosen) {
    form->TrackBar1->setValue(0);
    // The cast holds because the tests run with the program's own application class, which is the
    // one that knows the file event.
    auto* app = static_cast<platform::Application*>(QCoreApplication::instance());
    app->SetFileOpener([this](const QString& path) { form->ChooseFileSoon(path); });
    QFileOpenEvent open(QString(VELMORA_EXAMPLES "/two-circles.ini"));
    // sendEvent delivers the event before it returns. The field is still empty after it, which
    // proves that the run was only queued and did not start inside the handler.
    QCoreApplication::sendEvent(app, &open);
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    QCoreApplication::processEvents();
    // The opener holds a pointer to this test's object, while the application lives on for the
    // tests that follow, so it is taken out again.
    app->SetFileOpener(nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Edit1->text(), "2");
    EXPECT_EQ(form->State().Triangles.size(), 1u);
}

// ---------------------------------------------------------------- drops

// Sends a drag onto the window and, when it is taken, the drop; returns
// whether the window took it.
bool Drop(QWidget* window, QMimeData& data) {
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    // A desktop sends no drop to a window that turned the drag down, so the drop is left out here
    // as well and the answer is false.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

TEST_F(WindowTest, DroppedFiles) {
    form->TrackBar1->setValue(0);
    const QUrl example = QUrl::fromLocalFile(VELMORA_EXAMPLES "/two-circles.ini");
    const QUrl other = QUrl::fromLocalFile(VELMORA_EXAMPLES "/hexagonal-packing.ini");
    // Two kinds that the window must turn down at once, a web address and plain text even if it
    // reads like an input file, and two that it takes: several local files and a single one.
    QMimeData web, text, several, one;
    web.setUrls({QUrl("https://example.org/circles.ini")});
    text.setText("2\n1 0 0.5\n");
    several.setUrls({example, other});
    one.setUrls({example});

    EXPECT_FALSE(Drop(form.get(), web));
    EXPECT_FALSE(Drop(form.get(), text));
    // Several files are accepted as a drop and refused afterwards with a message. Turned down
    // during the drag, they would leave the user without a reason.
    EXPECT_TRUE(Drop(form.get(), several));
    EXPECT_TRUE(boxes.empty());  // not while the dragging program waits for the drop
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Drop one file at a time.");
    EXPECT_TRUE(form->Edit1->text().isEmpty());  // none of them was taken

    EXPECT_TRUE(Drop(form.get(), one));
    QCoreApplication::processEvents();
    // Still the one message from before: the single file ran without adding another.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(form->Edit1->text(), "2");
    EXPECT_EQ(Offered(*form), QStringList{example.toLocalFile()});
}

TEST_F(WindowTest, AFileDroppedDuringARunTakesOver) {
    form->TrackBar1->setValue(0);
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(VELMORA_EXAMPLES "/two-circles.ini")});
    bool taken = false;
    // Queued before the run, because Choose comes back only when the run is over. The drop then
    // arrives while the 400 circles of the 20 by 20 packing are being drawn.
    Soon([&] { taken = Drop(form.get(), one); }, 5);
    Choose(Packing(20, 20));
    EXPECT_TRUE(taken);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Edit1->text(), "2");  // the newer run's count stands
    EXPECT_EQ(form->State().CircleCount, 2);
    // The run that was overtaken must let go of its file as well, not only the one that finished.
    EXPECT_FALSE(form->State().InputFile.IsOpen());
}

// ---------------------------------------------------------------- keys

TEST_F(WindowTest, KeysWorkWhicheverControlHasTheFocus) {
    // Controls that handle keys themselves: text fields, a slider, a radio button and a push
    // button. A shortcut that one of them swallowed would fail for that control alone, and the
    // trace names its class.
    QWidget* const controls[] = {form->Button1, form->Edit1, form->TrackBar1, form->XEdit,
                                 form->RadioGroup1->findChildren<QRadioButton*>()[1]};
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->metaObject()->className());
        // Active again after the About box closed, as the desktop makes it.
        QApplication::setActiveWindow(form.get());
        control->setFocus();
        int chosen = 0;
        // Stands in for the dialog. It counts how often it was asked and gives no name, as if the
        // user had cancelled, so no run starts.
        form->SetFileChooser([&]() -> std::optional<QString> {
            ++chosen;
            return std::nullopt;
        });
        QTest::keyClick(control, Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(chosen, 1);

        bool aboutShown = false;
        // The look at the About box is queued first, since the key press below comes back only
        // once the box is closed again. FormClick closes it.
        Soon([&] {
            aboutShown = about->isVisible();
            about->FormClick();
        });
        QTest::keyClick(control, Qt::Key_F1);
        EXPECT_TRUE(aboutShown);
    }
    EXPECT_EQ(form->Button1->text(), "Choose Input File");  // captions as they were
    EXPECT_EQ(form->AboutBtn->text(), "About");
    QApplication::setActiveWindow(form.get());
    // Comes last because it closes the window, after which no other key could be tried.
    QTest::keyClick(form->TrackBar1, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(WindowTest, EscapeStopsARunAndControlQEndsIt) {
    QApplication::setActiveWindow(form.get());
    form->TrackBar1->setValue(0);
    form->TrackBar1->setFocus();
    // Escape with no run going on must do nothing at all: it starts no run, brings no message and
    // does not close the window.
    QTest::keyClick(form->TrackBar1, Qt::Key_Escape);  // nothing to stop
    QCoreApplication::processEvents();
    EXPECT_EQ(form->State().RunSerial, 0u);  // no run started
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(form->isVisible());

    // Pressed from within the run. The count must then lie strictly between 0 and 400, the 20
    // times 20 circles of the packing: some were drawn, and the rest were left out.
    Soon([&] { QTest::keyClick(form->TrackBar1, Qt::Key_Escape); }, 10);
    Choose(Packing(20, 20));
    EXPECT_GT(form->Edit1->text().toInt(), 0);
    EXPECT_LT(form->Edit1->text().toInt(), 400);
    // The button that stops a run is grey again, so a stop by key has cleaned up in the same way
    // as a run that came to its end.
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_TRUE(form->State().Triangles.empty());  // stopped: no mesh
    EXPECT_TRUE(form->isVisible());

    // Ctrl+Q has two things to do here: end the run early, so fewer than the 900 circles of the 30
    // by 30 packing are counted, and close the window. The key goes to a text field this time
    // instead of the slider.
    Soon([&] { QTest::keyClick(form->Edit1, Qt::Key_Q, Qt::ControlModifier); }, 10);
    Choose(Packing(30, 30, true, "other.ini"));
    EXPECT_LT(form->Edit1->text().toInt(), 900);
    // Checked although the window has gone: leaving in the middle of a run must still close the
    // input file.
    EXPECT_FALSE(form->State().InputFile.IsOpen());
    EXPECT_FALSE(form->isVisible());
}

// ---------------------------------------------------------------- the open dialog

TEST_F(WindowTest, ShownAgainTheWindowKeepsTheDialogsFolder) {
    form->ChooseFile(VELMORA_EXAMPLES "/two-circles.ini");
    form->hide();  // as when minimised and restored
    form->show();
    // Lets anything that showing the window has queued run first. A folder set again on a later
    // turn of the event loop would otherwise go unseen.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->OpenDialog1->Current()->directory().absolutePath(),
              QDir(VELMORA_EXAMPLES).absolutePath());
}

TEST_F(WindowTest, TheDialogsTypeBoxShowsTheDescription) {
    QString shown;
    QStringList filters;
    QString filter;
    Soon([&] {
        // The box is found by the object name it has inside Qt's own file dialog. If it is not
        // found, `shown` stays empty and the first comparison below fails, so the test cannot pass
        // without having looked.
        if (auto* types = form->OpenDialog1->Current()->findChild<QComboBox*>("fileTypeCombo")) {
            shown = types->currentText();
        }
        filters = form->OpenDialog1->Current()->nameFilters();
        filter = form->OpenDialog1->Current()->selectedNameFilter();
        form->OpenDialog1->Current()->reject();
    });
    form->Button1->click();
    EXPECT_EQ(shown, "Input File (.ini)");
    EXPECT_EQ(filter, "Input File (.ini)");
    EXPECT_EQ(filters.at(1), "Input File (.ini) (*.ini)");  // *.ini still applies
}

// ---------------------------------------------------------------- pictures

// The actions of a view's context menu, read while it is open.
struct MenuItem {
    // What a user can see of an entry: its text, its shortcut as text, and whether it is grey. A
    // separator appears as an entry with two empty texts that is enabled.
    QString text;
    QString keys;
    bool enabled;
    // Compares the three members in turn, which lets whole menus be compared as vectors.
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
    // Found by GoogleTest, which then prints a failed comparison as readable entries instead of
    // raw bytes.
    friend void PrintTo(const MenuItem& item, std::ostream* out) {
        *out << '"' << item.text.toStdString() << "\" " << item.keys.toStdString()
             << (item.enabled ? "" : " (grey)");
    }
};

// Below the picture's items, the data's export, the views' zoom, Go To and
// their numbers.
const std::vector<MenuItem> kZoomItems = {{"", "", true},
                                          {"Zoom In", "Ctrl++", true},
                                          {"Zoom Out", "Ctrl+-", true},
                                          {"Designed Scale", "Ctrl+0", true},
                                          {"Fit to Data", "Ctrl+F", true},
                                          {"Fit Each New File", "", true}};

// Completes the two picture entries to the whole menu of 22 entries, separators included, in the
// order in which they are shown. A new entry in the menu has to be added here at its place.
std::vector<MenuItem> WithZoom(std::vector<MenuItem> items) {
    // Whether anything is drawn is read from the first entry given, so the vector must not be
    // empty. The entries that need data follow it: export, statistics and reload. The zoom entries
    // and the switches can be used at any time.
    const bool drawn = items.front().enabled;
    items.push_back({"", "", true});
    // The character 2026 is the single ellipsis sign, not three dots, so it is written by its
    // number.
    items.push_back({"Export Data As" + QString(QChar(0x2026)), "", drawn});
    items.push_back({"Data Statistics" + QString(QChar(0x2026)), "", drawn});
    items.insert(items.end(), kZoomItems.begin(), kZoomItems.end());
    items.push_back({"", "", true});
    items.push_back({"Go To" + QString(QChar(0x2026)), "Ctrl+G", true});
    items.push_back({"", "", true});
    items.push_back({"Show Numbers", "", true});
    items.push_back({"Show Tiny Circles", "", true});
    items.push_back({"", "", true});
    items.push_back({"Colour By", "", true});
    items.push_back({"", "", true});
    items.push_back({"Reload", "F5", drawn});
    items.push_back({"Reload When Changed", "", true});
    // Expected to be grey in both states tested here, before the first run and after a finished
    // one, because neither has a drawing under way.
    items.push_back({"Finish Drawing", "Ctrl+Return", false});
    return items;
}

std::vector<MenuItem> OpenMenu(QWidget* view,
                               QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse) {
    std::vector<MenuItem> items;
    // A context menu holds the program until it is closed, so the reading is queued before the
    // event is sent. The entries are copied while the menu is open, and then it is closed. Without
    // a menu the result stays empty and the caller's comparison fails.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) {
                items.push_back(
                    {action->text(), action->shortcut().toString(), action->isEnabled()});
            }
            menu->close();
        }
    });
    // The global position has to belong to the same point as the local one, as it would with a
    // real click.
    QContextMenuEvent event(reason, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(view, &event);
    return items;
}

TEST_F(WindowTest, ViewsOfferCopyAndSaveOnceDrawn) {
    const QString ellipsis(QChar(0x2026));
    const std::vector<MenuItem> undrawn = WithZoom(
        {{"Copy Picture", "Ctrl+C", false}, {"Save Picture As" + ellipsis, "Ctrl+S", false}});
    // Before the first run the menu opens all the same, with the entries that need a picture or
    // data in grey.
    EXPECT_EQ(OpenMenu(form->Image1), undrawn);
    form->TrackBar1->setValue(0);
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    const std::vector<MenuItem> drawn = WithZoom(
        {{"Copy Picture", "Ctrl+C", true}, {"Save Picture As" + ellipsis, "Ctrl+S", true}});
    for (platform::ImageView* view : {form->Image1, form->Image2, form->Image3}) {
        // Each view is brought to the front before its menu is opened, as a user could reach it
        // only then.
        form->SetItemIndex(view == form->Image1 ? 0 : view == form->Image2 ? 1 : 2);
        EXPECT_EQ(OpenMenu(view), drawn);
    }
    // The menu key, wherever the focus is but in an edit of text
    EXPECT_EQ(OpenMenu(form->TrackBar1, QContextMenuEvent::Keyboard), drawn);
    // nothing else changed on the panel
    EXPECT_TRUE(form->findChildren<QMenuBar*>().isEmpty());
}

// Ctrl+C, Ctrl+S and the Menu key reach the shown view's picture from every
// control, the read-only text fields included (where the focus sits at
// start-up); a field with selected text keeps Ctrl+C for its text.
TEST_F(WindowTest, PictureKeysWorkWhicheverControlHasTheFocus) {
    form->TrackBar1->setValue(0);
    form->ChooseFileSoon(VELMORA_EXAMPLES "/two-circles.ini");  // as from the command line
    QCoreApplication::processEvents();
    ASSERT_EQ(form->Edit1->text(), "2");
    QApplication::setActiveWindow(form.get());
    QWidget* const controls[] = {form->Edit1,
                                 form->Button1,
                                 form->TrackBar1,
                                 form->YEdit,
                                 form->XEdit,
                                 form->AboutBtn,
                                 form->RadioGroup1->findChildren<QRadioButton*>()[2]};
    // Checks three keys from one control: Ctrl+C puts the first view's picture on the clipboard,
    // Ctrl+S asks for a name, and the Menu key opens the picture's menu.
    const auto checkFrom = [&](QWidget* control) {
        QApplication::setActiveWindow(form.get());  // again, once a menu has closed
        // Empties the clipboard, which would otherwise still hold the same picture from the
        // control before and let a dead key pass.
        QApplication::clipboard()->clear();
        QTest::keyClick(control, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                  form->Image1->Canvas().Picture());

        int asked = 0;
        form->Pictures->SetNameChooser([&]() -> std::optional<QString> {
            ++asked;
            return std::nullopt;
        });
        QTest::keyClick(control, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(asked, 1);

        bool pictureMenu = false;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                // Text fields have a context menu of their own. The first action tells the two
                // apart: it has to be the very action object of the picture's copy, not just one
                // with a similar text.
                pictureMenu = !menu->actions().isEmpty() &&
                              menu->actions().first() == form->Pictures->CopyAction();
                menu->close();
            }
        });
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                  control->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(control, &menuKey);
        EXPECT_TRUE(pictureMenu);
    };
    // Right after the run, where the focus was left
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    {
        SCOPED_TRACE("focus after the run");
        checkFrom(QApplication::focusWidget());
    }
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->metaObject()->className());
        control->setFocus();
        checkFrom(control);
    }

    form->Edit1->setFocus();
    // With its text selected the field comes first: the clipboard gets the text "2" and no
    // picture. The loop above has shown the same field passing the key on while nothing was
    // selected.
    form->Edit1->selectAll();
    QApplication::clipboard()->clear();
    QTest::keyClick(form->Edit1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "2");
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());
}

TEST_F(WindowTest, CopyPutsTheShownPictureOnTheClipboard) {
    form->TrackBar1->setValue(0);
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    // Two different views, to show that the key copies whichever is shown and not a fixed one.
    for (const int index : {0, 2}) {
        form->SetItemIndex(index);
        QApplication::clipboard()->clear();
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(form->TrackBar1, Qt::Key_C, Qt::ControlModifier);
        const QImage copied = QApplication::clipboard()->image();
        EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
                  form->VisibleView()->Canvas().Picture());
    }
}

TEST_F(WindowTest, SavingAPicture) {
    form->TrackBar1->setValue(0);
    Choose(VELMORA_EXAMPLES "/hexagonal-packing.ini");
    // A reference to the view's own picture, good for the whole test because saving draws nothing
    // and no further run takes place.
    const QImage& picture = form->Image1->Canvas().Picture();
    const QString folder = QString::fromStdString(dir.Folder());
    // A folder with the name that the picture would get, one of the ways in which saving has to
    // fail with a message.
    QDir(folder).mkdir("a folder");
    {
        QFile kept(folder + "/kept.xyz");
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("old");
    }
    const struct {
        const char* name;
        const char* error;  // "" when it is saved
    } cases[] = {
        {"circles.png", ""},
        {"circles.bmp", ""},
        {"no-suffix", ""},  // PNG
        {"a folder", "Cannot save the picture: "},
        {"kept.xyz", "Cannot save the picture: Unsupported image format."},  // kept as it was
        {"no such folder/circles.png", "Cannot save the picture: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const QString path = folder + "/" + c.name;
        // The chooser refers to `path` and is called inside trigger() on the next line, while
        // `path` is still there. Each round sets a new one.
        form->Pictures->SetNameChooser([&] { return path; });
        form->Pictures->SaveAction()->trigger();
        if (*c.error == '\0') {
            // boxes[0] is evaluated only when the check fails, and then there is a box to show.
            // With an empty list the message part is not reached.
            EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
            QImageReader reader(path);
            const QByteArray format = QFileInfo(path).suffix().toLatin1();
            // A name without a suffix has to give PNG, so an empty suffix is compared as "png".
            EXPECT_EQ(reader.format(), format.isEmpty() ? "png" : format);
            const QImage saved = reader.read();
            EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), picture)
                << reader.errorString().toStdString();
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(c.error)) << boxes[0].text.toStdString();
        EXPECT_EQ(boxes[0].where, "File: " + QDir::toNativeSeparators(path));
    }
    QFile kept(folder + "/kept.xyz");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The name with an unknown format was refused before its file was opened for writing, so the
    // old content is untouched.
    EXPECT_EQ(kept.readAll(), "old");
    // nothing half written was left behind
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot),
              (QStringList{"circles.bmp", "circles.png", "kept.xyz", "no-suffix"}));
}

// A disk that fills up while the picture is written, as a limit on the size
// of the files this process may write: the file of that name stays as it was.
TEST_F(WindowTest, SavingOntoAFullDisk) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit of a file's size that a test could lower";
#else
    form->TrackBar1->setValue(0);
    Choose(VELMORA_EXAMPLES "/hexagonal-packing.ini");
    const QString path = QString::fromStdString(dir.Folder()) + "/full.png";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    form->Pictures->SetNameChooser([&] { return path; });
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard one stays, since a process without privileges could
    // not raise it again and later tests would be left with 1000 bytes a file.
    rlimit tight = saved;
    tight.rlim_cur = 1000;  // the picture takes some 10 kB
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it makes
    // the write fail with an error instead, as a full disk does. This has to come before the limit
    // is set and be undone after the limit is lifted.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    form->Pictures->SaveAction()->trigger();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // The checks wait until the limit is back, because a file that the test run itself writes
    // would be cut short too.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("Cannot save the picture: "))
        << boxes[0].text.toStdString();
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    // The file of that name is the only one: whatever was written before the disk was full has
    // been removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"full.png"});
#endif
}

// The save dialog starts where the last picture was written: a failed save
// does not move it.
TEST_F(WindowTest, TheSaveDialogStartsWhereAPictureWasLastSaved) {
    form->TrackBar1->setValue(0);
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    const QString saved = QString::fromStdString(dir.Folder()) + "/saved";
    ASSERT_TRUE(QDir().mkdir(saved));
    // The first path can be written. The second names a folder that does not exist, so that save
    // fails, and its folder must not become the new starting place.
    for (const QString& path : {saved + "/circles.png", saved + "/missing/circles.png"}) {
        // `path` is taken by value here, so the chooser stays valid beyond this round of the loop.
        form->Pictures->SetNameChooser([path] { return path; });
        form->Pictures->SaveAction()->trigger();
    }
    EXPECT_EQ(boxes.size(), 1u);  // the second one failed
    // Without a chooser the real dialog opens, whose folder is what this test is about.
    form->Pictures->SetNameChooser(nullptr);
    QString folder;
    // Set before trigger(), which waits for the dialog. The timer reads the folder from within and
    // cancels, so nothing more is saved.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            folder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    form->Pictures->SaveAction()->trigger();
    EXPECT_EQ(folder, saved);
}

// Saving and exporting offer the name of the file whose data the views hold:
// not that of a file that then failed to open, which left them as they were.
TEST_F(WindowTest, SavingAndExportingOfferTheNameOfTheFileShown) {
    form->TrackBar1->setValue(0);
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    const QString folder = QString::fromStdString(dir.Folder());
    ASSERT_TRUE(QDir().mkdir(folder + "/plate.ini"));  // a folder: not a file to read
    // Two ways of failing to open: a name that is not there, and one that is a folder. Each gives
    // a message and leaves the views as they were.
    for (const QString& failed : {folder + "/missing.ini", folder + "/plate.ini"}) {
        form->ChooseFileSoon(failed);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(boxes.size(), 2u);
    // Opens the save dialog behind an action and gives the file name it suggests, without the
    // folder. value(0) gives an empty string when nothing is selected, which then fails the
    // comparison instead of reading past the end of the list.
    const auto offered = [&](QAction* action) {
        QString name;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                name = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                dialog->reject();
            }
        });
        action->trigger();
        return name;
    };
    EXPECT_EQ(offered(form->Pictures->SaveAction()), "two-circles.png");
    EXPECT_EQ(offered(form->Exporter->ExportAction()), "two-circles.vtu");
}

// "Export Data As…" writes what the last run read: a stopped run's circles
// without the mesh of an earlier run; a failed export keeps the old file.
TEST_F(WindowTest, ExportingTheDataOfTheLastRun) {
    form->TrackBar1->setValue(0);
    const QString folder = QString::fromStdString(dir.Folder());
    // Exports under the given name and returns the first 400 bytes, enough for the counts at the
    // head of the file. If no file was written, the result is empty.
    const auto exported = [&](const QString& name) {
        form->Exporter->SetNameChooser([&] { return folder + "/" + name; });
        form->Exporter->ExportAction()->trigger();
        QFile file(folder + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.read(400) : QByteArray();
    };
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    // The circles and the mesh are counted together: 2 circles and 3 mesh nodes make 5 points, and
    // 2 circles and 1 triangle make 3 cells.
    EXPECT_TRUE(exported("whole.vtu").contains(R"(NumberOfPoints="5" NumberOfCells="3")"));

    // Button2 stops the run, and the click is queued because Choose does not return before the run
    // ends.
    Soon([&] { form->Button2->click(); });
    Choose(Packing(5, 5));
    const int drawn = form->State().DrawnCount;
    // Circles alone give as many points as cells, both equal to the number drawn. Nodes or
    // triangles kept from the run before would push the two numbers apart. The %1 stands in the
    // pattern twice and is replaced in both places.
    EXPECT_TRUE(
        exported("stopped.vtu")
            .contains(QString(R"(NumberOfPoints="%1" NumberOfCells="%1")").arg(drawn).toLatin1()));

#ifndef _WIN32  // a full disk, as SavingOntoAFullDisk makes it
    const QString path = folder + "/full.vtu";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The data of 1600 circles is far longer than the 4000 bytes allowed below, so the writing
    // breaks off in the middle.
    Choose(Packing(40, 40, true, "big.ini", false));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = 4000;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    // Forgets earlier messages, so that the one counted below comes from this export.
    boxes.clear();
    exported("full.vtu");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("Cannot save the data: ")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].where, "File: " + path);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
#endif
}

// In the save dialog, the type box decides the format of a bare name.
TEST_F(WindowTest, TheSaveDialogsTypeBoxChoosesSvgOrPdf) {
    form->TrackBar1->setValue(0);
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    const QString folder = QString::fromStdString(dir.Folder());
    form->Pictures->SetNameChooser(nullptr);
    for (const char* type : {"image/svg+xml", "application/pdf"}) {
        SCOPED_TRACE(type);
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Inside the timer's function ASSERT leaves that function only. The dialog checks run
            // there, and the files are checked after the loop.
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->mimeTypeFilters().contains(type));
            dialog->selectMimeTypeFilter(type);
            // Choosing a filter from code does not send this signal, which Qt sends when the user
            // picks from the box. It is sent by hand so that whatever listens to it runs.
            emit dialog->filterSelected(dialog->selectedNameFilter());  // as the type box does
            dialog->selectFile(folder + "/typed");
            // QFileDialog keeps accept() protected, while it is public in QDialog. The call is
            // virtual, so the file dialog's own version runs, with its checks on the name.
            static_cast<QDialog*>(dialog)->accept();  // as the Save button does
        });
        form->Pictures->SaveAction()->trigger();
    }
    EXPECT_TRUE(boxes.empty());
    // Both rounds chose the bare name "typed", so the suffixes can only have come from the type
    // box.
    QFile svg(folder + "/typed.svg"), pdf(folder + "/typed.pdf");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("<svg"));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
}

// "Export Data As…" offers a .pvtu index in its type box and then asks for
// the pieces: the index and that many pieces in a folder beside it.
TEST_F(WindowTest, ExportingInPiecesFromTheDialog) {
    form->TrackBar1->setValue(0);
    Choose(VELMORA_EXAMPLES "/hexagonal-packing.ini");
    const QString folder = QString::fromStdString(dir.Folder());
    int asked = 0;
    std::optional<int> answer = 3;
    form->Exporter->SetPiecesChooser([&] {
        ++asked;
        return answer;
    });
    // Drives the real dialog: the name is put in first and the type chosen after it. In this order
    // a change of type meets a name already there, which is what lets "offered.vtu" below turn
    // into a .pvtu name.
    const auto exportAs = [&](const QString& filter, const QString& name) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(dialog->nameFilters().contains(filter));
            dialog->selectFile(folder + "/" + name);
            dialog->selectNameFilter(filter);
            emit dialog->filterSelected(filter);      // as the type box does
            static_cast<QDialog*>(dialog)->accept();  // as the Save button does
        });
        form->Exporter->ExportAction()->trigger();
    };
    exportAs("VTK Parallel Unstructured Grid (*.pvtu)", "typed");
    EXPECT_EQ(asked, 1);
    QFile index(folder + "/typed.pvtu");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // Counts the entries of the index against the answer of 3. The folder is then listed as well,
    // since an index could name pieces that were not written.
    EXPECT_EQ(index.readAll().count("<Piece Source=\"typed/typed_"), 3);
    EXPECT_EQ(QDir(folder + "/typed").entryList(QDir::Files),
              (QStringList{"typed_0.vtu", "typed_1.vtu", "typed_2.vtu"}));
    // The type box changes the suffix of the name offered.
    answer = 2;
    exportAs("VTK Parallel Unstructured Grid (*.pvtu)", "offered.vtu");
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(QFile::exists(folder + "/offered.pvtu"));
    EXPECT_FALSE(QFile::exists(folder + "/offered.vtu"));
    // A .vtu name asks for no pieces; declining to give them writes nothing.
    exportAs("VTK Unstructured Grid (*.vtu)", "whole.pvtu");
    // The count has not moved: a single .vtu file brings up no question. The name was given as
    // .pvtu, so the type chosen later wins in this direction too.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(QFile::exists(folder + "/whole.vtu"));
    answer.reset();
    exportAs("VTK Parallel Unstructured Grid (*.pvtu)", "declined");
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(QFile::exists(folder + "/declined.pvtu"));
    // Neither the index nor the folder for its pieces, so the question has to be answered before
    // anything is made on disk.
    EXPECT_FALSE(QFile::exists(folder + "/declined"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, SavingIntoAFolderWithoutWritePermission) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows leaves writing into a folder to its access list, which Wine does not "
                    "enforce";
#else
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, which writes into any folder whatever its permissions";
    }
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    const QString folder = QString::fromStdString(dir.Folder()) + "/locked";
    ASSERT_TRUE(QDir().mkdir(folder));
    // The owner may list the folder and enter it but not create anything in it. Listing has to
    // stay allowed, as the last check reads the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    form->Pictures->SetNameChooser([&] { return folder + "/circles.png"; });
    form->Pictures->SaveAction()->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("Cannot save the picture: "));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
#endif
}

TEST_F(WindowTest, SavingDuringARunSavesWhatWasDrawnThen) {
    form->TrackBar1->setValue(0);
    const QString path = QString::fromStdString(dir.Folder()) + "/during.png";
    QImage then;
    QString countThen;
    // The chooser is called in the middle of the run, which makes it the place to note what the
    // view and the count show at that moment.
    form->Pictures->SetNameChooser([&] {
        // A deep copy, since the run goes on painting into the same picture once a name has been
        // given.
        then = form->Image1->Canvas().Picture().copy();
        countThen = form->Edit1->text();
        // qWait handles events for 50 milliseconds, time in which a run that was not halted would
        // draw more circles and change the count.
        QTest::qWait(50);  // the run stays halted meanwhile
        EXPECT_EQ(form->Edit1->text(), countThen);
        return path;
    });
    Soon([&] { form->Pictures->SaveAction()->trigger(); }, 5);
    Choose(Packing(10, 10));
    // 10 times 10 circles: the run was held up by the saving but not cut short.
    EXPECT_EQ(form->Edit1->text(), "100");  // and then it went on to the end
    ASSERT_FALSE(then.isNull());
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), then);
    // Guards the test itself. If the saving had happened after the last circle, the check above
    // would hold without showing anything, so the picture saved has to differ from the finished
    // one.
    EXPECT_NE(then, form->Image1->Canvas().Picture());
}

}  // namespace
