// Following a computation: Reload (F5), Reload When Changed while another
// program rewrites the file, Finish Drawing, and what an export of a stopped
// run says it holds.
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "WindowFixture.h"
#include "platform/FileNames.h"
#include "platform/LastingErrorBox.h"
#include "ui/CommandLine.h"
#include "ui/DataExport.h"
#include "ui/FileWatch.h"
#include "ui/FinishDrawing.h"
#include "ui/ViewZoom.h"

namespace {

using testing_support::WindowTest;

class FollowTest : public WindowTest {
protected:
    void TearDown() override {
        // Nothing here is remembered: test programs running beside this one
        // read the same settings.
        form->Watch->WatchThisStart(false);
        WindowTest::TearDown();
    }
    std::vector<QImage> Pictures() const {
        return {form->Image1->Canvas().Picture(), form->Image2->Canvas().Picture(),
                form->Image3->Canvas().Picture()};
    }
    // The window's events for `ms`, or until `done`.
    static void Spin(int ms, const std::function<bool()>& done = {}) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && !(done && done())) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
    }
    void ExpectNoRunOpen() const {
        EXPECT_FALSE(form->Button2->isEnabled());
        EXPECT_FALSE(form->State().InputFile.IsOpen());
        EXPECT_TRUE(form->State().RunEnded);
        EXPECT_FALSE(form->Finisher->Action()->isEnabled());
    }
};

// ---- Reload

TEST_F(FollowTest, ReloadRunsTheFileAgainWithTheViewKeptUnlessNewFilesAreFitted) {
    form->TrackBar1->setValue(0);
    EXPECT_FALSE(form->Watch->ReloadAction()->isEnabled());  // no file yet
    const std::string path = Packing(4, 4);
    Choose(path);
    ASSERT_TRUE(form->Watch->ReloadAction()->isEnabled());
    form->Zoom->ZoomBy(2, QPointF(100, 120));
    form->Zoom->PanBy(QPoint(17, -9));
    const plotdata::ViewMapping zoomed = form->State().View;
    const std::vector<QImage> before = Pictures();

    // The file grows meanwhile; F5 runs what it holds now, at the same view.
    Packing(5, 4, true, "packing.ini");
    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Edit1->text(), "20");
    const plotdata::ViewMapping& kept = form->State().View;
    EXPECT_EQ(kept.Scale, zoomed.Scale);
    EXPECT_EQ(kept.WorldX, zoomed.WorldX);
    EXPECT_EQ(kept.WorldY, zoomed.WorldY);
    EXPECT_EQ(kept.PanX, zoomed.PanX);
    EXPECT_EQ(kept.PanY, zoomed.PanY);
    EXPECT_NE(Pictures()[0], before[0]);  // four more circles

    // The same file chosen in the dialog starts at the designed scale.
    Choose(path);
    EXPECT_TRUE(form->State().View.Designed());

    // Fit Each New File: a reload fits, as any new file does.
    form->Zoom->ZoomBy(3);
    form->Zoom->SetFitNewFiles(true);  // as Fit Each New File, not remembered
    form->Watch->ReloadAction()->trigger();
    plotdata::ViewMapping fitted = form->State().View;
    form->Zoom->FitToData();
    EXPECT_EQ(form->State().View.Scale, fitted.Scale);

    // A reload of a file that has gone is reported as a choice of it is.
    form->Zoom->SetFitNewFiles(false);
    std::filesystem::remove(path);
    form->Watch->ReloadAction()->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File not found.");
    // ... and leaves nothing armed for the next file chosen.
    Packing(2, 2);
    form->Zoom->ZoomBy(2);
    Choose(path);
    EXPECT_TRUE(form->State().View.Designed());
}

// ---- Finish Drawing

