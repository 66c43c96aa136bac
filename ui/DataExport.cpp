/*
 * Writes what a run holds, its circles and mesh, as one .vtu file or as a .pvtu index with pieces,
 * from the command line or from a menu action. Both routes end in ExportData: the command line
 * passes a reader that fills an empty state first, while the menu passes none and the state is
 * written as it stands. The menu route asks for a name, then for a piece count if the name is an
 * index, and giving up either question writes nothing. The action's enabled state follows the run
 * only when UpdateAction is called.
 */
#include "DataExport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>

#include "PieceExport.h"
#include "platform/Console.h"
#include "platform/FileNames.h"
#include "platform/Runtime.h"
#include "platform/SavedFile.h"
#include "plotting/FileRead.h"
#include "plotting/VtkFile.h"

void ExportData(const QString& out, const plotting::PlotState& state,
                const std::function<void(plotting::MeshRowsSink*)>& read, int pieces) {
    const QString what = QStringLiteral("data");
    if (IsPieceIndex(out)) {
        // A count of 0 or less becomes the default. The reader gets no sink here, since the pieces
        // are made from the whole file read.
        ExportPieces(out, pieces > 0 ? pieces : DefaultPieces(), state, [&] {
            if (read) read(nullptr);
        });
        return;
    }
    // Holds the state by reference, so it writes what the state contains when it is called; both
    // uses below call the reader first.
    const auto whole = [&](const platform::ByteWriter& write) {
        plotting::WriteVtkFile(state, write);
    };
    // Where the bytes go out as they come, nothing goes before the whole file
    // has been read.
    if (out == QStringLiteral("-")) {
        if (read) read(nullptr);
        platform::WriteStandardOutput(what, whole);
        return;
    }
    if (!read || platform::WrittenAsItComes(out)) {
        if (read) read(nullptr);
        platform::WriteWholeFile(out, what, whole);
        return;
    }
    // A file that turns out broken leaves nothing.
    platform::WriteWholeFile(out, what, [&](const platform::ByteWriter& write) {
        // The writer is itself the sink, taking rows while the file is read. Finish comes only
        // after the reader returns; if the reader throws, it is skipped and the exception leaves
        // through WriteWholeFile.
        plotting::VtkFileWriter writer(state, write);
        read(&writer);
        writer.Finish();
    });
}

int ExportFromCommandLine(const QString& file, const QString& out, int& argc, char** argv,
                          int pieces) {
    try {
        // ExportData sees this object as const, yet the reader below fills the same one, so it
        // must outlive the call.
        plotting::PlotState state;
        ExportData(
            out, state,
            [&](plotting::MeshRowsSink* rows) {
                plotting::ReadAsARun(platform::SystemName(file), state, 0, 0, rows);
            },
            pieces);
        return 0;
    } catch (const std::exception& error) {
        platform::PrintError(error, argc, argv);
    }
    return 1;
}

DataExport::DataExport(QWidget* window, const plotting::PlotState& state,
                       std::function<QString()> inputPath)
    : QObject(window),
      window_(window),
      state_(state),
      inputPath_(std::move(inputPath)),
      export_(new QAction(QStringLiteral("Export Data As") + QChar(0x2026), window)) {
    connect(export_, &QAction::triggered, this,
            [this] { platform::RunHandler([this] { Export(); }); });
    UpdateAction();
}

void DataExport::UpdateAction() { export_->setEnabled(state_.Drawn); }

void DataExport::Export() {
    // Export is public and can be called without the action, so the enabled state alone is no
    // guard.
    if (!state_.Drawn) return;
    // A run in progress halts here while the dialog is open.
    const std::optional<QString> path = chooseName_ ? chooseName_() : RunDialog();
    if (!path) return;
    // 0 stands for a plain .vtu, where the count goes unused; an empty value means the question
    // was cancelled.
    std::optional<int> pieces = 0;
    if (IsPieceIndex(*path)) pieces = choosePieces_ ? choosePieces_() : RunPiecesDialog();
    if (!pieces) return;
    ExportData(*path, state_, {}, *pieces);
}

QString DataExport::StoppedNote() const {
    if (!state_.Stopped) return {};
    return QStringLiteral("The last run was stopped: %1 of %2 %3, no mesh.")
        .arg(state_.DrawnCount)
        .arg(state_.CircleCount)
        .arg(state_.CircleCount == 1 ? QStringLiteral("circle") : QStringLiteral("circles"));
}

std::optional<QString> DataExport::RunDialog() {
    QFileDialog dialog(window_, QStringLiteral("Export Data As"));
    // What a stopped run holds is said below the dialog's fields, in Qt's
    // own dialog, which has room for it.
    const QString note = StoppedNote();
    if (!note.isEmpty()) {
        // Set before the layout is asked for, because a native dialog offers none to add the label
        // to. Without a grid layout the note is left out.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* label = new QLabel(note, &dialog);
            label->setObjectName(QStringLiteral("stoppedNote"));
            grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QString whole = QStringLiteral("VTK Unstructured Grid (*.vtu)");
    dialog.setNameFilters({whole, QStringLiteral("VTK Parallel Unstructured Grid (*.pvtu)")});
    dialog.setDefaultSuffix(QStringLiteral("vtu"));
    // The type box changes the kind of a name given with the other's suffix.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        const QString suffix = filter == whole ? QStringLiteral("vtu") : QStringLiteral("pvtu");
        dialog.setDefaultSuffix(suffix);
        const QFileInfo typed(dialog.selectedFiles().value(0));
        const QString other = filter == whole ? QStringLiteral("pvtu") : QStringLiteral("vtu");
        // With the .vtu filter picked, "a.b.pvtu" becomes "a.b.vtu"; a name with another suffix,
        // or none, is left as typed.
        if (typed.suffix().compare(other, Qt::CaseInsensitive) == 0) {
            dialog.selectFile(typed.completeBaseName() + QLatin1Char('.') + suffix);
        }
    });
    const QString input = inputPath_();
    dialog.setDirectory(input.isEmpty() ? QDir::homePath() : QFileInfo(input).absolutePath());
    if (!input.isEmpty()) dialog.selectFile(QFileInfo(input).completeBaseName() + ".vtu");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<int> DataExport::RunPiecesDialog() {
    bool ok = false;
    const int pieces =
        QInputDialog::getInt(window_, QStringLiteral("Export Data As"),
                             QStringLiteral("Pieces (one .vtu file each, for ParaView's ranks):"),
                             DefaultPieces(), 1, MostPieces, 1, &ok);
    // A cancelled dialog still returns a number, so only ok tells the two apart.
    return ok ? std::optional<int>(pieces) : std::nullopt;
}
