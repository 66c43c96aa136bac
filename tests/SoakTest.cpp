// The window over a long life: a thousand runs in one process leave no
// memory or open files behind, and random input (clicks, keys, wheel, drags,
// drops and resizes, also during runs) never makes it fail or stop answering.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "ProcessCounts.h"
#include "WindowFixture.h"

namespace {

using testing_support::WindowTest;

using testing_support::OpenFiles;
using testing_support::ResidentBytes;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // freed memory is held back in quarantine
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// ---------------------------------------------------------------- a thousand runs

TEST_F(WindowTest, AThousandRunsLeaveNothingBehind) {
    form->TrackBar1->setValue(0);
    const std::string good = VELMORA_EXAMPLES "/two-circles.ini";
    const std::string packing = Packing(3, 3);
    const std::string broken = dir.Write("broken.ini", "2\n1 0 0.1\n1 y 0.1\n");
    const QString saved = QString::fromStdString(dir.Folder()) + "/saved.png";
    form->Pictures->SetNameChooser([saved] { return saved; });

    int files = 0;
    std::int64_t resident = 0;
    constexpr int Runs = 1000;
    for (int run = 0; run < Runs; ++run) {
        form->SetItemIndex(run % 3);
        switch (run % 5) {
            case 0:  // to its end
                Choose(good);
                ASSERT_EQ(form->Edit1->text(), "2");
                break;
            case 1:  // stopped
                Soon([&] { form->Button2->click(); });
                Choose(packing);
                break;
            case 2:  // superseded by another file
                Soon([&] { form->ChooseFile(QString::fromStdString(good)); });
                Choose(packing);
                ASSERT_EQ(form->Edit1->text(), "2");
                break;
            case 3:  // failed
                boxes.clear();
                Choose(broken);
                ASSERT_EQ(boxes.size(), 1u);
                break;
            case 4:  // its picture saved
                Choose(good);
                form->Pictures->SaveAction()->trigger();
                break;
        }
        ASSERT_FALSE(form->State().InputFile.IsOpen());
        ASSERT_FALSE(form->Button2->isEnabled());
        if (run == 9) {
            QCoreApplication::processEvents();
            files = OpenFiles();
            resident = ResidentBytes();
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(OpenFiles(), files);
    const std::int64_t grown = ResidentBytes() - resident;
    // With a point in any locale, as the other figures are written.
    const double change = static_cast<double>(grown) / (1 << 20);
    char mebibytes[32];
    const char* const end =
        std::to_chars(mebibytes, mebibytes + sizeof mebibytes, change, std::chars_format::fixed, 2)
            .ptr;
    std::printf("resident memory after %d runs: %s%.*s MiB against the tenth\n", Runs,
                change >= 0 ? "+" : "", static_cast<int>(end - mebibytes), mebibytes);
    if (!kSanitized) {
        EXPECT_LT(grown, 2 << 20);
    }
}

// ---------------------------------------------------------------- random input

// Steps and seed from VELMORA_RANDOM_STEPS and VELMORA_RANDOM_SEED; a short
// run by default, with a new seed each time (printed, to repeat a run).
class RandomInputTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        const QByteArray seedText = qgetenv("VELMORA_RANDOM_SEED");
        seed = seedText.isEmpty() ? std::random_device()() : seedText.toUInt();
        const QByteArray stepsText = qgetenv("VELMORA_RANDOM_STEPS");
        steps = stepsText.isEmpty() ? 300 : stepsText.toInt();
        random.seed(seed);
        std::printf("random input: seed %u, %d steps (VELMORA_RANDOM_SEED, VELMORA_RANDOM_STEPS)\n",
                    seed, steps);
        RecordProperty("seed", std::to_string(seed));

        // For half of the seeds the meshes are read in parts of 64 bytes on
        // two threads, with the window's events handled after every part:
        // the steps then also land inside those readings.
        if (Chance(2)) {
            auto& state = form->State();
            state.ParallelFrom = 0;
            state.Reading.PartBytes = 64;
            state.Reading.Workers = 2;
            state.Reading.BetweenEvery = std::chrono::milliseconds(0);
            std::printf("random input: meshes read in parts\n");
        }
        files = {VELMORA_EXAMPLES "/two-circles.ini",
                 VELMORA_EXAMPLES "/hexagonal-packing.ini",
                 VELMORA_EXAMPLES "/broken-record.ini",
                 Packing(6, 6),
                 Packing(30, 30, true, "mesh.ini", false),
                 dir.Write("cut.ini", "3\n1 0 0.1\n3 1\n1 0\n"),
                 dir.Write("words.ini", "no numbers\n"),
                 dir.Folder() + "/missing.ini"};
        form->SetFileChooser([this]() -> std::optional<QString> {
            if (Chance(10)) return std::nullopt;  // cancelled
            return QString::fromStdString(files[Pick(files.size())]);
        });
        form->Pictures->SetNameChooser([this]() -> std::optional<QString> {
            if (Chance(10)) return std::nullopt;
            const char* names[] = {"/a.png", "/b.bmp", "/missing/c.png", "/d.xyz"};
            return QString::fromStdString(dir.Folder()) + names[Pick(4)];
        });

        // Whatever a step opened that waits for the user (the About box, a
        // menu) is closed soon after, as a user would.
        closer.setInterval(15);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (about->isVisible()) about->FormClick();
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        });
        closer.start();
        // Heartbeats show how long the window went without handling events.
        heartbeat.setInterval(5);
        QObject::connect(&heartbeat, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longestSilence = std::max(longestSilence, now - lastBeat);
            lastBeat = now;
        });
        clock.start();
        heartbeat.start();
        // Steps during runs: at the runs' pump points.
        during.setInterval(3);
        QObject::connect(&during, &QTimer::timeout, [this] {
            if (nested > 0 || !form->Button2->isEnabled() || !Chance(3)) return;
            ++nested;
            Step();
            --nested;
        });
        during.start();
    }
    void TearDown() override {
        closer.stop();
        heartbeat.stop();
        during.stop();
        WindowTest::TearDown();
    }

    bool Chance(int oneIn) { return std::uniform_int_distribution<int>(1, oneIn)(random) == 1; }
    std::size_t Pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    }
    QPoint Anywhere(QWidget* widget) {
        return {static_cast<int>(Pick(static_cast<std::size_t>(std::max(1, widget->width())))),
                static_cast<int>(Pick(static_cast<std::size_t>(std::max(1, widget->height()))))};
    }

    void Step() {
        QApplication::setActiveWindow(form.get());
        QWidget* view = form->VisibleView();
        const auto control = [&]() -> QWidget* {
            QWidget* controls[] = {
                form->Button1,  form->Button2,
                form->Edit1,    form->TrackBar1,
                form->XEdit,    form->YEdit,
                form->AboutBtn, form->RadioGroup1->findChildren<QRadioButton*>()[Pick(3)]};
            return controls[Pick(std::size(controls))];
        };
        switch (Pick(12)) {
            case 0:  // a click on a control
                QTest::mouseClick(control(), Qt::LeftButton);
                break;
            case 1: {  // a key, wherever the focus is
                const QKeyCombination keys[] = {
                    Qt::CTRL | Qt::Key_O,           QKeyCombination(Qt::Key_Escape),
                    QKeyCombination(Qt::Key_F1),    Qt::CTRL | Qt::Key_C,
                    Qt::CTRL | Qt::Key_S,           QKeyCombination(Qt::Key_Tab),
                    QKeyCombination(Qt::Key_Left),  QKeyCombination(Qt::Key_Right),
                    QKeyCombination(Qt::Key_Space), Qt::CTRL | Qt::Key_Q};
                const QKeyCombination key = keys[Pick(std::size(keys))];
                QWidget* focus =
                    QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
                QTest::keyClick(focus, key.key(), key.keyboardModifiers());
                break;
            }
            case 2:  // the focus elsewhere
                control()->setFocus();
                break;
            case 3: {  // the wheel over a view
                const QPoint at = Anywhere(view);
                QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(),
                                  QPoint(0, Chance(2) ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(view, &wheel);
                break;
            }
            case 4: {  // the pointer over a view
                const QPoint at = Anywhere(view);
                QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(view, &move);
                break;
            }
            case 5:  // a drag over a view, which ends as a click there (two seconds)
                if (!Chance(8)) break;
                QTest::mousePress(view, Qt::LeftButton, {}, Anywhere(view));
                QTest::mouseMove(view, Anywhere(view));
                QTest::mouseRelease(view, Qt::LeftButton, {}, Anywhere(view));
                break;
            case 6: {  // files dropped: one, several, or a web address
                QMimeData data;
                QList<QUrl> urls;
                const std::size_t count = Pick(3) + 1;
                for (std::size_t i = 0; i < count; ++i) {
                    urls << QUrl::fromLocalFile(QString::fromStdString(files[Pick(files.size())]));
                }
                if (Chance(5)) urls = {QUrl("https://example.org/a.ini")};
                data.setUrls(urls);
                QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                                      Qt::NoModifier);
                QCoreApplication::sendEvent(form.get(), &enter);
                if (enter.isAccepted()) {
                    QDropEvent drop(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                                    Qt::NoModifier);
                    QCoreApplication::sendEvent(form.get(), &drop);
                }
                break;
            }
            case 7:  // the window resized
                form->resize(300 + static_cast<int>(Pick(1200)), 200 + static_cast<int>(Pick(900)));
                break;
            case 8: {  // a view's menu, by the mouse or the Menu key
                const QPoint at = Anywhere(view);
                QContextMenuEvent menu(
                    Chance(2) ? QContextMenuEvent::Mouse : QContextMenuEvent::Keyboard, at,
                    view->mapToGlobal(at));
                QCoreApplication::sendEvent(Chance(2) ? view : control(), &menu);
                break;
            }
            case 9:  // the speed
                form->TrackBar1->setValue(static_cast<int>(Pick(3)));
                break;
            default:  // events handled, as the loop does between inputs
                QCoreApplication::processEvents();
                break;
        }
        if (!form->isVisible()) form->show();  // after Ctrl+Q, as a new start would
        ++stepsDone;
    }

    // The window answers: an event posted now is handled at once.
    bool Answers() {
        bool handled = false;
        QTimer::singleShot(0, [&] { handled = true; });
        QCoreApplication::processEvents();
        return handled;
    }

    unsigned seed = 0;
    int steps = 0;
    int stepsDone = 0;
    int nested = 0;
    std::mt19937 random;
    std::vector<std::string> files;
    QTimer closer, heartbeat, during;
    QElapsedTimer clock;
    qint64 lastBeat = 0, longestSilence = 0;
};

