// "Show Tiny Circles" in the views' menu: every circle under half a view
// pixel, which draws nothing, drawn as one pixel of its rim's colour, in the
// views and in what is saved or copied of them. Checkable, and remembered
// across starts of the program; off, the pictures are as they always were.
#pragma once

#include <QObject>

#include "plotting/PlotState.h"

class QAction;
class QWidget;
class ViewZoom;

class ShowTinyCircles : public QObject {
    Q_OBJECT
public:
    ShowTinyCircles(QWidget* window, plotting::PlotState& state, ViewZoom& zoom);

    QAction* Action() const { return action_; }

private:
    plotting::PlotState& state_;
    ViewZoom& zoom_;
    QAction* action_;
};
