// "Data Statistics…" through the window: the table velmora --stats prints,
// the histograms, a bar's elements worst first and Go To from them, a big
// file read while the window goes on, and a broken one.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <numeric>

#include "WindowFixture.h"
#include "ui/GoToAction.h"
#include "ui/HistogramView.h"
#include "ui/StatisticsDialog.h"

namespace {

using testing_support::WindowTest;

class StatisticsDialogTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->TrackBar1->setValue(0);
    }
    QAction* Action() { return form->Statistics->Action(); }
    StatisticsDialog* Dialog() { return form->Statistics->Dialog(); }
    // Opens the dialog and waits until the file is read.
    StatisticsDialog* OpenAndWait() {
        Action()->trigger();
        StatisticsDialog* dialog = Dialog();
        if (dialog != nullptr && dialog->Reading()) {
            QSignalSpy shown(dialog, &StatisticsDialog::Shown);
            EXPECT_TRUE(shown.wait(60000));
        }
        return dialog;
    }
    static QString Stats(const std::string& file) {
        QProcess program;
        program.start(VELMORA_PROGRAM, {"--stats", QString::fromStdString(file)});
        EXPECT_TRUE(program.waitForFinished(60000));
        return QString::fromUtf8(program.readAllStandardOutput()).trimmed();
    }
    static std::vector<QString> Items(const QListWidget* list) {
        std::vector<QString> items;
        for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text());
        return items;
    }
    // Clicks the first bar that holds something; its count.
    static std::int64_t ClickFirstBar(HistogramView* view) {
        const plotting::Histogram& h = *view->Shown();
        for (int bar = 0; bar < static_cast<int>(h.Counts.size()); ++bar) {
            if (h.Counts[static_cast<std::size_t>(bar)] == 0) continue;
            // Low in its column, where the shortest bar is drawn.
            const QRect column = view->BarRect(bar);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                              QPoint(column.center().x(), column.bottom() - 1));
            EXPECT_EQ(view->ChosenBar(), bar);
            return h.Counts[static_cast<std::size_t>(bar)];
        }
        return 0;
    }
};

// The table is what --stats prints; every circle and triangle is in a bar;
// a bar lists its elements smallest first, capped, and one of them chosen
// is gone to on its view.
TEST_F(StatisticsDialogTest, ShowsTheTableAndListsABarsElementsWorstFirst) {
    EXPECT_EQ(Action()->text(), "Data Statistics" + QString(QChar(0x2026)));
    EXPECT_FALSE(Action()->isEnabled());
    const std::string file = Packing(30, 30);
    Choose(file);
    ASSERT_TRUE(Action()->isEnabled());
    StatisticsDialog* dialog = OpenAndWait();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Table(), Stats(file));
    const plotting::Histogram& radii = *dialog->Radii()->Shown();
    const plotting::Histogram& angles = *dialog->Angles()->Shown();
    EXPECT_EQ(std::accumulate(radii.Counts.begin(), radii.Counts.end(), std::int64_t{0}), 900);
    const std::int64_t triangles = form->State().Triangles.size();
    EXPECT_EQ(std::accumulate(angles.Counts.begin(), angles.Counts.end(), std::int64_t{0}),
              triangles);

    // The equal circles of the packing: one bar, 200 of them and the rest.
    ASSERT_EQ(ClickFirstBar(dialog->Radii()), 900);
    std::vector<QString> items = Items(dialog->Elements());
    ASSERT_EQ(items.size(), StatisticsDialog::MostListed + 1);
    EXPECT_TRUE(items[0].startsWith("Circle 1: radius "));
    EXPECT_TRUE(items[1].startsWith("Circle 2: radius "));
    EXPECT_EQ(items.back(), QString(QChar(0x2026)) + "and 700 more");
    emit dialog->Elements()->itemActivated(dialog->Elements()->item(1));
    EXPECT_EQ(dialog->Message(), "");
    EXPECT_EQ(form->ItemIndex(), 0);
    EXPECT_TRUE(form->Image1->HasMark());

    // The worst triangles first, by their smallest angles.
    const std::int64_t worst = ClickFirstBar(dialog->Angles());
    ASSERT_GT(worst, 0);
    EXPECT_EQ(dialog->Radii()->ChosenBar(), -1);
    items = Items(dialog->Elements());
    ASSERT_EQ(static_cast<std::int64_t>(items.size()),
              std::min<std::int64_t>(worst, StatisticsDialog::MostListed) +
                  (worst > static_cast<std::int64_t>(StatisticsDialog::MostListed)));
    double previous = -1;
    for (int i = 0; i < std::min<int>(items.size(), StatisticsDialog::MostListed); ++i) {
        ASSERT_TRUE(items[static_cast<std::size_t>(i)].startsWith("Triangle "));
        const auto number =
            items[static_cast<std::size_t>(i)].section(' ', 1, 1).chopped(1).toLongLong();
        const auto& row = form->State().Triangles[static_cast<std::size_t>(number - 1)];
        const double angle = plotting::SmallestAngle(plotting::MeshNode(form->State(), row[0]),
                                                     plotting::MeshNode(form->State(), row[1]),
                                                     plotting::MeshNode(form->State(), row[2]));
        EXPECT_GE(angle, previous);
        previous = angle;
    }
    emit dialog->Elements()->itemActivated(dialog->Elements()->item(0));
    EXPECT_EQ(form->ItemIndex(), 2);
    EXPECT_TRUE(form->Image3->HasMark());
}