TEST_F(FollowTest, FinishDrawingLeavesThePicturesOfARunToItsEnd) {
    const struct {
        const char* name;
        std::string file;
        bool inParts;  // the mesh read in parts on the workers
    } cases[] = {
        {"two circles", VELMORA_EXAMPLES "/two-circles.ini", false},
        {"hexagonal packing", VELMORA_EXAMPLES "/hexagonal-packing.ini", false},
        {"a mesh read in parts", Packing(12, 15, true, "parts.ini"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inParts) {
            form->State().ParallelFrom = 0;
            form->State().Reading.PartBytes = 256;
            form->State().Reading.Workers = 2;
            form->State().Reading.BetweenEvery = std::chrono::milliseconds(0);
        }
        form->TrackBar1->setValue(0);
        Choose(c.file);
        const std::vector<QImage> whole = Pictures();
        const QString count = form->Edit1->text();
        EXPECT_FALSE(form->Finisher->Action()->isEnabled());

        // Slow, each circle half a second: finished after the first one.
        form->TrackBar1->setValue(10);
        bool enabled = false;
        UntilDone([&] {
            if (form->State().DrawnCount < 1) return false;
            enabled = form->Finisher->Action()->isEnabled();
            QTest::keyClick(form.get(), Qt::Key_Return, Qt::ControlModifier);
            return true;
        });
        QElapsedTimer clock;
        clock.start();
        Choose(c.file);
        EXPECT_TRUE(enabled);
        EXPECT_LT(clock.elapsed(), 3000);  // 72 circles at their waits: 36 s
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(form->Edit1->text(), count);
        const std::vector<QImage> finished = Pictures();
        for (std::size_t v = 0; v < whole.size(); ++v) {
            SCOPED_TRACE(v);
            EXPECT_EQ(finished[v], whole[v]);
        }
        ExpectNoRunOpen();
        // The next run has its waits again.
        form->TrackBar1->setValue(1);  // 52 ms a circle
        clock.restart();
        Choose(VELMORA_EXAMPLES "/two-circles.ini");
        EXPECT_GE(clock.elapsed(), 100);
    }
}

// ---- Export of a stopped run

TEST_F(FollowTest, AnExportAfterAStoppedRunSaysWhatItHolds) {
    form->TrackBar1->setValue(0);
    const std::string path = Packing(20, 20);
    UntilDone([&] {
        // Stopped at the pump point of circle 151, counted after it.
        if (form->State().DrawnCount < 150) return false;
        form->Button2->click();
        return true;
    });
    Choose(path);
    ASSERT_EQ(form->State().DrawnCount, 151);
    EXPECT_EQ(form->Exporter->StoppedNote(),
              "The last run was stopped: 151 of 400 circles, no mesh.");

    // The dialog says it before anything is written.
    QString shown;
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        asked = true;
        if (auto* note = dialog->findChild<QLabel*>("stoppedNote")) shown = note->text();
        dialog->reject();
    });
    form->Exporter->Export();
    EXPECT_TRUE(asked);
    EXPECT_EQ(shown, "The last run was stopped: 151 of 400 circles, no mesh.");

    // A run to its end, or one that failed, was not stopped.
    Choose(path);
    EXPECT_EQ(form->Exporter->StoppedNote(), "");
    Choose(VELMORA_EXAMPLES "/broken-record.ini");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(form->Exporter->StoppedNote(), "");
}

// ---- Reload When Changed

