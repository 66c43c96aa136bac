// "Colour By" through the window's menu and through velmora --render
// --colour: the entries that fit each view, colours fixed for a whole run,
// the colour bar the same in the window, PNG, SVG and PDF, and As Designed
// giving back every pixel.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <cmath>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "platform/ImageCanvas.h"
#include "plotting/ColourBar.h"
#include "ui/ColourByAction.h"
#include "ui/PictureActions.h"
#include "ui/ViewZoom.h"

namespace {

using plotting::ColourValue;
using testing_support::WindowTest;

// 36 circles in rows (circle 1 the largest, 0.12, down to 0.00012: three
// decades) and two triangles, of 45 and 60 degrees.
std::string Radii() {
    std::string text = "36 circles\n";
    for (int i = 0; i < 36; ++i) {
        const double r = 0.12 * std::pow(10.0, -3.0 * i / 35);
        text += std::to_string(0.2 + 0.3 * (i % 6)) + " " + std::to_string(0.8 - 0.3 * (i / 6)) +
                " " + std::to_string(r) + "\n";
    }
    return text + "4 2\n0 0\n1 0\n0 1\n0.5 0.8660254037844386\n1 2 3\n1 2 4\n";
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A text as a picture writes it: the left end of its baseline, and the text.
struct Written {
    int x, baseline;
    QString text;
    friend bool operator==(const Written&, const Written&) = default;
};

std::vector<Written> TextsIn(const QByteArray& document, const QString& pattern) {
    std::vector<Written> found;
    QRegularExpressionMatchIterator i =
        QRegularExpression(pattern).globalMatch(QString::fromLatin1(document));
    while (i.hasNext()) {
        const QRegularExpressionMatch m = i.next();
        QString text = m.captured(3);
        text.replace(QRegularExpression(R"(\\(.))"), "\\1");  // PDF's escapes
        found.push_back({m.captured(1).toInt(), m.captured(2).toInt(), text});
    }
    return found;
}
std::vector<Written> InSvg(const QByteArray& svg) {
    return TextsIn(svg, R"re(<text x="(-?\d+)" y="(-?\d+)"[^>]*>([^<]*)</text>)re");
}
std::vector<Written> InPdf(const QByteArray& pdf) {
    return TextsIn(pdf, R"re(1 0 0 -1 (-?\d+) (-?\d+) Tm \(((?:[^()\\]|\\.)*)\) Tj)re");
}
std::vector<Written> AsWritten(const plotting::ColourBar& bar) {
    std::vector<Written> texts;
    for (const plotting::BarText& t : bar.Texts) {
        texts.push_back({t.Left, t.Baseline, QString::fromStdString(t.Text)});
    }
    return texts;
}

// velmora ARGUMENTS with no display: its exit code.
int Velmora(const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(environment);
    program.start(VELMORA_PROGRAM, arguments);
    EXPECT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.readAllStandardError(), "");
    return program.exitCode();
}

class ColourByTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->TrackBar1->setValue(0);
        AllAsDesigned();
    }
    void TearDown() override {
        AllAsDesigned();
        WindowTest::TearDown();
    }
    void AllAsDesigned() {
        for (int view = 0; view < 3; ++view) form->Colours->Choose(view, ColourValue::AsDesigned);
    }
    std::vector<QImage> Shown() {
        return {form->Image1->Canvas().Picture(), form->Image2->Canvas().Picture(),
                form->Image3->Canvas().Picture()};
    }
    // Chooses from the menu of a view, as the user does.
    void Pick(int view, ColourValue value) {
        form->SetItemIndex(view);
        emit form->Colours->Action()->menu()->aboutToShow();
        ASSERT_TRUE(form->Colours->ValueAction(value)->isVisible());
        form->Colours->ValueAction(value)->trigger();
    }
    // The entries the menu offers on a view, and the one checked.
    std::pair<QStringList, QString> Offered(int view) {
        form->SetItemIndex(view);
        QMenu* menu = form->Colours->Action()->menu();
        emit menu->aboutToShow();
        QStringList shown;
        QString checked;
        for (QAction* entry : menu->actions()) {
            if (entry->isVisible()) shown << entry->text();
            if (entry->isChecked()) checked = entry->text();
        }
        return {shown, checked};
    }
    QRgb Rgb(plotting::TColor colour) { return platform::ToRgb(colour) & 0xFFFFFF; }
    QPoint CentreOf(int circle) {
        const plotting::Circle& c = form->State().Circles[static_cast<std::size_t>(circle)];
        const plotdata::ViewPoint p = form->State().View.PointToView(c.X, c.Y);
        return {p.X, p.Y};
    }
};

