// Finding one's way to the data through the window: the hint over a view
// that shows nothing of its file, Ctrl+F during a run fitting the whole file,
// a Shift+drag zooming to its box, and the read-out following the picture
// when it moves under a still pointer.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCursor>
#include <QImageReader>
#include <QLineEdit>
#include <QSlider>
#include <string>

#include "WindowFixture.h"
#include "platform/ImageCanvas.h"
#include "plotting/InView.h"
#include "plotting/Redraw.h"
#include "ui/DataHint.h"
#include "ui/ViewZoom.h"

namespace {

using testing_support::WindowTest;

class FindingTheDataTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->TrackBar1->setValue(0);
    }
    void Key(int key) {
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(form->TrackBar1, static_cast<Qt::Key>(key), Qt::ControlModifier);
    }
    void Wheel(QWidget* view, QPointF at, int delta) {
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    // A press, a move to `to` with the button held, and a release there.
    static void Drag(QWidget* view, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
        QTest::mousePress(view, Qt::LeftButton, keys, from);
        MoveHeld(view, to, keys);
        QTest::mouseRelease(view, Qt::LeftButton, keys, to);
    }
    static void MoveHeld(QWidget* view, QPoint to, Qt::KeyboardModifiers keys) {
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         keys);
        QCoreApplication::sendEvent(view, &move);
    }
    // The hints of the three views.
    std::vector<bool> Hinted() const {
        std::vector<bool> hinted;
        for (const platform::ImageView* view : {form->Image1, form->Image2, form->Image3}) {
            EXPECT_TRUE(view->Hint().isEmpty() || view->Hint() == DataHint::Text());
            hinted.push_back(!view->Hint().isEmpty());
        }
        return hinted;
    }
    // A packing of `count` circles in a row from world x = `x`, and no mesh.
    std::string Row(int count, double x, const char* name = "row.ini") {
        std::string text = std::to_string(count) + "\n";
        for (int i = 0; i < count; ++i) text += std::to_string(x + i) + " 0 0.5\n";
        return dir.Write(name, text + "0 0\n");
    }
    const plotdata::ViewMapping& View() { return form->State().View; }
    static void ExpectSameMapping(const plotdata::ViewMapping& a, const plotdata::ViewMapping& b) {
        EXPECT_EQ(a.Scale, b.Scale);
        EXPECT_EQ(a.WorldX, b.WorldX);
        EXPECT_EQ(a.WorldY, b.WorldY);
        EXPECT_EQ(a.PanX, b.PanX);
        EXPECT_EQ(a.PanY, b.PanY);
    }
};

TEST_F(FindingTheDataTest, AHintWhereAViewShowsNothingOfItsFile) {
    const struct {
        const char* name;
        std::string content;
        std::vector<bool> hinted;  // circles, centres, mesh view
    } cases[] = {
        {"in view", "2\n0 0 0.5\n1.5 0.25 0.3\n", {false, false, false}},
        {"far away", "2\n150 150 1\n180 160 2\n", {true, true, false}},
        // discs too small for a pixel, centres less than one apart
        {"tiny", "2\n0 0 0.002\n0.003 0.001 0.002\n", {true, true, false}},
        {"a disc of a pixel and a half", "1\n1 0 0.005\n", {true, false, false}},
        {"a negative radius, drawn as its disc", "1\n1 0 -0.005\n", {true, false, false}},
        {"a centre without a disc", "1\n1 0 0\n", {false, false, false}},
        {"a disc around the whole view", "1\n1 0 100\n", {false, false, false}},
        {"a mesh far away",
         "1\n1 0 0.5\n3 1\n1000 0\n1001 0\n1000 1\n1 2 3\n",
         {false, false, true}},
        {"a mesh of millimetres", "0\n3 1\n0 0\n200 0\n0 200\n1 2 3\n", {false, false, false}},
        {"a mesh of a speck", "0\n3 1\n1 0\n1.001 0\n1 0.001\n1 2 3\n", {false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(dir.Write("hint.ini", c.content));
        ASSERT_TRUE(boxes.empty());
        EXPECT_EQ(Hinted(), c.hinted);
    }
}

// The hint lies over the view, not in its picture: the picture is what a
// redraw makes, and a saved or copied picture is that picture.
TEST_F(FindingTheDataTest, TheHintIsNeverPartOfThePicture) {
    Choose(dir.Write("far.ini", "2\n150 150 1\n180 160 2\n"));
    platform::ImageView* const view = form->Image1;
    ASSERT_EQ(view->Hint(), DataHint::Text());
    const QImage picture = view->Canvas().Picture();
    platform::ImageCanvas fresh([view] { return view->Canvas().ViewSize(); });
    plotting::DrawAgain(form->State(), 0, fresh);
    EXPECT_EQ(picture, fresh.Picture());

    // On the screen, it covers the middle of the view and nothing else.
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect hint = view->HintRect();
    ASSERT_TRUE(view->rect().contains(hint));
    ASSERT_TRUE(hint.contains(view->rect().center()));
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) == picture.pixel(x, y)) continue;
            ASSERT_TRUE(hint.contains(x, y)) << x << "," << y;
            ++differing;
        }
    }
    EXPECT_GT(differing, hint.width() * hint.height() / 2);

    QApplication::clipboard()->clear();
    form->Pictures->Copy(view);
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), picture);
    const QString path = QString::fromStdString(dir.path().string() + "/saved.png");
    form->Pictures->SetNameChooser([&] { return path; });
    form->Pictures->Save(view);
    EXPECT_EQ(QImageReader(path).read().convertToFormat(QImage::Format_RGB32), picture);
}

