#include "ImageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

ImageView::ImageView(QWidget* parent)
    : QWidget(parent), canvas_([this] { return size(); }, [this] { return devicePixelRatioF(); }) {
    setMouseTracking(true);  // pointer moves are reported without a pressed button
}

void ImageView::ShowDrawing() {
    const QRect dirty = canvas_.TakeDirty();
    if (dirty.isEmpty()) return;
    // Once the picture covers the view, nothing behind it needs painting first.
    const bool covered = QRect(QPoint(), canvas_.ViewSize()).contains(rect());
    if (covered != testAttribute(Qt::WA_OpaquePaintEvent)) {
        setAttribute(Qt::WA_OpaquePaintEvent, covered);
    }
    update(dirty);
}

void ImageView::paintEvent(QPaintEvent* event) {
    if (!canvas_.HasPicture()) return;
    QPainter painter(this);
    const QRect area = event->rect() & QRect(QPoint(), canvas_.ViewSize());
    const QImage& picture = canvas_.Picture();
    const qreal ratio = picture.devicePixelRatio();
    if (ratio == 1) {
        painter.drawImage(area, picture, area);
        return;
    }
    // The picture's own pixels for the area: one to one on a screen of the
    // same density, scaled on another.
    const QRectF source(area.x() * ratio, area.y() * ratio, area.width() * ratio,
                        area.height() * ratio);
    painter.drawImage(QRectF(area), picture, source);
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    emit PointerMoved(event->position().toPoint());
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked();
    }
}

}  // namespace platform
