#include "ImageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

ImageView::ImageView(QWidget* parent) : QWidget(parent), canvas_([this] { return size(); }) {
    setMouseTracking(true);  // pointer moves are reported without a pressed button
}

void ImageView::ShowDrawing() {
    const QRect dirty = canvas_.TakeDirty();
    if (dirty.isEmpty()) return;
    // Once the picture covers the view, nothing behind it needs painting first.
    const bool covered = canvas_.Picture().rect().contains(rect());
    if (covered != testAttribute(Qt::WA_OpaquePaintEvent)) {
        setAttribute(Qt::WA_OpaquePaintEvent, covered);
    }
    update(dirty);
}

void ImageView::paintEvent(QPaintEvent* event) {
    if (!canvas_.HasPicture()) return;
    QPainter painter(this);
    const QRect area = event->rect() & canvas_.Picture().rect();
    painter.drawImage(area, canvas_.Picture(), area);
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
