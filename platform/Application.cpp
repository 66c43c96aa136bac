/*
 * Sends event dispatch through RunHandler and passes file-open events to the opener once one is
 * set.
 */
#include "Application.h"

#include <QFileOpenEvent>

#include "Runtime.h"

namespace platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    RunHandler([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool Application::event(QEvent* event) {
    if (event->type() == QEvent::FileOpen && opener_) {
        const auto* open = static_cast<QFileOpenEvent*>(event);
        const QString path = open->file().isEmpty() ? open->url().toLocalFile() : open->file();
        if (!path.isEmpty()) opener_(path);
        // With an opener set, the event counts as handled even when neither file name nor URL gave
        // a path.
        return true;
    }
    return QApplication::event(event);
}

}  // namespace platform
