// The main window and the About box on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <memory>

#include "WindowFixture.h"
#include "platform/Application.h"
#include "platform/Bevel.h"
#include "platform/Runtime.h"
#include "ui/AboutUnit.h"
#include "ui/mAIN.h"

namespace {

using testing_support::WindowTest;

TEST_F(WindowTest, LaysOutTheControlPanel) {
    EXPECT_EQ(form->windowTitle(), "Velmora Viewer");
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0xFF, 0xFB, 0xF0));  // cream
    EXPECT_EQ(form->GroupBox1->size(), QSize(921, 673));
    EXPECT_TRUE(form->GroupBox1->title().isEmpty());

    // Geometries are in the panel's coordinates, since each control is also checked to be a child
    // of GroupBox1. A control that has no text of its own carries an empty string here.
    const struct {
        QWidget* control;
        QRect geometry;
        QString text;
    } controls[] = {
        {form->Label6, {40, 96, 86, 13}, "Number of Circles:"},
        {form->Image1, {224, 8, 689, 657}, ""},
        {form->Label5, {40, 256, 20, 13}, "Fast"},
        {form->Label4, {152, 256, 23, 13}, "Slow"},
        {form->Label3, {40, 208, 34, 13}, "Speed:"},
        {form->Label2, {120, 152, 10, 13}, "Y:"},
        {form->Label1, {40, 152, 10, 13}, "X:"},
        {form->Image2, {240, 64, 161, 233}, ""},
        {form->Image3, {232, 32, 105, 105}, ""},
        {form->Button2, {48, 448, 121, 25}, "Stop Drawing"},
        {form->Edit1, {40, 112, 137, 21}, ""},
        {form->Button1, {48, 416, 121, 25}, "Choose Input File"},
        {form->RadioGroup1, {40, 288, 137, 89}, "Plot Type  "},
        {form->TrackBar1, {32, 224, 153, 33}, ""},
        {form->YEdit, {120, 168, 57, 21}, "YEdit"},
        {form->XEdit, {40, 168, 57, 21}, "XEdit"},
        {form->AboutBtn, {48, 544, 121, 25}, "About"},
    };
    for (const auto& c : controls) {
        std::string trace = c.control->metaObject()->className();
        trace += ' ';
        trace += c.text.toStdString();  // appended: GCC 12 warns falsely on a chain of +
        SCOPED_TRACE(trace);
        EXPECT_EQ(c.control->parentWidget(), form->GroupBox1);
        if (qobject_cast<QLabel*>(c.control) != nullptr) {
            // a label may grow to the right to show its whole text
            EXPECT_EQ(c.control->pos(), c.geometry.topLeft());
            EXPECT_EQ(c.control->height(), c.geometry.height());
            EXPECT_GE(c.control->width(), c.geometry.width());
            EXPECT_GE(c.control->width(), c.control->sizeHint().width());
        } else {
            EXPECT_EQ(c.control->geometry(), c.geometry);
        }
        // A control matches at most one of these casts, as the four classes do not derive from
        // each other. One that matches none, such as the slider, leaves the string null, which
        // QString compares equal to the empty text in the table.
        QString text;
        if (auto* label = qobject_cast<QLabel*>(c.control)) text = label->text();
        if (auto* edit = qobject_cast<QLineEdit*>(c.control)) text = edit->text();
        if (auto* button = qobject_cast<QAbstractButton*>(c.control)) text = button->text();
        if (auto* group = qobject_cast<QGroupBox*>(c.control)) text = group->title();
        EXPECT_EQ(text, c.text);
    }
    // creation order: the centres and mesh views lie above the circles view
    const auto children = form->GroupBox1->children();
    // Qt paints later siblings over earlier ones, so the place in children() decides which view
    // lies on top once a run has laid all three on the same rectangle.
    EXPECT_LT(children.indexOf(form->Image1), children.indexOf(form->Image2));
    EXPECT_LT(children.indexOf(form->Image2), children.indexOf(form->Image3));

    // The state before any run: item 0 is chosen, so only the circles view shows, and the Stop
    // button is disabled because there is nothing to stop.
    EXPECT_TRUE(form->Image1->isVisible());
    EXPECT_FALSE(form->Image2->isVisible());
    EXPECT_FALSE(form->Image3->isVisible());
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_EQ(form->ItemIndex(), 0);
    EXPECT_TRUE(form->Edit1->isReadOnly() && form->XEdit->isReadOnly() &&
                form->YEdit->isReadOnly());

    const QSlider* slider = form->TrackBar1;
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_EQ(slider->value(), 5);
    EXPECT_EQ(slider->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(slider->tickInterval(), 1);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->pageStep(), 2);

    const QStringList items{"Circles", "Centers", "Mesh"};
    // findChildren() lists the buttons in the order of the children, so index i must match
    // items[i]. Other tests rely on this order when they click button 1 for the centres view.
    const auto buttons = form->RadioGroup1->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(buttons[i]->text(), items[i]);
}

