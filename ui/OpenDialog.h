// The open dialog of "Choose Input File". Each showing gets a dialog of its
// own (see Run), which takes over the folder of the last one and offers the
// name last chosen again.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QFileDialog;
class QWidget;

class OpenDialog {
public:
    explicit OpenDialog(QWidget* parent);

    // The dialog of the next showing, in the folder and with the name it
    // will offer.
    QFileDialog* Current();
    // Where the next showing starts, without asking the dialog to list it.
    QString Folder() const;

    // Where the next showing starts.
    void SetFolder(const QString& folder);
    // Where the next showing starts, and the name it offers: the file's own.
    void Offer(const QString& path);
    // The name last chosen or offered; empty before the first.
    const QString& LastChosen() const { return lastChosen_; }

    // The type box: all the kinds read, the program's own (chosen at first),
    // each other kind, and any file.
    static QStringList NameFilters();
    static QString DesignedFilter();

    // Shows the dialog: the chosen path, or nothing when the user cancels.
    std::optional<QString> Run();

private:
    QFileDialog* Make();

    QWidget* parent_;
    QFileDialog* dialog_;
    QString lastChosen_;
    QString folder_, offer_;  // for the dialog, once it is shown or looked at
};
