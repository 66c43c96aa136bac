// A canvas that writes its shapes as a vector picture, SVG or PDF, in view
// units (one view pixel is one SVG user unit or one PDF point). Its geometry
// is either the true one, for documents: circles and mesh lines where the
// view's mapping puts them before it rounds to pixels, each coordinate the
// shortest plain decimal that reads back as the same double, and nothing
// that lies wholly outside the view; or that of the pixel canvas, the
// screen's picture: a box (X1, Y1, X2, Y2) covers X1..X2 in continuous
// units. Either way the pen's 1-unit rim lies inside a shape's edge, a line
// joins the centres of the pixels its ends round to (half a unit on), and
// the frames, the axis and the numbers lie on whole pixels. A line drawn
// twice (a mesh edge that two triangles share) is written once. The document
// is written as the shapes come, in pieces, never held whole.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Canvas.h"
#include "VtkFile.h"

namespace plotting {

class VectorCanvas : public Canvas {
public:
    enum class Format { Svg, Pdf };
    enum class Geometry { True, Pixels };

    // With `numbers`, the document may hold numbers (Numbers) and texts
    // (Text), in a standard sans-serif font; a PDF made without names no font and
    // leaves them out.
    VectorCanvas(Format format, std::int32_t width, std::int32_t height, const ByteSink& write,
                 bool numbers = false, Geometry geometry = Geometry::Pixels);
    ~VectorCanvas() override;
    VectorCanvas(const VectorCanvas&) = delete;
    VectorCanvas& operator=(const VectorCanvas&) = delete;

    // Ends the document; nothing may be drawn after.
    void Finish();

    void SetPenColor(TColor color) override { pen_ = color; }
    void SetBrushColor(TColor color) override { brush_ = color; }
    void SetBrushStyle(BrushStyle style) override { brushStyle_ = style; }
    void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void WideEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) override;
    void WideLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) override;
    void Numbers(std::span<const NumberText> numbers, TColor color) override;
    // Also left out of a PDF made without `numbers`.
    void Text(std::int32_t left, std::int32_t baseline, std::string_view text,
              TColor color) override;
    bool KeepsFirstOfEachLine() const override { return true; }
    void TrueCircle(double x, double y, double r) override;
    void TrueLine(double x0, double y0, double x1, double y1) override;
    // A square of one unit filled with the pen's colour, as the pixel is.
    void Dot(std::int64_t x, std::int64_t y) override;

private:
    // Appends the pieces to the document.
    template <typename... Pieces>
    void Put(const Pieces&... pieces) {
        (pending_.append(std::string_view(pieces)), ...);
        Flushed();
    }
    void Flushed();
    void EndLines();
    void Shape(bool ellipse, double x1, double y1, double x2, double y2);
    template <typename Writer>
    void WriteEllipse(double cx, double cy, double rx, double ry, const Writer& number);
    bool WriteLargeCircle(double cx, double cy, double r);
    void BeginLine();
    void Segment(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    std::string Colour(TColor color, bool stroke) const;

    Format format_;
    std::int32_t width_, height_;
    const ByteSink& write_;
    std::string pending_;
    std::string line_;               // a line's text, made again for each
    std::uint64_t written_ = 0;      // bytes of the document so far
    std::uint64_t streamStart_ = 0;  // PDF: where the page's content begins
    TColor pen_ = 0x000000;
    TColor brush_ = clWhite;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    std::int64_t penX_ = 0, penY_ = 0;
    bool inLines_ = false;
    TColor linesColour_ = 0;
    std::size_t linesInElement_ = 0;
    // Where the last true line written ended, when the next may go on from
    // there in the same path.
    bool chained_ = false;
    double chainX_ = 0, chainY_ = 0;
    // The lines written so far, to write each once. A short line that starts
    // inside the view is kept among a few ends beside its start pixel, in the
    // pixels' order: a mesh is drawn a neighbourhood at a time, so the lines
    // it draws again are found in memory just used. Any other line whose ends
    // fit in 16 bits is packed into one word in a flat table; the rest go to
    // a set of their own.
    bool FirstTime(const std::array<std::int64_t, 4>& edge);
    bool FirstTimePacked(std::uint64_t key);
    struct FreeBlock {
        void operator()(void* block) const;
    };
    template <typename T>
    using ZeroedBlock = std::unique_ptr<T[], FreeBlock>;
    template <typename T>
    static ZeroedBlock<T> Zeroed(std::size_t count);
    static constexpr std::size_t EndsPerPixel = 4;
    ZeroedBlock<std::uint16_t> ends_;    // EndsPerPixel for each pixel; 0 is empty
    ZeroedBlock<std::uint64_t> packed_;  // open addressing; 0 is empty
    std::size_t packedSize_ = 0, packedCount_ = 0;
    struct EdgeHash {
        std::size_t operator()(const std::array<std::int64_t, 4>& e) const;
    };
    std::unordered_set<std::array<std::int64_t, 4>, EdgeHash> wide_;
    // The true lines written so far, by their ends in order; all zeros is
    // empty (a line from a point to itself is never written). As for the
    // pixels' lines, a line that starts inside the view is kept among a few
    // beside the pixel its start rounds to; the rest in a flat table of open
    // addressing.
    using TrueEdge = std::array<double, 4>;
    bool FirstTrueTime(const TrueEdge& edge);
    ZeroedBlock<TrueEdge> trueEnds_;  // EndsPerPixel for each pixel
    ZeroedBlock<TrueEdge> trueEdges_;
    std::size_t trueSize_ = 0, trueCount_ = 0;
    bool numbers_;
    std::vector<std::uint64_t> offsets_;  // PDF: where objects 1 to 5 (6, the font) begin
    bool finished_ = false;
};

}  // namespace plotting
