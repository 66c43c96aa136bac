// Zoom, pan and fit through the window: the wheel, drags, keys and the views'
// menu, at once in all three views, during runs too; the designed mapping
// unchanged until they are used.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QWheelEvent>
#include <fstream>
#include <iterator>

#include "WindowFixture.h"
#include "platform/ImageCanvas.h"
#include "plotting/Redraw.h"
#include "ui/CommandLine.h"
#include "ui/ViewZoom.h"

namespace {

using testing_support::WindowTest;

class ZoomTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->TrackBar1->setValue(0);
    }
    void Wheel(QWidget* view, QPointF at, int delta) {
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    void Key(int key) {
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(form->TrackBar1, static_cast<Qt::Key>(key), Qt::ControlModifier);
    }
    // A press, a move to `to` with the button held, and a release there.
    static void Drag(QWidget* view, QPoint from, QPoint to) {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }
    // The three views' pictures as the redraw of the run's state at the
    // current mapping makes them on fresh canvases.
    std::vector<QImage> DrawnAfresh() {
        std::vector<QImage> pictures;
        std::vector<std::unique_ptr<platform::ImageCanvas>> canvases;
        for (platform::ImageView* view : {form->Image1, form->Image2, form->Image3}) {
            canvases.push_back(std::make_unique<platform::ImageCanvas>(
                [view] { return view->Canvas().ViewSize(); }));
        }
        plotting::DrawAgain(form->State(), *canvases[0], *canvases[1], *canvases[2]);
        for (const auto& canvas : canvases) pictures.push_back(canvas->Picture());
        return pictures;
    }
    std::vector<QImage> Shown() {
        return {form->Image1->Canvas().Picture(), form->Image2->Canvas().Picture(),
                form->Image3->Canvas().Picture()};
    }
    const plotdata::ViewMapping& View() { return form->State().View; }
};

TEST_F(ZoomTest, TheWheelZoomsAboutThePointUnderThePointer) {
    Choose(VELMORA_EXAMPLES "/hexagonal-packing.ini");
    const std::vector<QImage> designed = Shown();
    const QPointF at(200.5, 420.5);
    const double x = View().ViewToWorldX(at.x()), y = View().ViewToWorldY(at.y());
    for (const int delta : {120, 120, 40, -360, 15}) {  // notches, and a touchpad's steps
        SCOPED_TRACE(delta);
        const double scale = View().Scale;
        Wheel(form->Image1, at, delta);
        EXPECT_DOUBLE_EQ(View().Scale, scale * std::pow(ViewZoom::NotchFactor, delta / 120.0));
        EXPECT_NEAR(View().ViewToWorldX(at.x()), x, 1e-12);
        EXPECT_NEAR(View().ViewToWorldY(at.y()), y, 1e-12);
        EXPECT_EQ(Shown(), DrawnAfresh());  // all three views, at once
    }
    EXPECT_NE(Shown()[0], designed[0]);
    EXPECT_EQ(form->Edit1->text().toInt(), form->State().DrawnCount);  // the count untouched
    // the read-out follows the mapping
    Move(form->Image1, at.toPoint());
    EXPECT_EQ(form->XEdit->text().toStdString(),
              plotdata::ReadoutText(View().ViewToWorldX(at.toPoint().x())));
    Key(Qt::Key_0);
    EXPECT_TRUE(View().Designed());
    EXPECT_EQ(Shown(), designed);  // the designed pictures again, pixel for pixel
}

