#include "OpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

#include "plotdata/MeshFormats.h"

OpenDialog::OpenDialog(QWidget* parent) : parent_(parent), dialog_(Make()) {}

QString OpenDialog::DesignedFilter() { return QStringLiteral("Input File (.ini) (*.ini)"); }

QStringList OpenDialog::NameFilters() {
    // The program's own files, chosen at first, and the meshes of the other
    // kinds it reads; any file, since a file of its own may have any name.
    QStringList kinds{DesignedFilter()};
    QStringList patterns{QStringLiteral("*.ini")};
    for (const plotdata::KindName& kind : plotdata::ForeignKinds()) {
        QStringList own;
        for (const char* extension : kind.Extensions) own << QStringLiteral("*.") + extension;
        kinds << QString::fromUtf8(kind.Name) + QStringLiteral(" (") + own.join(' ') + ')';
        patterns << own;
    }
    return QStringList{QStringLiteral("All supported files (") + patterns.join(' ') + ')'} + kinds +
           QStringList{QStringLiteral("All files (*)")};
}

QFileDialog* OpenDialog::Make() {
    auto* dialog = new QFileDialog(parent_);
    // The type box shows the description alone; the pattern still applies.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(NameFilters());
    dialog->selectNameFilter(DesignedFilter());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    return dialog;
}

// A hidden dialog given a folder lists it all the same, on the window's
// thread, and a run just begun would wait for that: the folder and the name
// are handed to the dialog only when it is about to be shown or looked at.
QFileDialog* OpenDialog::Current() {
    if (!folder_.isEmpty()) dialog_->setDirectory(std::exchange(folder_, QString()));
    if (!offer_.isEmpty()) dialog_->selectFile(std::exchange(offer_, QString()));
    return dialog_;
}

QString OpenDialog::Folder() const {
    return folder_.isEmpty() ? dialog_->directory().absolutePath() : QDir(folder_).absolutePath();
}

void OpenDialog::SetFolder(const QString& folder) {
    if (!offer_.isEmpty()) Current();  // in the order they were asked for
    folder_ = folder;
}

void OpenDialog::Offer(const QString& path) {
    lastChosen_ = path;
    folder_ = QFileInfo(path).absolutePath();
    offer_ = path;
}

std::optional<QString> OpenDialog::Run() {
    const bool accepted = Current()->exec() == QDialog::Accepted;
    const QStringList files = dialog_->selectedFiles();
    const QString folder = dialog_->directory().absolutePath();

    // The file name completer of a dialog may still pop up its list once the
    // dialog is gone, and that list would then hold the pointer and keyboard
    // for itself. Each showing therefore gets a dialog of its own, which takes
    // over the folder and the name of the last one.
    delete dialog_;
    dialog_ = Make();
    folder_ = folder;
    if (accepted && !files.isEmpty()) lastChosen_ = files.first();
    offer_ = lastChosen_;  // offered again

    if (!accepted || files.isEmpty()) return std::nullopt;
    return files.first();
}
