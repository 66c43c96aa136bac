// The small dialog of Go To: asks for an element by its number (`circle 17`,
// `node 7`, `triangle 8`) or a world point, and stays open with a message
// below the field while what was typed cannot be gone to.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;

class GoToDialog : public QDialog {
    Q_OBJECT
public:
    // `go` tries the text typed: empty when the view went there, else what to
    // tell the user.
    using Attempt = std::function<QString(const QString& text)>;
    GoToDialog(QWidget* parent, Attempt go);

    // The text the field starts with, selected.
    void SetText(const QString& text);
    QString Text() const;
    QString Message() const;

    // OK: goes there and closes, or shows why not.
    void Try();

private:
    Attempt go_;
    QLineEdit* edit_;
    QLabel* message_;
};
