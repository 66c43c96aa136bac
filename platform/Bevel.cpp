/*
 * Paints a two-pixel line, light beside dark, along one edge of the widget, from its size and
 * palette at the time of painting.
 */
#include "Bevel.h"

#include <QPainter>

namespace platform {

Bevel::Bevel(Edge edge, QWidget* parent) : QWidget(parent), edge_(edge) {
    // Clicks on a bevel stay with the bevel.
    setAttribute(Qt::WA_NoMousePropagation);
}

void Bevel::paintEvent(QPaintEvent*) {
    // A raised line: a highlight followed by a shadow.
    QPainter painter(this);
    const QColor light = Qt::white;
    const QColor shadow = palette().color(QPalette::Dark);
    const int w = width(), h = height();
    switch (edge_) {
        case Edge::Top:
            painter.setPen(light);
            // Both end points are drawn, so w - 1 reaches the last pixel.
            painter.drawLine(0, 0, w - 1, 0);
            painter.setPen(shadow);
            painter.drawLine(0, 1, w - 1, 1);
            break;
        case Edge::Left:
            painter.setPen(light);
            painter.drawLine(0, 0, 0, h - 1);
            painter.setPen(shadow);
            painter.drawLine(1, 0, 1, h - 1);
            break;
        case Edge::Right:
            painter.setPen(light);
            // Counted back from the width: at w = 10 the highlight is column 8 and the shadow
            // column 9, the last one.
            painter.drawLine(w - 2, 0, w - 2, h - 1);
            painter.setPen(shadow);
            painter.drawLine(w - 1, 0, w - 1, h - 1);
            break;
    }
}

}  // namespace platform
