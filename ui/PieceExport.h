// The data of a run in pieces for ParaView's parallel server: OUT.pvtu, an
// index that names N pieces OUT/OUT_0.vtu ... OUT/OUT_<N-1>.vtu in a folder
// beside it, as ParaView's own writer names them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "plotting/PlotState.h"

// True when `out` names a .pvtu index.
bool IsPieceIndex(const QString& out);

// The most pieces an export writes, and how many it writes when not told:
// one for each core of this machine.
inline constexpr int MostPieces = 65536;
int DefaultPieces();

// The paths of the `pieces` pieces of the index `out`.
QStringList PieceNames(const QString& out, int pieces);

// Writes the data `state` holds, once `read` (when given) has read a file
// whole into it, as the index `out` and its pieces, all or none
// (WriteFileSet). A name of the index that is not UTF-8, or that has
// nothing of its own before .pvtu (".pvtu", "..pvtu"), is refused first.
void ExportPieces(const QString& out, int pieces, const plotting::PlotState& state,
                  const std::function<void()>& read = {});