// Each view offers its own values; chosen, its elements take their colours
// and its bar shows over it and in what is copied; remembered; As Designed
// gives back every pixel of every view.
TEST_F(ColourByTest, EachViewIsColouredByItsOwnValueAndAsDesignedGivesBackEveryPixel) {
    const QStringList circles{"As Designed", "Radius", "Circle Number"};
    EXPECT_EQ(Offered(0), std::pair(circles, QString("As Designed")));
    EXPECT_EQ(Offered(1), std::pair(circles, QString("As Designed")));
    EXPECT_EQ(Offered(2), std::pair(QStringList{"As Designed", "Smallest Angle", "Area"},
                                    QString("As Designed")));
    const std::string file = dir.Write("radii.ini", Radii());
    Choose(file);
    const std::vector<QImage> plain = Shown();
    EXPECT_EQ(form->Image1->DecoratedPicture(), plain[0]);

    Pick(0, ColourValue::Radius);
    EXPECT_EQ(QSettings().value("view/colourBy/circles").toString(), "radius");
    EXPECT_EQ(Offered(0).second, "Radius");
    EXPECT_EQ(Offered(1).second, "As Designed");
    const plotting::ViewColouring& byRadius = form->State().Colours.Views[0];
    ASSERT_TRUE(byRadius.Scale);
    EXPECT_TRUE(byRadius.Scale->Log);
    EXPECT_EQ(byRadius.Scale->Max, 0.12);
    // Circle 1 the largest, circle 6 a third of the decades below; rims red.
    const QImage coloured = form->Image1->Canvas().Picture();
    EXPECT_EQ(coloured.pixel(CentreOf(0)) & 0xFFFFFF, Rgb(plotting::ViridisAt(255)));
    EXPECT_EQ(coloured.pixel(CentreOf(5)) & 0xFFFFFF,
              Rgb(byRadius.Scale->ColourOf(form->State().Circles[5].R)));
    const QPoint rim = CentreOf(0) + QPoint(plotdata::RoundToView(0.12 * 150) - 1, 0);
    EXPECT_EQ(coloured.pixel(rim) & 0xFFFFFF, Rgb(plotting::clRed));
    // The bar: in what is copied, not in the picture itself.
    const auto bar = plotting::LayOutColourBar(form->State(), 0);
    ASSERT_TRUE(bar);
    const QImage copied = form->Image1->DecoratedPicture();
    const QRect box(bar->Left, bar->Top, bar->Width, bar->Height);
    for (const plotting::BarSwatch& s : bar->Swatches) {
        EXPECT_EQ(copied.pixel(s.Left + s.Width / 2, s.Top + s.Height / 2) & 0xFFFFFF,
                  Rgb(s.Colour));
    }
    for (int y = 0; y < copied.height(); ++y) {
        for (int x = 0; x < copied.width(); ++x) {
            if (!box.contains(x, y) && copied.pixel(x, y) != coloured.pixel(x, y)) {
                ADD_FAILURE() << "changed outside the bar at " << x << "," << y;
                return;
            }
        }
    }

    Pick(1, ColourValue::CircleNumber);
    Pick(2, ColourValue::SmallestAngle);
    const std::vector<QImage> all = Shown();
    for (int v = 0; v < 3; ++v) EXPECT_NE(all[v], plain[v]) << v;
    // The mesh's sides in their triangles' colours (45 degrees the first, 60
    // the last), none black as designed.
    const auto count = [&](QRgb rgb) {
        int n = 0;
        for (int y = 0; y < all[2].height(); ++y) {
            for (int x = 0; x < all[2].width(); ++x) n += (all[2].pixel(x, y) & 0xFFFFFF) == rgb;
        }
        return n;
    };
    EXPECT_GT(count(Rgb(plotting::ViridisAt(0))), 100);
    EXPECT_GT(count(Rgb(plotting::ViridisAt(255))), 100);
    EXPECT_EQ(count(0), 0);
    // Zoomed, still coloured; the designed scale again, the same picture.
    form->Zoom->ZoomBy(ViewZoom::NotchFactor);
    form->Zoom->ShowDesigned();
    EXPECT_EQ(Shown(), all);

    for (int view = 0; view < 3; ++view) Pick(view, ColourValue::AsDesigned);
    EXPECT_EQ(Shown(), plain);
    for (platform::ImageView* view : {form->Image1, form->Image2, form->Image3}) {
        EXPECT_EQ(view->DecoratedPicture(), view->Canvas().Picture());
    }
    EXPECT_EQ(QSettings().value("view/colourBy/mesh").toString(), "");

    // Remembered: a new window's run is coloured from its start.
    Pick(0, ColourValue::Radius);
    about.reset();
    form.reset();
    WindowTest::SetUp();
    form->TrackBar1->setValue(0);
    EXPECT_EQ(form->State().Colours.Views[0].Value, ColourValue::Radius);
    Choose(file);
    EXPECT_EQ(form->Image1->Canvas().Picture(), coloured);
}

