/*
 * Draws a histogram owned elsewhere as a row of clickable bars, with a caption above and edge
 * labels below. Painting, clicks and tooltips take their columns from BarRect, so what is hit
 * matches what is drawn. A click or an arrow key ends in ChooseBar, which keeps the choice,
 * repaints and emits BarChosen. The bar indices run along Counts, and bar b lies between Edges[b]
 * and Edges[b + 1], so Edges must hold one entry more than Counts.
 */
#include "HistogramView.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

const QColor BarColour(0x46, 0x82, 0xB4);     // steel blue
const QColor ChosenColour(0xFF, 0x8C, 0x00);  // the orange of Go To's mark

}  // namespace

QString ShortNumber(double value, int digits) {
    // General format with `digits` significant digits, whatever the locale: with 3 digits 1234567
    // gives 1.23e+06 and 0.5 stays 0.5. The text has no terminating null, hence the length passed
    // on below.
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits).ptr;
    return QString::fromLatin1(text, static_cast<int>(end - text));
}

HistogramView::HistogramView(QString title, QWidget* parent)
    : QWidget(parent), title_(std::move(title)) {
    // Without a focus policy the widget would get no arrow keys; this one takes focus by Tab and
    // by click.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title_);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

// Keeps the pointer, not a copy: the histogram must live until another, or null, is set. The
// choice is dropped because its index belonged to the bars shown before.
void HistogramView::SetHistogram(const plotting::Histogram* histogram) {
    histogram_ = histogram;
    chosen_ = -1;
    update();
}

QString HistogramView::Caption() const {
    if (histogram_ == nullptr || histogram_->Counts.empty()) return title_;
    return title_ + (histogram_->Logarithmic ? QStringLiteral(", logarithmic scale")
                                             : QStringLiteral(", linear scale"));
}

// Leaves one line of text above for the caption and one below for the edge labels; paintEvent
// places both by the same font height.
QRect HistogramView::PlotArea() const {
    const int line = fontMetrics().height();
    return rect().adjusted(8, line + 8, -8, -(line + 6));
}

QRect HistogramView::BarRect(int bar) const {
    if (histogram_ == nullptr || bar < 0 || bar >= static_cast<int>(histogram_->Counts.size())) {
        return {};
    }
    const QRect area = PlotArea();
    const auto bars = static_cast<int>(histogram_->Counts.size());
    // Both sides come from the same rounded-down formula, so neighbours meet without gap or
    // overlap: 3 bars over 100 pixels start at 0, 33 and 66 and are 33, 33 and 34 wide.
    const int left = area.left() + area.width() * bar / bars;
    const int right = area.left() + area.width() * (bar + 1) / bars;
    // A QRect made of two points includes both corners, hence the 1 taken off the right.
    return QRect(QPoint(left, area.top()), QPoint(right - 1, area.bottom()));
}

int HistogramView::BarAt(QPoint point) const {
    if (histogram_ == nullptr) return -1;
    // Tests the column's full height, so a click or tooltip above a short bar still finds it.
    for (int bar = 0; bar < static_cast<int>(histogram_->Counts.size()); ++bar) {
        if (BarRect(bar).contains(point)) return bar;
    }
    return -1;
}

void HistogramView::ChooseBar(int bar) {
    // Also turns away the -1 that BarAt gives for a miss. Choosing the bar already chosen emits
    // the signal again.
    if (histogram_ == nullptr || bar < 0 || bar >= static_cast<int>(histogram_->Counts.size()) ||
        histogram_->Counts[static_cast<std::size_t>(bar)] == 0) {
        return;
    }
    chosen_ = bar;
    update();
    emit BarChosen(bar);
}

void HistogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = PlotArea();
    const int line = fontMetrics().height();
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(8, 4, width() - 16, line), Qt::AlignLeft | Qt::AlignVCenter, Caption());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    // Must return before the code below, which takes the largest count and the first and last
    // edges and needs them to exist.
    if (histogram_ == nullptr || histogram_->Counts.empty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("none"));
        return;
    }
    const std::int64_t most =
        *std::max_element(histogram_->Counts.begin(), histogram_->Counts.end());
    for (int bar = 0; bar < static_cast<int>(histogram_->Counts.size()); ++bar) {
        const std::int64_t count = histogram_->Counts[static_cast<std::size_t>(bar)];
        // Skipped before the division by `most`, which is 0 when every count is.
        if (count == 0) continue;
        // A bar of a few among millions still shows, and can be clicked.
        const QRect column = BarRect(bar);
        // With 200 pixels for a tallest count of 1000000, a count of 3 comes to 0 pixels and is
        // raised to 2.
        const int height =
            std::max(2, static_cast<int>(static_cast<double>(area.height()) *
                                         static_cast<double>(count) / static_cast<double>(most)));
        // bottom() is the last row inside the area, so the 1 added makes the bar end on it. One
        // pixel of the column's width is left as a gap, unless the bar would vanish.
        const QRect shape(column.left(), area.bottom() - height + 1,
                          std::max(1, column.width() - 1), height);
        painter.fillRect(shape, bar == chosen_ ? ChosenColour : BarColour);
    }
    // The ends of the range below, edges between them where they fit (the
    // powers of ten of a logarithmic scale), and the tallest bar's count.
    painter.setPen(palette().color(QPalette::Text));
    const QRect below(area.left(), area.bottom() + 3, area.width(), line);
    const QString first = ShortNumber(histogram_->Edges.front());
    const QString last = ShortNumber(histogram_->Edges.back());
    painter.drawText(below, Qt::AlignLeft, first);
    painter.drawText(below, Qt::AlignRight, last);
    const int gap = fontMetrics().horizontalAdvance(QLatin1Char('0')) * 2;
    // `free` is the leftmost x the next label may start at, `end` the rightmost it may reach; both
    // keep two digits' width away from the outer labels.
    int free = area.left() + fontMetrics().horizontalAdvance(first) + gap;
    const int end = area.right() - fontMetrics().horizontalAdvance(last) - gap;
    for (std::size_t e = 1; e + 1 < histogram_->Edges.size(); ++e) {
        const double edge = histogram_->Edges[e];
        // On a logarithmic scale 1000 (log10 of 3) is labelled and 2000 (about 3.3) is not. The
        // tolerance allows for rounding in the edge and its logarithm.
        if (histogram_->Logarithmic &&
            std::fabs(std::log10(edge) - std::round(std::log10(edge))) > 1e-9) {
            continue;
        }
        const QString text = ShortNumber(edge);
        const int width = fontMetrics().horizontalAdvance(text);
        const int x = BarRect(static_cast<int>(e)).left();
        if (x - width / 2 < free || x + width / 2 > end) continue;
        painter.drawLine(x, area.bottom() + 1, x, area.bottom() + 3);
        painter.drawText(QRect(x - width / 2, below.top(), width, line), Qt::AlignCenter, text);
        // A label 30 wide at x 100 with a gap of 12 moves `free` to 127; the next of that width at
        // x 140 would start at 125 and is left out.
        free = x + width / 2 + gap;
    }
    painter.drawText(QRect(8, 4, width() - 16, line), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("tallest: %1").arg(most));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void HistogramView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) ChooseBar(BarAt(event->position().toPoint()));
    QWidget::mousePressEvent(event);
}