TEST_F(WindowTest, ControlsCarryAccessibleNamesAndTabOrder) {
    EXPECT_EQ(form->Edit1->accessibleName(), "Number of Circles:");
    EXPECT_EQ(form->XEdit->accessibleName(), "X:");
    EXPECT_EQ(form->YEdit->accessibleName(), "Y:");
    EXPECT_EQ(form->TrackBar1->accessibleName(), "Speed:");
    EXPECT_EQ(form->Image1->accessibleName(), "Circles view");
    EXPECT_EQ(form->Image2->accessibleName(), "Centers view");
    EXPECT_EQ(form->Image3->accessibleName(), "Mesh view");

    // The focus chain, as the Tab key walks it: the radio group counts once.
    QStringList order;
    // The focus chain is a ring, so the walk may start at any control and ends when it is back
    // there. The test sits at the end of the loop because it would already fail on entry, with w
    // still at Button2.
    const QWidget* w = form->Button2;
    do {
        // The chain also holds widgets that Tab skips, such as labels, and the window itself;
        // neither belongs in the list.
        if ((w->focusPolicy() & Qt::TabFocus) && w != form.get()) {
            QString name = w->accessibleName();
            if (auto* button = qobject_cast<const QAbstractButton*>(w)) name = button->text();
            if (w->parentWidget() == form->RadioGroup1) name = "RadioGroup1";
            // The three radio buttons have just been given one shared name, so comparing with the
            // last entry folds them into one. This works only while they follow each other in the
            // chain: a control between them would make RadioGroup1 appear twice and fail the test.
            if (order.isEmpty() || order.back() != name) order << name;
        }
        w = w->nextInFocusChain();
    } while (w != form->Button2);
    EXPECT_EQ(
        order.join(" | ").toStdString(),
        "Stop Drawing | Number of Circles: | Choose Input File | RadioGroup1 | Speed: | Y: | X: "
        "| About");
}

TEST_F(WindowTest, KeepsThePanelCentred) {
    // The expected place is half the difference between the client area and the 921 x 673 panel.
    // For 800 x 600 that is -60.5 and -36.5, which go to the even neighbours -60 and -36; rounding
    // halves away from zero would give -61 and -37.
    const struct {
        QSize client;
        QPoint panel;
    } cases[] = {
        {{1000, 700}, {40, 14}},  // 39.5 and 13.5: halves go to the even neighbour
        {{1001, 673}, {40, 0}},
        {{800, 600}, {-60, -36}},  // smaller than the panel
        {{921, 673}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client.width());
        form->resize(c.client);
        // Lets the events that the resize has queued be handled before the panel's place is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(form->GroupBox1->pos(), c.panel);
    }
}

