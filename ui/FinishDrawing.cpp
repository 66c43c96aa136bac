/*
 * A shortcut action on the window sets a flag that stays up until RunEnded or the next RunBegins,
 * which also switch the action off and on.
 */
#include "FinishDrawing.h"

#include <QAction>
#include <QWidget>

FinishDrawing::FinishDrawing(QWidget* window)
    : QObject(window), action_(new QAction(QStringLiteral("Finish Drawing"), window)) {
    // Enter on the keypad is a key of its own.
    action_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    action_->setShortcutContext(Qt::WindowShortcut);
    action_->setEnabled(false);
    window->addAction(action_);
    connect(action_, &QAction::triggered, this, [this] { finishing_ = true; });
}

void FinishDrawing::RunBegins(bool atOnce) {
    // Assigned both ways, so a run begun with false drops an earlier request.
    finishing_ = atOnce;
    action_->setEnabled(true);
}

void FinishDrawing::RunEnded() {
    finishing_ = false;
    action_->setEnabled(false);
}
