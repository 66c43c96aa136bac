#include "Runtime.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <chrono>
#include <thread>

namespace platform {

namespace {

ErrorBoxPresenter& Presenter() {
    static ErrorBoxPresenter presenter;
    return presenter;
}

}  // namespace

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

namespace {
std::chrono::steady_clock::duration slept{};
}  // namespace

void Sleep(int milliseconds) {
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    slept += std::chrono::steady_clock::now() - start;
}

std::chrono::steady_clock::duration SleptSoFar() { return slept; }

QString ErrorBoxTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const auto stop = name.indexOf(QLatin1Char('.'));
    if (stop >= 0) name.truncate(stop);
    if (name.isEmpty()) return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().isLetterOrNumber()) return message + QLatin1Char('.');
    return message;
}

void ShowException(const QString& message) {
    const QString title = ErrorBoxTitle(QCoreApplication::applicationFilePath());
    const QString text = ErrorBoxText(message);
    if (Presenter()) {
        Presenter()(title, text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), title, text);
}

void ShowException(const std::exception& error) { ShowException(QString::fromUtf8(error.what())); }

void SetErrorBoxPresenter(ErrorBoxPresenter presenter) { Presenter() = std::move(presenter); }

}  // namespace platform
