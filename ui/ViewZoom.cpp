/*
 * Turns wheel, drag, box and key input into changes of the one mapping in state_.View, and redraws
 * the three views at it. The zoom, pan and fit methods change a copy of the mapping and pass it to
 * Apply, which stores it, updates the actions, emits Moved and calls Redraw. Redraw handles window
 * events while it draws, so it can be entered again from within itself; the inner call moves the
 * preview and sets again_, and the outer one does the drawing. StartFile sets the mapping for a
 * coming run without drawing.
 */
#include "ViewZoom.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/FileNames.h"
#include "platform/ImageView.h"
#include "platform/Runtime.h"
#include "plotting/FileRead.h"
#include "plotting/Redraw.h"

namespace {

const QString FitSetting = QStringLiteral("view/fitEachNewFile");

// The action is added to the window itself because a shortcut works only through a widget that
// holds its action; being in a context menu would not be enough.
QAction* MakeAction(QWidget* window, const QString& text, const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, window);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

}  // namespace

// `views` must hold the circles, centres and mesh views in that order: Redraw passes them to
// DrawAgain by index, and the first one's size stands for all three.
ViewZoom::ViewZoom(QWidget* window, plotting::PlotState& state,
                   std::vector<platform::ImageView*> views)
    : QObject(window),
      window_(window),
      state_(state),
      views_(std::move(views)),
      zoomIn_(MakeAction(
          window, QStringLiteral("Zoom In"),
          {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)})),
      zoomOut_(
          MakeAction(window, QStringLiteral("Zoom Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)})),
      designed_(MakeAction(window, QStringLiteral("Designed Scale"),
                           {QKeySequence(Qt::CTRL | Qt::Key_0)})),
      fit_(MakeAction(window, QStringLiteral("Fit to Data"), {QKeySequence(Qt::CTRL | Qt::Key_F)})),
      fitEachNewFile_(new QAction(QStringLiteral("Fit Each New File"), window)) {
    fitEachNewFile_->setCheckable(true);
    // Set before toggled is connected, so that restoring the setting does not write it back.
    fitEachNewFile_->setChecked(QSettings().value(FitSetting, false).toBool());
    // `what` is captured by value because the connections outlive this constructor.
    const auto handle = [this](auto what) {
        return [this, what] { platform::RunHandler([&] { what(); }); };
    };
    connect(zoomIn_, &QAction::triggered, this, handle([this] { ZoomBy(NotchFactor); }));
    connect(zoomOut_, &QAction::triggered, this, handle([this] { ZoomBy(1 / NotchFactor); }));
    connect(designed_, &QAction::triggered, this, handle([this] { ShowDesigned(); }));
    connect(fit_, &QAction::triggered, this, handle([this] { FitToData(); }));
    connect(fitEachNewFile_, &QAction::toggled, this,
            [](bool on) { QSettings().setValue(FitSetting, on); });
    for (platform::ImageView* view : views_) {
        connect(view, &platform::ImageView::Wheeled, this, [this](QPointF at, int delta) {
            // A delta of 120 is one notch. So 120 gives a factor of 1.25, -240 gives 1 / 1.25² =
            // 0.64, and the small deltas of a fine wheel give fractions of a notch that multiply
            // up to the same zoom.
            platform::RunHandler([&] { ZoomBy(std::pow(NotchFactor, delta / 120.0), at); });
        });
        connect(view, &platform::ImageView::Dragged, this,
                [this](QPoint delta) { platform::RunHandler([&] { PanBy(delta); }); });
        connect(view, &platform::ImageView::BoxDragged, this,
                [this](QRect box) { platform::RunHandler([&] { ZoomToBox(box); }); });
    }
    UpdateActions();
}

QList<QAction*> ViewZoom::MenuActions() const {
    return {zoomIn_, zoomOut_, designed_, fit_, fitEachNewFile_};
}

// Once something is drawn, the size it was drawn for counts; before that, the size of the first
// view.
QSize ViewZoom::ViewSize() const {
    if (state_.Drawn) return {state_.Width, state_.Height};
    return views_.front()->size();
}

bool ViewZoom::StartFile(const QString& path, const std::function<bool()>& between) {
    file_ = path;
    running_ = true;
    fileExtent_.reset();
    // Taken and cleared in one step, so a request to keep the mapping serves one file, even when
    // fitting overrides it.
    const bool keep = std::exchange(keepNext_, false);
    // Worked out on a copy: when the reading is given up, the views keep the mapping they have.
    plotdata::ViewMapping mapping = state_.View;
    if (fitNewFiles_ || fitEachNewFile_->isChecked()) {
        // The run sets the centre from the circles view as it starts.
        const QSize size = views_.front()->size();
        mapping.SetCenter(size.width(), size.height());
        plotdata::TableOptions reading = state_.Reading;
        reading.Between = between;
        const auto extent = plotting::FileExtent(platform::SystemName(path), reading);
        if (!extent) return false;
        // Kept for FitToData, which then need not read the file again during this run.
        fileExtent_ = extent;
        mapping.FitTo(*extent, size.width(), size.height(), FitMargin);
    } else if (!keep) {
        mapping.SetDesigned();
    }
    // Copied field by field to leave out CenterX and CenterY, which the run sets itself.
    state_.View.Scale = mapping.Scale;
    state_.View.WorldX = mapping.WorldX;
    state_.View.WorldY = mapping.WorldY;
    state_.View.PanX = mapping.PanX;
    state_.View.PanY = mapping.PanY;
    UpdateActions();
    return true;
}

void ViewZoom::ZoomBy(double factor, QPointF at) {
    plotdata::ViewMapping mapping = state_.View;
    mapping.ZoomAbout(factor, at.x(), at.y());
    Apply(mapping);
}

void ViewZoom::ZoomBy(double factor) {
    // The centre without the pan: the middle of the view itself, wherever the data has been
    // dragged to.
    ZoomBy(factor, QPointF(state_.View.CenterX, state_.View.CenterY));
}

void ViewZoom::PanBy(QPoint delta) {
    plotdata::ViewMapping mapping = state_.View;
    mapping.Pan(delta.x(), delta.y());
    Apply(mapping);
}

void ViewZoom::ShowDesigned() {
    plotdata::ViewMapping mapping = state_.View;
    mapping.SetDesigned();
    Apply(mapping);
}

void ViewZoom::FitToData() {
    // During a run, the whole file: read ahead once, unless it was when the
    // run began.
    if (running_ && !fileExtent_ && readExtent_) {
        if (readingAhead_) return;  // a key pressed again while it is read
        // Set before the reading, since the window handles events during it and Ctrl+F can arrive
        // again.
        readingAhead_ = true;
        std::optional<plotdata::WorldBox> extent;
        try {
            extent = readExtent_(file_);
        } catch (...) {
            // Cleared on failure too, or later presses during a run would return at once.
            readingAhead_ = false;
            throw;
        }
        readingAhead_ = false;
        if (!extent) return;  // given up: nothing moves
        fileExtent_ = extent;
    }
    plotdata::ViewMapping mapping = state_.View;
    const QSize size = ViewSize();
    // The file's extent counts during a run only. Afterwards, or when no extent could be read
    // ahead, what has been drawn is fitted.
    mapping.FitTo(running_ && fileExtent_ ? *fileExtent_ : plotting::DrawnExtent(state_),
                  size.width(), size.height(), FitMargin);
    Apply(mapping);
}

void ViewZoom::ZoomToBox(QRect box) {
    plotdata::WorldBox world;
    // Two opposite corners are enough. World y grows upwards and view y downwards, so the box's
    // top gives the larger y; the world box sorts that out.
    world.Add(state_.View.ViewToWorldX(box.left()), state_.View.ViewToWorldY(box.top()));
    world.Add(state_.View.ViewToWorldX(box.right()), state_.View.ViewToWorldY(box.bottom()));
    // Zoomed so far in that the box spans no two doubles: as far in as the
    // views go, about it (fitting a box of no size would show it at the
    // designed scale, far out).
    if (world.MinX == world.MaxX && world.MinY == world.MaxY) {
        ShowAt(world.MinX, world.MinY, plotdata::MaxScale);
        return;
    }
    plotdata::ViewMapping mapping = state_.View;
    const QSize size = ViewSize();
    mapping.FitTo(world, size.width(), size.height(), 0);
    Apply(mapping);
}

void ViewZoom::ShowAt(double worldX, double worldY, double scale) {
    plotdata::ViewMapping mapping = state_.View;
    mapping.Scale = std::clamp(scale, plotdata::MinScale, plotdata::MaxScale);
    mapping.WorldX = worldX;
    mapping.WorldY = worldY;
    // With no pan left over, the world point lands exactly on the view's centre.
    mapping.PanX = mapping.PanY = 0;
    Apply(mapping);
}

void ViewZoom::Apply(const plotdata::ViewMapping& mapping) {
    // During a redraw the screen still shows the picture from before it, so its mapping must stay
    // the one previews are measured from. Overwriting it with a mapping never shown would make the
    // preview jump.
    if (!redrawing_) shownMapping_ = state_.View;
    // Stored before Redraw, which reads the new mapping from here, also when a pass under way
    // starts again.
    state_.View = mapping;
    UpdateActions();
    emit Moved();
    Redraw();
}

void ViewZoom::UpdateActions() {
    // At a limit the action that would pass it is disabled; the other stays usable.
    zoomIn_->setEnabled(state_.View.Scale < plotdata::MaxScale);
    zoomOut_->setEnabled(state_.View.Scale > plotdata::MinScale);
}

void ViewZoom::RedrawInPlace() {
    // Old and new mapping are then equal, which gives the preview a scale of 1 and no offset.
    if (!redrawing_) shownMapping_ = state_.View;
    Redraw();
}

void ViewZoom::Redraw() {
    if (!state_.Drawn) return;
    if (redrawing_) {
        again_ = true;  // the pass under way starts again at the newest mapping
    }
    // The preview: the picture shown, moved and scaled to the new mapping.
    const plotdata::ViewMapping& from = shownMapping_;
    const plotdata::ViewMapping& to = state_.View;
    // The view's top left corner of the shown picture, where it lands now.
    const double scale = to.Scale / from.Scale;
    // Going from scale 2 to 2.5 gives a preview scale of 1.25. If the old picture's left edge is
    // at world x -150, and the new mapping has world x 0 at view x 300, that edge lands at 300 -
    // 150 * 2.5 = -75. For y the sign is turned, as world y grows upwards.
    const QPointF offset(
        static_cast<double>(to.CenterX + to.PanX) + (from.ViewToWorldX(0) - to.WorldX) * to.Scale,
        static_cast<double>(to.CenterY + to.PanY) - (from.ViewToWorldY(0) - to.WorldY) * to.Scale);
    for (platform::ImageView* view : views_) view->ShowPreview(scale, offset);
    // An inner call ends here, with the preview moved; the loop of the outer call sees again_ and
    // draws.
    if (redrawing_) return;

    redrawing_ = true;
    // A file chosen while events are handled starts a run and changes this serial; the views then
    // belong to that run, and this redraw gives up.
    const std::uint64_t serial = state_.RunSerial;
    bool superseded = false;
    do {
        // Cleared before the pass, not after it, so that a step arriving during the pass is not
        // lost.
        again_ = false;
        for (platform::ImageView* view : views_) view->Canvas().BeginAnew();
        // Events are handled every few milliseconds while the picture is
        // made: the pointer never waits for it.
        QElapsedTimer sincePump;
        sincePump.start();
        // DrawAgain asks this as it goes. Within 8 ms of the last pump it says yes at once; after
        // a pump it says no if a newer mapping or a newer run has come.
        const auto goOn = [&] {
            if (sincePump.elapsed() < 8) return true;
            platform::ProcessMessages();
            sincePump.restart();
            superseded = state_.RunSerial != serial;
            return !again_ && !superseded;
        };
        // A pass that starts again wipes what the last one drew.
        plotting::DrawAgain(state_, views_[0]->Canvas(), views_[1]->Canvas(), views_[2]->Canvas(),
                            goOn);
    } while (again_ && !superseded);
    for (platform::ImageView* view : views_) view->EndPreview();
    // The picture now on the screen is at this mapping, and the next preview starts from it.
    shownMapping_ = state_.View;
    redrawing_ = false;
}
