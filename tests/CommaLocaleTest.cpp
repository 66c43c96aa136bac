// The window and the program in a locale whose decimal separator is a comma
// (de_DE.UTF-8, made by the build with localedef and given by CTest through
// LOCPATH, LANG and LC_ALL). Qt sets the C library's locale from them, so
// anything that formats or parses numbers through the C library shows here:
// the read-out keeps one separator, and files and messages are the bytes
// the C locale gives.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QToolTip>

#include <algorithm>
#include <clocale>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "WindowFixture.h"
#include "plotting/ColourBar.h"
#include "ui/ColourByAction.h"
#include "ui/GoToAction.h"
#include "ui/HistogramView.h"
#include "ui/StatisticsDialog.h"

namespace {

// Where two files first differ, with the bytes around it; empty when equal.
std::string Difference(const QByteArray& a, const QByteArray& b) {
    if (a == b) return "";
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const qsizetype from = std::max<qsizetype>(0, at - 20);
    return "at byte " + std::to_string(at) + ": \"" + a.mid(from, 50).toStdString() +
           "\" against \"" + b.mid(from, 50).toStdString() + "\"";
}

class CommaLocaleTest : public testing_support::WindowTest {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the comma locale is made with the Linux C library's localedef; the "
                        "Linux build runs these tests";
#endif
        if (qEnvironmentVariableIsEmpty("VELMORA_COMMA_LOCALE")) {
            GTEST_SKIP() << "run by CTest (CommaLocaleTest) in the build's de_DE.UTF-8 locale";
        }
        // A locale that is not there falls back to C without a word: then
        // nothing here would be tested.
        const char* point = std::localeconv()->decimal_point;
        ASSERT_STREQ(point, ",") << "the comma locale did not take effect (LOCPATH="
                                 << qgetenv("LOCPATH").toStdString()
                                 << "): localedef makes it at build time from the sources of "
                                    "Debian's locales package";
        ASSERT_EQ(QLocale().decimalPoint(), ",");
        WindowTest::SetUp();
    }

    // Runs the program in this locale or in C; gives its exit code, standard
    // error and the bytes of `out` (empty when it wrote none).
    std::tuple<int, QByteArray, QByteArray> Run(QStringList arguments, const QString& out,
                                                bool inC) const {
        QFile::remove(out);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        if (inC) {
            environment.insert("LANG", "C");
            environment.insert("LC_ALL", "C");
        }
        program.setProcessEnvironment(environment);
        program.start(VELMORA_PROGRAM, arguments);
        EXPECT_TRUE(program.waitForFinished(20000));
        QFile written(out);
        const QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : "";
        return {program.exitCode(), program.readAllStandardError(), bytes};
    }
};

// The read-out shows the user's separator, once, in place of the point.
TEST_F(CommaLocaleTest, TheReadoutShowsTheUsersSeparatorOnce) {
    form->TrackBar1->setValue(0);
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    ASSERT_TRUE(boxes.empty());
    const struct {
        QPoint at;
        const char* x;
        const char* y;
    } cases[] = {
        {{344, 328}, "1", "0"},
        {{300, 300}, "0,706666666666667", "0,186666666666667"},
        {{345, 327}, "1,00666666666667", "0,00666666666666667"},
        {{344, 478}, "1", "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        Move(form->Image1, c.at);
        EXPECT_EQ(form->XEdit->text().toStdString(), c.x);
        EXPECT_EQ(form->YEdit->text().toStdString(), c.y);
    }
}

// The tool tip names numbers with the user's separator, pairs kept apart by
// a semicolon; Go To reads them so.
TEST_F(CommaLocaleTest, TheToolTipAndGoToUseTheUsersSeparator) {
    form->TrackBar1->setValue(0);
    const auto tip = [](QWidget* view, QPoint at) {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        QHelpEvent rest(QEvent::ToolTip, at, view->mapToGlobal(at));
        QCoreApplication::sendEvent(view, &rest);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : "";
    };
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    EXPECT_EQ(tip(form->Image1, {419, 290}), "Circle 2: centre (1,5; 0,25), radius 0,3");
    form->SetItemIndex(2);
    EXPECT_EQ(tip(form->Image3, {375, 388}), "Node 3: (1,2; -0,4)");

    std::vector<std::string> messages;
    const struct {
        const char* text;
        double x, y;
    } points[] = {{"1,5; 0,25", 1.5, 0.25},
                  {"1,5 -0,25", 1.5, -0.25},
                  {"(1,2; -0,4)", 1.2, -0.4},
                  {"2.5 0.5", 2.5, 0.5}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.text);
        form->Finder->SetAnswerer([&, asked = false](const QString& message) mutable {
            if (!message.isEmpty()) messages.push_back(message.toStdString());
            return std::exchange(asked, true) ? std::nullopt
                                              : std::optional<QString>(QString(p.text));
        });
        form->Finder->Action()->trigger();
        EXPECT_EQ(form->State().View.WorldX, p.x);
        EXPECT_EQ(form->State().View.WorldY, p.y);
    }
    EXPECT_EQ(messages, std::vector<std::string>{});
    form->Finder->SetAnswerer([&, asked = false](const QString& message) mutable {
        if (!message.isEmpty()) messages.push_back(message.toStdString());
        return std::exchange(asked, true) ? std::nullopt : std::optional<QString>("1,5, 0,25");
    });
    form->Finder->Action()->trigger();
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Type circle, node or triangle and a number, or a point x; y."});

    Choose(VELMORA_EXAMPLES "/hexagonal-packing.ini");
    form->SetItemIndex(0);
    const plotdata::ViewPoint first = form->State().View.PointToView(-0.941176, -1.793182);
    EXPECT_EQ(tip(form->Image1, {first.X, first.Y}),
              "Circle 1: centre (-0,941176; -1,793182), radius 0,258824");
}

