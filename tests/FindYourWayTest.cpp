// Asking the picture through the window: the tool tip that names what a view
// shows under the pointer, and Go To an element by its number or a world
// point, with its mark over the view for two seconds.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <QToolTip>
#include <QWheelEvent>
#include <deque>

#include "WindowFixture.h"
#include "platform/ImageView.h"
#include "ui/GoToAction.h"
#include "ui/GoToDialog.h"
#include "ui/ViewZoom.h"

namespace {

using testing_support::WindowTest;

class FindYourWayTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->TrackBar1->setValue(0);
        HideTip();
    }
    void TearDown() override {
        HideTip();
        WindowTest::TearDown();
    }
    static void HideTip() {
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    }
    // The pointer rests on `at`: the tool tip shown then, or "" for none.
    static std::string TipAt(QWidget* view, QPoint at) {
        QHelpEvent rest(QEvent::ToolTip, at, view->mapToGlobal(at));
        QCoreApplication::sendEvent(view, &rest);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : "";
    }
    QPoint At(double x, double y) const {
        const plotdata::ViewPoint p = form->State().View.PointToView(x, y);
        return {p.X, p.Y};
    }
    platform::ImageView* Views(int index) const {
        return index == 0 ? form->Image1 : index == 1 ? form->Image2 : form->Image3;
    }

    // Go To, answered with `texts` in turn; gives the messages the dialog
    // showed between them. Ctrl+G, or the views' menu's action.
    std::vector<std::string> GoTo(std::deque<QString> texts, bool key = true) {
        std::vector<std::string> messages;
        form->Finder->SetAnswerer([&](const QString& message) -> std::optional<QString> {
            if (!message.isEmpty()) messages.push_back(message.toStdString());
            if (texts.empty()) return std::nullopt;
            const QString text = texts.front();
            texts.pop_front();
            return text;
        });
        if (key) {
            QApplication::setActiveWindow(form.get());
            QTest::keyClick(form->TrackBar1, Qt::Key_G, Qt::ControlModifier);
        } else {
            form->Finder->Action()->trigger();
        }
        return messages;
    }
    // The mark's pixels as a view shows them now, over its picture.
    static int MarkPixels(QWidget* view, QRect within = {}) {
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (within.isNull()) within = shown.rect();
        int count = 0;
        for (int y = within.top(); y <= within.bottom(); ++y) {
            for (int x = within.left(); x <= within.right(); ++x) {
                count += (shown.pixel(x, y) & 0xFFFFFF) == platform::ImageView::MarkColor;
            }
        }
        return count;
    }
    static bool HasMarkColor(const QImage& picture) {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y) {
            for (int x = 0; x < rgb.width(); ++x) {
                if ((rgb.pixel(x, y) & 0xFFFFFF) == platform::ImageView::MarkColor) return true;
            }
        }
        return false;
    }
    const plotdata::ViewMapping& View() { return form->State().View; }
};