TEST_F(FindingTheDataTest, TheHintGoesAtTheNextZoomPanOrFile) {
    const std::string far = dir.Write("far.ini", "2\n150 150 1\n180 160 2\n");
    const std::vector<bool> hinted{true, true, false}, none{false, false, false};
    const std::function<void()> moves[] = {
        [&] { Wheel(form->Image1, QPointF(300, 300), 120); },
        [&] { Drag(form->Image1, QPoint(300, 300), QPoint(350, 320)); },
        [&] { Key(Qt::Key_Minus); },
        [&] { Key(Qt::Key_0); },  // even where the picture stays as it was
        [&] { Choose(VELMORA_EXAMPLES "/two-circles.ini"); },
    };
    for (const auto& move : moves) {
        Choose(far);
        ASSERT_EQ(Hinted(), hinted);
        move();
        EXPECT_EQ(Hinted(), none);
    }
    // Fitted, the file shows, and the hint does not come back.
    Choose(far);
    Key(Qt::Key_F);
    EXPECT_EQ(Hinted(), none);
    EXPECT_EQ(plotting::DataInView(form->State(), 0), plotting::InView::Shown);
}

// A slow run far from the view says so while it draws, without waiting for
// its end; circles that then come into view take the hint away.
TEST_F(FindingTheDataTest, TheHintDuringALongRun) {
    form->TrackBar1->setValue(1);  // 52 ms a circle
    std::string text = "60\n";
    for (int i = 0; i < 60; ++i) text += std::to_string(1000 - 20 * i) + " 0 0.5\n";
    bool hintedWhileRunning = false;
    bool inViewWhileRunning = false;
    UntilDone([&] {
        if (!form->Button2->isEnabled()) return false;
        if (!form->Image1->Hint().isEmpty()) hintedWhileRunning = true;
        if (hintedWhileRunning && form->State().DrawnCount > 0) {
            const plotting::Circle& last = form->State().Circles.back();
            if (last.X < 3) {  // within the view for a while now
                inViewWhileRunning = form->Image1->Hint().isEmpty();
                if (inViewWhileRunning) form->Button2->click();
            }
        }
        return inViewWhileRunning;
    });
    Choose(dir.Write("coming.ini", text));
    EXPECT_TRUE(hintedWhileRunning);
    EXPECT_TRUE(inViewWhileRunning);
    EXPECT_TRUE(form->Image1->Hint().isEmpty());  // judged once more at the stop
}

// Ctrl+F during a run reads the whole file ahead, with the window handling
// its events meanwhile, and gives the mapping a file fitted ahead starts at
// (velmora --fit); the picture the run then ends with is the same.
TEST_F(FindingTheDataTest, FitDuringARunFitsTheWholeFileAsFitAheadDoes) {
    auto& state = form->State();
    state.ParallelFrom = 0;
    state.Reading.PartBytes = 4096;
    state.Reading.BetweenEvery = std::chrono::milliseconds(0);
    const std::string file = Packing(30, 30);

    form->Zoom->SetFitNewFiles(true);
    Choose(file);
    const plotdata::ViewMapping fitted = View();
    const QImage fittedPicture = form->Image3->Canvas().Picture();
    form->Zoom->SetFitNewFiles(false);

    // Pressed while the circles are drawn, and while the mesh is read.
    for (const bool mesh : {false, true}) {
        SCOPED_TRACE(mesh ? "mesh" : "circles");
        int ticks = 0, ticksBefore = -1, ticksAfter = -1;
        QTimer ticking;
        ticking.setInterval(0);
        QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
        bool running = true, pressed = false;
        UntilDone([&] {
            if (!running || pressed) return true;
            const bool circlesDone = !form->Button2->isEnabled();
            if (state.DrawnCount < 3 || circlesDone != mesh) return false;
            pressed = true;
            EXPECT_TRUE(View().Designed());
            ticking.start();
            ticksBefore = ticks;
            Key(Qt::Key_F);
            ticksAfter = ticks;
            return true;
        });
        Choose(file);
        running = false;
        ASSERT_TRUE(pressed);
        EXPECT_GT(ticksAfter, ticksBefore);  // the window answered while the file was read
        ExpectSameMapping(View(), fitted);
        EXPECT_EQ(form->Image3->Canvas().Picture(), fittedPicture);
    }
    // Once the run has ended, Ctrl+F fits what it drew, as always.
    Choose(dir.Write("two.ini", "2\n150 150 1\n180 160 2\n"));
    Key(Qt::Key_F);
    plotdata::ViewMapping drawn = View();
    drawn.FitTo(plotting::DrawnExtent(state), state.Width, state.Height, ViewZoom::FitMargin);
    ExpectSameMapping(View(), drawn);
}

