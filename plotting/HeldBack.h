// Holding back, for a canvas shown on screen that can: what is drawn from
// HoldBack on is not shown (nor copied or saved) until ShowHeldBack, or is
// dropped by DropHeldBack, and the picture as it was stays in view. The mesh
// stage holds back the triangles it draws while their table is still being
// read, so that a bad record at its end leaves the view as it was.
#pragma once

#include "Canvas.h"

namespace plotting {

class HeldBackCanvas {
public:
    virtual ~HeldBackCanvas() = default;

    // False when the canvas cannot hold back now; it then draws as always.
    virtual bool HoldBack() = 0;
    virtual bool HoldingBack() const = 0;
    virtual void ShowHeldBack() = 0;
    virtual void DropHeldBack() = 0;
    // While holding back, for a canvas of pixels that can: the rows of the
    // picture held back, for lines drawn into it from other threads (each
    // with a PixelCanvas of its own, all in one colour, in any order) while
    // this canvas is neither drawn on nor changed. The whole picture counts
    // as drawn. No bits where the canvas cannot.
    virtual PixelRows HeldBackPixels() { return {}; }
};

// The holding back of `canvas`: its own, where it can hold back; else one
// that never does.
inline HeldBackCanvas& HoldingOf(Canvas& canvas) {
    class Never : public HeldBackCanvas {
    public:
        bool HoldBack() override { return false; }
        bool HoldingBack() const override { return false; }
        void ShowHeldBack() override {}
        void DropHeldBack() override {}
    };
    static Never never;
    auto* holding = dynamic_cast<HeldBackCanvas*>(&canvas);
    return holding != nullptr ? *holding : never;
}

}  // namespace plotting
