/*
 * Notes in the PlotState which file the next run takes: a designed one is opened in InputFile at
 * once, any other is only tried and its path kept in NextFile.
 */
#include "RunFile.h"

#include "plotdata/SystemFile.h"

namespace plotting {

void OpenRunFile(PlotState& state, const std::string& path) {
    const plotdata::FileKind kind = plotdata::KindOfFile(path);
    if (kind == plotdata::FileKind::Designed) {
        state.InputFile.OpenInput(path);
        state.NextKind = kind;
        state.NextFile.clear();
        return;
    }
    plotdata::SystemFile file;
    if (const plotdata::FileStatus opened = plotdata::SystemFile::Open(path, file);
        !opened.Done()) {
        plotdata::InputError error = plotdata::InputError::FromFile(opened);
        error.SetWhere("File: " + path);
        throw error;
    }
    // Reached only after a successful open, so a throw leaves NextKind and NextFile unchanged.
    state.NextKind = kind;
    state.NextFile = path;
}

void CloseRunFile(PlotState& state) {
    state.InputFile.CloseInput();
    state.NextKind = plotdata::FileKind::Designed;
    state.NextFile.clear();
}

}  // namespace plotting