TEST_F(FindYourWayTest, TheToolTipNamesWhatTheViewShowsThere) {
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    const std::string circle1 = "Circle 1: centre (1, 0), radius 0.5";
    const std::string circle2 = "Circle 2: centre (1.5, 0.25), radius 0.3";
    const struct {
        int view;
        QPoint at;
        std::string tip;
    } cases[] = {
        {0, {344, 328}, circle1},
        {0, {419, 290}, circle2},  // in both: the topmost
        {0, {344, 404}, ""},       // just below circle 1's rim
        {0, {10, 10}, ""},
        {1, {422, 290}, circle2},  // within 4 pixels of its centre
        {1, {424, 290}, ""},
        {1, {344, 328}, circle1},
        {2, {375, 388}, "Node 3: (1.2, -0.4)"},
        {2, {380, 335}, "Triangle 1: nodes 1, 2, 3"},
        {2, {300, 335}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip + " at " + std::to_string(c.at.x()) + "," + std::to_string(c.at.y()) +
                     " on view " + std::to_string(c.view));
        form->SetItemIndex(c.view);
        HideTip();
        EXPECT_EQ(TipAt(Views(c.view), c.at), c.tip);
    }
    // A tip shown hides where the view shows nothing.
    ASSERT_EQ(TipAt(form->Image1, {344, 328}), circle1);
    TipAt(form->Image1, {10, 10});
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));

    // Zoomed about a point and panned, and at 10^6 times the designed scale:
    // what lies under the pointer there now.
    form->SetItemIndex(0);
    QWheelEvent wheel(QPointF(400, 300), form->Image1->mapToGlobal(QPointF(400, 300)), QPoint(),
                      QPoint(0, 360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(form->Image1, &wheel);
    form->Zoom->PanBy({-120, 45});
    ASSERT_FALSE(View().Designed());
    EXPECT_EQ(TipAt(form->Image1, At(1.5, 0.25)), circle2);
    EXPECT_EQ(TipAt(form->Image1, At(0.55, 0)), circle1);
    HideTip();
    EXPECT_EQ(TipAt(form->Image1, At(0.45, 0)), "");
    form->Zoom->ShowAt(1.5, 0.55, 150e6);  // the top of circle 2's rim in the middle
    EXPECT_EQ(TipAt(form->Image1, At(1.5, 0.55 - 1e-7)), circle2);  // 15 pixels within
    HideTip();
    EXPECT_EQ(TipAt(form->Image1, At(1.5, 0.55 + 1e-7)), "");
}

TEST_F(FindYourWayTest, TheToolTipOnAPackingAndItsMesh) {
    Choose(VELMORA_EXAMPLES "/hexagonal-packing.ini");
    ASSERT_EQ(form->State().TrianglesDrawn, 112u);
    form->SetItemIndex(0);
    EXPECT_EQ(TipAt(form->Image1, At(-0.941176, -1.793182)),
              "Circle 1: centre (-0.941176, -1.793182), radius 0.258824");
    form->SetItemIndex(2);
    EXPECT_EQ(TipAt(form->Image3, At(2.682353 - 0.02, 1.793182)), "Node 72: (2.682353, 1.793182)");
    // triangle 112 joins nodes 63, 64 and 72: at its centroid
    const auto& nodes = form->State().Nodes;
    const double x = (nodes[62].X + nodes[63].X + nodes[71].X) / 3;
    const double y = (nodes[62].Y + nodes[63].Y + nodes[71].Y) / 3;
    EXPECT_EQ(TipAt(form->Image3, At(x, y)), "Triangle 112: nodes 63, 64, 72");
}

// During a run only what is drawn so far is named.
TEST_F(FindYourWayTest, DuringARunOnlyWhatIsDrawnCounts) {
    const std::string file = dir.Write("three.ini", "3\n0 0 0.2\n1 0 0.2\n2 0 0.2\n0 0\n");
    std::string first, second;
    UntilDone([&] {
        if (form->State().Circles.size() != 1) return false;
        second = TipAt(form->Image1, At(1, 0));
        first = TipAt(form->Image1, At(0, 0));
        return true;
    });
    Choose(file);
    EXPECT_EQ(first, "Circle 1: centre (0, 0), radius 0.2");
    EXPECT_EQ(second, "");
    HideTip();
    EXPECT_EQ(TipAt(form->Image1, At(1, 0)), "Circle 2: centre (1, 0), radius 0.2");
}

TEST_F(FindYourWayTest, GoToEveryKindCentresItAtLeastFortyPixelsAcross) {
    Choose(VELMORA_EXAMPLES "/hexagonal-packing.ini");
    const auto& state = form->State();
    const auto& nodes = state.Nodes;
    // Zoomed far out first: every element is then scaled up to 40 pixels.
    form->Zoom->ShowAt(0, 0, 1);
    const double diameter = 2 * 0.258824;
    const struct {
        int from;
        const char* text;
        bool key;
        int shown;
        double x, y, scale;
    } cases[] = {
        {0, "circle 10", true, 0, -0.164706, -1.344887, 40 / diameter},
        {1, "Circle 10", false, 1, -0.164706, -1.344887, 40 / diameter},
        {2, "CIRCLE 10", true, 0, -0.164706, -1.344887, 40 / diameter},
        {1, "10", true, 1, -0.164706, -1.344887, 40 / diameter},
        // node 7 lies on the lower edge of the mesh: its neighbourhood
        // reaches one spacing to either side
        {0, "node 7", true, 2, nodes[6].X, nodes[6].Y,
         40 / (2 * std::max(nodes[7].X - nodes[6].X, nodes[14].Y - nodes[6].Y))},
        // triangle 112: nodes 63, 64 and 72
        {1, "triangle 112", false, 2, (nodes[62].X + nodes[63].X) / 2,
         (nodes[62].Y + nodes[71].Y) / 2, 40 / (nodes[63].X - nodes[62].X)},
        {2, "112", true, 2, (nodes[62].X + nodes[63].X) / 2, (nodes[62].Y + nodes[71].Y) / 2,
         40 / (nodes[63].X - nodes[62].X)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        form->SetItemIndex(c.from);
        form->Zoom->ShowAt(0, 0, 1);
        EXPECT_EQ(GoTo({c.text}, c.key), std::vector<std::string>{});
        EXPECT_EQ(form->ItemIndex(), c.shown);
        EXPECT_NEAR(View().WorldX, c.x, 1e-12);
        EXPECT_NEAR(View().WorldY, c.y, 1e-12);
        EXPECT_NEAR(View().Scale, c.scale, 1e-9 * c.scale);
        // in the middle of the view, the element the tool tip names there
        const QPoint middle(View().CenterX, View().CenterY);
        if (c.shown != 2 || c.text[0] == 'n') {
            const std::string kind = c.shown == 2 ? "Node 7: " : "Circle 10: ";
            EXPECT_EQ(TipAt(Views(c.shown), middle).substr(0, kind.size()), kind);
        }
        HideTip();
    }

    // Larger than 40 pixels and within the view, it is only centred; larger
    // than the view, it is shown whole.
    form->SetItemIndex(0);
    form->Zoom->ShowAt(0, 0, 150);
    GoTo({"circle 1"});
    EXPECT_EQ(View().Scale, 150);
    EXPECT_EQ(View().WorldX, -0.941176);
    form->Zoom->ShowAt(0, 0, 1e5);
    GoTo({"circle 1"});
    EXPECT_DOUBLE_EQ(View().Scale, (657 - 2 * ViewZoom::FitMargin) / diameter);

    // A world point keeps the scale and the view.
    form->SetItemIndex(1);
    form->Zoom->ShowAt(0, 0, 300);
    EXPECT_EQ(GoTo({"1000 -1010.5"}), std::vector<std::string>{});
    EXPECT_EQ(form->ItemIndex(), 1);
    EXPECT_EQ(View().Scale, 300);
    EXPECT_EQ(View().WorldX, 1000);
    EXPECT_EQ(View().WorldY, -1010.5);
    GoTo({"(1.5, 0.25)"});
    EXPECT_EQ(View().WorldX, 1.5);
    EXPECT_EQ(View().WorldY, 0.25);
    // the read-out under the middle of the view names it
    Move(form->Image2, QPoint(View().CenterX, View().CenterY));
    EXPECT_EQ(form->XEdit->text(), "1.5");
    EXPECT_EQ(form->YEdit->text(), "0.25");
}

TEST_F(FindYourWayTest, WhatCannotBeGoneToIsSaidAndNothingMoves) {
    Choose(VELMORA_EXAMPLES "/hexagonal-packing.ini");
    form->SetItemIndex(1);
    form->Zoom->ShowAt(0.5, 0.25, 321);
    const plotdata::ViewMapping before = View();
    const std::vector<QImage> pictures = {form->Image1->Canvas().Picture(),
                                          form->Image2->Canvas().Picture(),
                                          form->Image3->Canvas().Picture()};
    const std::vector<std::string> messages =
        GoTo({"circle 73", "node 0", "triangle 113", "-4", "circle two", "1.5", ""});
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "The file has 72 circles.",
                            "The file has 72 nodes.",
                            "The file has 112 triangles.",
                            "The file has 72 circles.",
                            "Type circle, node or triangle and a number, or a point x, y.",
                            "Type circle, node or triangle and a number, or a point x, y.",
                            "Type circle, node or triangle and a number, or a point x, y.",
                        }));
    // and then the user cancelled: nothing moved, nothing is marked
    EXPECT_EQ(form->ItemIndex(), 1);
    EXPECT_EQ(View().Scale, before.Scale);
    EXPECT_EQ(View().WorldX, before.WorldX);
    EXPECT_EQ(View().WorldY, before.WorldY);
    EXPECT_EQ(form->Image1->Canvas().Picture(), pictures[0]);
    EXPECT_EQ(form->Image2->Canvas().Picture(), pictures[1]);
    EXPECT_EQ(form->Image3->Canvas().Picture(), pictures[2]);
    EXPECT_EQ(MarkPixels(form->Image2), 0);

    // The dialog stays open after a message: the next answer goes.
    EXPECT_EQ(GoTo({"circle 99", "circle 6"}),
              std::vector<std::string>{"The file has 72 circles."});
    EXPECT_EQ(View().WorldX, 1.647059);
}