TEST_F(WindowTest, OpenDialogStartsInTheProgramsFolder) {
    EXPECT_EQ(form->OpenDialog1->Current()->directory().absolutePath(),
              QDir(QCoreApplication::applicationDirPath()).absolutePath());
    EXPECT_EQ(form->OpenDialog1->Current()->nameFilters(),
              (QStringList{"All supported files (*.ini *.msh *.node *.ele *.off *.vtu *.pvtu)",
                           "Input File (.ini) (*.ini)", "gmsh mesh (*.msh)",
                           "Triangle mesh (*.node *.ele)", "OFF mesh (*.off)",
                           "VTK unstructured grid (*.vtu *.pvtu)", "All files (*)"}));
    // The designed type is chosen at first; the box shows it without its pattern.
    EXPECT_EQ(form->OpenDialog1->Current()->selectedNameFilter(), "Input File (.ini)");
    // AnyFile lets the dialog accept a name for which no file exists. The next test depends on it
    // when it types such a name and expects the reader, not the dialog, to refuse it.
    EXPECT_EQ(form->OpenDialog1->Current()->fileMode(), QFileDialog::AnyFile);
}

TEST_F(WindowTest, OpenDialogTakesTypedNamesAndOffersTheLastOneAgain) {
    // 0 is the end of the slider that the panel labels Fast; the tests that draw set it to keep
    // their runs short.
    form->TrackBar1->setValue(0);
    // VELMORA_EXAMPLES has to be a string literal, as the compiler joins it to the one that
    // follows.
    const QString example = VELMORA_EXAMPLES "/two-circles.ini";
    // Armed before the click because click() does not return while the dialog is open: the timer
    // fires inside the dialog's own event loop. Armed afterwards, it would come too late to close
    // the dialog.
    Soon([&] {
        form->OpenDialog1->Current()->selectFile(example);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so it
        // still reaches the file dialog's own version through the cast.
        static_cast<QDialog*>(form->OpenDialog1->Current())->accept();  // as the Open button does
    });
    form->Button1->click();
    EXPECT_EQ(form->Edit1->text(), "2");

    QStringList offered;
    // The second opening only reads what is offered and then cancels, so no run starts and the
    // chosen name stays the same.
    Soon([&] {
        offered = form->OpenDialog1->Current()->selectedFiles();
        form->OpenDialog1->Current()->reject();
    });
    form->Button1->click();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].endsWith("/two-circles.ini"));

    // A name that does not exist gets past the dialog; the reader refuses it.
    Soon([&] {
        form->OpenDialog1->Current()->selectFile(QString::fromStdString(dir.path().string()) +
                                                 "/typed.ini");
        static_cast<QDialog*>(form->OpenDialog1->Current())->accept();  // as the Open button does
    });
    form->Button1->click();
    // Exactly one box: neither the good run nor the cancelled dialog before it may have raised
    // one.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File not found.");
    Soon([&] {
        offered = form->OpenDialog1->Current()->selectedFiles();
        form->OpenDialog1->Current()->reject();
    });
    form->Button1->click();
    // The refused name is offered again too, so a typing error can be corrected. value(0) gives an
    // empty string for an empty list, which fails the check instead of reading past the end.
    EXPECT_TRUE(offered.value(0).endsWith("/typed.ini"));
}

// The open dialog is given a chosen file's folder only when it is shown or
// looked at: a hidden dialog lists a folder it is given on the window's
// thread, and a run just begun would wait for that.
TEST_F(WindowTest, TheHiddenOpenDialogListsNoFolderForARun) {
    form->TrackBar1->setValue(0);
    // Goes straight to the run without showing the dialog, which is the case under test.
    form->ChooseFile(VELMORA_EXAMPLES "/two-circles.ini");
    EXPECT_EQ(form->Edit1->text(), "2");
    const auto dialogs = form->findChildren<QFileDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    const auto* model = dialogs[0]->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QString examples = QDir(VELMORA_EXAMPLES).absolutePath();
    // Has to come before the call to Current() below: looking at the dialog is what hands it the
    // folder, and the last check expects the model to have moved there by then.
    EXPECT_NE(model->rootPath(), examples);
    EXPECT_EQ(form->OpenDialog1->Folder(), examples);
    EXPECT_EQ(form->OpenDialog1->Current()->directory().absolutePath(), examples);
    EXPECT_EQ(model->rootPath(), examples);
}

