#include "ShowTinyCircles.h"

#include <QAction>
#include <QSettings>
#include <QWidget>

#include "ViewZoom.h"
#include "platform/Runtime.h"

namespace {

const QString TinyCirclesSetting = QStringLiteral("view/showTinyCircles");

}  // namespace

ShowTinyCircles::ShowTinyCircles(QWidget* window, plotting::PlotState& state, ViewZoom& zoom)
    : QObject(window),
      state_(state),
      zoom_(zoom),
      action_(new QAction(QStringLiteral("Show Tiny Circles"), window)) {
    action_->setCheckable(true);
    action_->setChecked(QSettings().value(TinyCirclesSetting, false).toBool());
    state_.ShowTinyCircles = action_->isChecked();
    // A run draws its circles as the setting is at each one; what is drawn
    // already is drawn again.
    connect(action_, &QAction::toggled, this, [this](bool on) {
        QSettings().setValue(TinyCirclesSetting, on);
        state_.ShowTinyCircles = on;
        platform::RunHandler([this] { zoom_.RedrawInPlace(); });
    });
}
