// A picture on a window: shows the picture of its canvas at its top left
// corner, and reports clicks and pointer moves in its own pixels. Before
// anything is drawn it shows nothing, and what lies behind it shows through.
#pragma once

#include <QWidget>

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

signals:
    void Clicked();
    void PointerMoved(QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ImageCanvas canvas_;
};

}  // namespace platform
