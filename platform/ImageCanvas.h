// A canvas over a persistent picture (a QImage): the pixel canvas draws
// straight into the picture's rows. On a screen of high density the picture
// has the screen's pixels, so that what is drawn stays crisp; positions and
// sizes are given in view pixels all the same.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <functional>

#include "plotting/HeldBack.h"
#include "plotting/PixelCanvas.h"

namespace platform {

QRgb ToRgb(plotting::TColor color);

// It can hold back what a run draws (see HeldBack.h).
class ImageCanvas : public plotting::PixelCanvas, public plotting::HeldBackCanvas {
public:
    // The picture is made the first time something is drawn, with the size
    // in view pixels that `size` gives at that moment and the density (screen
    // pixels per view pixel) that `ratio` gives.
    explicit ImageCanvas(
        std::function<QSize()> size, std::function<qreal()> ratio = [] { return 1.0; });

    bool HasPicture() const { return !image_.isNull(); }
    // The picture in its own pixels; its device pixel ratio is its density.
    // While drawing is held back, the picture as it was.
    const QImage& Picture() const { return holding_ ? shown_ : image_; }
    // Its size in view pixels.
    QSize ViewSize() const { return viewSize_; }
    // The area drawn since the last call, in view pixels.
    QRect TakeDirty();

    // Drawing anew (at another zoom): what is drawn from now on goes into a
    // new blank picture, while the last one stays to be shown, until EndAnew.
    void BeginAnew();
    void EndAnew();

    bool HoldBack() override;
    bool HoldingBack() const override { return holding_; }
    void ShowHeldBack() override;
    void DropHeldBack() override;
    plotting::PixelRows HeldBackPixels() override;
    bool DrawingAnew() const { return !shown_.isNull(); }
    // The picture to show: the last complete one while drawing anew.
    const QImage& ShownPicture() const { return shown_.isNull() ? image_ : shown_; }

    // While the window is idle, before anything is drawn: makes a blank
    // picture for `view`, the size the view will have, for the first drawing
    // to take if it is of that size. New memory costs a fault for every page;
    // so it is not the first run's preparation that keeps the window from its
    // events.
    void PrepareAhead(QSize view);

    // Before a run: a picture made for a screen of another density is made
    // anew, blank and of the same size in view pixels, when the run first
    // draws on it. Until then it is shown as it is, scaled.
    void FollowScreen();

    // In the numbers' font, smooth, at the picture's density.
    void Numbers(std::span<const plotting::NumberText> numbers, plotting::TColor color) override;

private:
    plotting::PixelRows Rows();
    // A blank picture of `view` pixels at the present density.
    QImage NewPicture(QSize view);

    std::function<QSize()> size_;
    std::function<qreal()> ratio_;
    QImage image_;
    QImage shown_;
    QImage spare_;              // made ahead, blank, for the first picture
    bool holding_ = false;      // shown_ is the picture as it was, held in view
    plotting::PixelRows rows_;  // of image_, as last handed out
    QSize viewSize_;
    bool followScreen_ = false;
};

}  // namespace platform
