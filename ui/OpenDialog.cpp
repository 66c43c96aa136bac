#include "OpenDialog.h"

#include <QFileDialog>
#include <QFileInfo>

OpenDialog::OpenDialog(QWidget* parent) : parent_(parent), dialog_(Make()) {}

QFileDialog* OpenDialog::Make() {
    auto* dialog = new QFileDialog(parent_);
    // The type box shows the description alone; the pattern still applies.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(QStringLiteral("Input File (.ini) (*.ini)"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    return dialog;
}

void OpenDialog::SetFolder(const QString& folder) { dialog_->setDirectory(folder); }

void OpenDialog::Offer(const QString& path) {
    lastChosen_ = path;
    dialog_->setDirectory(QFileInfo(path).absolutePath());
    dialog_->selectFile(path);
}

std::optional<QString> OpenDialog::Run() {
    const bool accepted = dialog_->exec() == QDialog::Accepted;
    const QStringList files = dialog_->selectedFiles();
    const QString folder = dialog_->directory().absolutePath();

    // The file name completer of a dialog may still pop up its list once the
    // dialog is gone, and that list would then hold the pointer and keyboard
    // for itself. Each showing therefore gets a dialog of its own, which takes
    // over the folder and the name of the last one.
    delete dialog_;
    dialog_ = Make();
    dialog_->setDirectory(folder);
    if (accepted && !files.isEmpty()) lastChosen_ = files.first();
    if (!lastChosen_.isEmpty()) dialog_->selectFile(lastChosen_);  // offered again

    if (!accepted || files.isEmpty()) return std::nullopt;
    return files.first();
}
