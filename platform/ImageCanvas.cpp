#include "ImageCanvas.h"

#include <QPainter>
#include <cmath>
#include <utility>

#include "Fonts.h"
#include "plotting/Labels.h"

namespace platform {

QRgb ToRgb(plotting::TColor color) { return plotting::PixelOf(color); }

ImageCanvas::ImageCanvas(std::function<QSize()> size, std::function<qreal()> ratio)
    : plotting::PixelCanvas([this] { return Rows(); }),
      size_(std::move(size)),
      ratio_(std::move(ratio)) {}

plotting::PixelRows ImageCanvas::Rows() {
    // The rows of the last shape, while the picture is its own still: asked
    // for before every line of a mesh, they rarely change.
    if (!followScreen_ && rows_.Bits != nullptr && image_.isDetached() &&
        image_.constBits() == reinterpret_cast<const uchar*>(rows_.Bits)) {
        return rows_;
    }
    if (followScreen_) {
        followScreen_ = false;
        if (HasPicture() && image_.devicePixelRatio() != ratio_()) image_ = QImage();
    }
    if (image_.isNull()) {
        if (viewSize_.isEmpty()) viewSize_ = size_();
        if (viewSize_.isEmpty()) return {};
        image_ = NewPicture(viewSize_);
    }
    // bits() detaches a picture someone else shares, so drawing never changes
    // a copy taken earlier.
    rows_ = {reinterpret_cast<std::uint32_t*>(image_.bits()),
             image_.bytesPerLine() / static_cast<std::int64_t>(sizeof(QRgb)), image_.width(),
             image_.height(), image_.devicePixelRatio()};
    return rows_;
}

QImage ImageCanvas::NewPicture(QSize view) {
    const qreal ratio = ratio_() > 0 ? ratio_() : 1;
    const QSize pixels(static_cast<int>(std::ceil(view.width() * ratio)),
                       static_cast<int>(std::ceil(view.height() * ratio)));
    if (spare_.size() == pixels && spare_.devicePixelRatio() == ratio) {
        return std::exchange(spare_, QImage());
    }
    spare_ = QImage();
    QImage picture(pixels, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    return picture;
}

void ImageCanvas::PrepareAhead(QSize view) {
    if (HasPicture() || !spare_.isNull() || view.isEmpty()) return;
    spare_ = NewPicture(view);
}

void ImageCanvas::FollowScreen() { followScreen_ = true; }

void ImageCanvas::BeginAnew() {
    if (image_.isNull() || !shown_.isNull()) return;
    shown_ = image_;
    image_ = QImage(shown_.size(), shown_.format());
    image_.setDevicePixelRatio(shown_.devicePixelRatio());
    image_.fill(Qt::white);
}

// A pass drawn anew ends a holding back too: it has wiped what was held.
void ImageCanvas::EndAnew() {
    shown_ = QImage();
    holding_ = false;
}

bool ImageCanvas::HoldBack() {
    if (image_.isNull() || !shown_.isNull()) return false;
    shown_ = image_;  // the next drawing gets a copy of its own
    holding_ = true;
    return true;
}

void ImageCanvas::ShowHeldBack() {
    if (!holding_) return;
    shown_ = QImage();
    holding_ = false;  // what was drawn meanwhile is still to repaint
}

plotting::PixelRows ImageCanvas::HeldBackPixels() {
    if (!holding_) return {};
    // The picture's own pixels (a copy of the one shown, made here), all of
    // it to repaint once shown.
    plotting::PixelCanvas::TouchAll();
    return Rows();
}

void ImageCanvas::DropHeldBack() {
    if (!holding_) return;
    image_ = shown_;
    shown_ = QImage();
    holding_ = false;
    plotting::PixelCanvas::TakeDirty();  // nothing of it was shown
}

void ImageCanvas::Numbers(std::span<const plotting::NumberText> numbers, plotting::TColor color) {
    if (numbers.empty() || Rows().Bits == nullptr) return;
    {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QColor::fromRgb(ToRgb(color)));
        painter.setFont(NumbersFont());
        for (const plotting::NumberText& t : numbers) {
            const plotting::ClearBox box = plotting::ClearBoxOf(t);
            painter.fillRect(QRect(box.Left, box.Top, box.Width, box.Height), Qt::white);
            painter.drawText(QPointF(t.Left, t.Top + plotting::LabelDigitHeight),
                             QString::number(t.Number));
        }
    }
    plotting::PixelCanvas::TouchAll();
}

QRect ImageCanvas::TakeDirty() {
    if (holding_) return {};  // kept until it is shown
    const plotting::PixelArea dirty = plotting::PixelCanvas::TakeDirty();
    if (dirty.Empty()) return {};
    const double ratio = image_.devicePixelRatio();
    if (ratio == 1) {
        return QRect(QPoint(static_cast<int>(dirty.Left), static_cast<int>(dirty.Top)),
                     QPoint(static_cast<int>(dirty.Right), static_cast<int>(dirty.Bottom)));
    }
    // Every view pixel that holds a drawn pixel.
    const auto view = [ratio](std::int64_t v) {
        return static_cast<int>(std::floor(static_cast<double>(v) / ratio));
    };
    return QRect(QPoint(view(dirty.Left), view(dirty.Top)),
                 QPoint(view(dirty.Right), view(dirty.Bottom)));
}

}  // namespace platform
