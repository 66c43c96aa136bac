/*
 * Delivers text answers and failures to whoever started the program. PrintError turns an exception
 * into lines of text and hands them to PrintAnswer as errors, with no output. PrintAnswer then
 * writes to the standard streams, or on Windows tries the console first and falls back to a
 * message box.
 */
#include "Console.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "Runtime.h"
#include "plotdata/LocatedError.h"
#include "plotdata/Utf8.h"

#ifdef Q_OS_WIN
#include "ConsoleWin32.h"
#endif

namespace platform {

bool DisplayReachable(const QStringList& arguments) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        // A variable that is set but empty counts as absent.
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    }
    return arguments.contains(QStringLiteral("-platform")) ||
           arguments.contains(QStringLiteral("--platform"));
#else
    Q_UNUSED(arguments);
    return true;
#endif
}

void PrintAnswer(const QString& output, const QString& errors, int& argc, char** argv) {
#ifdef Q_OS_WIN
    if (WriteToParentConsole(output.toStdString(), errors.toStdString())) return;
    // Declared before the box, so that an application made here is destroyed after it.
    std::unique_ptr<QApplication> made;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        made = std::make_unique<QApplication>(argc, argv);
    }
    QMessageBox box(errors.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
                    QCoreApplication::applicationName(), output + errors);
    // Keeps Qt from reading the text as markup when it contains tags.
    box.setTextFormat(Qt::PlainText);
    box.exec();
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    std::fputs(output.toLocal8Bit().constData(), stdout);
    std::fputs(errors.toLocal8Bit().constData(), stderr);
#endif
}

void PrintError(const std::exception& error, int& argc, char** argv) {
    QString lines = ErrorBoxText(QString::fromUtf8(error.what())) + QLatin1Char('\n');
    // Other exceptions, and located ones with an empty place, give the message alone.
    if (const auto* located = dynamic_cast<const plotdata::LocatedError*>(&error)) {
        if (!located->Where().empty()) {
            lines += QString::fromStdString(plotdata::ShownBytes(located->Where())) +
                     QLatin1Char('\n');
        }
    }
    PrintAnswer(QString(), lines, argc, argv);
}

}  // namespace platform
