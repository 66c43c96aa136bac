// "Colour By" in the views' menu: for the view the menu was opened on, its
// elements coloured by a value of theirs (plotting/ColourBy.h), with a colour
// bar over the view and in what is copied or saved of it
// (plotting/ColourBar.h). Each view has its own choice, remembered across
// starts of the program; "As Designed", the default, leaves the pictures as
// they always were.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "plotting/ColourBar.h"
#include "plotting/PlotState.h"

class QAction;
class QActionGroup;
class QMenu;
class QPainter;
class QWidget;
class ViewZoom;

namespace platform {
class ImageView;
}

// Paints a colour bar with a painter over a picture or a view: the same
// box, colours and texts as DrawColourBar draws on a canvas.
void PaintColourBar(QPainter& painter, const plotting::ColourBar& bar);

class ColourByAction : public QObject {
    Q_OBJECT
public:
    // `views`: circles, centres and mesh, in that order; `shownView` the
    // index of the view shown, whose menu the context menu is.
    ColourByAction(QWidget* window, plotting::PlotState& state, ViewZoom& zoom,
                   std::vector<platform::ImageView*> views, std::function<int()> shownView);

    // The "Colour By" entry, with its submenu.
    QAction* Action() const { return action_; }
    // The entry of a value in the submenu.
    QAction* ValueAction(plotting::ColourValue value) const;

    // How the circles' values of a whole file are read ahead during its run,
    // with the window alive meanwhile: nothing when the reading was given
    // up. Without it, the file is read at once.
    using RangeReader = std::function<std::optional<plotting::ValueRange>(
        const QString& path, plotting::ColourValue value)>;
    void SetRangeReader(RangeReader read) { readRange_ = std::move(read); }

    // Chooses a view's value (as the menu does).
    void Choose(int view, plotting::ColourValue value);

    // Before a new file runs: the scales of coloured circles and centres,
    // from the whole file read ahead (`between` is asked meanwhile; false
    // when it said no). A coloured mesh gets its scale once its run has
    // read it whole.
    bool StartFile(const QString& path, const std::function<bool()>& between = {});
    // The run of that file has ended: each bar moves to the corner where it
    // covers the least of what was drawn.
    void RunEnded();
    // The picture has moved: the same, when no run is drawing.
    void Moved();

private:
    void ShowFor(int view);
    void PlaceBars();
    std::optional<plotting::ValueRange> RangeOfFile(plotting::ColourValue value);

    plotting::PlotState& state_;
    ViewZoom& zoom_;
    std::vector<platform::ImageView*> views_;
    std::function<int()> shownView_;
    QAction* action_;
    QMenu* menu_;
    QActionGroup* group_;
    std::vector<QAction*> values_;  // in the order of plotting::ColourValue
    RangeReader readRange_;
    QString file_;  // the file started last
};
