#include "ImageCanvas.h"

#include <utility>

namespace platform {

QRgb ToRgb(plotting::TColor color) { return plotting::PixelOf(color); }

ImageCanvas::ImageCanvas(std::function<QSize()> size)
    : plotting::PixelCanvas([this] { return Rows(); }), size_(std::move(size)) {}

plotting::PixelRows ImageCanvas::Rows() {
    if (image_.isNull()) {
        const QSize size = size_();
        if (size.isEmpty()) return {};
        image_ = QImage(size, QImage::Format_RGB32);
        image_.fill(Qt::white);
    }
    // bits() detaches a picture someone else shares, so drawing never changes
    // a copy taken earlier.
    return {reinterpret_cast<std::uint32_t*>(image_.bits()),
            image_.bytesPerLine() / static_cast<std::int64_t>(sizeof(QRgb)), image_.width(),
            image_.height()};
}

QRect ImageCanvas::TakeDirty() {
    const plotting::PixelArea dirty = plotting::PixelCanvas::TakeDirty();
    if (dirty.Empty()) return {};
    return QRect(QPoint(static_cast<int>(dirty.Left), static_cast<int>(dirty.Top)),
                 QPoint(static_cast<int>(dirty.Right), static_cast<int>(dirty.Bottom)));
}

}  // namespace platform
