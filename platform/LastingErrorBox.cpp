#include "LastingErrorBox.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <utility>

#include "Runtime.h"
#include "plotdata/LocatedError.h"
#include "plotdata/Utf8.h"

namespace platform {

LastingErrorBox::~LastingErrorBox() { Close(); }

void LastingErrorBox::Show(const std::exception& error) {
    QString where;
    if (const auto* located = dynamic_cast<const plotdata::LocatedError*>(&error)) {
        where = QString::fromStdString(plotdata::ShownBytes(located->Where()));
    }
    // A box closed, by its user or by Close, is deleted once the events get
    // back to the loop it was closed in, which may be after this: a new box.
    if (box_.isNull() || !box_->isVisible()) {
        box_ = new QMessageBox(QMessageBox::Critical,
                               ErrorBoxTitle(QCoreApplication::applicationFilePath()), QString(),
                               QMessageBox::Ok, parent_);
        box_->setAttribute(Qt::WA_DeleteOnClose);
        box_->setWindowModality(Qt::NonModal);
    }
    box_->setText(ErrorBoxText(QString::fromUtf8(error.what())));
    box_->setInformativeText(where);
    // Texts from files are shown as they are written, never as markup.
    for (QLabel* label : box_->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box_->show();
}

void LastingErrorBox::Close() {
    if (!box_.isNull()) std::exchange(box_, nullptr)->close();
}

QMessageBox* LastingErrorBox::Box() const {
    return box_.isNull() || !box_->isVisible() ? nullptr : box_.data();
}

}  // namespace platform