TEST_F(FollowTest, FollowsAFileRewrittenByAnotherProgram) {
#ifdef _WIN32
    GTEST_SKIP() << "the writer is a Python program, which a Windows build's tests do not have; "
                    "the other tests of following a file run here";
#endif
    form->TrackBar1->setValue(5);  // a reload of a changed file does not wait
    const std::string path = Packing(2, 10, true, "watched.ini");
    Choose(VELMORA_EXAMPLES "/two-circles.ini");
    form->TrackBar1->setValue(0);
    Choose(path);
    form->TrackBar1->setValue(5);
    form->Watch->WatchThisStart();
    form->Zoom->ZoomBy(1.5, QPointF(200, 500));
    const plotdata::ViewMapping zoomed = form->State().View;

    QProcess writer;
    writer.start("/usr/bin/python3",
                 {VELMORA_WRITER, QString::fromStdString(path), "20", "100", "20"});
    ASSERT_TRUE(writer.waitForStarted());
    // Throughout: the window answers, and there is never more than one
    // error box (and never one of the kind that waits for its answer).
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    int mostBoxes = 0;
    bool errorShown = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        int open = 0;
        for (QMessageBox* box : form->findChildren<QMessageBox*>()) open += box->isVisible();
        mostBoxes = std::max(mostBoxes, open);
        errorShown = errorShown || form->Watch->ErrorBox() != nullptr;
    });
    probe.start(10);
    Spin(30000, [&] { return writer.state() == QProcess::NotRunning; });
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    // The last write, once quiet and run.
    Spin(3000, [&] { return form->Edit1->text() == "119" && !form->Button2->isEnabled(); });
    Spin(100);
    probe.stop();

    EXPECT_TRUE(boxes.empty());
    EXPECT_LE(mostBoxes, 1);
    EXPECT_TRUE(errorShown);                      // the writes left half-done were found broken...
    EXPECT_EQ(form->Watch->ErrorBox(), nullptr);  // ... and the box went with them
    EXPECT_LT(longestGap, 1000);
    EXPECT_EQ(form->Edit1->text(), "119");
    ExpectNoRunOpen();
    EXPECT_EQ(form->State().View.Scale, zoomed.Scale);
    EXPECT_EQ(form->State().View.WorldX, zoomed.WorldX);

    // The pictures of the last file run to its end at that view.
    const std::vector<QImage> followed = Pictures();
    form->TrackBar1->setValue(0);
    form->Watch->ReloadAction()->trigger();
    const std::vector<QImage> again = Pictures();
    for (std::size_t v = 0; v < again.size(); ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(followed[v], again[v]);
    }
}

TEST_F(FollowTest, ABrokenWriteKeepsTheLastGoodPictureAndWatchingGoesOn) {
    form->TrackBar1->setValue(0);
    const std::string path = Packing(3, 3, true, "watched.ini");
    Choose(path);
    form->Watch->WatchThisStart();
    const std::vector<QImage> good = Pictures();
    const auto write = [&](const std::string& text) {
        std::ofstream(testing_support::Utf8Path(path), std::ios::binary) << text;
    };
    const auto quiet = [] { Spin(FileWatch::QuietTime.count() * 5 / 2); };

    write("3 circles\n0 0 0.5\n1 0 0.5\n2 0 x\n0 0\n");
    quiet();
    ASSERT_NE(form->Watch->ErrorBox(), nullptr);
    const auto* box = qobject_cast<QMessageBox*>(form->Watch->ErrorBox());
    EXPECT_EQ(box->text(), "Invalid numeric input.");
    EXPECT_EQ(box->informativeText(),
              "Line 4, column 5: \"x\" is not a number (circle 3, field r)");
    EXPECT_EQ(form->Edit1->text(), "9");
    EXPECT_EQ(Pictures(), good);
    EXPECT_TRUE(boxes.empty());

    // Broken again: the same box says so.
    write("2 circles\n0 0 0.5\n1 0 y\n0 0\n");
    quiet();
    EXPECT_EQ(form->Watch->ErrorBox(), box);
    EXPECT_EQ(box->informativeText(),
              "Line 3, column 5: \"y\" is not a number (circle 2, field r)");

    // Deleted, made again under the name still broken, then written over
    // (which the folder does not see): followed, and the box closes.
    std::filesystem::remove(path);
    quiet();
    write("1 circles\n1 0 z\n0 0\n");
    quiet();
    EXPECT_EQ(form->Watch->ErrorBox(), box);
    write("1 circles\n1 0 0.5\n0 0\n");
    quiet();
    EXPECT_EQ(form->Watch->ErrorBox(), nullptr);
    EXPECT_EQ(form->Edit1->text(), "1");
    EXPECT_TRUE(boxes.empty());

    // Turned off, nothing follows; on again, it catches up.
    form->Watch->WatchThisStart(false);
    write("2 circles\n1 0 0.5\n2 0 0.5\n0 0\n");
    quiet();
    EXPECT_EQ(form->Edit1->text(), "1");
    form->Watch->WatchThisStart();
    quiet();
    EXPECT_EQ(form->Edit1->text(), "2");
    ExpectNoRunOpen();
}

