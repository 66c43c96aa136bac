#include "DataHint.h"

#include <algorithm>
#include <cmath>

#include "ViewZoom.h"
#include "platform/ImageView.h"
#include "plotting/InView.h"
#include "plotting/Redraw.h"

namespace {

// During a run the drawing so far is judged at most this often, and at most
// once in so many times the judging took: a run spends next to nothing on it.
constexpr qint64 JudgeEveryMs = 500;
constexpr qint64 CostFactor = 50;

// The extent of what a view shows of the run's data: the discs (those of any
// size, a negative radius drawing the disc of its size), the centres, or the
// nodes of the triangles drawn.
plotdata::WorldBox ViewExtent(const plotting::PlotState& state, int view) {
    plotdata::WorldBox box;
    if (view == 2) return plotting::DrawnMeshExtent(state);
    for (std::size_t i = 0; i < state.Circles.size(); ++i) {
        const plotting::Circle& c = state.Circles[i];
        if (view == 1 || std::fabs(c.R) > 0) box.Add(c.X, c.Y, view == 0 ? c.R : 0);
    }
    return box;
}

}  // namespace

DataHint::DataHint(QObject* parent, const plotting::PlotState& state,
                   std::vector<platform::ImageView*> views)
    : QObject(parent), state_(state), views_(std::move(views)) {}

QString DataHint::Text() {
    return QStringLiteral("Nothing of this file is in view. Ctrl+F fits it.");
}

bool DataHint::Needed(const plotting::PlotState& state, int view) {
    if (!state.Drawn) return false;
    const plotdata::WorldBox box = ViewExtent(state, view);
    if (box.Empty()) return false;  // nothing to show, at any scale
    const plotting::InView shown = plotting::DataInView(state, view);
    if (shown == plotting::InView::Outside) return true;
    // In view, or drawn too small for a pixel: is it a speck?
    const double across = std::max(box.MaxX - box.MinX, box.MaxY - box.MinY);
    if (!(across * state.View.Scale < 2)) return false;
    plotdata::ViewMapping fitted = state.View;
    fitted.FitTo(plotting::DrawnExtent(state), state.Width, state.Height, ViewZoom::FitMargin);
    return across * fitted.Scale >= 2;
}

void DataHint::FileBegins() {
    Clear();
    armed_ = true;
    judgeEvery_ = JudgeEveryMs;
    sinceJudged_.start();
}

void DataHint::Moved() {
    armed_ = false;
    Clear();
}

void DataHint::Progress() {
    if (!armed_ || sinceJudged_.elapsed() < judgeEvery_) return;
    QElapsedTimer cost;
    cost.start();
    Judge();
    judgeEvery_ = std::max(JudgeEveryMs, cost.elapsed() * CostFactor);
    sinceJudged_.start();
}

void DataHint::RunEnded() {
    if (armed_) Judge();
}

void DataHint::Judge() {
    for (int view = 0; view < static_cast<int>(views_.size()); ++view) {
        views_[static_cast<std::size_t>(view)]->SetHint(Needed(state_, view) ? Text() : QString());
    }
}

void DataHint::Clear() {
    for (platform::ImageView* view : views_) view->SetHint(QString());
}