// A big file is read on a thread of its own: the window goes on meanwhile;
// a new file turns an open dialog to it, and closing the window ends the
// reading. A broken file is told in the error box, as a run tells it.
TEST_F(StatisticsDialogTest, ReadsWhileTheWindowGoesOnAndTellsABrokenFile) {
    const std::string big = Packing(400, 400, true, "big.ini");
    Soon([&] { form->Button2->click(); }, 50);
    Choose(big);
    Action()->trigger();
    ASSERT_TRUE(Dialog()->Reading());
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    QTest::qWait(20);
    EXPECT_TRUE(answered);

    const std::string small = VELMORA_EXAMPLES "/two-circles.ini";
    Choose(small);
    EXPECT_EQ(Dialog()->File(), QString::fromStdString(small));
    QSignalSpy shown(Dialog(), &StatisticsDialog::Shown);
    ASSERT_TRUE(Dialog()->Reading() ? shown.wait(60000) : true);
    EXPECT_EQ(Dialog()->Table(), Stats(small));

    // A mesh of another kind, read as such.
    const std::string gmsh = VELMORA_TEST_DATA "/meshes/square-41.msh";
    Choose(gmsh);
    ASSERT_TRUE(Dialog()->Reading() ? shown.wait(60000) : true);
    EXPECT_EQ(Dialog()->Table(), Stats(gmsh));
    EXPECT_NE(Dialog()->Table(), "The file cannot be read.");

    const std::string broken = VELMORA_EXAMPLES "/broken-record.ini";
    Choose(broken);
    if (Dialog()->Reading()) {
        ASSERT_TRUE(shown.wait(60000));
    }
    EXPECT_EQ(Dialog()->Table(), "The file cannot be read.");
    ASSERT_EQ(boxes.size(), 2u);  // the run's, and the dialog's
    EXPECT_EQ(boxes[1].text, boxes[0].text);
    EXPECT_EQ(boxes[1].where, boxes[0].where);

    // Closed during a run while a big file is read: the reading ends with
    // the window (however far it got by then).
    bool readingAtClose = false;
    Soon(
        [&] {
            form->Statistics->Open();
            readingAtClose = Dialog()->Reading();
            form->close();
        });
    Choose(big);
    EXPECT_TRUE(readingAtClose);
    about.reset();
    form.reset();
}

}  // namespace
