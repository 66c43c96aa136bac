// "Finish Drawing" in the views' menu (Ctrl+Enter, Ctrl+Return): the rest of
// the run drawn at once, every remaining circle without its wait and then
// the mesh, leaving the pictures a run to its end leaves. Enabled only while
// a run draws.
#pragma once

#include <QObject>

class QAction;
class QWidget;

class FinishDrawing : public QObject {
    Q_OBJECT
public:
    explicit FinishDrawing(QWidget* window);

    QAction* Action() const { return action_; }

    // Whether the run under way is to draw on without its waits.
    bool Finishing() const { return finishing_; }
    // `atOnce`: the run is drawn at once from its start (a file reloaded
    // when it changed).
    void RunBegins(bool atOnce);
    void RunEnded();

private:
    QAction* action_;
    bool finishing_ = false;
};