void HistogramView::keyPressEvent(QKeyEvent* event) {
    if (histogram_ == nullptr || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The next bar that holds something, that way.
    const int step = event->key() == Qt::Key_Left ? -1 : 1;
    const auto bars = static_cast<int>(histogram_->Counts.size());
    // With nothing chosen the search starts just outside the row, so Right finds the first filled
    // bar and Left the last. For counts 4, 0, 0, 2 with bar 0 chosen, Right goes to bar 3; another
    // Right finds nothing and keeps the choice.
    int bar = chosen_ < 0 ? (step > 0 ? -1 : bars) : chosen_;
    for (bar += step; bar >= 0 && bar < bars; bar += step) {
        if (histogram_->Counts[static_cast<std::size_t>(bar)] > 0) {
            ChooseBar(bar);
            break;
        }
    }
}

bool HistogramView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int bar = BarAt(help->pos());
    if (bar < 0) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const auto b = static_cast<std::size_t>(bar);
    // The text holds only while the pointer stays in the bar's column, given as the last argument.
    QToolTip::showText(
        help->globalPos(),
        QStringLiteral("%1 to %2: %3")
            .arg(ShortNumber(histogram_->Edges[b]), ShortNumber(histogram_->Edges[b + 1]))
            .arg(histogram_->Counts[b]),
        this, BarRect(bar));
    return true;
}
