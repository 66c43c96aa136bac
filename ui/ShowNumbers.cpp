/*
 * Keeps a checkable action, its saved setting and the plot state's flag in step, and redraws the
 * views through the zoom when the action is toggled.
 */
#include "ShowNumbers.h"

#include <QAction>
#include <QSettings>
#include <QWidget>

#include "ViewZoom.h"
#include "platform/Runtime.h"

namespace {

const QString NumbersSetting = QStringLiteral("view/showNumbers");

}  // namespace

ShowNumbers::ShowNumbers(QWidget* window, plotting::PlotState& state, ViewZoom& zoom)
    : QObject(window),
      state_(state),
      zoom_(zoom),
      action_(new QAction(QStringLiteral("Show Numbers"), window)) {
    action_->setCheckable(true);
    action_->setChecked(QSettings().value(NumbersSetting, false).toBool());
    state_.ShowNumbers = action_->isChecked();
    // Connected after the saved value is set, so starting up neither writes the setting back nor
    // redraws.
    connect(action_, &QAction::toggled, this, [this](bool on) {
        QSettings().setValue(NumbersSetting, on);
        state_.ShowNumbers = on;
        platform::RunHandler([this] { zoom_.RedrawInPlace(); });
    });
}

void ShowNumbers::RunEnded() {
    if (state_.ShowNumbers) zoom_.RedrawInPlace();
}
