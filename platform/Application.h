// The application object: a QApplication whose event dispatch shows any
// failure that escapes a handler in the error box and goes on, so that no
// exception ever unwinds through Qt's own code.
#pragma once

#include <QApplication>

namespace platform {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace platform
