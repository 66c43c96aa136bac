// A word over a view whose picture shows nothing of the file the run was
// given: "Nothing of this file is in view. Ctrl+F fits it." A file meshed in
// millimetres, or a packing far from the origin, opens at the designed scale
// around (1, 0), where the views show nothing of it. The hint is shown over
// the view (never part of its picture) until the next zoom, pan or file.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <vector>

#include "plotting/PlotState.h"

namespace platform {
class ImageView;
}

class DataHint : public QObject {
    Q_OBJECT
public:
    // `views`: circles, centres and mesh view, in that order.
    DataHint(QObject* parent, const plotting::PlotState& state,
             std::vector<platform::ImageView*> views);

    static QString Text();

    // A new file's run begins: no hint, and its views are judged as it draws.
    void FileBegins();
    // The mapping has changed: the hint goes, and comes no more for this
    // file (whoever moves the views knows how).
    void Moved();
    // At a frame of a run: what has been drawn so far is judged now and then,
    // rarely enough that it costs the run next to nothing.
    void Progress();
    // The run has ended (read to the end of its file, stopped or failed):
    // what it drew is judged.
    void RunEnded();

    // Whether view `view` (0 circles, 1 centres, 2 mesh) of what the run in
    // `state` has drawn so far is worth the hint: it has data, and that lies
    // wholly outside the view, or spans less than two view pixels where
    // fitting the data shows it larger.
    static bool Needed(const plotting::PlotState& state, int view);

private:
    void Judge();
    void Clear();

    const plotting::PlotState& state_;
    std::vector<platform::ImageView*> views_;
    bool armed_ = false;         // the views are still at the file's first mapping
    QElapsedTimer sinceJudged_;  // during a run
    qint64 judgeEvery_ = 0;      // milliseconds
};
