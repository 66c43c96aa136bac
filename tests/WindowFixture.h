// A shown main window with its About box on Qt's offscreen platform, with
// the error box and the open dialog replaced so that nothing blocks a test.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "Packing.h"
#include "TempFiles.h"
#include "platform/Runtime.h"
#include "ui/AboutUnit.h"
#include "ui/OpenDialog.h"
#include "ui/PictureActions.h"
#include "ui/mAIN.h"

namespace testing_support {

struct ErrorBox {
    QString title;
    QString text;
    QString where;  // below the message: where in the input the fault lies
};

class WindowTest : public ::testing::Test {
protected:
    // The window under test; a fixture may give one of its own kind.
    virtual std::unique_ptr<TForm1> MakeForm() { return std::make_unique<TForm1>(); }
    void SetUp() override {
        form = MakeForm();
        Form1 = form.get();
        about = std::make_unique<TAbout>(form.get());
        About = about.get();
        platform::SetErrorBoxPresenter(
            [this](const QString& title, const QString& text, const QString& where) {
                boxes.push_back({title, text, where});
            });
        form->resize(1200, 800);
        form->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        platform::SetErrorBoxPresenter(nullptr);
        about.reset();
        form.reset();
    }

    // Chooses `path` in the open dialog and starts the run; returns when it ends.
    void Choose(const std::string& path) {
        form->SetFileChooser([path] { return QString::fromStdString(path); });
        form->Button1->click();
    }
    std::string Packing(int rows, int cols, bool mesh = true, const char* name = "packing.ini",
                        bool circles = true) {
        const std::string path = dir.path().string() + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        tools::PackingOptions options;
        options.Rows = rows;
        options.Cols = cols;
        options.Mesh = mesh;
        options.Circles = circles;
        tools::WritePacking(options, file);
        std::fclose(file);
        return path;
    }
    // Runs `action` at the first pump of a run, `delay` ms after it is armed.
    static void Soon(std::function<void()> action, int delay = 0) {
        QTimer::singleShot(delay, [action] { platform::RunHandler(action); });
    }
    // Asks `step` at every turn of the event loop (a run's pump points
    // included) until it says it is done; the asking ends with the window.
    void UntilDone(std::function<bool()> step) {
        QTimer::singleShot(0, form.get(), [this, step] {
            bool done = false;
            platform::RunHandler([&] { done = step(); });
            if (!done) UntilDone(step);
        });
    }
    static void Move(QWidget* view, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
    }
    static void ClickAt(QWidget* widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    }
    static QRgb Pixel(const platform::ImageView* view, int x, int y) {
        return view->Canvas().Picture().pixel(x, y) & 0xFFFFFF;
    }

    testing_support::TempDir dir;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TAbout> about;
    std::vector<ErrorBox> boxes;
};

}  // namespace testing_support
