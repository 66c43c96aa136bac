// A canvas over a persistent picture (a QImage): the pixel canvas draws
// straight into the picture's rows.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <functional>

#include "plotting/PixelCanvas.h"

namespace platform {

QRgb ToRgb(plotting::TColor color);

class ImageCanvas : public plotting::PixelCanvas {
public:
    // The picture is made the first time something is drawn, with the size
    // that `size` gives at that moment.
    explicit ImageCanvas(std::function<QSize()> size);

    bool HasPicture() const { return !image_.isNull(); }
    const QImage& Picture() const { return image_; }
    // The area drawn since the last call, in picture pixels.
    QRect TakeDirty();

private:
    plotting::PixelRows Rows();

    std::function<QSize()> size_;
    QImage image_;
};

}  // namespace platform
