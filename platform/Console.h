// Where a program of the desktop answers its command line.
#pragma once

#include <QString>
#include <QStringList>
#include <exception>

namespace platform {

// True when the application object can reach a display: always, but in an
// X11 or Wayland session that names none (no DISPLAY, no WAYLAND_DISPLAY, no
// platform chosen by QT_QPA_PLATFORM or -platform).
bool DisplayReachable(const QStringList& arguments);

// Prints the command line's answer: `output` to standard output, `errors` to
// standard error. On Windows a program of the desktop has no console of its
// own: the answer goes to the console it was started from, or where its
// output was sent, and else into a message box (`argc` and `argv` make the
// application object that shows it).
void PrintAnswer(const QString& output, const QString& errors, int& argc, char** argv);

// Prints a failure as the error box would show it, in its two lines (the
// message, and where it lies when it can say), on standard error.
void PrintError(const std::exception& error, int& argc, char** argv);

}  // namespace platform
