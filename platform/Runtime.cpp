/*
 * Runs pending events, times blocking waits and shows failures. Both forms of ShowException end in
 * the one taking strings, which hands title, text and place to the presenter if one is set, and
 * otherwise opens a message box.
 */
#include "Runtime.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <chrono>
#include <thread>

#include "plotdata/LocatedError.h"
#include "plotdata/Utf8.h"

namespace platform {

namespace {

// Returned by reference, so that SetErrorBoxPresenter can assign to it; it starts empty, which
// means the message box.
ErrorBoxPresenter& Presenter() {
    static ErrorBoxPresenter presenter;
    return presenter;
}

}  // namespace

// Handlers run inside this call, so the caller's state may have changed when it returns.
void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

namespace {
std::chrono::steady_clock::duration slept{};
}  // namespace

void Sleep(int milliseconds) {
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    // Adds the time measured, as a sleep may last longer than asked.
    slept += std::chrono::steady_clock::now() - start;
}

std::chrono::steady_clock::duration SleptSoFar() { return slept; }

QString ErrorBoxTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const auto stop = name.indexOf(QLatin1Char('.'));
    // "velmora.bin.exe" becomes "velmora"; a name that starts with a full stop becomes empty and
    // is returned so.
    if (stop >= 0) name.truncate(stop);
    if (name.isEmpty()) return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().isLetterOrNumber()) return message + QLatin1Char('.');
    return message;
}

void ShowException(const QString& message, const QString& where) {
    const QString title = ErrorBoxTitle(QCoreApplication::applicationFilePath());
    const QString text = ErrorBoxText(message);
    if (Presenter()) {
        Presenter()(title, text, where);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Set before the loop below, which reaches only labels that already exist.
    box.setInformativeText(where);
    // Texts from files are shown as they are written, never as markup.
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box.exec();
}

void ShowException(const std::exception& error) {
    QString where;
    // Other exceptions carry no place, and `where` stays empty.
    if (const auto* located = dynamic_cast<const plotdata::LocatedError*>(&error)) {
        where = QString::fromStdString(plotdata::ShownBytes(located->Where()));
    }
    ShowException(QString::fromUtf8(error.what()), where);
}

void SetErrorBoxPresenter(ErrorBoxPresenter presenter) { Presenter() = std::move(presenter); }

}  // namespace platform
