/*
 * Shows the canvas's picture and turns mouse events into signals. What is drawn on the canvas
 * reaches the screen when ShowDrawing takes the changed area and schedules a paint of it; the
 * paint puts the picture down first, or its scaled preview, and then the decoration, mark, hint
 * and rubber band. These overlays are kept as members of the view and painted afresh each time, so
 * changing one needs only an update and leaves the canvas alone. A press starts a gesture, whose
 * flags last until the left button is released.
 */
#include "ImageView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QStyleOptionRubberBand>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace platform {

namespace {

// The box of pixels with corners a and b, whichever way it was dragged.
QRect Box(QPoint a, QPoint b) {
    // Both corners belong to the box: (5, 9) and (2, 3) give left 2, top 3, width 4 and height 7.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

}  // namespace

// The canvas calls these two functions when it needs a picture, so it gets the view's size and
// density of that moment, not those at construction.
ImageView::ImageView(QWidget* parent)
    : QWidget(parent), canvas_([this] { return size(); }, [this] { return devicePixelRatioF(); }) {
    setMouseTracking(true);  // pointer moves are reported without a pressed button
}

void ImageView::ShowDrawing() {
    const QRect dirty = canvas_.TakeDirty();
    if (dirty.isEmpty()) return;
    // Once the picture covers the view, nothing behind it needs painting first.
    const bool covered = QRect(QPoint(), canvas_.ViewSize()).contains(rect());
    // The attribute tells Qt to skip painting the background, which is right only while the
    // picture fills the whole view; elsewhere what lies behind must still show.
    if (covered != testAttribute(Qt::WA_OpaquePaintEvent)) {
        setAttribute(Qt::WA_OpaquePaintEvent, covered);
    }
    update(dirty);
}

// May be called again while a preview is shown: BeginAnew then does nothing, so the last complete
// picture stays and only its place changes. With scale 2 and offset (-100, -50), the picture's
// point (80, 40) appears at (60, 30).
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
    // After EndAnew, because TakeDirty gives up nothing while drawing is held back. The area
    // itself is not needed, as the end of a preview repaints the whole view.
    canvas_.TakeDirty();
    if (!previewing_) return;
    previewing_ = false;
    update();
}

void ImageView::SetMark(std::function<QPainterPath()> outline) {
    mark_ = std::move(outline);
    update();
}

void ImageView::SetHint(const QString& text) {
    if (text == hint_) return;
    // Measured before the text changes, so that a shorter hint also wipes the ends of a longer
    // one.
    const QRect old = HintRect();
    hint_ = text;
    update(old | HintRect());
}

QRect ImageView::HintRect() const {
    if (hint_.isEmpty()) return {};
    // The text in a box a little larger, in the middle of the view.
    const QSize text = fontMetrics().size(Qt::TextSingleLine, hint_);
    // With a font 16 pixels high the pad is 8, and the box is 32 pixels wider and 16 higher than
    // the text.
    const int pad = fontMetrics().height() / 2;
    QRect box(QPoint(), text + QSize(4 * pad, 2 * pad));
    box.moveCenter(rect().center());
    return box;
}

void ImageView::SetDecoration(Decoration paint) {
    decoration_ = std::move(paint);
    update();
}

QImage ImageView::DecoratedPicture() const {
    // A shared copy: the painter detaches it when it begins, so the decoration never gets into the
    // canvas's own picture.
    QImage picture = canvas_.Picture();
    if (decoration_ && !picture.isNull()) {
        QPainter painter(&picture);
        decoration_(painter, false);
    }
    return picture;
}

void ImageView::paintEvent(QPaintEvent* event) {
    // PaintPicture's painter is gone when this returns, as it must be before PaintOverlay opens
    // another on the same widget.
    PaintPicture(event);
    PaintOverlay();
}

void ImageView::PaintOverlay() {
    if (hint_.isEmpty() && band_.isNull() && !mark_ && !decoration_) return;
    QPainter painter(this);
    if (decoration_ && canvas_.HasPicture()) {
        painter.save();
        decoration_(painter, true);
        painter.restore();
    }
    if (mark_ && canvas_.HasPicture()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgb(MarkColor), MarkWidth, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark_());
        painter.restore();
    }
    if (!hint_.isEmpty()) {
        // As a tool tip looks: it is advice about the view, not part of it.
        const QPalette colours = QToolTip::palette();
        const QRect box = HintRect();
        painter.fillRect(box, colours.color(QPalette::ToolTipBase));
        painter.setPen(colours.color(QPalette::ToolTipText));
        // An outline reaches one pixel beyond its rectangle's width and height; drawn one smaller,
        // it stays within HintRect, the area SetHint repaints.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawText(box, Qt::AlignCenter, hint_);
    }
    if (!band_.isNull()) {
        QStyleOptionRubberBand band;
        band.initFrom(this);
        band.shape = QRubberBand::Rectangle;
        band.opaque = false;
        band.rect = band_;
        style()->drawControl(QStyle::CE_RubberBand, &band, &painter, this);
    }
}

void ImageView::PaintPicture(QPaintEvent* event) {
    if (!canvas_.HasPicture()) return;
    QPainter painter(this);
    if (previewing_) {
        // The moved and scaled picture may leave parts of the view uncovered, and these look like
        // blank picture.
        painter.fillRect(rect(), Qt::white);
        painter.translate(previewOffset_);
        painter.scale(previewScale_, previewScale_);
        painter.drawImage(QPointF(), canvas_.ShownPicture());
        return;
    }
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
    // At a density of 1.5, an area at x 10 and 20 wide is taken from the picture's pixels at x 15,
    // 30 wide.
    painter.drawImage(QRectF(area), picture, source);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragging_ = false;
    // Shift counts only here: letting go of it during the drag still gives a box.
    boxing_ = event->modifiers().testFlag(Qt::ShiftModifier);
    pressedAt_ = lastDragAt_ = event->position().toPoint();
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (pressed_ && (event->buttons() & Qt::LeftButton)) {
        // Once set, this lasts until the release, so a drag that returns to its start is not taken
        // for a click.
        if (!dragging_ &&
            (at - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
        }
        if (dragging_ && boxing_) {
            if (!band_.isNull()) update(band_.adjusted(-1, -1, 1, 1));
            band_ = Box(pressedAt_, at);
            update(band_.adjusted(-1, -1, 1, 1));
        } else if (dragging_ && at != lastDragAt_) {
            // The first delta is counted from the press and so includes the way to the drag
            // distance; the deltas add up to the pointer's whole path.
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
    const bool box = pressed_ && dragging_ && boxing_;
    // Cleared before the signals go out, so that a receiver that runs an event loop of its own
    // finds no gesture still open.
    pressed_ = dragging_ = boxing_ = false;
    if (!band_.isNull()) {
        update(band_.adjusted(-1, -1, 1, 1));
        band_ = QRect();
    }
    if (box) emit BoxDragged(Box(pressedAt_, event->position().toPoint()));
    if (click && rect().contains(event->position().toPoint())) emit Clicked();
}

void ImageView::wheelEvent(QWheelEvent* event) {
    // Purely sideways scrolling has no vertical part and is left to the parent widget.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    emit Wheeled(event->position(), delta);
}

}  // namespace platform