TEST_F(RandomInputTest, TheWindowSurvivesAndAnswers) {
    // Every message an input can bring, and nothing else.
    const QStringList expected = {
        "File not found.", "Invalid numeric input.", "Drop one file at a time.",
        "Triangle 1 refers to node 0, but the mesh has 3 nodes.", "Cannot save the picture: "};
    int runsSeen = 0;
    std::uint64_t lastSerial = 0;
    for (int i = 0; i < steps; ++i) {
        Step();
        ASSERT_TRUE(Answers()) << "step " << i << ", seed " << seed;
        // Between inputs no run is in progress: its file closed, Stop off.
        ASSERT_FALSE(form->State().InputFile.IsOpen()) << "step " << i << ", seed " << seed;
        ASSERT_FALSE(form->Button2->isEnabled()) << "step " << i << ", seed " << seed;
        for (const auto& box : boxes) {
            const bool known = std::any_of(expected.begin(), expected.end(), [&](const QString& e) {
                return box.text == e || (e.endsWith(": ") && box.text.startsWith(e));
            });
            ASSERT_TRUE(known) << box.text.toStdString() << ", step " << i << ", seed " << seed;
        }
        boxes.clear();
        runsSeen += static_cast<int>(form->State().RunSerial - lastSerial);
        lastSerial = form->State().RunSerial;
    }
    std::printf(
        "random input: %d steps (%d during runs), %d runs, longest time without "
        "handling events %lld ms, seed %u\n",
        stepsDone, stepsDone - steps, runsSeen, static_cast<long long>(longestSilence), seed);
}

}  // namespace