// The dialog itself: a message keeps it open below the field, with the
// text selected to be typed over; what can be gone to closes it.
TEST_F(FindYourWayTest, TheDialogStaysOpenWithItsMessage) {
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    std::string message, offered;
    bool openAfterMessage = false, selected = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<GoToDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>();
        edit->setText("circle 3");
        QTest::keyClick(edit, Qt::Key_Return);
        message = dialog->Message().toStdString();
        openAfterMessage = dialog->isVisible();
        selected = edit->selectedText() == "circle 3";
        edit->setText("  circle 2 ");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    form->Finder->Action()->trigger();
    EXPECT_EQ(message, "The file has 2 circles.");
    EXPECT_TRUE(openAfterMessage);
    EXPECT_TRUE(selected);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(View().WorldX, 1.5);
    // Asked again, it offers what was gone to last.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<GoToDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        offered = dialog->Text().toStdString();
        dialog->reject();
    });
    form->Finder->Action()->trigger();
    EXPECT_EQ(offered, "circle 2");
}

TEST_F(FindYourWayTest, WhatIsNotDrawnYetIsSaid) {
    const std::string file = Packing(6, 8);  // 48 circles
    std::vector<std::string> messages;
    std::size_t drawn = 0;
    UntilDone([&] {
        drawn = form->State().Circles.size();
        if (drawn < 12) return false;
        messages = GoTo({"circle 40", "node 3", "triangle 1"}, false);
        form->Button2->click();  // then stops the run
        return true;
    });
    Choose(file);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Circle 40 is not drawn yet: " + std::to_string(drawn) +
                                " of 48 circles are drawn so far.",
                            "Node 3 is not drawn yet: no triangles are drawn so far.",
                            "Triangle 1 is not drawn yet: no triangles are drawn so far.",
                        }));
    EXPECT_TRUE(View().Designed());
    EXPECT_EQ(form->ItemIndex(), 0);
    // Stopped, the run will draw no more: what it drew is said.
    EXPECT_EQ(GoTo({"circle 40", "triangle 1"}, false),
              (std::vector<std::string>{
                  "The run stopped after " + std::to_string(form->State().Circles.size()) +
                      " of 48 circles: circle 40 is not drawn.",
                  "The run stopped before the mesh: triangle 1 is not drawn.",
              }));
}

