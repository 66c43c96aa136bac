// Go To (Ctrl+G, and "Go To…" in the views' menu): asks for an element by its
// number or a world point, shows the view that shows it, centres it at a
// scale where it is at least 40 view pixels across, and marks it for two
// seconds with an outline over the view (never on its picture).
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "plotting/GoTo.h"
#include "plotting/PlotState.h"

class QAction;
class QTimer;
class QWidget;
class ViewZoom;

namespace platform {
class ImageView;
}

class GoToAction : public QObject {
    Q_OBJECT
public:
    static constexpr int MarkMilliseconds = 2000;

    // `views`: the circles, centres and mesh views, in that order;
    // `shownView` gives the index of the one shown, `showView` shows another.
    GoToAction(QWidget* window, plotting::PlotState& state, ViewZoom& zoom,
               std::vector<platform::ImageView*> views, std::function<int()> shownView,
               std::function<void(int)> showView);

    QAction* Action() const { return action_; }

    // Asks what to go to, until it is gone to or the user cancels.
    void Ask();
    // Goes to what `text` names, from the view shown: empty when it went
    // there, else what to tell the user (and nothing moved).
    QString Go(const QString& text);

    // Replaces the dialog, for tests: given the message to show (empty at
    // first), gives the text typed, or nothing when the user cancels. An
    // empty function restores the dialog.
    using Answerer = std::function<std::optional<QString>(const QString& message)>;
    void SetAnswerer(Answerer answer) { answer_ = std::move(answer); }

private:
    void Mark(const plotting::GoToMark& mark, const std::vector<int>& views);
    void Unmark();

    QWidget* window_;
    plotting::PlotState& state_;
    ViewZoom& zoom_;
    std::vector<platform::ImageView*> views_;
    std::function<int()> shownView_;
    std::function<void(int)> showView_;
    QAction* action_;
    QTimer* markTimer_;
    Answerer answer_;
    QString last_;  // what was gone to last, offered again
    plotting::GoToMark mark_;
    std::uint64_t markedRun_ = 0;  // the run whose element is marked
};
