/*
 * Shows a text field with OK and Cancel, and leaves the decision whether the text is good to the
 * function given at construction. An empty answer from it closes the dialog as accepted; any other
 * is shown below the field for another try.
 */
#include "GoToDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

GoToDialog::GoToDialog(QWidget* parent, Attempt go)
    : QDialog(parent), go_(std::move(go)), edit_(new QLineEdit(this)), message_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Go To"));
    // With a decimal comma, `1,5` is one number, so the prompt separates a point's coordinates
    // with a semicolon.
    const bool comma = QLocale().decimalPoint() == QStringLiteral(",");
    auto* prompt = new QLabel(QStringLiteral("&Circle, node or triangle and its number, or a "
                                             "point %1:")
                                  .arg(comma ? QStringLiteral("x; y") : QStringLiteral("x, y")),
                              this);
    prompt->setBuddy(edit_);
    edit_->setPlaceholderText(QStringLiteral("circle 17"));
    edit_->setAccessibleName(QStringLiteral("Go to"));
    message_->setWordWrap(true);
    message_->setAccessibleName(QStringLiteral("Message"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK leads to Try instead of accept, so that a refused text keeps the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &GoToDialog::Try);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(edit_);
    layout->addWidget(message_);
    layout->addWidget(buttons);
    // The dialog follows its layout's size, and so grows when the hidden message appears.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Wide enough for the longest message on one or two lines.
    edit_->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    message_->hide();
}

void GoToDialog::SetText(const QString& text) {
    edit_->setText(text);
    edit_->selectAll();
}

QString GoToDialog::Text() const { return edit_->text(); }

QString GoToDialog::Message() const { return message_->text(); }

void GoToDialog::Try() {
    const QString message = go_(edit_->text());
    if (message.isEmpty()) {
        accept();
        return;
    }
    message_->setText(message);
    message_->show();
    // Selected and focused, the refused text is replaced by whatever is typed next.
    edit_->selectAll();
    edit_->setFocus();
}
