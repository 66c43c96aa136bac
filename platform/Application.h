// The application object: a QApplication whose event dispatch shows any
// failure that escapes a handler in the error box and goes on, so that no
// exception ever unwinds through Qt's own code.
#pragma once

#include <QApplication>
#include <functional>

namespace platform {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Who runs a file that the desktop asks the program to open (macOS sends
    // the files opened from the Finder as events, also while it runs).
    void SetFileOpener(std::function<void(const QString& path)> opener) {
        opener_ = std::move(opener);
    }

protected:
    bool event(QEvent* event) override;

private:
    std::function<void(const QString&)> opener_;
};

}  // namespace platform
