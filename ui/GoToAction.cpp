/*
 * Takes the user to an element or a point, typed in a dialog or given by an answerer. Ask passes
 * each text to Go, which parses it, finds the target, shows the right view, marks the target and
 * moves the zoom there. A message returned by Go means that nothing moved, and the user is asked
 * again. The mark lasts until the timer or the next mark removes it.
 */
#include "GoToAction.h"

#include <QAction>
#include <QLocale>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

#include "GoToDialog.h"
#include "ViewZoom.h"
#include "platform/ImageView.h"
#include "platform/Runtime.h"

GoToAction::GoToAction(QWidget* window, plotting::PlotState& state, ViewZoom& zoom,
                       std::vector<platform::ImageView*> views, std::function<int()> shownView,
                       std::function<void(int)> showView)
    : QObject(window),
      window_(window),
      state_(state),
      zoom_(zoom),
      views_(std::move(views)),
      shownView_(std::move(shownView)),
      showView_(std::move(showView)),
      action_(new QAction(QStringLiteral("Go To") + QChar(0x2026), window)),
      markTimer_(new QTimer(this)) {
    action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    action_->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action_);
    connect(action_, &QAction::triggered, this,
            [this] { platform::RunHandler([this] { Ask(); }); });
    markTimer_->setSingleShot(true);
    markTimer_->setTimerType(Qt::PreciseTimer);  // two seconds, not a coarse timer's 1.9
    markTimer_->setInterval(MarkMilliseconds);
    connect(markTimer_, &QTimer::timeout, this, [this] { Unmark(); });
}

void GoToAction::Ask() {
    if (answer_) {
        QString message;
        // Each refusal's message is handed to the next question; the loop ends when Go returns an
        // empty one or the answerer gives nothing.
        while (const std::optional<QString> text = answer_(message)) {
            message = Go(*text);
            if (message.isEmpty()) return;
        }
        return;
    }
    // A run in progress halts here while the dialog is open.
    GoToDialog dialog(window_, [this](const QString& text) { return Go(text); });
    dialog.SetText(last_);
    dialog.exec();
}

QString GoToAction::Go(const QString& text) {
    const int shown = shownView_();
    const std::string separator = QLocale().decimalPoint().toStdString();
    const std::optional<plotting::GoToRequest> request =
        plotting::ParseGoTo(text.toStdString(), shown, separator);
    if (!request) {
        return QStringLiteral("Type circle, node or triangle and a number, or a point %1.")
            .arg(separator == "," ? QStringLiteral("x; y") : QStringLiteral("x, y"));
    }
    // Before anything is drawn, the first view's own size stands in for the drawing's.
    const QSize size = state_.Drawn ? QSize(state_.Width, state_.Height) : views_.front()->size();
    const plotting::GoToResult result = plotting::FindGoToTarget(
        state_, *request, shown, size.width(), size.height(), ViewZoom::FitMargin);
    if (!result.Target) return QString::fromStdString(result.Message);

    const plotting::GoToTarget& target = *result.Target;
    // Set only once a target is found, so a refused text does not replace the one offered next
    // time.
    last_ = text.trimmed();
    if (target.View >= 0 && target.View != shown) showView_(target.View);
    // Marked on every view that shows such an element.
    std::vector<int> marked{0, 1, 2};
    if (!request->IsPoint) {
        // A circle is marked on views 0 and 1, a node or triangle on view 2 alone; a point keeps
        // all three.
        const bool circle = request->Target.Type == plotting::Element::Kind::Circle;
        marked = circle ? std::vector<int>{0, 1} : std::vector<int>{2};
    }
    Mark(target.Mark, marked);
    zoom_.ShowAt(target.X, target.Y, target.Scale);
    return {};
}

void GoToAction::Mark(const plotting::GoToMark& mark, const std::vector<int>& views) {
    // The new mark may cover fewer views: after a point on all three, a circle would leave the old
    // function set on the mesh view.
    Unmark();
    mark_ = mark;
    markedRun_ = state_.RunSerial;
    for (const int index : views) {
        platform::ImageView* view = views_[static_cast<std::size_t>(index)];
        // The function keeps no outline of its own: each call works it out from the current View
        // and widget size, so it fits the view after a zoom or a resize.
        view->SetMark([this, view] {
            QPainterPath path;
            if (state_.RunSerial != markedRun_) return path;  // another file's element
            for (const auto& line :
                 plotting::MarkOutline(mark_, state_.View, view->width(), view->height())) {
                path.moveTo(line.front().X, line.front().Y);
                for (std::size_t i = 1; i < line.size(); ++i) path.lineTo(line[i].X, line[i].Y);
            }
            return path;
        });
    }
    // Unmark has stopped the timer, so a mark set 1.5 seconds after another still gets its full
    // two seconds.
    markTimer_->start();
}

void GoToAction::Unmark() {
    markTimer_->stop();
    for (platform::ImageView* view : views_) {
        if (view->HasMark()) view->SetMark({});
    }
}
