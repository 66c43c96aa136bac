// The tool tip of the views: resting the pointer on a view names what it
// shows there, `Circle 2: centre (1.5, 0.25), radius 0.3`, `Node 3:
// (1.2, -0.4)` or `Triangle 1: nodes 1, 2, 3`, in the user's decimal
// separator; where it shows nothing of the file, no tool tip.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "plotting/PlotState.h"

namespace platform {
class ImageView;
}

class ElementTip : public QObject {
    Q_OBJECT
public:
    // `views`: the circles, centres and mesh views, in that order.
    ElementTip(QObject* parent, plotting::PlotState& state,
               std::vector<platform::ImageView*> views);

    // The text for view `view` (0 circles, 1 centres, 2 mesh) at a position
    // in its pixels; empty where it shows nothing.
    QString TextAt(int view, QPoint position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    plotting::PlotState& state_;
    std::vector<platform::ImageView*> views_;
};