TEST_F(ZoomTest, ADragMovesThePictureAndAShortOneIsAClick) {
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    const QImage before = form->Image1->Canvas().Picture().copy();
    const int threshold = QApplication::startDragDistance();
    const QPoint from(300, 300);

    // Just short of the drag distance: a click, which holds everything for
    // two seconds.
    auto slept = platform::SleptSoFar();
    Drag(form->Image1, from, from + QPoint(threshold - 1, 0));
    EXPECT_GE(platform::SleptSoFar() - slept, std::chrono::milliseconds(2000));
    EXPECT_TRUE(View().Designed());

    slept = platform::SleptSoFar();
    const QPoint by(37, -21);
    Drag(form->Image1, from, from + by);
    EXPECT_LT(platform::SleptSoFar() - slept, std::chrono::milliseconds(1));  // no click
    const QImage& after = form->Image1->Canvas().Picture();
    int compared = 0;
    for (int y = 30; y < after.height() - 30; ++y) {
        for (int x = 45; x < after.width() - 45; ++x) {
            ASSERT_EQ(after.pixel(x, y), before.pixel(x - by.x(), y - by.y())) << x << "," << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 300000);
}

TEST_F(ZoomTest, KeysAndTheMenuZoomWithinTheirLimits) {
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    Key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(View().Scale, 150 * ViewZoom::NotchFactor);
    Key(Qt::Key_Equal);
    Key(Qt::Key_Minus);
    Key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(View().Scale, 150);
    EXPECT_EQ(View().WorldX, 1);  // about the centre
    for (int i = 0; i < 200 && form->Zoom->ZoomInAction()->isEnabled(); ++i) Key(Qt::Key_Plus);
    EXPECT_EQ(View().Scale, plotdata::MaxScale);  // greyed at the limit
    EXPECT_FALSE(form->Zoom->ZoomInAction()->isEnabled());
    EXPECT_TRUE(form->Zoom->ZoomOutAction()->isEnabled());
    form->Zoom->ZoomOutAction()->trigger();  // as from the menu
    EXPECT_TRUE(form->Zoom->ZoomInAction()->isEnabled());
    Key(Qt::Key_F);
    EXPECT_FALSE(View().Designed());
    Key(Qt::Key_0);
    EXPECT_TRUE(View().Designed());
}

TEST_F(ZoomTest, FitShowsWhatWasDrawn) {
    const struct {
        const char* name;
        std::string content;
        bool designed;  // the fitted mapping is the designed one
    } cases[] = {
        {"far away", "2\n150 150 1\n180 160 2\n", false},
        {"tiny", "2\n0 0 0.002\n0.003 0.001 0.002\n", false},
        {"huge", "2\n-1e7 0 1e6\n1e7 1e7 1e6\n", false},
        {"one circle of no size", "1\n1 0 0\n", true},
        {"circles, no mesh", "3\n0 0 0.5\n1 1 0.5\n2 0 0.5\n", false},
        {"empty file", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(dir.Write("fit.ini", c.content));
        Key(Qt::Key_F);
        EXPECT_EQ(View().Designed(), c.designed);
        for (std::size_t i = 0; i < form->State().Circles.size(); ++i) {
            const plotting::Circle& circle = form->State().Circles[i];
            const plotdata::ViewPoint p = View().PointToView(circle.X, circle.Y);
            const std::int32_t r = View().LengthToView(circle.R);
            EXPECT_GE(p.X - r, 0);
            EXPECT_LE(p.X + r, form->Image1->width());
            EXPECT_GE(p.Y - r, 0);
            EXPECT_LE(p.Y + r, form->Image1->height());
            if (i + 1 == form->State().Circles.size() && r > 0) {
                EXPECT_EQ(Pixel(form->Image1, p.X + r - 1, p.Y), 0u) << "the last rim";
            }
        }
    }
}

TEST_F(ZoomTest, AZoomDuringARunThenStop) {
    const std::string file = Packing(12, 12);
    Soon([&] { Wheel(form->Image1, QPointF(344, 328), -240); }, 5);
    Soon([&] { form->Button2->click(); }, 60);
    Choose(file);
    const int drawn = form->State().DrawnCount;
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 144);
    EXPECT_EQ(form->Edit1->text().toInt(), drawn);  // the count kept
    EXPECT_FALSE(View().Designed());
    EXPECT_EQ(Shown(), DrawnAfresh());  // complete up to the stop, at the new mapping
}

TEST_F(ZoomTest, NewFilesStartDesignedOrFitted) {
    const std::string far = dir.Write("far.ini", "2\n150 150 1\n180 160 2\n");
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    Key(Qt::Key_Plus);
    Choose(far);
    EXPECT_TRUE(View().Designed());  // each new file as designed

    // Remembered across starts of the program.
    form->Zoom->FitEachNewFileAction()->setChecked(true);
    EXPECT_TRUE(QSettings().value("view/fitEachNewFile").toBool());
    about.reset();
    form.reset();
    SetUp();
    EXPECT_TRUE(form->Zoom->FitEachNewFileAction()->isChecked());
    Choose(far);
    EXPECT_FALSE(View().Designed());
    const std::vector<QImage> fittedAhead = Shown();
    // A run fitted ahead draws what fitting its finished picture draws.
    Key(Qt::Key_0);
    Key(Qt::Key_F);
    EXPECT_EQ(Shown(), fittedAhead);
    form->Zoom->FitEachNewFileAction()->setChecked(false);
    EXPECT_FALSE(QSettings().value("view/fitEachNewFile").toBool());

    // velmora --fit FILE, whatever the setting
    const CommandLine command = ParseCommandLine({"velmora", "--fit", "far.ini"});
    EXPECT_TRUE(command.Fit);
    form->Zoom->SetFitNewFiles(command.Fit);
    Choose(far);
    EXPECT_EQ(Shown(), fittedAhead);
    // a broken file still says so where it always did
    Choose(dir.Write("broken.ini", "2\n150 150 1\n1 y 0\n"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Invalid numeric input.");
    EXPECT_EQ(form->Edit1->text(), "1");
}

// While a big mesh is drawn anew the window goes on handling events: the
// last picture is shown moved and scaled meanwhile, and steps that arrive
// then are merged, the latest mapping winning.
TEST_F(ZoomTest, StepsDuringTheRedrawOfABigMeshAreMerged) {
    Choose(Packing(400, 400, true, "mesh.ini", false));  // a redraw of well over 8 ms
    form->SetItemIndex(2);
    ASSERT_GT(form->State().TrianglesDrawn, 300000u);
    bool previewed = false;
    int steps = 0;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        previewed = previewed || form->Image3->Previewing();
        if (steps < 3 && form->Image3->Previewing()) {
            ++steps;
            Wheel(form->Image3, QPointF(100, 100), 120);  // inside the redraw under way
        }
    });
    during.start();
    const double scale = View().Scale;
    Wheel(form->Image3, QPointF(100, 100), 120);
    during.stop();
    EXPECT_TRUE(previewed);
    EXPECT_GE(steps, 1);
    EXPECT_DOUBLE_EQ(View().Scale, scale * std::pow(ViewZoom::NotchFactor, 1 + steps));
    EXPECT_FALSE(form->Image3->Previewing());
    EXPECT_EQ(Shown(), DrawnAfresh());  // the last step's picture, complete
}

// A big mesh read in parts is drawn as its triangles are read, held back:
// the mesh view keeps showing its wiped frame until the whole table has been
// read, then shows the same picture as a redraw of what was read. A bad last
// triangle leaves the view wiped; a zoom meanwhile takes the picture over.
TEST_F(ZoomTest, AMeshReadInPartsIsShownOnlyOnceReadWhole) {
    auto& state = form->State();
    state.ParallelFrom = 0;
    state.Reading.PartBytes = 4096;
    state.Reading.BetweenEvery = std::chrono::milliseconds(0);
    form->SetItemIndex(2);
    Choose(dir.Write("no-mesh.ini", "0\n0 0\n"));
    const QImage wiped = form->Image3->Canvas().Picture();

    const std::string good = Packing(60, 60, true, "mesh.ini", false);
    std::string text;
    {
        std::ifstream in(good, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
    const std::string bad = dir.Write("bad.ini", text.substr(0, lastLine) + "1 2 x\n");

    // Drawn on one worker or two, as their parts join the table.
    for (const auto& [how, workers] : {std::pair{"whole", 1u},
                                       {"bad last triangle", 1u},
                                       {"zoomed while read", 1u},
                                       {"whole", 2u},
                                       {"bad last triangle", 2u},
                                       {"zoomed while read", 2u}}) {
        SCOPED_TRACE(std::string(how) + ", workers " + std::to_string(workers));
        state.Reading.Workers = workers;
        const std::string what = how;
        bool held = false;
        bool wipedWhileHeld = true;
        UntilDone([&] {
            if (!form->Image3->Canvas().HoldingBack()) return held;  // done once it was held
            if (!held && what == "zoomed while read") form->Zoom->ZoomBy(ViewZoom::NotchFactor);
            held = true;
            wipedWhileHeld = wipedWhileHeld && form->Image3->Canvas().Picture() == wiped;
            return false;
        });
        boxes.clear();
        Choose(what == "bad last triangle" ? bad : good);
        EXPECT_TRUE(held);
        EXPECT_TRUE(wipedWhileHeld);
        EXPECT_FALSE(form->Image3->Canvas().HoldingBack());
        if (what == "bad last triangle") {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "Invalid numeric input.");
            EXPECT_EQ(form->Image3->Canvas().Picture(), wiped);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(state.TrianglesDrawn, 2u * 59 * 59);
            EXPECT_EQ(Shown()[2], DrawnAfresh()[2]);
            EXPECT_NE(form->Image3->Canvas().Picture(), wiped);
        }
        EXPECT_EQ(View().Scale == plotdata::ViewMapping().Scale, what != "zoomed while read");
    }
}

}  // namespace
