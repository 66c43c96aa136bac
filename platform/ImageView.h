// A picture on a window: shows the picture of its canvas at its top left
// corner, and reports clicks, drags, wheel turns and pointer moves in its own
// pixels. Before anything is drawn it shows nothing, and what lies behind it
// shows through. While its picture is being drawn anew (at another zoom) it
// shows the last one moved and scaled as a preview. A line of advice and the
// rubber band of a Shift+drag are shown over the picture, never drawn on it.
#pragma once

#include <QPainterPath>
#include <QWidget>
#include <functional>

#include "ImageCanvas.h"

class QPainter;

namespace platform {

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    ImageCanvas& Canvas() { return canvas_; }
    const ImageCanvas& Canvas() const { return canvas_; }
    // Schedules a repaint of what was drawn since the last call.
    void ShowDrawing();

    // While the canvas draws anew: the last picture, each of its points p
    // shown at p * scale + offset.
    void ShowPreview(double scale, QPointF offset);
    // Shows the new picture once it is complete.
    void EndPreview();
    bool Previewing() const { return previewing_; }

    // An outline over the picture, never on its canvas, in a colour the
    // picture never has: `outline` gives it in the view's pixels at every
    // paint, so that it follows the picture as it moves. An empty function
    // shows none.
    static constexpr QRgb MarkColor = 0xFF8C00;
    static constexpr int MarkWidth = 2;
    void SetMark(std::function<QPainterPath()> outline);
    bool HasMark() const { return static_cast<bool>(mark_); }

    // A line of advice shown over the middle of the picture, not part of it
    // (a saved or copied picture never holds it); empty for none.
    void SetHint(const QString& text);
    const QString& Hint() const { return hint_; }
    // Where the hint is shown, in the view's pixels; empty without one.
    QRect HintRect() const;

    // What the view's owner paints over the picture (a colour bar): on the
    // screen over it, and into what is copied or saved of it, with
    // `onScreen` false there. An empty function paints nothing.
    using Decoration = std::function<void(QPainter& painter, bool onScreen)>;
    void SetDecoration(Decoration paint);
    // The picture with the decoration painted over it: what a copy or a
    // saved picture holds.
    QImage DecoratedPicture() const;

signals:
    // A press and release of the left button that moved less than the
    // platform's drag distance.
    void Clicked();
    // The pointer moved with the left button held, beyond that distance: by
    // `delta` since the last report.
    void Dragged(QPoint delta);
    // The same with Shift held at the press: a box, shown by a rubber band
    // while the button is held, and reported when it is released: from the
    // pixel where the drag began to the one where it ended.
    void BoxDragged(QRect box);
    void PointerMoved(QPoint position);
    // The wheel, or a touchpad's scrolling, in eighths of a degree.
    void Wheeled(QPointF position, int angleDelta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void PaintPicture(QPaintEvent* event);
    void PaintOverlay();

    ImageCanvas canvas_;
    QPoint pressedAt_;
    QPoint lastDragAt_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool previewing_ = false;
    double previewScale_ = 1;
    QPointF previewOffset_;
    std::function<QPainterPath()> mark_;
    QString hint_;
    Decoration decoration_;
    bool boxing_ = false;  // a drag that began with Shift held
    QRect band_;           // the box of that drag so far
};

}  // namespace platform
