// Zoom, pan and fit for the three views, which share one mapping: the wheel
// over a view zooms about the point under the pointer, a drag with the left
// button pans, and keys and the views' menu zoom in (Ctrl++ or Ctrl+=), out
// (Ctrl+-), back to the designed scale (Ctrl+0) and fit the data (Ctrl+F, as
// Qt's image viewer has it; during a run, the whole file, read ahead), and a
// drag with Shift held zooms to the box dragged. Unused, the views stay
// exactly as designed.
#pragma once

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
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
    // The next file started keeps the mapping the views show (a reload),
    // unless new files are fitted.
    void KeepNextFile(bool keep) { keepNext_ = keep; }
    // The run of the file started last has ended: Ctrl+F fits what it drew.
    void RunEnded() { running_ = false; }

    // How Ctrl+F during a run reads the extent of the whole file ahead, with
    // the window alive meanwhile: nothing when the reading was given up
    // (another file chosen, the window closed). Without it, Ctrl+F fits what
    // has been drawn so far.
    using ExtentReader = std::function<std::optional<plotdata::WorldBox>(const QString& path)>;
    void SetExtentReader(ExtentReader read) { readExtent_ = std::move(read); }

    void ZoomBy(double factor, QPointF at);
    void ZoomBy(double factor);  // about the view's centre
    void PanBy(QPoint delta);
    void ShowDesigned();
    void FitToData();
    // Centres the world point (x, y) at `scale` view pixels a unit (within
    // the limits).
    void ShowAt(double worldX, double worldY, double scale);
    // Zooms so that the world rectangle of a box of view pixels fills the
    // view, centred, its aspect kept, within the limits of the scale.
    void ZoomToBox(QRect box);

    // Draws the views again at the current mapping; while the picture of a
    // big mesh is being made, the last one is shown moved and scaled, and
    // steps that arrive meanwhile make it start again at the newest mapping.
    void Redraw();
    // The same at the mapping the views show already (their numbers turned
    // on or off, a run's end): no preview moves.
    void RedrawInPlace();

signals:
    // The mapping has changed (a zoom, a pan, a fit): the picture moves
    // under the pointer.
    void Moved();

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
    bool keepNext_ = false;
    // The file started last, whether its run may still be reading it, and
    // its whole extent once read ahead.
    QString file_;
    bool running_ = false;
    std::optional<plotdata::WorldBox> fileExtent_;
    ExtentReader readExtent_;
    bool readingAhead_ = false;
    // The picture shown while a redraw is under way, and its mapping.
    bool redrawing_ = false;
    bool again_ = false;
    plotdata::ViewMapping shownMapping_;
};
