// An error box that does not wait for its answer, for failures found while
// nobody is acting (a watched file that turns out broken): the same box the
// event loop shows, but one at a time, its text replaced by the newest
// failure, and closed by the program once the failure is over.
#pragma once

#include <QPointer>
#include <QString>
#include <exception>

class QMessageBox;
class QWidget;

namespace platform {

class LastingErrorBox {
public:
    explicit LastingErrorBox(QWidget* parent) : parent_(parent) {}
    ~LastingErrorBox();
    LastingErrorBox(const LastingErrorBox&) = delete;
    LastingErrorBox& operator=(const LastingErrorBox&) = delete;

    // Shows the failure, in the box already open if there is one.
    void Show(const std::exception& error);
    void Close();

    // The box while it is open (closed by the user or the program: none).
    QMessageBox* Box() const;

private:
    QWidget* parent_;
    QPointer<QMessageBox> box_;
};

}  // namespace platform
