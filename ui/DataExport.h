// The data of a run handed on to ParaView: a .vtu file of the circles and the
// mesh (or a .pvtu index with its pieces, PieceExport.h), from the views'
// menu ("Export Data As…", what the last run read) or from the command line
// (velmora --export FILE -o OUT.vtu, a whole file).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "plotting/PlotRun.h"

class QAction;
class QWidget;

// Writes the data of a run to the file `out` (on the command line, - is
// standard output): what `state` holds once `read`, when given, has read a
// file into it as a run does. A big mesh read in parts is then written as its
// rows come (handed to `read`, which passes them to the run), without the run
// keeping them. A .pvtu index is written with `pieces` pieces (0: the
// default, PieceExport.h), from the whole file read. A failure throws; a file
// named `out` is then left as it was.
void ExportData(const QString& out, const plotting::PlotState& state,
                const std::function<void(plotting::MeshRowsSink*)>& read = {}, int pieces = 0);

// velmora --export FILE -o OUT, with no window: 0, or 1 with the error box's
// two lines (the message and where) printed on standard error and nothing
// written.
int ExportFromCommandLine(const QString& file, const QString& out, int& argc, char** argv,
                          int pieces = 0);

class DataExport : public QObject {
    Q_OBJECT
public:
    // `inputPath` gives the file of the last run, beside which the data is
    // first written.
    DataExport(QWidget* window, const plotting::PlotState& state,
               std::function<QString()> inputPath);

    QAction* ExportAction() const { return export_; }
    // Enabled once a run has read something.
    void UpdateAction();
    // What the last run read, into a file the user names.
    void Export();
    // Said in the dialog when the last run was stopped, what it holds:
    // "The last run was stopped: 151 of 400 circles, no mesh."; else empty.
    QString StoppedNote() const;

    // Replaces the dialog that asks where to write, for tests.
    using NameChooser = std::function<std::optional<QString>()>;
    void SetNameChooser(NameChooser chooser) { chooseName_ = std::move(chooser); }
    // Replaces the dialog that asks for the pieces of a .pvtu file.
    using PiecesChooser = std::function<std::optional<int>()>;
    void SetPiecesChooser(PiecesChooser chooser) { choosePieces_ = std::move(chooser); }

private:
    std::optional<QString> RunDialog();
    std::optional<int> RunPiecesDialog();

    QWidget* window_;
    const plotting::PlotState& state_;
    std::function<QString()> inputPath_;
    QAction* export_;
    NameChooser chooseName_;
    PiecesChooser choosePieces_;
};