// Reload asked for while a broken write is shown: the run's own error box
// tells it, and the watch's box goes, so that one box tells it once.
TEST_F(FollowTest, AReloadOfABrokenFileIsToldInOneBox) {
    form->TrackBar1->setValue(0);
    const std::string path = Packing(3, 3, true, "watched.ini");
    Choose(path);
    form->Watch->WatchThisStart();
    const auto write = [&](const std::string& text) {
        std::ofstream(testing_support::Utf8Path(path), std::ios::binary) << text;
    };
    const auto quiet = [] { Spin(FileWatch::QuietTime.count() * 5 / 2); };
    write("3 circles\n0 0 0.5\n1 0 0.5\n2 0 x\n0 0\n");
    quiet();
    ASSERT_NE(form->Watch->ErrorBox(), nullptr);
    form->Watch->ReloadAction()->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].where, "Line 4, column 5: \"x\" is not a number (circle 3, field r)");
    EXPECT_EQ(form->Watch->ErrorBox(), nullptr);
    // Watching goes on: broken otherwise, the watch's box again; good, run.
    write("2 circles\n0 0 0.5\n1 0 y\n0 0\n");
    quiet();
    EXPECT_NE(form->Watch->ErrorBox(), nullptr);
    write("1 circles\n1 0 0.5\n0 0\n");
    quiet();
    EXPECT_EQ(form->Watch->ErrorBox(), nullptr);
    EXPECT_EQ(form->Edit1->text(), "1");
    EXPECT_EQ(boxes.size(), 1u);
}