// The scale of a run's circles is the whole file's from the first circle
// on, so that none changes colour as the rest come; a value chosen during
// the run gets the whole file's scale too, read ahead.
TEST_F(ColourByTest, ColoursNeverChangeDuringARun) {
    std::string text = "40 circles\n";
    for (int i = 0; i < 40; ++i) {
        // Circle 1 the smallest so far at every step; the largest comes last.
        text += std::to_string(-0.8 + 0.1 * (i % 20)) + " " + std::to_string(i < 20 ? 0.5 : -0.5) +
                " " + (i == 39 ? std::string("0.3") : std::to_string(0.02 + 0.001 * i)) + "\n";
    }
    const std::string file = dir.Write("run.ini", text);
    form->Colours->Choose(0, ColourValue::Radius);
    QRgb early = 0;
    int drawnThen = 0;
    std::vector<plotting::BarText> barThen;
    std::optional<plotting::ColourScale> centresThen;
    UntilDone([&] {
        if (form->State().Circles.size() < 5) return false;
        drawnThen = static_cast<int>(form->State().Circles.size());
        early = Pixel(form->Image1, CentreOf(0).x(), CentreOf(0).y());
        if (const auto bar = plotting::LayOutColourBar(form->State(), 0)) barThen = bar->Texts;
        // Read ahead while the run waits, as Ctrl+F reads.
        form->Colours->Choose(1, ColourValue::Radius);
        centresThen = form->State().Colours.Views[1].Scale;
        return true;
    });
    Choose(file);
    ASSERT_EQ(form->State().Circles.size(), 40u);
    ASSERT_LT(drawnThen, 40);
    EXPECT_EQ(Pixel(form->Image1, CentreOf(0).x(), CentreOf(0).y()), early);
    EXPECT_EQ(early, Rgb(plotting::ViridisAt(0)));
    const auto bar = plotting::LayOutColourBar(form->State(), 0);
    ASSERT_TRUE(bar);
    ASSERT_EQ(barThen.size(), 3u);
    EXPECT_EQ(barThen[1].Text, "0.02");
    EXPECT_EQ(barThen[2].Text, "0.3");
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(bar->Texts[i].Text, barThen[i].Text);
    ASSERT_TRUE(centresThen);
    EXPECT_EQ(centresThen->Min, 0.02);
    EXPECT_EQ(centresThen->Max, 0.3);
    EXPECT_EQ(form->State().Colours.Views[1].Scale, centresThen);
}

