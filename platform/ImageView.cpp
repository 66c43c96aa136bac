#include "ImageView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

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

void ImageView::ShowPreview(double scale, QPointF offset) {
    if (!canvas_.HasPicture()) return;
    canvas_.BeginAnew();
    previewing_ = true;
    previewScale_ = scale;
    previewOffset_ = offset;
    update();
}

void ImageView::EndPreview() {
    canvas_.EndAnew();
    canvas_.TakeDirty();
    if (!previewing_) return;
    previewing_ = false;
    update();
}

void ImageView::SetMark(std::function<QPainterPath()> outline) {
    mark_ = std::move(outline);
    update();
}

void ImageView::paintEvent(QPaintEvent* event) {
    if (!canvas_.HasPicture()) return;
    QPainter painter(this);
    PaintPicture(painter, event->rect());
    if (mark_) {
        painter.resetTransform();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgb(MarkColor), MarkWidth, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark_());
    }
}

void ImageView::PaintPicture(QPainter& painter, const QRect& dirty) {
    if (previewing_) {
        painter.fillRect(rect(), Qt::white);
        painter.translate(previewOffset_);
        painter.scale(previewScale_, previewScale_);
        painter.drawImage(QPointF(), canvas_.ShownPicture());
        return;
    }
    const QRect area = dirty & QRect(QPoint(), canvas_.ViewSize());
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

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragging_ = false;
    pressedAt_ = lastDragAt_ = event->position().toPoint();
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (pressed_ && (event->buttons() & Qt::LeftButton)) {
        if (!dragging_ &&
            (at - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
        }
        if (dragging_ && at != lastDragAt_) {
            const QPoint delta = at - lastDragAt_;
            lastDragAt_ = at;
            emit Dragged(delta);
        }
    }
    emit PointerMoved(at);
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool click = pressed_ && !dragging_;
    pressed_ = dragging_ = false;
    if (click && rect().contains(event->position().toPoint())) emit Clicked();
}

void ImageView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    emit Wheeled(event->position(), delta);
}

}  // namespace platform
