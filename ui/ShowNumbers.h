// "Show Numbers" in the views' menu: each element's number written on the
// pictures beside it where it fits (plotting/Labels.h), in the views and in
// what is saved or copied of them. Checkable, and remembered across starts
// of the program; off, the pictures are as they always were.
#pragma once

#include <QObject>

#include "plotting/PlotState.h"

class QAction;
class QWidget;
class ViewZoom;

class ShowNumbers : public QObject {
    Q_OBJECT
public:
    ShowNumbers(QWidget* window, plotting::PlotState& state, ViewZoom& zoom);

    QAction* Action() const { return action_; }

    // At the end of a run, which draws without them: its views drawn again
    // with their numbers, when they are on.
    void RunEnded();

private:
    plotting::PlotState& state_;
    ViewZoom& zoom_;
    QAction* action_;
};
