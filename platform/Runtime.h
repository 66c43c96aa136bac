// The event pump, the blocking wait, and the error box of the application.
#pragma once

#include <QString>
#include <chrono>
#include <exception>
#include <functional>

namespace platform {

// Handles every pending event of the application, then returns.
void ProcessMessages();

// Blocks the calling thread, and with it the whole window, for a while.
void Sleep(int milliseconds);
// Total time spent in Sleep() so far, for measurements.
std::chrono::steady_clock::duration SleptSoFar();

// The error box's title for a program file: its name up to the first full
// stop, capitalised, every letter after the first in lower case
// ("velmora" -> "Velmora").
QString ErrorBoxTitle(const QString& executablePath);
// The error box's text: the message, with a full stop added when it ends in a
// letter or a digit.
QString ErrorBoxText(const QString& message);

// Shows a failure the way the application shows every failure that ends a
// handler: a critical message box, then the program goes on. Where a failure
// can say where in the input it lies, that is shown below the message.
void ShowException(const std::exception& error);
void ShowException(const QString& message, const QString& where = {});

// Replaces the message box, for tests; an empty function restores it.
using ErrorBoxPresenter =
    std::function<void(const QString& title, const QString& text, const QString& where)>;
void SetErrorBoxPresenter(ErrorBoxPresenter presenter);

// Runs an event handler; a failure ends it and is shown in the error box.
template <typename Handler>
void RunHandler(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
}

}  // namespace platform