TEST_F(WindowTest, RunsAFileAndSwitchesViews) {
    form->TrackBar1->setValue(0);
    const std::string path = Packing(3, 3);
    // Filled in by the timer while Choose() is still running. Stop is enabled only during a run,
    // so its state at that moment shows that the action really came in the middle of one.
    bool runningSeen = false;
    // At the first pump: the run is under way; show the centres view.
    Soon([&] {
        runningSeen = form->Button2->isEnabled();
        form->RadioGroup1->findChildren<QRadioButton*>()[1]->click();
    });
    Choose(path);
    EXPECT_TRUE(runningSeen);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Edit1->text(), "9");
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_FALSE(form->State().InputFile.IsOpen());
    // The view picked during the run stays chosen when the run ends.
    EXPECT_EQ(form->ItemIndex(), 1);
    EXPECT_FALSE(form->Image1->isVisible());
    EXPECT_TRUE(form->Image2->isVisible());
    EXPECT_FALSE(form->Image3->isVisible());
    // the views were laid on top of each other before the run
    EXPECT_EQ(form->Image2->geometry(), form->Image1->geometry());
    EXPECT_EQ(form->Image3->geometry(), form->Image1->geometry());
    EXPECT_EQ(form->Image3->Canvas().Picture().size(), QSize(689, 657));
    EXPECT_EQ(form->State().Triangles.size(), 8u);

    const struct {
        int index;
        bool circles, centers, mesh;
    } views[] = {{2, false, false, true}, {0, true, false, false}, {1, false, true, false}};
    // The loop starts from item 1, left by the run, and goes 2, 0, 1, so each entry is a real
    // change of view and each view is shown once.
    for (const auto& v : views) {
        form->SetItemIndex(v.index);
        EXPECT_EQ(form->Image1->isVisible(), v.circles);
        EXPECT_EQ(form->Image2->isVisible(), v.centers);
        EXPECT_EQ(form->Image3->isVisible(), v.mesh);
    }
}

TEST_F(WindowTest, StopEndsTheRunAfterTheCurrentCircle) {
    form->TrackBar1->setValue(0);
    const std::string path = Packing(20, 20);
    // The delay gives the run time to draw something before Stop is clicked. How many of the 20 x
    // 20 = 400 circles get drawn depends on the machine, so the checks below only ask for more
    // than none and fewer than all.
    Soon([&] { form->Button2->click(); }, 30);
    Choose(path);
    const int drawn = form->Edit1->text().toInt();
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 400);
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_FALSE(form->State().InputFile.IsOpen());
    EXPECT_TRUE(form->State().Nodes.empty());  // the mesh was never read
}