// A failure told in the same event as the box's closing (a good file whose
// reload then fails, or a box its user closed while a run draws) is shown in
// a box that stays: the closed one goes once the events get back to the
// loop, and must not take the new failure with it.
TEST_F(FollowTest, AFailureToldRightAfterTheBoxClosedStaysShown) {
    for (const bool byUser : {false, true}) {
        SCOPED_TRACE(byUser ? "closed by its user" : "closed by the program");
        platform::LastingErrorBox errors(form.get());
        errors.Show(std::runtime_error("First failure"));
        ASSERT_NE(errors.Box(), nullptr);
        if (byUser) {
            errors.Box()->close();
        } else {
            errors.Close();
        }
        EXPECT_EQ(errors.Box(), nullptr);
        errors.Show(std::runtime_error("Second failure"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NE(errors.Box(), nullptr);
        EXPECT_TRUE(errors.Box()->text().startsWith("Second failure"));
        errors.Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FollowTest, OtherFilesOfTheFolderDoNotHoldTheReloadBack) {
    form->TrackBar1->setValue(0);
    const std::string path = Packing(3, 3, true, "watched.ini");
    Choose(path);
    form->Watch->WatchThisStart();
    // Another program writes its own file in the folder all the time.
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] {
        std::filesystem::remove(dir.path() / "other.ini");
        Packing(1, 1, true, "other.ini");
    });
    other.start(20);
    Packing(2, 2, true, "watched.ini");
    Spin(2000, [&] { return form->Edit1->text() == "4"; });
    EXPECT_EQ(form->Edit1->text(), "4");
}

TEST_F(FollowTest, NothingChangesUnderADialogThatWaitsForItsAnswerOrAMenu) {
    form->TrackBar1->setValue(0);
    const struct {
        const char* name;
        std::function<void()> open, close;
    } cases[] = {
        {"the About box", [&] { About->exec(); }, [&] { About->close(); }},
        {"the views' menu", [&] { form->Pictures->ShowMenuOfShownView(); },
         [&] {
             if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Packing(3, 3, true, "watched.ini");
        Choose(path);
        form->Watch->WatchThisStart();
        QString countUnder;
        QTimer::singleShot(0, [&] {
            Packing(2, 2, true, "watched.ini");
            Spin(FileWatch::QuietTime.count() * 3);
            countUnder = form->Edit1->text();
            c.close();
        });
        c.open();
        EXPECT_EQ(countUnder, "9");
        Spin(1000, [&] { return form->Edit1->text() == "4"; });
        EXPECT_EQ(form->Edit1->text(), "4");
    }
}

TEST_F(FollowTest, TheMenuRemembersWatchingAndTheCommandLineTurnsItOnForOneStart) {
    const CommandLine watch = ParseCommandLine({"velmora", "--watch", "out.ini"});
    EXPECT_FALSE(watch.ExitCode);
    EXPECT_TRUE(watch.Watch);
    EXPECT_EQ(watch.File.value_or(""), "out.ini");
    EXPECT_EQ(ParseCommandLine({"velmora", "--watch", "--stats", "out.ini"}).ExitCode, 2);

    const QString setting = "view/reloadWhenChanged";
    form->Watch->WatchThisStart();
    EXPECT_TRUE(form->Watch->WatchAction()->isChecked());
    EXPECT_FALSE(QSettings().value(setting, false).toBool());
    // Chosen in the menu, it is remembered (briefly here: test programs
    // running beside this one read the same settings).
    form->Watch->WatchThisStart(false);
    form->Watch->WatchAction()->trigger();
    const bool remembered = QSettings().value(setting, false).toBool();
    form->Watch->WatchAction()->trigger();
    EXPECT_TRUE(remembered);
    EXPECT_FALSE(QSettings().value(setting, true).toBool());
}

// Computations that start each run afresh delete their output folder and
// make it again: the file is followed all the same, whether its folder or the
// folder of its folder went, and written in place afterwards.
TEST_F(FollowTest, AFolderDeletedAndMadeAgainIsFollowedStill) {
#ifdef _WIN32
    GTEST_SKIP() << "a folder the system's watch holds open cannot be deleted here (Wine refuses "
                    "it); the poll that brings a lost folder's watch back is the same code on "
                    "every system";
#endif
    form->TrackBar1->setValue(0);
    const std::filesystem::path folder = dir.path() / "run" / "out";
    for (const auto& deleted : {folder, folder.parent_path()}) {
        SCOPED_TRACE(deleted.filename().string());
        std::filesystem::create_directories(folder);
        const std::string path = Packing(3, 3, true, "run/out/result.ini");
        Choose(path);
        form->Watch->WatchThisStart();
        const auto followed = [&](const QString& count) {
            Spin(3000, [&] { return form->Edit1->text() == count && !form->Button2->isEnabled(); });
            EXPECT_EQ(form->Edit1->text(), count);
        };
        std::filesystem::remove_all(deleted);
        Spin(300);  // the watch has seen the folder go
        std::filesystem::create_directories(folder);
        Packing(2, 2, true, "run/out/result.ini");
        followed("4");
        Packing(1, 3, true, "run/out/result.ini");
        followed("3");
        form->Watch->WatchThisStart(false);
    }
    EXPECT_TRUE(boxes.empty());
    ExpectNoRunOpen();
}

#ifndef _WIN32
// A name that is not UTF-8, which the system's watch cannot hold, is
// followed as any other: written in place, replaced by a rename, deleted and
// made again.
TEST_F(FollowTest, ANameThatIsNotUtf8IsFollowed) {
    form->TrackBar1->setValue(0);
    const char* name = "\xff-watched.ini";
    const std::string path = Packing(3, 3, true, name);
    const QString held = platform::DecodeName(path);
    ASSERT_FALSE(platform::QtCanName(held));
    form->ChooseFile(held);
    ASSERT_EQ(form->Edit1->text(), "9");
    form->Watch->WatchThisStart();
    Spin(FileWatch::QuietTime.count() * 2);  // turned on, it has caught up
    const struct {
        const char* what;
        std::function<void()> change;
        QString count;
    } cases[] = {
        {"written in place", [&] { Packing(2, 2, true, name); }, "4"},
        {"replaced by a rename",
         [&] { std::filesystem::rename(Packing(1, 3, true, "new.ini"), path); }, "3"},
        {"deleted and made again",
         [&] {
             std::filesystem::remove(path);
             Spin(300);
             Packing(2, 3, true, name);
         },
         "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        Spin(3000, [&] { return form->Edit1->text() == c.count && !form->Button2->isEnabled(); });
        EXPECT_EQ(form->Edit1->text(), c.count);
    }
    EXPECT_TRUE(boxes.empty());
    ExpectNoRunOpen();
}
#endif

// A watched reload draws its own run at once; F5 pressed while it still
// reads the file ahead (to fit it) starts a run of its own, with its waits.
TEST_F(FollowTest, OnlyTheWatchedReloadsOwnRunIsDrawnAtOnce) {
    form->TrackBar1->setValue(0);
    const std::string path = Packing(3, 3, true, "watched.ini");
    Choose(path);
    form->Zoom->SetFitNewFiles(true);
    // Asked at once as the file is read ahead: F5 comes in that reading.
    form->State().Reading.BetweenEvery = std::chrono::milliseconds(0);
    form->TrackBar1->setValue(10);  // half a second a circle: 4.5 s with the waits

    // Alone, at once.
    QElapsedTimer clock;
    clock.start();
    form->Reload(true);  // as the watch reloads a changed file
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(form->Edit1->text(), "9");

    // F5 meanwhile: its run is the one that draws, at its pace.
    const std::uint64_t before = form->State().RunSerial;
    bool pressedAhead = false;
    std::optional<bool> finishing;  // the run begun, at its first circle
    UntilDone([&] {
        if (form->State().RunSerial == before || form->State().DrawnCount < 1 ||
            !form->Button2->isEnabled()) {
            return false;
        }
        finishing = form->Finisher->Finishing();
        form->Button2->click();
        return true;
    });
    Soon([&] {
        pressedAhead = form->State().RunSerial == before;
        QTest::keyClick(form.get(), Qt::Key_F5);
    });
    form->Reload(true);
    EXPECT_TRUE(pressedAhead);
    EXPECT_EQ(finishing, std::optional<bool>(false));
    EXPECT_EQ(form->State().RunSerial, before + 1);  // the watched reload's run never began
    EXPECT_LT(form->State().DrawnCount, 9);
    EXPECT_TRUE(boxes.empty());
    ExpectNoRunOpen();
    form->Zoom->SetFitNewFiles(false);
}

TEST_F(FollowTest, AChangeDuringARunStopsItFirst) {
    form->TrackBar1->setValue(10);  // half a second a circle
    const std::string path = Packing(3, 3, true, "watched.ini");
    form->Watch->WatchThisStart();
    UntilDone([&] {
        if (form->State().DrawnCount < 1) return false;
        Packing(2, 2, true, "watched.ini");
        return true;
    });
    QElapsedTimer clock;
    clock.start();
    Choose(path);
    Spin(3000, [&] { return form->Edit1->text() == "4" && !form->Button2->isEnabled(); });
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(form->Edit1->text(), "4");
    EXPECT_EQ(form->State().Triangles.size(), 2u);
    EXPECT_TRUE(boxes.empty());
    ExpectNoRunOpen();
}

}  // namespace
