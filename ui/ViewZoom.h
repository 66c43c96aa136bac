// Zoom, pan and fit for the three views, which share one mapping: the wheel
// over a view zooms about the point under the pointer, a drag with the left
// button pans, and keys and the views' menu zoom in (Ctrl++ or Ctrl+=), out
// (Ctrl+-), back to the designed scale (Ctrl+0) and fit the data (Ctrl+F, as
// Qt's image viewer has it). Unused, the views stay exactly as designed.
#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>
#include <vector>

#include "plotting/PlotRun.h"

class QAction;
class QWidget;

namespace platform {
class ImageView;
}

class ViewZoom : public QObject {
    Q_OBJECT
public:
    static constexpr double NotchFactor = 1.25;  // one notch of the wheel, or one key press
    static constexpr double FitMargin = 12;      // view pixels around fitted data

    ViewZoom(QWidget* window, plotting::PlotState& state, std::vector<platform::ImageView*> views);

    QAction* ZoomInAction() const { return zoomIn_; }
    QAction* ZoomOutAction() const { return zoomOut_; }
    QAction* DesignedAction() const { return designed_; }
    QAction* FitAction() const { return fit_; }
    QAction* FitEachNewFileAction() const { return fitEachNewFile_; }
    // The actions of the views' menu, in their order.
    QList<QAction*> MenuActions() const;

    // For `velmora --fit FILE`: every new file starts fitted, without
    // changing the remembered setting.
    void SetFitNewFiles(bool fit) { fitNewFiles_ = fit; }
    // Before a new file runs: the designed mapping, or one that fits the
    // whole file when new files are to be fitted.
    // False when `between` (asked while a file is read to fit it) said no.
    bool StartFile(const QString& path, const std::function<bool()>& between = {});

    void ZoomBy(double factor, QPointF at);
    void ZoomBy(double factor);  // about the view's centre
    void PanBy(QPoint delta);
    void ShowDesigned();
    void FitToData();

    // Draws the views again at the current mapping; while the picture of a
    // big mesh is being made, the last one is shown moved and scaled, and
    // steps that arrive meanwhile make it start again at the newest mapping.
    void Redraw();
    // The same at the mapping the views show already (their numbers turned
    // on or off, a run's end): no preview moves.
    void RedrawInPlace();

private:
    // Sets the mapping and draws the views at it.
    void Apply(const plotdata::ViewMapping& mapping);
    void UpdateActions();
    QSize ViewSize() const;

    QWidget* window_;
    plotting::PlotState& state_;
    std::vector<platform::ImageView*> views_;
    QAction* zoomIn_;
    QAction* zoomOut_;
    QAction* designed_;
    QAction* fit_;
    QAction* fitEachNewFile_;
    bool fitNewFiles_ = false;
    // The picture shown while a redraw is under way, and its mapping.
    bool redrawing_ = false;
    bool again_ = false;
    plotdata::ViewMapping shownMapping_;
};