// A colour bar shows the user's separator on the screen, and a point in
// what is copied of it, as in every file.
TEST_F(CommaLocaleTest, TheColourBarShowsTheUsersSeparatorOnTheScreenOnly) {
    form->TrackBar1->setValue(0);
    form->Colours->Choose(0, plotting::ColourValue::Radius);
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    const auto bar = [&](const char* separator) {
        const auto layout = plotting::LayOutColourBar(form->State(), 0, separator);
        EXPECT_TRUE(layout);
        QImage picture = form->Image1->Canvas().Picture();
        QPainter painter(&picture);
        if (layout) PaintColourBar(painter, *layout);
        return picture;
    };
    const auto layout = plotting::LayOutColourBar(form->State(), 0, ",");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->Texts[1].Text, "0,3");
    EXPECT_EQ(form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32), bar(","));
    EXPECT_EQ(form->Image1->DecoratedPicture(), bar("."));
    EXPECT_NE(bar(","), bar("."));
    form->Colours->Choose(0, plotting::ColourValue::AsDesigned);
}

// Pictures and exported data are the bytes written in the C locale, however
// the output is named (-o OUT or --output=OUT).
TEST_F(CommaLocaleTest, FilesAreTheBytesOfTheCLocale) {
    const QString folder = QString::fromStdString(dir.Folder());
    const QString two = VELMORA_EXAMPLES "/two-circles.ini";
    const QString hexagonal = VELMORA_EXAMPLES "/hexagonal-packing.ini";
    const struct {
        QStringList arguments;
        const char* out;
    } cases[] = {
        {{"--render", two, "--view", "circles"}, "circles.svg"},
        {{"--render", two, "--view", "circles"}, "circles.pdf"},
        {{"--render", hexagonal, "--view", "circles", "--fit"}, "fitted.svg"},
        {{"--render", hexagonal, "--view", "mesh", "--fit"}, "fitted.pdf"},
        {{"--render", hexagonal, "--view", "mesh", "--fit", "--numbers"}, "numbers.svg"},
        {{"--render", hexagonal, "--view", "mesh", "--fit", "--numbers"}, "numbers.pdf"},
        {{"--render", hexagonal, "--view", "mesh", "--fit", "--colour", "area"}, "coloured.svg"},
        {{"--render", hexagonal, "--view", "mesh", "--fit", "--colour", "area"}, "coloured.pdf"},
        {{"--render", hexagonal, "--fit", "--colour", "radius"}, "coloured.png"},
        {{"--render", hexagonal, "--view", "circles", "--fit", "--pixel-geometry"}, "pixels.svg"},
        {{"--render", hexagonal, "--view", "mesh", "--fit", "--pixel-geometry"}, "pixels.pdf"},
        {{"--export", hexagonal}, "plain.vtu"},
        {{"--export", hexagonal}, "=qt.vtu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const bool underQt = c.out[0] == '=';
        const QString out = folder + "/" + QString::fromUtf8(c.out + (underQt ? 1 : 0));
        const QStringList arguments = underQt ? QStringList{"--output=" + out} + c.arguments
                                              : c.arguments + QStringList{"-o", out};
        const auto inC = Run(arguments, out, true);
        const auto here = Run(arguments, out, false);
        EXPECT_EQ(std::get<0>(inC), 0);
        EXPECT_EQ(std::get<0>(here), 0);
        EXPECT_EQ(std::get<1>(here), "");
        EXPECT_FALSE(std::get<2>(here).isEmpty());
        EXPECT_EQ(Difference(std::get<2>(here), std::get<2>(inC)), "");
    }
}

// A film is the frames of the C locale, byte for byte, fitted and at a
// density of 1.5; a broken file's film ends at its error, told in the same
// lines.
TEST_F(CommaLocaleTest, FramesAreTheBytesOfTheCLocale) {
    const QString folder = QString::fromStdString(dir.Folder());
    for (const auto& [file, exitCode] :
         {std::pair{QString(VELMORA_EXAMPLES "/hexagonal-packing.ini"), 0},
          std::pair{QString(VELMORA_EXAMPLES "/broken-record.ini"), 1}}) {
        SCOPED_TRACE(file.toStdString());
        const auto film = [&, file = file](bool inC) {
            const QString out = folder + (inC ? "/in-c" : "/here");
            QDir(out).removeRecursively();
            const auto [code, errors, none] =
                Run({"--frames", file, "--fit", "--scale", "1.5", "--every", "9", "-o", out},
                    out + "/none", inC);
            std::vector<QByteArray> frames;
            for (const QString& name : QDir(out).entryList(QDir::Files, QDir::Name)) {
                QFile frame(out + "/" + name);
                frames.push_back(frame.open(QIODevice::ReadOnly) ? frame.readAll() : "");
            }
            return std::tuple{code, errors, frames};
        };
        const auto here = film(false), inC = film(true);
        EXPECT_EQ(std::get<0>(here), exitCode);
        EXPECT_EQ(std::get<2>(here).size(), exitCode == 0 ? 8u + 13u : 1u);
        EXPECT_EQ(here, inC);
    }
}

// Statistics are the bytes of the C locale: points, never commas.
TEST_F(CommaLocaleTest, StatisticsAreTheBytesOfTheCLocale) {
    const auto stats = [](const QStringList& arguments, bool inC) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        if (inC) {
            environment.insert("LANG", "C");
            environment.insert("LC_ALL", "C");
        }
        program.setProcessEnvironment(environment);
        program.start(VELMORA_PROGRAM, arguments);
        EXPECT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(program.readAllStandardError(), "");
        return program.readAllStandardOutput();
    };
    for (const auto& [arguments, part] :
         {std::pair{QStringList{"--stats", VELMORA_EXAMPLES "/two-circles.ini"},
                    "radius: 0.3 0.4 0.5\n"},
          std::pair{QStringList{"--stats", "--json", VELMORA_EXAMPLES "/hexagonal-packing.ini"},
                    "\"min\": 0.258824, "}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const QByteArray here = stats(arguments, false);
        EXPECT_TRUE(here.contains(part)) << here.toStdString();
        EXPECT_EQ(Difference(here, stats(arguments, true)), "");
    }
}

// "Data Statistics…" writes its numbers as --stats does, a point whatever the
// locale: the table is the lines --stats prints in C, and so are the values
// of a bar's elements.
TEST_F(CommaLocaleTest, TheStatisticsDialogWritesTheNumbersOfStats) {
    const QString file = VELMORA_EXAMPLES "/hexagonal-packing.ini";
    form->TrackBar1->setValue(0);
    Choose(file.toStdString());
    form->Statistics->Action()->trigger();
    StatisticsDialog* dialog = form->Statistics->Dialog();
    ASSERT_NE(dialog, nullptr);
    if (dialog->Reading()) {
        QSignalSpy shown(dialog, &StatisticsDialog::Shown);
        ASSERT_TRUE(shown.wait(20000));
    }
    QProcess program;  // whose lines are those of C (above)
    program.start(VELMORA_PROGRAM, {"--stats", file});
    ASSERT_TRUE(program.waitForFinished(20000));
    const QString inC = QString::fromUtf8(program.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(inC.contains("radius: 0.258824 ")) << inC.toStdString();
    EXPECT_EQ(dialog->Table(), inC);
    EXPECT_EQ(ShortNumber(0.258824, 6), "0.258824");
    dialog->Radii()->ChooseBar(0);
    ASSERT_GT(dialog->Elements()->count(), 0);
    EXPECT_EQ(dialog->Elements()->item(0)->text(), "Circle 1: radius 0.258824");
}

// A broken file gives the lines it gives in the C locale, whichever way the
// program reads it; a token's invisible bytes are written out.
TEST_F(CommaLocaleTest, ABrokenFileGivesTheLinesOfTheCLocale) {
    const QString folder = QString::fromStdString(dir.Folder());
    const std::string mark = "\xEF\xBB\xBF";
    const QString marked = QString::fromStdString(dir.Write("marked.ini", mark + "2 circles\n"));
    const struct {
        QString file;
        const char* lines;
    } files[] = {
        {VELMORA_EXAMPLES "/broken-record.ini",
         "Invalid numeric input.\nLine 5, column 1: \"1,25\" is not a number (circle 4, field "
         "x)\n"},
        {marked,
         "Invalid numeric input.\nLine 1, column 1: \"\\uFEFF2\" is not a number: the file starts "
         "with a byte-order mark (circle header, field count)\n"},
    };
    const QString png = folder + "/out.png", vtu = folder + "/out.vtu";
    for (const auto& f : files) {
        SCOPED_TRACE(f.file.toStdString());
        for (const auto& [arguments, out] :
             {std::pair{QStringList{"--render", f.file, "-o", png}, png},
              std::pair{QStringList{"--export", f.file, "-o", vtu}, vtu},
              std::pair{QStringList{"--output=" + vtu, "--export", f.file}, vtu},
              std::pair{QStringList{"--stats", f.file}, vtu}}) {
            SCOPED_TRACE(arguments.join(' ').toStdString());
            const auto here = Run(arguments, out, false);
            EXPECT_EQ(std::get<0>(here), 1);
            EXPECT_EQ(std::get<1>(here), f.lines);
            EXPECT_EQ(here, Run(arguments, out, true));
        }
    }
}

}  // namespace