TEST_F(WindowTest, PointerReadout) {
    // Before any run the centre is (0, 0).
    EXPECT_EQ(form->XEdit->text(), "XEdit");
    Move(form->Image1, {0, 0});
    EXPECT_EQ(form->XEdit->text(), "1");
    EXPECT_EQ(form->YEdit->text(), "0");

    form->TrackBar1->setValue(0);
    Choose(Packing(2, 2));
    QLocale::setDefault(QLocale(QLocale::English));
    // After this run pixel (344, 328) reads as (1, 0), and 150 pixels make one unit, with y
    // growing upwards. One pixel right and one up adds 1/150 = 0.00666666666666667 to both; y
    // pixel 478 is 150 below the centre and reads -1. Values show 15 significant digits.
    const struct {
        QPoint at;
        const char* x;
        const char* y;
    } cases[] = {
        {{344, 328}, "1", "0"},
        {{345, 327}, "1.00666666666667", "0.00666666666666667"},
        {{344, 478}, "1", "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        Move(form->Image1, c.at);
        EXPECT_EQ(form->XEdit->text(), c.x);
        EXPECT_EQ(form->YEdit->text(), c.y);
    }
    // the centres view reads out the same; the user's decimal separator is used
    QLocale::setDefault(QLocale(QLocale::German));
    form->SetItemIndex(1);
    Move(form->Image2, {345, 327});
    EXPECT_EQ(form->XEdit->text(), "1,00666666666667");
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
    // the mesh view has no read-out
    form->SetItemIndex(2);
    // The text still has the German comma although the locale is back to C, so the move over the
    // mesh view has not rewritten it.
    Move(form->Image3, {0, 0});
    EXPECT_EQ(form->XEdit->text(), "1,00666666666667");
}

TEST_F(WindowTest, CancelStillLaysTheViewsTogether) {
    // An empty optional from the chooser stands for a cancelled dialog.
    form->SetFileChooser([] { return std::nullopt; });
    form->Button1->click();
    EXPECT_EQ(form->Image2->geometry(), form->Image1->geometry());
    EXPECT_EQ(form->Image3->geometry(), form->Image1->geometry());
    EXPECT_FALSE(form->Image1->Canvas().HasPicture());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, ErrorsAreShownInTheErrorBox) {
    const QString title = platform::ErrorBoxTitle(QCoreApplication::applicationFilePath());
    Choose(dir.path().string() + "/missing.ini");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, title);
    EXPECT_EQ(boxes[0].text, "File not found.");
    EXPECT_FALSE(form->Image1->Canvas().HasPicture());  // no run started

    form->TrackBar1->setValue(0);
    Choose(VELMORA_EXAMPLES "/broken-record.ini");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Invalid numeric input.");
    // Unlike the missing file, this one fails after its run has begun, so a count is left in the
    // box. The failure must still close the input and disable Stop, as a normal end does.
    EXPECT_EQ(form->Edit1->text(), "3");
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_FALSE(form->State().InputFile.IsOpen());

    // and a good file runs at once afterwards
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(form->Edit1->text(), "2");
}

TEST(ErrorBoxTest, TitleAndText) {
    // The title is the file name up to its first dot, with a capital first letter and the rest in
    // lower case: VELMORA.EXE gives Velmora, and my.viewer.bin gives My.
    EXPECT_EQ(platform::ErrorBoxTitle("/usr/bin/velmora"), "Velmora");
    EXPECT_EQ(platform::ErrorBoxTitle("C:/Program Files/VELMORA.EXE"), "Velmora");
    EXPECT_EQ(platform::ErrorBoxTitle("/opt/my.viewer.bin"), "My");
    // A full stop is added after a letter or a digit, while a text ending in a full stop or a
    // closing bracket stays as it is.
    EXPECT_EQ(platform::ErrorBoxText("File not found"), "File not found.");
    EXPECT_EQ(platform::ErrorBoxText("I/O error 32"), "I/O error 32.");
    EXPECT_EQ(platform::ErrorBoxText("Out of memory."), "Out of memory.");
    EXPECT_EQ(platform::ErrorBoxText("Odd ending)"), "Odd ending)");
}

TEST_F(WindowTest, FailureInAnyEventHandlerIsShownAndTheProgramGoesOn) {
    class Failing : public QObject {
    protected:
        bool event(QEvent*) override { throw std::runtime_error("Something broke"); }
    } failing;
    QEvent event(QEvent::User);
    // sendEvent() passes through the application object, where the exception has to be caught: the
    // event then counts as not handled, and the message goes to the error box with its full stop
    // added.
    EXPECT_FALSE(QCoreApplication::sendEvent(&failing, &event));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Something broke.");
}

TEST_F(WindowTest, ClickOnTheCirclesViewFreezesForTwoSeconds) {
    QElapsedTimer clock;
    clock.start();
    ClickAt(form->Image1, {10, 10});
    // The click is delivered within the call, so the time measured includes the whole freeze. The
    // bound leaves 10 ms for timers that end slightly early.
    EXPECT_GE(clock.elapsed(), 1990);
}