// The bar is the same in the window's copy, a saved PNG and SVG, and what
// velmora --render --colour writes as PNG, SVG and PDF: the same texts at
// the same places, the same pixels.
TEST_F(ColourByTest, TheBarIsTheSameInTheWindowAndInPngSvgAndPdf) {
    const std::string file = dir.Write("radii.ini", Radii());
    const QString folder = QString::fromStdString(dir.Folder());
    form->Colours->Choose(0, ColourValue::Radius);
    Choose(file);
    const auto bar = plotting::LayOutColourBar(form->State(), 0);
    ASSERT_TRUE(bar);
    for (const char* name : {"/saved.png", "/saved.svg"}) {
        form->Pictures->SetNameChooser([=] { return folder + name; });
        form->Pictures->Save(form->Image1);
    }
    const QStringList render{
        "--render", QString::fromStdString(file), "--view", "circles", "--colour", "radius", "-o"};
    for (const char* name : {"/r.png", "/r.svg", "/r.pdf"}) {
        ASSERT_EQ(Velmora(render + QStringList{folder + name}), 0) << name;
    }
    const QImage copied = form->Image1->DecoratedPicture();
    EXPECT_EQ(QImage(folder + "/saved.png").convertToFormat(QImage::Format_RGB32), copied);
    EXPECT_EQ(QImage(folder + "/r.png").convertToFormat(QImage::Format_RGB32), copied);
    const std::vector<Written> texts = AsWritten(*bar);
    EXPECT_EQ(texts[0].text, "Radius (log)");
    EXPECT_EQ(InSvg(Read(folder + "/saved.svg")), texts);
    EXPECT_EQ(InSvg(Read(folder + "/r.svg")), texts);
    EXPECT_EQ(InPdf(Read(folder + "/r.pdf")), texts);
    // Its texts are where the picture differs from the bar's box and colours.
    const QRect box(bar->Left, bar->Top, bar->Width, bar->Height);
    bool inked = false;
    for (int x = texts[0].x; x < texts[0].x + plotting::TextWidth("Radius"); ++x) {
        inked = inked || copied.pixel(x, texts[0].baseline - 3) != qRgb(255, 255, 255);
    }
    EXPECT_TRUE(inked);
    EXPECT_TRUE(copied.rect().contains(box));
}

// A side two triangles share shows the later triangle's colour, in a
// vector picture (which writes each line once) as on pixels.
TEST_F(ColourByTest, ASharedSideHasTheLaterTrianglesColourInEveryPicture) {
    const std::string file = dir.Write("radii.ini", Radii());
    const QString folder = QString::fromStdString(dir.Folder());
    const QStringList render{"--render", QString::fromStdString(file), "--colour", "angle", "-o"};
    ASSERT_EQ(Velmora(render + QStringList{folder + "/m.png"}), 0);
    // In whole pixels, where the side is one path of its own to find.
    ASSERT_EQ(Velmora(QStringList{"--pixel-geometry"} + render + QStringList{folder + "/m.svg"}), 0);
    // Nodes 1 and 2, world (0, 0) and (1, 0): triangle 1 of 45 degrees, then
    // triangle 2 of 60, the largest.
    plotdata::ViewMapping view;
    view.SetCenter(689, 657);
    const plotdata::ViewPoint a = view.PointToView(0, 0), b = view.PointToView(1, 0);
    const QRgb later = Rgb(plotting::ViridisAt(255));
    EXPECT_EQ(QImage(folder + "/m.png").pixel((a.X + b.X) / 2, a.Y) & 0xFFFFFF, later);
    const QString svg = QString::fromLatin1(Read(folder + "/m.svg"));
    const QString side = QString("M%1 %2l%3 0").arg(a.X).arg(a.Y).arg(b.X - a.X);
    const QRegularExpressionMatch path = QRegularExpression("stroke=\"(#[0-9a-f]{6})\" d=\"[^\"]*" +
                                                            QRegularExpression::escape(side))
                                             .match(svg);
    ASSERT_TRUE(path.hasMatch());
    EXPECT_EQ(QColor(path.captured(1)).rgb() & 0xFFFFFF, later);
    EXPECT_EQ(svg.count(side), 1);
}

}  // namespace