TEST_F(FindingTheDataTest, AShiftDragZoomsToItsBox) {
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    platform::ImageView* const view = form->Image1;
    const QImage before = view->Canvas().Picture().copy();

    // Shorter than the drag distance: no zoom.
    const QPoint from(100, 120);
    Drag(view, from, from + QPoint(QApplication::startDragDistance() - 1, 0), Qt::ShiftModifier);
    EXPECT_TRUE(View().Designed());

    // While the button is held, a rubber band over the picture shows the box.
    const QPoint to(300, 220);
    QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, from);
    MoveHeld(view, to, Qt::ShiftModifier);
    EXPECT_TRUE(View().Designed());  // no pan meanwhile
    EXPECT_NE(view->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(QRect(from, to)),
              before.copy(QRect(from, to)));
    EXPECT_EQ(view->Canvas().Picture(), before);
    const double left = View().ViewToWorldX(from.x()), right = View().ViewToWorldX(to.x());
    const double top = View().ViewToWorldY(from.y()), bottom = View().ViewToWorldY(to.y());
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, to);

    // The box's world rectangle fills the view along its longer side, centred.
    const QSize size = view->size();
    EXPECT_DOUBLE_EQ(View().Scale, 150 * std::min(size.width() / 200.0, size.height() / 100.0));
    EXPECT_DOUBLE_EQ(View().ViewToWorldX(View().CenterX), (left + right) / 2);
    EXPECT_DOUBLE_EQ(View().ViewToWorldY(View().CenterY), (top + bottom) / 2);
    EXPECT_EQ(view->grab().toImage().convertToFormat(QImage::Format_RGB32),
              view->Canvas().Picture());  // the band gone

    // Dragged backwards, the same box; at the largest scale, no further.
    Key(Qt::Key_0);
    Drag(view, to, from, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(View().Scale, 150 * std::min(size.width() / 200.0, size.height() / 100.0));
    for (int i = 0; i < 200 && form->Zoom->ZoomInAction()->isEnabled(); ++i) Key(Qt::Key_Plus);
    Drag(view, from, to, Qt::ShiftModifier);
    EXPECT_EQ(View().Scale, plotdata::MaxScale);

    // So far in near x = 10^6 that a small box spans no two doubles: in as far
    // as the views go, not out to the designed scale.
    form->Zoom->ShowAt(1e6, 0, 1e13);
    Drag(view, from, from + QPoint(10, 10), Qt::ShiftModifier);
    EXPECT_EQ(View().Scale, plotdata::MaxScale);
    EXPECT_NEAR(View().ViewToWorldX(View().CenterX), 1e6, 1e-6);
}

// The read-out names the world point under a still pointer after the picture
// has moved under it, over the circles and centres views (not the mesh view,
// which has no read-out); unused, it keeps its designed text.
TEST_F(FindingTheDataTest, TheReadoutFollowsThePictureUnderAStillPointer) {
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    const QPoint at(200, 420);
    QCursor::setPos(form->Image1->mapToGlobal(at));
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::widgetAt(QCursor::pos()), form->Image1);

    const auto expectReadout = [&] {
        EXPECT_EQ(form->XEdit->text().toStdString(),
                  plotdata::ReadoutText(View().ViewToWorldX(at.x())));
        EXPECT_EQ(form->YEdit->text().toStdString(),
                  plotdata::ReadoutText(View().ViewToWorldY(at.y())));
    };
    Key(Qt::Key_Plus);
    expectReadout();
    Key(Qt::Key_Plus);
    expectReadout();
    form->SetItemIndex(1);
    Key(Qt::Key_F);
    expectReadout();

    form->SetItemIndex(2);
    const QString x = form->XEdit->text();
    Key(Qt::Key_Minus);
    EXPECT_EQ(form->XEdit->text(), x);
    form->SetItemIndex(0);
    QCursor::setPos(form->Image1->mapToGlobal(QPoint(-20, 420)));  // beside the view
    Key(Qt::Key_Minus);
    EXPECT_EQ(form->XEdit->text(), x);
}

}  // namespace
