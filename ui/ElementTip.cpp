#include "ElementTip.h"

#include <QHelpEvent>
#include <QLocale>
#include <QToolTip>
#include <algorithm>
#include <exception>

#include "platform/ImageView.h"
#include "plotting/UnderPointer.h"

ElementTip::ElementTip(QObject* parent, plotting::PlotState& state,
                       std::vector<platform::ImageView*> views)
    : QObject(parent), state_(state), views_(std::move(views)) {
    for (platform::ImageView* view : views_) view->installEventFilter(this);
}

QString ElementTip::TextAt(int view, QPoint position) {
    // A mesh held back while it is read shows none of it yet.
    if (views_[static_cast<std::size_t>(view)]->Canvas().HoldingBack()) return {};
    // An index that cannot be built now (no memory, no thread) leaves the
    // look-up to search one by one.
    try {
        plotting::KeepIndexed(state_);
    } catch (const std::exception&) {
    }
    const std::optional<plotting::Element> element =
        plotting::ElementAt(state_, view, position.x(), position.y());
    if (!element) return {};
    const std::string separator = QLocale().decimalPoint().toStdString();
    return QString::fromStdString(plotting::DescribeElement(state_, *element, separator));
}

bool ElementTip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return false;
    const auto found = std::find(views_.begin(), views_.end(), watched);
    if (found == views_.end()) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = TextAt(static_cast<int>(found - views_.begin()), help->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, *found);
    }
    return true;
}