// The mark: an outline over the view, never on its picture, following the
// mapping, gone after two seconds.
TEST_F(FindYourWayTest, TheMarkShowsForTwoSecondsOverThePicture) {
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    const QImage designed = form->Image1->Canvas().Picture().copy();
    form->Zoom->ShowAt(1, 0, 150);
    QElapsedTimer since;
    since.start();
    GoTo({"circle 2"});
    // 0.6 across is 90 pixels: centred at the same scale, the rim 45
    // pixels from the middle, the mark 3 pixels outside it
    ASSERT_EQ(View().Scale, 150);
    const QPoint middle(View().CenterX, View().CenterY);
    EXPECT_GT(MarkPixels(form->Image1, QRect(middle + QPoint(47, -2), QSize(3, 5))), 0);
    EXPECT_GT(MarkPixels(form->Image1, QRect(middle + QPoint(-50, -2), QSize(3, 5))), 0);
    EXPECT_EQ(MarkPixels(form->Image1, QRect(middle - QPoint(30, 30), QSize(61, 61))), 0);
    EXPECT_GT(MarkPixels(form->Image2), 0);  // the centres view shows circles too
    EXPECT_EQ(MarkPixels(form->Image3), 0);
    // never on the picture, in a copy or a saved file
    EXPECT_FALSE(HasMarkColor(form->Image1->Canvas().Picture()));
    form->Pictures->Copy(form->Image1);
    EXPECT_FALSE(HasMarkColor(QApplication::clipboard()->image()));
    const QString png = QString::fromStdString(dir.path().string() + "/marked.png");
    form->Pictures->SetNameChooser([&] { return png; });
    form->Pictures->Save(form->Image1);
    EXPECT_FALSE(HasMarkColor(QImage(png)));

    // It follows a zoom: twice as large about the middle.
    form->Zoom->ZoomBy(2);
    EXPECT_GT(MarkPixels(form->Image1, QRect(middle + QPoint(92, -2), QSize(3, 5))), 0);
    EXPECT_EQ(MarkPixels(form->Image1, QRect(middle + QPoint(47, -2), QSize(3, 5))), 0);

    EXPECT_TRUE(QTest::qWaitFor([&] { return MarkPixels(form->Image1) == 0; }, 5000));
    EXPECT_GE(since.elapsed(), GoToAction::MarkMilliseconds);
    EXPECT_EQ(MarkPixels(form->Image2), 0);

    // A new file takes the mark away at once.
    GoTo({"circle 1"});
    ASSERT_GT(MarkPixels(form->Image1), 0);
    form->Zoom->ShowDesigned();
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    EXPECT_EQ(MarkPixels(form->Image1), 0);
    EXPECT_EQ(form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32), designed);
}

}  // namespace
