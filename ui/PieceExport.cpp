#include "PieceExport.h"

#include <QThread>
#include <algorithm>
#include <vector>

#include "platform/FileNames.h"
#include "platform/SavedFileSet.h"
#include "plotdata/LocatedError.h"
#include "plotting/VtkPieces.h"

namespace {

constexpr QLatin1StringView Suffix(".pvtu");

// The index's name without its folder and suffix: the pieces' folder.
QString Base(const QString& out) {
    const QString name = out.mid(out.lastIndexOf(QLatin1Char('/')) + 1);
    return name.left(name.size() - Suffix.size());
}

// The pieces' names as the index gives them, relative to its folder.
QStringList Sources(const QString& out, int pieces) {
    const QString base = Base(out);
    QStringList sources;
    for (int k = 0; k < pieces; ++k) {
        // In one pass: a "%2" of the name itself is not a place for k.
        sources << QStringLiteral("%1/%1_%2.vtu").arg(base, QString::number(k));
    }
    return sources;
}

}  // namespace

bool IsPieceIndex(const QString& out) { return out.endsWith(Suffix, Qt::CaseInsensitive); }

int DefaultPieces() { return std::clamp(QThread::idealThreadCount(), 1, MostPieces); }

QStringList PieceNames(const QString& out, int pieces) {
    const QString folder = out.left(out.lastIndexOf(QLatin1Char('/')) + 1);
    QStringList names;
    for (const QString& source : Sources(out, pieces)) names << folder + source;
    return names;
}

void ExportPieces(const QString& out, int pieces, const plotting::PlotState& state,
                  const std::function<void()>& read) {
    // The index names its pieces in XML, which is UTF-8: no reader would
    // find pieces of another name. Told before the file is read.
    if (!platform::QtCanName(out.mid(out.lastIndexOf(QLatin1Char('/')) + 1))) {
        throw plotdata::LocatedError(
            "Cannot save the data: a .pvtu file names its pieces in UTF-8, and this name is not "
            "UTF-8",
            "File: " + platform::SystemName(out));
    }
    // Nor would a name with nothing of its own before the suffix: its pieces
    // would go to the root of the file system, or beside the index or above.
    const QString base = Base(out);
    if (base.isEmpty() || base == QStringLiteral(".") || base == QStringLiteral("..")) {
        throw plotdata::LocatedError(
            "Cannot save the data: the pieces of a .pvtu file go into a folder named after it, "
            "and this name has none of its own before .pvtu",
            "File: " + platform::SystemName(out));
    }
    if (read) read();
    plotting::VtkPieces data(state, static_cast<std::uint32_t>(pieces));
    std::vector<std::string> sources;
    for (const QString& source : Sources(out, pieces)) {
        std::string bytes = platform::SystemName(source);
#ifdef Q_OS_WIN
        // As the index names them everywhere; elsewhere a backslash is a
        // character of the name itself.
        std::replace(bytes.begin(), bytes.end(), '\\', '/');
#endif
        sources.push_back(bytes);
    }
    const QStringList files = PieceNames(out, pieces) << out;
    platform::WriteFileSet(files, QStringLiteral("data"),
                           [&](std::size_t file, const platform::ByteWriter& write) {
                               if (file < sources.size()) {
                                   data.WritePiece(static_cast<std::uint32_t>(file), write);
                               } else {
                                   data.WriteIndex(sources, write);
                               }
                           });
}
