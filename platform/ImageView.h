// A picture on a window: shows the picture of its canvas at its top left
// corner, and reports clicks, drags, wheel turns and pointer moves in its own
// pixels. Before anything is drawn it shows nothing, and what lies behind it
// shows through. While its picture is being drawn anew (at another zoom) it
// shows the last one moved and scaled as a preview.
#pragma once

#include <QPainterPath>
#include <QWidget>
#include <functional>

#include "ImageCanvas.h"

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

signals:
    // A press and release of the left button that moved less than the
    // platform's drag distance.
    void Clicked();
    // The pointer moved with the left button held, beyond that distance: by
    // `delta` since the last report.
    void Dragged(QPoint delta);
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
    ImageCanvas canvas_;
    QPoint pressedAt_;
    QPoint lastDragAt_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool previewing_ = false;
    double previewScale_ = 1;
    QPointF previewOffset_;
    std::function<QPainterPath()> mark_;

    void PaintPicture(QPainter& painter, const QRect& area);
};

}  // namespace platform