TEST_F(WindowTest, AboutBoxClosesOnlyOnItsOwnSurface) {
    EXPECT_EQ(about->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    EXPECT_EQ(about->size(), QSize(225, 209));
    EXPECT_EQ(about->palette().color(QPalette::Window), QColor(157, 185, 235));
    EXPECT_EQ(about->Label1->text(), "Velmora Viewer");
    EXPECT_EQ(about->Label2->text(), "Version 1.5");
    EXPECT_EQ(about->Label3->text(), "By:");
    EXPECT_EQ(about->Label4->text(), "Velmora Viewer developers");
    EXPECT_FALSE(about->Image1->pixmap().isNull());

    bool stayedOpen = false;
    QPoint firstPlace;
    // The box runs its own event loop while it is open, so the clicks must come from a timer armed
    // before it is shown.
    Soon([&] {
        firstPlace = about->pos();
        ClickAt(about->Label1, {5, 5});
        ClickAt(about->Image1, {5, 5});
        ClickAt(about->Bevel2, {5, 0});
        // Read before the last click, which closes the box; afterwards it could no longer tell
        // whether the labels, picture and bevel had left it open.
        stayedOpen = about->isVisible();
        ClickAt(about.get(), {100, 190});  // the light-blue surface
    });
    form->AboutBtn->click();  // modal: returns when the box is closed
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(about->result(), QDialog::Rejected);

    QPoint secondPlace;
    Soon([&] {
        secondPlace = about->pos();
        about->FormClick();
    });
    form->AboutBtn->click();
    // The box must come up at the same place when it is opened a second time.
    EXPECT_EQ(secondPlace, firstPlace);
}

TEST_F(WindowTest, ClosingTheWindowEndsARunPromptly) {
    form->TrackBar1->setValue(0);
    Soon([&] { form->close(); }, 20);
    Choose(Packing(30, 30));
    // 30 x 30 makes 900 circles, so a smaller count shows that the run was cut short. The fixture
    // owns the window, so its controls can still be read after it is closed.
    EXPECT_LT(form->Edit1->text().toInt(), 900);
    EXPECT_FALSE(form->State().InputFile.IsOpen());
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(WindowTest, NewFileChosenDuringARunTakesOver) {
    form->TrackBar1->setValue(0);
    form->State().ParallelFrom = UINT64_MAX;  // the mesh drawn after it is read, pump by pump
    const std::string small = VELMORA_EXAMPLES "/two-circles.ini";
    const std::string big = Packing(10, 10);
    for (const bool inMesh : {false, true}) {
        SCOPED_TRACE(inMesh);
        boxes.clear();
        // In the circle stage: the big file's circles are drawing. In the mesh
        // stage: a mesh-only file's triangles are drawing.
        const std::string first = inMesh ? Packing(300, 300, true, "mesh.ini", false) : big;
        bool started = false;
        // A std::function and not auto, so that the lambda can name itself when it has to ask
        // again later.
        std::function<void()> startNewer = [&] {
            // Stop is already disabled while the mesh is drawn, so a disabled button together with
            // triangles in the state marks that stage. The mesh pass asks again every millisecond
            // until it sees this; the circle pass goes ahead on the first call.
            const bool meshStage =
                !form->Button2->isEnabled() && form->State().Triangles.size() > 0;
            if (started || (inMesh && !meshStage)) {
                if (!started) Soon(startNewer, 1);
                return;
            }
            started = true;
            // This run is nested inside a pump of the first one. It ends first, and control then
            // returns to the older run, which must finish without drawing over the new picture or
            // changing the count.
            Choose(small);
        };
        Soon(startNewer, 5);
        Choose(first);
        EXPECT_TRUE(started);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(form->Edit1->text(), "2");  // the newer run's count stands
        EXPECT_EQ(form->State().CircleCount, 2);
        EXPECT_FALSE(form->State().InputFile.IsOpen());
        EXPECT_FALSE(form->Button2->isEnabled());
        // the newer run's picture is intact: its last circle keeps its dark rim
        const plotdata::ViewPoint last = form->State().View.PointToView(1.5, 0.25);
        // The point 44 pixels to the right of the circle's centre lies on its rim. Pixel() masks
        // out the alpha, so 0 means pure black; anything the older run painted there afterwards
        // would show as another colour.
        EXPECT_EQ(Pixel(form->Image1, last.X + 44, last.Y), 0u);
    }
}

}  // namespace
